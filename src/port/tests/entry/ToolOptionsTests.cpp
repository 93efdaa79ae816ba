#include "fakes/TemporaryFolder.h"
#include "port/entry/tool_options.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A FILE* the option writes into, read back as text.
class Capture {
public:
    Capture() : mFile(std::tmpfile()) {}
    ~Capture() { std::fclose(mFile); }
    // A copy would close the same FILE* a second time.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* File() { return mFile; }
    std::string Text() {
        // A stream that was written to must be flushed or repositioned before it is read;
        // rewinding also makes the text start at the first byte.
        std::fflush(mFile);
        std::rewind(mFile);
        std::string text;
        char buffer[256];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), mFile)) > 0) {
            // Appends by count, because fread puts no terminator after the bytes.
            text.append(buffer, count);
        }
        return text;
    }

private:
    std::FILE* mFile;
};

struct OptionRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Sets the action directly, so nothing here depends on how the command line is parsed. The default
// folder is for options whose result does not depend on the application's folder.
OptionRun RunOption(Port::EntryAction action, std::vector<std::string> arguments,
                    const std::string& appDir = "/nowhere") {
    Port::CommandLine line;
    line.action = action;
    line.toolArguments = std::move(arguments);
    Capture out;
    Capture err;
    OptionRun run;
    run.status = Port::RunToolOption(line, appDir, out.File(), err.File());
    run.out = out.Text();
    run.err = err.Text();
    return run;
}

// Gives exactly count arguments, the ROM first and the rest empty. Args(10) is the ROM and nine
// empty strings; Args(0) drops the ROM.
std::vector<std::string> Args(size_t count, const std::string& rom = "rom.qzb") {
    std::vector<std::string> args(count, "");
    if (count > 0) {
        args[0] = rom;
    }
    return args;
}

// The callback in InstallCheck captures nothing, so it takes its result from these variables and
// leaves its arguments in them. They keep their values from one test to the next.
Port::LauncherCheck sCheckResult;
std::string sCheckSave;
Port::LauncherSlot sSlots[4];

class ToolOptions : public ::testing::Test {
protected:
    void SetUp() override { Port::SetLauncherTools({}); }
    void TearDown() override {
        Port::SetLauncherTools({});
        Port::SetSupportedRomForTesting("", 0);
    }

    // Registers a set that holds only the file check, replacing the tools set before. The result's
    // first list is printed as errors, the second as notices.
    static void InstallCheck(Port::LauncherCheck result) {
        sCheckResult = std::move(result);
        Port::LauncherTools tools;
        tools.checkLauncherFiles = [](const std::string&, const std::string& save,
                                      const Port::LauncherSlot(&slots)[4]) {
            sCheckSave = save;
            for (int k = 0; k < 4; ++k) {
                sSlots[k] = slots[k];
            }
            return sCheckResult;
        };
        Port::SetLauncherTools(tools);
    }
};

TEST_F(ToolOptions, CheckLauncherTakesTheTenListedArguments) {
    InstallCheck({});
    Fakes::TemporaryFolder folder;
    const std::string rom = folder.File("rom.qzb");
    std::ofstream(rom) << "rom";
    // Makes the three bytes just written the supported dump, so the ROM adds no error and the
    // status can be 0.
    Port::SetSupportedRomForTesting(Port::Sha1Hex(reinterpret_cast<const uint8_t*>("rom"), 3), 3);
    // Argument 0 is the ROM and 1 the save; slot n then has its ROM at 2n and its save at 2n + 1.
    // Index 8 is therefore slot 4's ROM, seen as sSlots[3]. That slot is enabled although its save
    // is empty, while slot 2, with both empty, is not.
    auto args = Args(10, rom);
    args[1] = "tarvel.sra";
    args[2] = "slot1.qzb";
    args[3] = "slot1.sra";
    args[8] = "slot4.qzb";
    const OptionRun run = RunOption(Port::EntryAction::CheckLauncher, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sCheckSave, "tarvel.sra");
    EXPECT_TRUE(sSlots[0].enabled);
    EXPECT_EQ(sSlots[0].save, "slot1.sra");
    EXPECT_FALSE(sSlots[1].enabled);
    EXPECT_TRUE(sSlots[3].enabled);
    EXPECT_EQ(sSlots[3].rom, "slot4.qzb");
}

TEST_F(ToolOptions, CheckLauncherWithAnotherCountPrintsItsUsage) {
    InstallCheck({});
    // Takes no arguments at all and the two counts next to the accepted ten.
    for (const size_t count : {0u, 9u, 11u}) {
        const OptionRun run = RunOption(Port::EntryAction::CheckLauncher, Args(count));
        EXPECT_EQ(run.status, 1) << count;
        EXPECT_EQ(run.err, "Usage: --check-launcher <rom> <save> <rom1> <save1> ... <rom4> <save4>\n") << count;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(ToolOptions, CheckLauncherListsTheRomProblemFirstAndFailsOnErrorsOnly) {
    InstallCheck({{"Save missing"}, {"Slot 2 empty"}});
    const OptionRun failing = RunOption(Port::EntryAction::CheckLauncher, Args(10, "/nowhere/rom.qzb"));
    EXPECT_EQ(failing.status, 1);
    // A position of 0 from rfind means that the output starts with this text.
    EXPECT_EQ(failing.out.rfind("Error: Tarvel ROM: ", 0), 0u) << failing.out;
    EXPECT_NE(failing.out.find("\nError: Save missing\nNotice: Slot 2 empty\n"), std::string::npos) << failing.out;

    Fakes::TemporaryFolder folder;
    const std::string rom = folder.File("rom.qzb");
    std::ofstream(rom) << "rom";
    Port::SetSupportedRomForTesting(Port::Sha1Hex(reinterpret_cast<const uint8_t*>("rom"), 3), 3);
    // With no errors and a ROM that matches, the notice alone must leave the status at 0.
    InstallCheck({{}, {"Slot 2 empty"}});
    const OptionRun warnings = RunOption(Port::EntryAction::CheckLauncher, Args(10, rom));
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.out, "Notice: Slot 2 empty\n");
}

TEST_F(ToolOptions, WrongCountsEndWithStatusOne) {
    Port::LauncherTools tools;
    // These callbacks report success, so a status of 1 can only come from the check of the
    // argument count.
    tools.exportFristSave = [](const std::string&, const std::string&, std::string&, std::string&) { return true; };
    tools.importFristSave = tools.exportFristSave;
    tools.exportLauncherDiagnostics = [](const std::string&, const std::string&, const std::string&, const std::string&,
                                         std::string&, std::string&) { return true; };
    Port::SetLauncherTools(tools);
    const OptionRun exportNone = RunOption(Port::EntryAction::ExportSave, {});
    EXPECT_EQ(exportNone.status, 1);
    EXPECT_TRUE(exportNone.err.empty());
    const OptionRun diagnostics = RunOption(Port::EntryAction::Diagnostics, {"extra"});
    EXPECT_EQ(diagnostics.status, 1);
    EXPECT_TRUE(diagnostics.err.empty());
    const OptionRun import = RunOption(Port::EntryAction::ImportSave, {"a", "b"});
    EXPECT_EQ(import.status, 1);
    // Of the three options only the import writes a usage line to the error stream.
    EXPECT_EQ(import.err, "Usage: quenlow --import-tarvel-save <raw 32 KiB SRAM save (.sra)>\n");
}

TEST_F(ToolOptions, OptionsWhoseLauncherIsMissingSaySoAndFail) {
    struct Case {
        Port::EntryAction action;
        std::vector<std::string> args;
        const char* option;
    };
    // The missing feature is named whatever the arguments: a count the option would refuse included.
    const Case cases[] = {
        {Port::EntryAction::CheckLauncher, Args(10), "--check-launcher"},
        {Port::EntryAction::CheckLauncher, Args(3), "--check-launcher"},
        {Port::EntryAction::ExportSave, {"save.sra"}, "--export-tarvel-save"},
        {Port::EntryAction::ExportSave, {}, "--export-tarvel-save"},
        {Port::EntryAction::ExportSave, {"a", "b"}, "--export-tarvel-save"},
        {Port::EntryAction::ImportSave, {"save.sra"}, "--import-tarvel-save"},
        {Port::EntryAction::ImportSave, {}, "--import-tarvel-save"},
        {Port::EntryAction::Diagnostics, {}, "--launcher-diagnostics"},
        {Port::EntryAction::Diagnostics, {"x"}, "--launcher-diagnostics"},
    };
    // SetUp left no tools registered, so every case here meets a missing service.
    for (const auto& c : cases) {
        const OptionRun run = RunOption(c.action, c.args);
        EXPECT_EQ(run.status, 1) << c.option;
        EXPECT_EQ(run.err.rfind("quenlow: " + std::string(c.option) + " is not available yet: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(" is not part of this build.\n"), std::string::npos) << run.err;
        // Exactly one line break: no usage text may follow the message.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST_F(ToolOptions, ExportAndImportPrintTheirMessageOrError) {
    Port::LauncherTools tools;
    // A callback that returns true has its message printed to the output; one that returns false
    // has its error printed to the error stream and gives status 1.
    tools.exportFristSave = [](const std::string& save, const std::string&, std::string& message, std::string&) {
        message = "Exported " + save;
        return true;
    };
    tools.importFristSave = [](const std::string&, const std::string&, std::string&, std::string& error) {
        error = "Not a console save";
        return false;
    };
    Port::SetLauncherTools(tools);
    const OptionRun exported = RunOption(Port::EntryAction::ExportSave, {"tarvel.sra"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.out, "Exported tarvel.sra\n");
    const OptionRun imported = RunOption(Port::EntryAction::ImportSave, {"x.sra"});
    EXPECT_EQ(imported.status, 1);
    EXPECT_EQ(imported.err, "Not a console save\n");
}

std::string sRenderer;
std::string sVersion;

TEST_F(ToolOptions, DiagnosticsNameTheConfiguredRenderer) {
    Port::LauncherTools tools;
    tools.exportLauncherDiagnostics = [](const std::string&, const std::string& version, const std::string& renderer,
                                         const std::string& status, std::string& message, std::string&) {
        sVersion = version;
        sRenderer = renderer;
        // Hands the status text back as the message, which makes it visible in the option's
        // output.
        message = status;
        return true;
    };
    Port::SetLauncherTools(tools);
    Fakes::TemporaryFolder folder;
    // The launcher's own renderer number wins over the window's Id: 2 gives OpenGL although the Id
    // is 4. In the last case that number is 2^32 + 2, out of range, so the Id decides again and
    // gives Vulkan. A configuration that cannot be used still ends with status 0.
    const struct {
        const char* config;
        const char* renderer;
    } cases[] = {
        {R"({"Window":{"Backend":{"Id":4}}})", "Vulkan"},
        {R"({"Window":{"Backend":{"Id":4}},"CVars":{"gLauncher":{"Renderer":2}}})", "OpenGL"},
        {R"([1,2])", "Unknown"},
        {"not json", "Unknown"},
        // Past 32 bits a number is no renderer, not its low bits (2, OpenGL).
        {R"({"Window":{"Backend":{"Id":4294967298}}})", "Unknown"},
        {R"({"Window":{"Backend":{"Id":4}},"CVars":{"gLauncher.Renderer":4294967298}})", "Vulkan"},
    };
    for (const auto& c : cases) {
        std::ofstream(folder.File("quenlow.cfg.json"), std::ios::trunc) << c.config;
        const OptionRun run = RunOption(Port::EntryAction::Diagnostics, {}, folder.Path().string());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(sRenderer, c.renderer) << c.config;
        EXPECT_EQ(run.out, "Not running (frontend export; see recent log)\n");
    }
    EXPECT_EQ(sVersion.rfind("0.0.1 (Linux, ", 0), 0u) << sVersion;
    // " revision " has 10 characters, so the subtraction leaves the length of what follows it,
    // which must be 40.
    EXPECT_EQ(sVersion.size() - sVersion.rfind(" revision ") - 10, 40u) << sVersion;
}

TEST_F(ToolOptions, HelpListsWhatThisBuildDoes) {
    const OptionRun without = RunOption(Port::EntryAction::Help, {"whatever"});
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.out, std::string(Port::kHelpTextWithoutLauncher) + "\n");
    // The file services alone do not make a launcher.
    InstallCheck({});
    // The check is registered but window is still false, so the help stays the shorter one.
    EXPECT_EQ(RunOption(Port::EntryAction::Help, {}).out, std::string(Port::kHelpTextWithoutLauncher) + "\n");
    Port::LauncherTools tools;
    tools.window = true;
    Port::SetLauncherTools(tools);
    const OptionRun with = RunOption(Port::EntryAction::Help, {});
    EXPECT_EQ(with.status, 0);
    EXPECT_EQ(with.out, std::string(Port::kHelpText) + "\n");
}

TEST_F(ToolOptions, UnknownOptionIsRefusedWithTheUsage) {
    const OptionRun run = RunOption(Port::EntryAction::UnknownOption, {"--fullscreen"});
    EXPECT_EQ(run.status, 1);
    // The usage goes to the error stream here, while Help prints the same text to the output.
    EXPECT_EQ(run.err, "quenlow: Unknown option '--fullscreen'\n" + std::string(Port::kHelpTextWithoutLauncher) + "\n");
    EXPECT_TRUE(run.out.empty());
}

} // namespace
