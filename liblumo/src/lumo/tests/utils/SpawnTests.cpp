#include "fakes/TemporaryFolder.h"
#include "lumo/utils/Spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A pipe whose read end never blocks, for the child's standard error.
struct ErrorPipe {
    ErrorPipe() {
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        }
    }
    ~ErrorPipe() {
        for (const int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // The write end goes to the child only: the watch sees the pipe's end when the child's group has gone.
    void CloseWriteEnd() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

// Whether the process has gone (or is only waiting to be reaped).
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip;
    char state = 0;
    return !(stat >> skip >> skip >> state) || state == 'Z' || state == 'X';
}

struct ChildCase {
    const char* what;
    const char* script;
    Lumo::ChildEnd::How how;
    int code;
    const char* output;
};

// How the child ended and what it said, whatever it said: a child that writes more than is kept is never left
// waiting on a full pipe.
TEST(WatchChild, ReportsHowTheChildEndedAndWhatItSaid) {
    const std::string longOutput(Lumo::kMaxWatchedOutput, 'x');
    const ChildCase cases[] = {
        {"an exit status", "echo 'cannot open the display' >&2; exit 3", Lumo::ChildEnd::How::Exited, 3,
         "cannot open the display\n"},
        {"a crash", "kill -SEGV $$", Lumo::ChildEnd::How::Signaled, SIGSEGV, ""},
        {"far more than is kept", "head -c 300000 /dev/zero | tr '\\0' x >&2; exit 0", Lumo::ChildEnd::How::Exited, 0,
         longOutput.c_str()},
    };
    for (const ChildCase& c : cases) {
        ErrorPipe pipe;
        const Lumo::Spawned child = Lumo::SpawnInOwnGroup({"/bin/sh", "-c", c.script}, pipe.fds[1]);
        ASSERT_GT(child.pid, 0) << c.what;
        pipe.CloseWriteEnd();
        // A child left waiting on a full pipe is stopped after a while, and the case fails.
        const auto until = std::chrono::steady_clock::now() + 30s;
        const Lumo::ChildEnd end =
            Lumo::WatchChild(child.pid, pipe.fds[0], [&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_EQ(end.how, c.how) << c.what;
        EXPECT_EQ(end.code, c.code) << c.what;
        EXPECT_EQ(end.output, c.output) << c.what;
    }
}

// Asked to stop, the watch ends the child's whole process group: the child and what it started, which a kill of
// the child alone would leave running.
TEST(WatchChild, StopEndsTheChildAndWhatItStarted) {
    Fakes::TemporaryFolder folder("lumo-spawn");
    const fs::path started = folder.Path() / "started";
    const Lumo::Spawned child = Lumo::SpawnInOwnGroup({"/bin/sh", "-c",
                                                       "sleep 60 & echo $! > " + started.string() + ".part; mv " +
                                                           started.string() + ".part " + started.string() + "; wait"});
    ASSERT_GT(child.pid, 0);
    const auto askedFrom = std::chrono::steady_clock::now() + 30s;
    const Lumo::ChildEnd end = Lumo::WatchChild(
        child.pid, -1, [&] { return fs::exists(started) || std::chrono::steady_clock::now() > askedFrom; });
    EXPECT_EQ(end.how, Lumo::ChildEnd::How::Stopped);
    pid_t grandchild = 0;
    ASSERT_TRUE(std::ifstream(started) >> grandchild);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!Gone(grandchild) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(Gone(grandchild)) << "what the child started is left running";
    if (!Gone(grandchild)) {
        ::kill(grandchild, SIGKILL);
    }
}

// A pid of 0 or less names no child: the watch neither waits for another child (0 and -1 would reap any of this
// process's) nor signals anything (a kill of -0 reaches this process's own group, one of -(-1) the machine's first
// process). Each case runs in a helper process that leads a group of its own, so that a broken rule ends only the
// helper; asked to stop at once, except for -1, which must never come near that kill.
TEST(WatchChild, APidOfZeroOrLessWatchesAndSignalsNothing) {
    for (const pid_t pid : {0, -1}) {
        const pid_t helper = ::fork();
        ASSERT_GE(helper, 0);
        if (helper == 0) {
            ::setpgid(0, 0);
            // A child of the helper, in its group, ended: one that a wait for "any child" would reap.
            const pid_t other = ::fork();
            if (other == 0) {
                ::_exit(0);
            }
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (!Gone(other) && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(5ms);
            }
            const Lumo::ChildEnd end = Lumo::WatchChild(pid, -1, [pid] { return pid == 0; });
            // Still there to be reaped: a watch that took it leaves nothing (ECHILD). Polled until it is offered.
            pid_t left = 0;
            while ((left = ::waitpid(other, nullptr, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(5ms);
            }
            const bool otherLeftAlone = left == other;
            ::_exit(end.how == Lumo::ChildEnd::How::Lost && otherLeftAlone ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while ((done = ::waitpid(helper, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        if (done == 0) {
            ::kill(-helper, SIGKILL);
            ::waitpid(helper, &status, 0);
            ADD_FAILURE() << "pid " << pid << ": the watch did not end";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "pid " << pid << ": the watch signalled its own group";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
            << "pid " << pid << ": the watch waited for another child";
    }
}

} // namespace
