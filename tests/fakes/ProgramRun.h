#pragma once

#include "fakes/SmallDisk.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Fakes {

// Runs a program as a child process with changes to the environment, its standard output and error going to files
// in `folder`. Every wait has a time limit: a child that outlives it is killed and the wait reports a time-out, so
// a hang fails the test instead of the test run.
class ProgramRun {
public:
    using Env = std::map<std::string, std::optional<std::string>>;

    ProgramRun(std::string program, std::vector<std::string> args, Env env, std::filesystem::path folder)
        : mFolder(std::move(folder)) {
        mArgs.push_back(std::move(program));
        for (auto& arg : args) {
            mArgs.push_back(std::move(arg));
        }
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos) {
                merged[text.substr(0, equals)] = text.substr(equals + 1);
            }
        }
        for (const auto& [name, value] : env) {
            if (value) {
                merged[name] = *value;
            } else {
                merged.erase(name);
            }
        }
        for (const auto& [name, value] : merged) {
            mEnv.push_back(name + "=" + value);
        }
    }

    ~ProgramRun() {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mShell > 0) {
            ::kill(mShell, SIGKILL);
            ::waitpid(mShell, nullptr, 0);
        }
        if (mTerminal >= 0) {
            ::close(mTerminal);
        }
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The child may make files of at most `bytes` (ulimit -f), the file-size signal at its default as a shell
    // leaves it.
    void LimitFileSize(rlim_t bytes) { mFileSizeLimit = bytes; }

    // The child leads a process group of its own, as a shell's job does.
    void LeadOwnGroup() { mOwnGroup = true; }

    void Start() {
        std::vector<char*> argv = Argv();
        std::vector<char*> envp = Envp();
        const std::string out = (mFolder / "stdout.txt").string();
        const std::string err = (mFolder / "stderr.txt").string();
        mPid = ::fork();
        if (mPid == 0) {
            if (mOwnGroup) {
                ::setpgid(0, 0);
            }
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(outFd, STDOUT_FILENO);
            ::dup2(errFd, STDERR_FILENO);
            if (mFileSizeLimit) {
                ::signal(SIGXFSZ, SIG_DFL);
                SmallDisk::LimitFileSize(*mFileSizeLimit);
            }
            ::execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }

    // Polls the condition every 20 ms until it holds (true) or the time is up or the child ended (false).
    bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) {
                return true;
            }
            if (Exited()) {
                return condition();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Signal(int sig) { ::kill(mPid, sig); }
    pid_t Pid() const { return mPid; }

    // The exit status (128 + the signal for a child ended by one), or nothing after a time-out (the child is
    // killed then).
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        if (!WaitFor([this] { return mStatus.has_value(); }, limit) && !mStatus) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mPid = -1;
            return std::nullopt;
        }
        return mStatus;
    }

    // Start, with the program in the foreground of a terminal of its own as an interactive shell runs it: the
    // terminal's session leader stands in for the shell, and passes a hang-up on to the program and ends, as shells
    // do. This process takes the program over when that shell ends (a subreaper), so that Wait sees how it ended.
    void StartInTerminal() {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        mTerminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char side[256] = {};
        if (mTerminal < 0 || ::grantpt(mTerminal) != 0 || ::unlockpt(mTerminal) != 0 ||
            ::ptsname_r(mTerminal, side, sizeof side) != 0) {
            return;
        }
        std::vector<char*> argv = Argv();
        std::vector<char*> envp = Envp();
        const std::string out = (mFolder / "stdout.txt").string();
        const std::string err = (mFolder / "stderr.txt").string();
        int report[2] = {-1, -1};
        int foreground[2] = {-1, -1};
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(foreground, O_CLOEXEC) != 0) {
            return;
        }
        sigset_t hangUp;
        sigemptyset(&hangUp);
        sigaddset(&hangUp, SIGHUP);
        mShell = ::fork();
        if (mShell == 0) {
            ::close(mTerminal);
            ::sigprocmask(SIG_BLOCK, &hangUp, nullptr);
            ::setsid();
            // The first terminal a session leader opens becomes its controlling terminal.
            const int terminal = ::open(side, O_RDWR);
            const pid_t program = ::fork();
            if (program == 0) {
                ::sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
                ::setpgid(0, 0);
                char ready = 0;
                (void)!::read(foreground[0], &ready, 1);
                const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(terminal, STDIN_FILENO);
                ::dup2(outFd, STDOUT_FILENO);
                ::dup2(errFd, STDERR_FILENO);
                ::execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            // A job of its own in the terminal's foreground, as a shell starts one.
            ::setpgid(program, program);
            ::tcsetpgrp(terminal, program);
            (void)!::write(foreground[1], "r", 1);
            (void)!::write(report[1], &program, sizeof program);
            int sig = 0;
            ::sigwait(&hangUp, &sig);
            ::killpg(program, SIGHUP);
            _exit(0);
        }
        ::close(report[1]);
        ::close(foreground[0]);
        ::close(foreground[1]);
        pid_t program = -1;
        if (::read(report[0], &program, sizeof program) == static_cast<ssize_t>(sizeof program)) {
            mPid = program;
        }
        ::close(report[0]);
    }

    // Closes the terminal that StartInTerminal ran the program in, as closing its window does; its shell has ended
    // when this returns.
    void HangUp() {
        ::close(mTerminal);
        mTerminal = -1;
        if (mShell > 0) {
            ::waitpid(mShell, nullptr, 0);
            mShell = -1;
        }
    }

    std::string Out() const { return TemporaryFolder::Read(mFolder / "stdout.txt"); }
    std::string Err() const { return TemporaryFolder::Read(mFolder / "stderr.txt"); }

    // Start, then wait.
    static std::optional<int> Run(ProgramRun& run, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        run.Start();
        return run.Wait(limit);
    }

private:
    std::vector<char*> Argv() {
        std::vector<char*> argv;
        for (auto& arg : mArgs) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        return argv;
    }
    std::vector<char*> Envp() {
        std::vector<char*> envp;
        for (auto& entry : mEnv) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        return envp;
    }

    bool Exited() {
        if (mStatus) {
            return true;
        }
        int status = 0;
        if (mPid > 0 && ::waitpid(mPid, &status, WNOHANG) == mPid) {
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            mPid = -1;
            return true;
        }
        return false;
    }

    std::filesystem::path mFolder;
    std::vector<std::string> mArgs;
    std::vector<std::string> mEnv;
    pid_t mPid = -1;
    // StartInTerminal's: the shell's process and the terminal's side this process holds.
    pid_t mShell = -1;
    int mTerminal = -1;
    std::optional<int> mStatus;
    std::optional<rlim_t> mFileSizeLimit;
    bool mOwnGroup = false;
};

} // namespace Fakes
