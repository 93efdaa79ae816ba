/*
 * Runs Lumo::Logger against real files in a temporary folder and against captured standard error,
 * and checks which lines reach which of them. A logger does nothing until Init, which makes it
 * spdlog's default, so the SPDLOG macros in the tests write through it. Because it writes on a
 * thread of its own, tests destroy it through Finish before they read the file or end the capture.
 * The failure cases cover a log file that cannot be opened, a name already taken and logging after
 * the logger is gone. The logger name and the default logger belong to the whole process, so each
 * test has to leave both usable for the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spdlog/spdlog.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "lumo/core/Component.h"
#include "lumo/log/Logger.h"

namespace fs = std::filesystem;
using Fakes::TemporaryFolder;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    // The logger writes on its own thread; destroying it drains and joins that thread.
    static void Finish(std::unique_ptr<Lumo::Logger>& logger) { logger.reset(); }

    TemporaryFolder mFolder{"quenlow-logger"};
    // Initialised from mFolder, so it has to be declared after it.
    const fs::path mDir = mFolder.Path();
};

} // namespace

// Warnings are diagnostics: standard error, never the program's output on standard output.
TEST_F(LoggerTest, WarningsReachFileAndTerminalInThePatternLowerLevelsDoNot) {
    // Neither folder exists yet, so Init has to create both before it can open the file.
    const fs::path file = mDir / "nested" / "logs" / "quenlow.log";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    logger->Init(nlohmann::json::object());
    ASSERT_TRUE(logger->HasLogFile());
    ASSERT_NE(logger->Get(), nullptr);
    EXPECT_EQ(logger->Get()->name(), "Quenlow");
    // The macros below go to the default logger, so without this they would miss the file.
    EXPECT_EQ(spdlog::default_logger(), logger->Get());

    SPDLOG_TRACE("trace line");
    SPDLOG_DEBUG("debug line");
    SPDLOG_INFO("info line");
    // Gives the line of the statement right after it, so nothing may be put between the two.
    const int warnLine = __LINE__ + 1;
    SPDLOG_WARN("shown {} times", 42);
    SPDLOG_ERROR("an error");
    SPDLOG_CRITICAL("a critical one");
    // Must come before the capture ends, or lines still waiting on the logger's thread could miss
    // it.
    Finish(logger);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    // Whatever logger an earlier test left as the default may still print to it; none of these lines may.
    const std::string output = ::testing::internal::GetCapturedStdout();
    for (const char* line : {"shown 42 times", "an error", "a critical one"}) {
        EXPECT_THAT(output, Not(HasSubstr(line)));
    }
    const std::string text = TemporaryFolder::Read(file);

    for (const std::string* out : {&text, &terminal}) {
        EXPECT_THAT(*out, Not(HasSubstr("trace line")));
        EXPECT_THAT(*out, Not(HasSubstr("debug line")));
        EXPECT_THAT(*out, Not(HasSubstr("info line")));
        EXPECT_THAT(*out, HasSubstr("[error] an error"));
        EXPECT_THAT(*out, HasSubstr("[critical] a critical one"));
    }
    // Time with milliseconds, then source file and line, then level, then text. The line number is
    // put in from warnLine, so the position must be that of the macro and not of some place inside
    // the logger.
    const std::regex warnPattern(
        "\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] \\[[^\\]]*LoggerTests\\.cpp:" +
        std::to_string(warnLine) + "\\] \\[warning\\] shown 42 times\n");
    EXPECT_TRUE(std::regex_search(text, warnPattern)) << text;
    EXPECT_TRUE(std::regex_search(terminal, warnPattern)) << terminal;
    // Where the source sits in the checkout, not where the build machine keeps it.
    EXPECT_THAT(text, HasSubstr("] [liblumo/src/lumo/tests/log/LoggerTests.cpp:" + std::to_string(warnLine) + "]"));
}

TEST_F(LoggerTest, FileLevelLetsInfoLinesIntoTheFileButNotTheTerminal) {
    const fs::path file = mDir / "logs" / "quenlow.log";
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    // Set before Init and valid for the file alone: the info line is expected there, while the
    // terminal still starts at warning.
    logger->SetFileLevel(spdlog::level::info);
    logger->Init(nlohmann::json::object());
    SPDLOG_DEBUG("debug line");
    SPDLOG_INFO("info line");
    SPDLOG_WARN("warn line");
    Finish(logger);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    const std::string text = TemporaryFolder::Read(file);
    EXPECT_THAT(text, HasSubstr("[info] info line"));
    EXPECT_THAT(text, HasSubstr("[warning] warn line"));
    EXPECT_THAT(text, Not(HasSubstr("debug line")));
    EXPECT_THAT(terminal, Not(HasSubstr("info line")));
    EXPECT_THAT(terminal, HasSubstr("[warning] warn line"));
}

// The components' construction and destruction lines are written at info for a log at warning: a file that takes the
// run's own info lines leaves them out, and only them (not another line of the same source file).
TEST_F(LoggerTest, FileAtInfoLeavesOutTheComponentLines) {
    const fs::path file = mDir / "logs" / "quenlow.log";
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    logger->SetFileLevel(spdlog::level::info);
    logger->Init(nlohmann::json::object());
    {
        // Built and destroyed within the block, while the logger is alive, so that both its
        // construction and its destruction would have had the chance to be written.
        Lumo::Component probe("Probe");
        SPDLOG_INFO("the run's own line");
        // Carries the source file of the components but a different text, so a filter that went by
        // the file name alone would drop it and fail the test.
        spdlog::default_logger_raw()->log(spdlog::source_loc{"liblumo/src/lumo/core/Component.cpp", 1, "Init"},
                                          spdlog::level::info, "a component's own line");
    }
    Finish(logger);
    ::testing::internal::GetCapturedStderr();
    const std::string text = TemporaryFolder::Read(file);
    EXPECT_THAT(text, HasSubstr("[info] the run's own line"));
    EXPECT_THAT(text, HasSubstr("Component.cpp:1] [info] a component's own line"));
    EXPECT_THAT(text, Not(HasSubstr("Constructing component")));
    EXPECT_THAT(text, Not(HasSubstr("Destructing component")));
}

// Flushed as written: a line that passes the level is in the file while the program still runs (and so survives a
// kill).
TEST_F(LoggerTest, AWarningIsInTheFileBeforeTheLoggerStops) {
    const fs::path file = mDir / "logs" / "quenlow.log";
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    logger->Init(nlohmann::json::object());
    SPDLOG_WARN("on disk at once");
    bool found = false;
    // Looks every 10 ms, up to 300 times, so about 3 seconds at most. The wait is needed because
    // another thread writes the line, and Finish may not be called first, since draining would
    // hide a missing flush.
    for (int wait = 0; wait < 300 && !found; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = TemporaryFolder::Read(file).find("on disk at once") != std::string::npos;
    }
    EXPECT_TRUE(found);
    Finish(logger);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(LoggerTest, LogDirectoryThatCannotBeMadeLeavesTheTerminal) {
    // A regular file where the log directory should be.
    std::ofstream(mDir / "blocker") << "not a directory";
    const fs::path file = mDir / "blocker" / "logs" / "quenlow.log";
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    // A log file that cannot be made is no reason for Init to fail: the logger counts as
    // initialised but has no file, and its active path is empty.
    EXPECT_NO_THROW(logger->Init(nlohmann::json::object()));
    EXPECT_TRUE(logger->IsInitialized());
    EXPECT_FALSE(logger->HasLogFile());
    EXPECT_STREQ(Lumo::Logger::GetActiveLogFilePath(), "");
    SPDLOG_WARN("still heard");
    Finish(logger);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    // The reason between the brackets is left out of the comparison; only the text on both sides
    // of it is checked.
    EXPECT_THAT(terminal, HasSubstr("[warning] Cannot write the log file " + file.string() + " ("));
    EXPECT_THAT(terminal, HasSubstr("); logging to the terminal only."));
    EXPECT_THAT(terminal, HasSubstr("[warning] still heard"));
    EXPECT_FALSE(fs::exists(file));
}

// spdlog opens its file by name: a FIFO in the log's place held the start up for good.
TEST_F(LoggerTest, AFifoInTheLogsPlaceLeavesTheTerminalWithoutWaiting) {
    const fs::path file = mDir / "quenlow.log";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits until somebody reads from it, and nobody does
    // here, so the test is given a limit of 20 seconds.
    Fakes::Watchdog watchdog("a FIFO as the log file", std::chrono::seconds(20));
    ::testing::internal::CaptureStderr();
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
    EXPECT_NO_THROW(logger->Init(nlohmann::json::object()));
    EXPECT_FALSE(logger->HasLogFile());
    SPDLOG_WARN("still heard");
    Finish(logger);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(terminal, HasSubstr("[warning] Cannot write the log file " + file.string() +
                                    " (it is a FIFO, not a regular file); logging to the terminal only."));
    EXPECT_THAT(terminal, HasSubstr("[warning] still heard"));
    // The FIFO is left in place and not replaced by a log file.
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(LoggerTest, SecondLoggerOfTheSameNameFailsAndLeavesTheFirstWorking) {
    const fs::path first = mDir / "first.log";
    const fs::path second = mDir / "second.log";
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", first.string());
    logger->Init(nlohmann::json::object());

    ::testing::internal::CaptureStdout();
    {
        // spdlog's registry takes a name only once, so this Init throws. The block ends the failed
        // logger's life before the first one is used again, which shows that destroying it does
        // not shut down the first.
        Lumo::Logger again("Quenlow", second.string());
        EXPECT_THROW(again.Init(nlohmann::json::object()), spdlog::spdlog_ex);
        EXPECT_FALSE(again.IsInitialized());
        EXPECT_EQ(again.Get(), nullptr);
    }
    // This message is expected on standard output, unlike the warnings, which go to standard
    // error.
    const std::string terminal = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(terminal, HasSubstr("Log initialization failed: logger with name 'Quenlow' already exists\n"));

    SPDLOG_WARN("after the failed second logger");
    EXPECT_STREQ(Lumo::Logger::GetActiveLogFilePath(), first.string().c_str());
    Finish(logger);
    EXPECT_THAT(TemporaryFolder::Read(first), HasSubstr("[warning] after the failed second logger"));
    // The failed Init must not leave a file behind either.
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(LoggerTest, LoggingAfterTheLoggerIsGoneNeitherCrashesNorVanishes) {
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", (mDir / "quenlow.log").string());
    logger->Init(nlohmann::json::object());
    Finish(logger);

    ::testing::internal::CaptureStderr();
    // No Lumo logger exists any more, so these lines go to whatever default logger its destruction
    // left, which must print warnings to standard error and drop the lower levels.
    SPDLOG_TRACE("destruct something");
    SPDLOG_INFO("quiet");
    SPDLOG_WARN("late warning");
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(terminal, HasSubstr("[warning] late warning"));
    EXPECT_THAT(terminal, Not(HasSubstr("quiet")));
}

TEST_F(LoggerTest, LoggersOneAfterAnotherEachWriteTheirFile) {
    for (const char* name : {"one.log", "two.log", "three.log"}) {
        const fs::path file = mDir / name;
        // The same name is used in every round, so Init succeeds only if destroying the previous
        // logger has freed it.
        auto logger = std::make_unique<Lumo::Logger>("Quenlow", file.string());
        logger->Init(nlohmann::json::object());
        EXPECT_STREQ(Lumo::Logger::GetActiveLogFilePath(), file.string().c_str());
        SPDLOG_WARN("written to {}", name);
        Finish(logger);
        // The active path is cleared with the logger, so it does not go on naming a file that is
        // already closed.
        EXPECT_STREQ(Lumo::Logger::GetActiveLogFilePath(), "");
        EXPECT_THAT(TemporaryFolder::Read(file), HasSubstr(std::string("[warning] written to ") + name));
    }
}

TEST_F(LoggerTest, ConstructedLoggerSetsNothingUp) {
    // Held so that the comparison below shows that construction and destruction without Init leave
    // the default logger alone.
    auto before = spdlog::default_logger();
    {
        Lumo::Logger logger("Quenlow", (mDir / "quenlow.log").string());
        EXPECT_EQ(logger.GetName(), "Logger");
        EXPECT_EQ(logger.Get(), nullptr);
        EXPECT_FALSE(logger.IsInitialized());
    }
    EXPECT_EQ(spdlog::default_logger(), before);
    EXPECT_FALSE(fs::exists(mDir / "quenlow.log"));
}

TEST_F(LoggerTest, DestroyingWithoutDefaultLoggerSkipsShutdown) {
    auto logger = std::make_unique<Lumo::Logger>("Quenlow", (mDir / "quenlow.log").string());
    logger->Init(nlohmann::json::object());
    // Takes the default away while the logger still exists, so its destructor meets a null default
    // logger and has to cope with that.
    spdlog::set_default_logger(nullptr);
    Finish(logger);
    // Its name is free again, and the rest of the binary needs a default logger.
    EXPECT_EQ(spdlog::get("Quenlow"), nullptr);
    // Init would throw here if the name were still registered.
    auto replacement = std::make_unique<Lumo::Logger>("Quenlow", (mDir / "again.log").string());
    replacement->Init(nlohmann::json::object());
    Finish(replacement);
}
