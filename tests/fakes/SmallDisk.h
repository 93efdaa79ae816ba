#pragma once

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Fakes {

// A full disk for tests of what a write does when the space runs out: the body runs in a child process that has a
// small tmpfs of its own mounted over a folder, in a private mount namespace (made through a user namespace when
// the tests do not run as root). Nothing outside the child sees the mount.
class SmallDisk {
public:
    // The body's status when this machine lets no process mount one (the test then skips).
    static constexpr int kUnavailable = 77;

    // The child's exit status: the body's result, kUnavailable, or 128 + the signal that ended it.
    static int Run(const std::string& folder, size_t bytes, const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            return kUnavailable;
        }
        if (child == 0) {
            const std::string options = "size=" + std::to_string(bytes);
            const bool mounted = EnterPrivateMounts() && ::mount("quenlow-small-disk", folder.c_str(), "tmpfs",
                                                                 MS_NOSUID | MS_NODEV, options.c_str()) == 0;
            std::_Exit(mounted ? body() : kUnavailable);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            return kUnavailable;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // A full disk that needs no privileges: the body runs in a child process that may make files of at most `bytes`
    // (ulimit -f). With `signalEnds` the file-size signal keeps its default, as a shell leaves it, and ends the child
    // at its first write past the limit; otherwise such a write fails with EFBIG. The child's exit status, or 128 +
    // the signal that ended it.
    static int RunWithFileSizeLimit(rlim_t bytes, bool signalEnds, const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            return kUnavailable;
        }
        if (child == 0) {
            std::signal(SIGXFSZ, signalEnds ? SIG_DFL : SIG_IGN);
            LimitFileSize(bytes);
            std::_Exit(body());
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            return kUnavailable;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // This process (a child about to run a program) may make files of at most `bytes`.
    static void LimitFileSize(rlim_t bytes) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    // Fills the file system of `folder` with the file `filler` until at most `leave` bytes stay free.
    static bool FillLeaving(const std::string& folder, const std::string& filler, size_t leave) {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) {
            return false;
        }
        const size_t free = static_cast<size_t>(info.f_bavail) * info.f_frsize;
        std::ofstream out(filler, std::ios::binary | std::ios::app);
        const std::vector<char> zeros(free > leave ? free - leave : 0, 0);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        return static_cast<bool>(out.flush());
    }

private:
    static bool WriteFile(const char* path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        return static_cast<bool>(out.flush());
    }

    static bool EnterPrivateMounts() {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteFile("/proc/self/setgroups", "deny") ||
                !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                return false;
            }
        }
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
};

} // namespace Fakes
