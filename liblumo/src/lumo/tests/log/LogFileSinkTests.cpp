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

// With quenlow.1.log to quenlow.8.log and a folder at quenlow.9.log, a 10 MiB log was dropped whole at every rotation
// ("it starts again empty"). A name that something else holds stops the chain there: the file just below it goes, and
// the newer ones move up as rotating would have moved them. A folder below the last name moves up with them.
TEST(LogFileSink, ARotationGoesAsFarAsTheChainAllows) {
    struct Case {
        const char* name;
        std::size_t rotatedFiles;
        std::vector<std::string> before; // the older files' lines, quenlow.1.log first; "/" for a folder
        std::vector<std::string> after;  // the same after one rotation
        const char* told;                // on the terminal; empty for nothing
    };
    const std::string lines = Line(1) + Line(2);
    const Case cases[] = {
        {"a folder at the last name",
         3,
         {"one\n", "two\n", "/"},
         {lines, "one\n", "/"},
         "quenlow.2.log cannot be renamed to "},
        {"a folder below the last name", 3, {"one\n", "/", ""}, {lines, "one\n", "/"}, ""},
        {"a folder at the only older name", 1, {"/"}, {"/"}, "; the log starts again empty."},
    };
    for (const Case& c : cases) {
        TemporaryFolder folder("quenlow-log");
        const fs::path log = folder.Path() / "quenlow.log";
        const auto older = [&](std::size_t index) {
            return fs::path(Lumo::LogFileSink::RotatedName(log.string(), index + 1));
        };
        for (std::size_t i = 0; i < c.before.size(); i++) {
            if (c.before[i] == "/") {
                fs::create_directories(older(i) / "kept");
            } else if (!c.before[i].empty()) {
                TemporaryFolder::Write(older(i), c.before[i]);
            }
        }
        std::ostringstream terminal;
        auto sink = MakeSink(log, 45, c.rotatedFiles, std::make_shared<spdlog::sinks::ostream_sink_mt>(terminal));
        LogLine(*sink, 1);
        LogLine(*sink, 2);
        // A second name given to the log meanwhile keeps its lines, whether the log moves up or goes.
        const fs::path copy = folder.Path() / "copy.log";
        fs::create_hard_link(log, copy);
        LogLine(*sink, 3);
        sink.reset();
        EXPECT_EQ(TemporaryFolder::Read(copy), lines) << c.name;
        EXPECT_EQ(TemporaryFolder::Read(log), Line(3)) << c.name;
        for (std::size_t i = 0; i < c.after.size(); i++) {
            if (c.after[i] == "/") {
                EXPECT_TRUE(fs::is_directory(older(i) / "kept")) << c.name << ": " << older(i);
            } else {
                EXPECT_EQ(TemporaryFolder::Read(older(i)), c.after[i]) << c.name << ": " << older(i);
            }
        }
        EXPECT_FALSE(fs::exists(older(c.after.size()))) << c.name;
        if (*c.told == '\0') {
            EXPECT_EQ(terminal.str(), "") << c.name;
        } else {
            EXPECT_THAT(terminal.str(), HasSubstr(c.told)) << c.name;
        }
    }
}

// A log with a second name (a copy of the folder made with `cp -al`) turned the log off for every later run. A new
// file takes the log's name, the other name keeps its bytes, and the log says so once.
TEST(LogFileSink, ALogWithAnotherNameGetsANewFileThatSaysSoOnce) {
    TemporaryFolder folder("quenlow-log");
    const fs::path log = folder.Path() / "quenlow.log";
    const fs::path copy = folder.Path() / "copy-of-quenlow.log";
    TemporaryFolder::Write(log, Line(1));
    fs::create_hard_link(log, copy);
    for (int line = 2; line <= 3; line++) {
        auto sink = MakeSink(log, 1000, 3);
        LogLine(*sink, line);
    }
    EXPECT_EQ(TemporaryFolder::Read(copy), Line(1));
    EXPECT_EQ(fs::hard_link_count(log), 1u);
    EXPECT_EQ(TemporaryFolder::Read(log), "The log file " + log.string() +
                                              " had other names (a hard link): a new file took its name, and the "
                                              "other names keep their bytes.\n" +
                                              Line(2) + Line(3));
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
        {"a hard link at the first open", Link::Hard, Link::None, false, "had other names"},
        {"a symbolic link at the first open", Link::Symbolic, Link::None, false, ""},
        {"a hard link put in during the run, renames blocked", Link::None, Link::Hard, true,
         "quenlow.2.log cannot be renamed to "},
        {"a symbolic link put in during the run, renames blocked", Link::None, Link::Symbolic, true,
         "quenlow.2.log cannot be renamed to "},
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
        if (c.atOpen == Link::Hard) {
            // Let go of for a new file under the log's name, which says so.
            link(c.atOpen);
            auto sink = MakeSink(log, 45, 3);
            LogLine(*sink, 1);
            sink.reset();
            EXPECT_THAT(TemporaryFolder::Read(log), HasSubstr(c.told)) << c.name;
        } else if (c.atOpen == Link::Symbolic) {
            link(c.atOpen);
            try {
                MakeSink(log, 45, 3);
                ADD_FAILURE() << c.name << ": opened";
            } catch (const spdlog::spdlog_ex& e) {
                EXPECT_EQ(std::string(e.what()), std::string("it ") + Lumo::RegularFile::kLinkNotTruncated) << c.name;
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
