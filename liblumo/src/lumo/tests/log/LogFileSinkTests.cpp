#include "lumo/log/LogFileSink.h"

#include "fakes/TemporaryFolder.h"
#include "lumo/utils/RegularFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;
using ::testing::HasSubstr;

// Line `number` as the sink writes it: 20 bytes with its end.
std::string Line(int number) {
    const std::string digits = std::to_string(number);
    return "line " + std::string(14 - digits.size(), '.') + digits + "\n";
}

void LogLine(spdlog::sinks::sink& sink, int number) {
    const std::string text = Line(number);
    sink.log(spdlog::details::log_msg(spdlog::source_loc{}, "", spdlog::level::warn,
                                      spdlog::string_view_t(text.data(), text.size() - 1)));
}

std::shared_ptr<Lumo::LogFileSink> MakeSink(const fs::path& path, std::size_t maxBytes, std::size_t rotatedFiles,
                                            spdlog::sink_ptr terminal = nullptr) {
    auto sink = std::make_shared<Lumo::LogFileSink>(path.string(), maxBytes, rotatedFiles, std::move(terminal));
    sink->set_pattern("%v");
    return sink;
}

TEST(LogFileSink, OlderFilesAreNumberedBeforeTheExtension) {
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("logs/quenlow.log", 0), "logs/quenlow.log");
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("logs/quenlow.log", 9), "logs/quenlow.9.log");
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("logs/quenlow", 2), "logs/quenlow.2");
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("log.d/quenlow", 2), "log.d/quenlow.2");
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("logs/.quenlow", 3), "logs/.quenlow.3");
    EXPECT_EQ(Lumo::LogFileSink::RotatedName("quenlow.", 1), "quenlow..1");
}

// A line that would take the file past its limit starts a new one; the older ones move up a number and the oldest
// beyond the count goes.
TEST(LogFileSink, RotatesIntoNumberedFilesAndKeepsNoMoreThanItsCount) {
    TemporaryFolder folder("quenlow-log");
    const fs::path log = folder.Path() / "quenlow.log";
    auto sink = MakeSink(log, 45, 3);
    for (int line = 1; line <= 11; line++) {
        LogLine(*sink, line);
    }
    sink.reset();
    EXPECT_EQ(TemporaryFolder::Read(log), Line(11));
    EXPECT_EQ(TemporaryFolder::Read(folder.Path() / "quenlow.1.log"), Line(9) + Line(10));
    EXPECT_EQ(TemporaryFolder::Read(folder.Path() / "quenlow.2.log"), Line(7) + Line(8));
    EXPECT_EQ(TemporaryFolder::Read(folder.Path() / "quenlow.3.log"), Line(5) + Line(6));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names,
                ::testing::UnorderedElementsAre("quenlow.log", "quenlow.1.log", "quenlow.2.log", "quenlow.3.log"));
}

// spdlog's rotating sink opened the log by its name at every rotation, and truncated it when a rename failed: a hard
// link in the log's place (11 MiB of the user's became 4 KiB), or a symbolic link put there during the run, had the
// file it named emptied. Every open now refuses a link, and nothing is emptied in place.
TEST(LogFileSink, NoOpenNorRotationWritesThroughALinkInTheLogsPlace) {
    enum class Link { None, Hard, Symbolic };
    struct Case {
        const char* name;
        Link atOpen;    // in the log's place when the sink opens
        Link duringRun; // put in the log's place after
        bool blocked;   // a folder at the last older name stops the rotation's renames
        const char* told;
    };
    const Case cases[] = {
        {"a hard link at the first open", Link::Hard, Link::None, false, ""},
        {"a symbolic link at the first open", Link::Symbolic, Link::None, false, ""},
        {"a hard link put in during the run, renames blocked", Link::None, Link::Hard, true,
         "quenlow.2.log cannot be renamed to "},
        {"a symbolic link put in during the run, renames blocked", Link::None, Link::Symbolic, true,
         " (it is a symbolic link, which is not written through); logging to the terminal only."},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("quenlow-log");
        TemporaryFolder elsewhere("quenlow-victim");
        const fs::path log = folder.Path() / "quenlow.log";
        const fs::path victim = elsewhere.Path() / "mine.bin";
        const std::string bytes(4096, 'u');
        TemporaryFolder::Write(victim, bytes);
        const auto link = [&](Link kind) {
            fs::remove(log);
            kind == Link::Hard ? fs::create_hard_link(victim, log) : fs::create_symlink(victim, log);
        };
        if (c.blocked) {
            TemporaryFolder::Write(folder.Path() / "quenlow.2.log", "older lines\n");
            fs::create_directories(folder.Path() / "quenlow.3.log" / "kept");
        }
        if (c.atOpen != Link::None) {
            link(c.atOpen);
            try {
                MakeSink(log, 45, 3);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const spdlog::spdlog_ex& e) {
                const char* why = c.atOpen == Link::Hard ? Lumo::RegularFile::kHardLinkNotAppended
                                                         : Lumo::RegularFile::kLinkNotTruncated;
                EXPECT_EQ(std::string(e.what()), std::string("it ") + why) << c.name;
            }
        } else {
            std::ostringstream terminal;
            auto sink = MakeSink(log, 45, 3, std::make_shared<spdlog::sinks::ostream_sink_mt>(terminal));
            LogLine(*sink, 1);
            LogLine(*sink, 2);
            link(c.duringRun);
            for (int line = 3; line <= 8; line++) {
                LogLine(*sink, line);
            }
            sink.reset();
            EXPECT_THAT(terminal.str(), HasSubstr(c.told)) << c.name;
        }
        EXPECT_TRUE(TemporaryFolder::Read(victim) == bytes) << c.name << ": " << fs::file_size(victim) << " bytes";
    }
}

} // namespace
