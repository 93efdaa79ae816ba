/*
 * Checks that TakeRunLock lets one process at a time run with a folder. It returns an empty string
 * when the lock is taken and otherwise the message with which the copy ends. One test puts
 * something other than a regular file in the lock's place, the other forks a second process while
 * the first holds the lock.
 */
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "port/entry/run_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// A folder in the lock's place was logged and the run went on: two copies then shared one folder.
TEST(RunLock, WhatIsNoFileInTheLocksPlaceEndsTheRunAndIsLeftAsItIs) {
    TemporaryFolder folder;
    const fs::path inFolder = folder.File("in-folder");
    const fs::path inFifo = folder.File("in-fifo");
    // Here the lock's own name becomes a folder; the other case needs only the parent, in which
    // the FIFO is made.
    fs::create_directories(inFolder / Port::kRunLockName);
    fs::create_directories(inFifo);
    ASSERT_EQ(::mkfifo((inFifo / Port::kRunLockName).c_str(), 0600), 0);
    Fakes::Watchdog watchdog("a FIFO as the run lock", std::chrono::seconds(20));
    const struct {
        fs::path app;
        const char* what;
    } cases[] = {{inFolder, "a folder"}, {inFifo, "a FIFO"}};
    for (const auto& c : cases) {
        const fs::path lock = c.app / Port::kRunLockName;
        EXPECT_EQ(Port::TakeRunLock(lock.string(), c.app.string()),
                  "Quenlow cannot make sure that it runs alone with the folder " + c.app.string() + ": the run lock " +
                      lock.string() + " is " + c.what + ", not a regular file; this copy ends.");
    }
    EXPECT_TRUE(fs::is_directory(inFolder / Port::kRunLockName));
    EXPECT_TRUE(fs::is_fifo(inFifo / Port::kRunLockName));
}

// The lock a process holds keeps a second process out until the first ends.
TEST(RunLock, ASecondProcessIsToldThatTheFirstRuns) {
    TemporaryFolder folder;
    const std::string lock = folder.File(Port::kRunLockName);
    const std::string app = folder.Path().string();
    ASSERT_EQ(Port::TakeRunLock(lock, app), "");
    // Empties the stdio buffers before the fork, so the child gets no copy of pending output.
    std::fflush(nullptr);
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const bool told =
            Port::TakeRunLock(lock, app) == "Quenlow is already running with the folder " + app + "; this copy ends.";
        // Leaves the child at once with its verdict as the status; returning would run the rest of
        // the test program a second time.
        std::_Exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
