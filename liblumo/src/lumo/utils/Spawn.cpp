#include "lumo/utils/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace Lumo {

namespace {

// How long a watch waits between two looks at the child and the stop request.
constexpr int kWatchPollMs = 20;

// Reads what is there without waiting; keeps the first kMaxWatchedOutput bytes. False once the writers have all gone.
bool ReadAvailable(int fd, std::string& output) {
    char buffer[1024];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0) {
            const size_t room = kMaxWatchedOutput - std::min(output.size(), kMaxWatchedOutput);
            output.append(buffer, std::min(static_cast<size_t>(got), room));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // EOF: every writer has gone; any error but an empty pipe counts as that too.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

Spawned SpawnInOwnGroup(const std::vector<std::string>& argv) {
    return SpawnInOwnGroup(argv, -1);
}

Spawned SpawnInOwnGroup(const std::vector<std::string>& argv, int errorFd) {
    if (argv.empty()) {
        return {-1, EINVAL};
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (errorFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    }
    // Nothing else of this process (its run lock, its log, its display connection) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    Spawned spawned;
    const int error = posix_spawnp(&spawned.pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return {-1, error};
    }
    return spawned;
}

ChildEnd WatchChild(pid_t child, int outputFd, const std::function<bool()>& stop) {
    ChildEnd end;
    // 0 and below name no child: waitpid would take any child for it, and kill(-child) this process's own group or
    // every process there is.
    if (child <= 0) {
        return end;
    }
    // -1 once every writer has gone: nothing more to read.
    int reading = outputFd;
    while (true) {
        if (reading >= 0 && !ReadAvailable(reading, end.output)) {
            reading = -1;
        }
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (reading >= 0) {
                ReadAvailable(reading, end.output);
            }
            end.how = WIFEXITED(status) ? ChildEnd::How::Exited : ChildEnd::How::Signaled;
            end.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
            return end;
        }
        if (done < 0 && errno != EINTR) {
            end.how = ChildEnd::How::Lost;
            return end;
        }
        if (stop && stop()) {
            ::kill(-child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            end.how = ChildEnd::How::Stopped;
            return end;
        }
        pollfd watched{reading, POLLIN, 0};
        // A negative descriptor is left out: the poll only waits then.
        ::poll(&watched, 1, kWatchPollMs);
    }
}

} // namespace Lumo
