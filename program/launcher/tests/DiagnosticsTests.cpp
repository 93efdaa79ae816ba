#include "program/launcher/diagnostics.h"

#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kPathRedacted = "[path redacted]";
constexpr const char* kCredential = "[environment or credential log line redacted]";
constexpr const char* kGameFile = "[game file log line redacted]";

TEST(DiagnosticsRedaction, PlainLines) {
    const std::string longLine = std::string(1030, 'a') + " /home/u/x token";
    struct Case {
        std::string line;
        std::string want;
    };
    const Case cases[] = {
        {"opened /home/a/b.txt now", std::string("opened ") + kPathRedacted},
        {"USER=alice", kCredential},
        {"HOME=/home/user", kPathRedacted},
        {"Loaded D:\\Games\\rom", std::string("Loaded ") + kPathRedacted},
        {"Bearer abc", kCredential},
        {"saved game.sra", kGameFile},
        {"token for game.sav", kGameFile},
        {"plain words stay", "plain words stay"},
        {"trailing\r", "trailing\r"},
        {longLine, std::string(1024, 'a')},
        // Wider than the first list: more secrets, home folders and quoted text.
        {"passwd ok", kCredential},
        {"API Key missing", kCredential},
        {"set cookie", kCredential},
        {"session expired", kCredential},
        {"no credentials found", kCredential},
        {"home of ~alice", std::string("home of ") + kPathRedacted},
        {"player \"Alice Smith\" joined", "player [quoted text redacted] joined"},
        {"name 'Bob' set, don't panic", "name [quoted text redacted] set, don't panic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Port::RedactDiagnosticLog(c.line), c.want + "\n") << c.line;
    }
    EXPECT_EQ(Port::RedactDiagnosticLog(""), "");
    EXPECT_EQ(Port::RedactDiagnosticLog("a\nb"), "a\nb\n");
}

// The program's own lines start with a stamp naming its source file: only the message after the level is redacted.
TEST(DiagnosticsRedaction, OwnLogLinesKeepTheirStamp) {
    const std::string stamp = "[2026-12-15 08:00:01.123] [src/port/engine/main_loop.cpp:88] [warning] ";
    struct Case {
        std::string message;
        std::string want;
    };
    const Case cases[] = {
        {"Frame took 40 ms", "Frame took 40 ms"},
        {"could not open /home/u/x.cfg", std::string("could not open ") + kPathRedacted},
        {"loaded tarvel.qzb", kGameFile},
        {"bearer token refused", kCredential},
        {"audio delay=2", kCredential},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Port::RedactDiagnosticLog(stamp + c.message), stamp + c.want + "\n") << c.message;
    }
    // Something that only looks like the layout is a plain line.
    EXPECT_EQ(Port::RedactDiagnosticLog("[x] [y/z] [WARN] hi"), std::string("[x] ") + kPathRedacted + "\n");
}

class DiagnosticsReport : public ::testing::Test {
protected:
    void WriteLog(const std::string& relative, const std::string& text) {
        fs::create_directories((mFolder.Path() / relative).parent_path());
        Fakes::TemporaryFolder::Write(mFolder.Path() / relative, text);
    }
    std::string Export() {
        std::string exported;
        std::string error;
        EXPECT_TRUE(Port::ExportLauncherDiagnostics(mFolder.Path(), "0.0.1", "OpenGL", "Vulkan", exported, error))
            << error;
        EXPECT_EQ(fs::path(exported).parent_path(), mFolder.Path() / "diagnostics");
        std::ifstream in(exported, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    const std::string kHeader = "Quenlow launcher diagnostics\nBuild: 0.0.1\nRequested renderer: OpenGL\nActive "
                                "renderer: Vulkan\nNo ROM, save, config contents or environment variables included.\n";
    Fakes::TemporaryFolder mFolder;
};

TEST_F(DiagnosticsReport, WithoutLogsHoldsOnlyTheHeader) {
    EXPECT_EQ(Export(), kHeader);
    WriteLog("logs/quenlow.log", "");
    EXPECT_EQ(Export(), kHeader) << "an empty log adds nothing";
}

TEST_F(DiagnosticsReport, TailIsSixteenKibFromItsFirstWholeLine) {
    // 16,384 bytes of 64-byte lines: taken whole.
    std::string whole;
    for (int i = 0; whole.size() < 16384; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        whole += line + std::string(63 - line.size(), 'x') + "\n";
    }
    ASSERT_EQ(whole.size(), 16384u);
    WriteLog("logs/quenlow.log", whole);
    const std::string heading = "\nRecent log (paths redacted):\n";
    // Compared as booleans: a failure would print sixteen kilobytes twice.
    EXPECT_TRUE(Export() == kHeader + heading + whole + "\n");

    // One byte more: the tail starts one byte in and its cut first line goes.
    WriteLog("logs/quenlow.log", "!" + whole);
    EXPECT_TRUE(Export() == kHeader + heading + whole.substr(64) + "\n");

    // A tail without a line end is empty, but the heading stays; the second log follows.
    WriteLog("logs/quenlow.log", std::string(20000, 'y'));
    WriteLog("saves/last_run.log", "ran\n");
    EXPECT_EQ(Export(), kHeader + heading + "\n" + heading + "ran\n\n");
}

TEST_F(DiagnosticsReport, FolderThatCannotBeMadeIsAnError) {
    WriteLog("diagnostics", "a file where the folder goes");
    std::string exported;
    std::string error;
    EXPECT_FALSE(Port::ExportLauncherDiagnostics(mFolder.Path(), "b", "r", "a", exported, error));
    EXPECT_EQ(error.rfind("Cannot create diagnostics folder: ", 0), 0u) << error;
    EXPECT_TRUE(exported.empty());
}

// The renderer's description of the graphics names its driver with slashes that are no paths; any other line with a
// slash still loses it from there on, and the description's own lines keep every other redaction.
TEST(DiagnosticsRedaction, TheGraphicsDescriptionKeepsItsSlashes) {
    const std::string stamp =
        "[2026-12-15 08:00:01.123] [liblumo/src/rastra/backends/gfx_opengl/OglDraw.cpp:72] [info] ";
    const std::string opengl = "OpenGL renderer: llvmpipe (LLVM 15.0.6, 256 bits), version 4.5 (Compatibility Profile) "
                               "Mesa 22.3.6, driver Mesa/X.org";
    const std::string nvidia = "OpenGL renderer: NVIDIA GeForce GTX 1080/PCIe/SSE2, version 4.6.0, driver NVIDIA "
                               "Corporation";
    const std::string vulkan = "Vulkan device: AMD Radeon/RX (API 1.3.238), driver version 2.0.250";
    for (const std::string& line : {opengl, nvidia, vulkan}) {
        EXPECT_EQ(Port::RedactDiagnosticLog(stamp + line), stamp + line + "\n");
    }
    EXPECT_EQ(Port::RedactDiagnosticLog(stamp + "driver Mesa/X.org"), stamp + "driver " + kPathRedacted + "\n");
    EXPECT_EQ(Port::RedactDiagnosticLog(stamp + "OpenGL renderer: x, token=1"), stamp + kCredential + "\n");
}

} // namespace
