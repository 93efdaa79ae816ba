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
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The child may make files of at most `bytes` (ulimit -f), the file-size signal at its default as a shell
    // leaves it.
    void LimitFileSize(rlim_t bytes) { mFileSizeLimit = bytes; }

    // The child leads a process group of its own, as a shell's job does.
    void LeadOwnGroup() { mOwnGroup = true; }

    void Start() {
        std::vector<char*> argv;
        for (auto& arg : mArgs) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : mEnv) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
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

    std::string Out() const { return TemporaryFolder::Read(mFolder / "stdout.txt"); }
    std::string Err() const { return TemporaryFolder::Read(mFolder / "stderr.txt"); }

    // Start, then wait.
    static std::optional<int> Run(ProgramRun& run, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        run.Start();
        return run.Wait(limit);
    }

private:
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
    std::optional<int> mStatus;
    std::optional<rlim_t> mFileSizeLimit;
    bool mOwnGroup = false;
};

} // namespace Fakes
