/*
 * Puts a FIFO where start-up code expects a regular file and checks that the recovery marker and
 * the log each give up on it without blocking. No process holds the FIFO's other end, so a plain
 * blocking open would wait for one; the watchdog in each test is set to 20 seconds for that case.
 */
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "port/entry/recovery.h"
#include "port/entry/startup_log.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// The files the entry writes at start-up were opened by name: a FIFO in the marker's or the log's place held the
// start up for good.
TEST(StartUpFiles, AFifoAsTheRecoveryMarkerIsLeftAloneWithoutWaiting) {
    TemporaryFolder folder;
    const fs::path marker = folder.File(Port::kRecoveryMarkerName);
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("a FIFO as the recovery marker", std::chrono::seconds(20));
    Fakes::LogCapture log;
    Port::WriteRecoveryMarker(marker, "graphics");
    EXPECT_EQ(Port::ReadRecoveryMarker(marker), "");
    EXPECT_TRUE(
        log.Contains("Could not write the recovery marker " + marker.string() + " (is a FIFO, not a regular file)"))
        << log.Text();
    EXPECT_TRUE(fs::is_fifo(marker));
}

TEST(StartUpFiles, AFifoAsTheLogFileLeavesTheTerminalWithoutWaiting) {
    TemporaryFolder folder;
    const std::string log = folder.File("logs/quenlow.log");
    // mkfifo creates no parent directories, so logs/ has to exist before the call.
    fs::create_directories(fs::path(log).parent_path());
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // The default logger is shared by the whole process, so the old one is kept and put back for
    // the tests that follow.
    const auto previous = spdlog::default_logger();
    {
        Fakes::Watchdog watchdog("a FIFO as the start-up log", std::chrono::seconds(20));
        Port::OpenStartupLog(log);
        SPDLOG_INFO("nowhere to go");
    }
    spdlog::set_default_logger(previous);
    EXPECT_TRUE(fs::is_fifo(log));
}

} // namespace
