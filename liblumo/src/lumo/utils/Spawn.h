#pragma once

// Starting another program from this one, and watching it. A plain fork of this process would copy its threads' locks
// and its display connection into the child; a spawned program starts from a fresh image instead.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Lumo {

struct Spawned {
    pid_t pid = -1; // the child, or -1 when it could not be started
    int error = 0;  // errno of a failed start (ENOENT: not found)
};

// Starts argv[0] (looked up on PATH when it holds no '/') with `argv`, never through a shell, and returns at once. The
// child gets standard input from /dev/null, standard output and error of this process and no other descriptor of
// it, every signal at its default and unblocked, and a process group of its own: a Ctrl+C meant for this program
// leaves it alone, and kill(-pid) reaches whatever it starts.
Spawned SpawnInOwnGroup(const std::vector<std::string>& argv);
// The same, with the child's standard error going to `errorFd` (a pipe's write end, say) instead of this process's.
Spawned SpawnInOwnGroup(const std::vector<std::string>& argv, int errorFd);

// How a watched child ended.
struct ChildEnd {
    enum class How {
        Exited,   // by itself: `code` is its exit status
        Signaled, // by a signal (a crash, or a kill from elsewhere): `code` is the signal
        Stopped,  // `stop` asked first: its process group was killed, and the child reaped
        Lost,     // it could not be waited for (not this process's child, or reaped elsewhere)
    };
    How how = How::Lost;
    int code = 0;
    std::string output; // the first kMaxWatchedOutput bytes it wrote to the watched descriptor
};
inline constexpr std::size_t kMaxWatchedOutput = 4096;

// Waits for `child`, which leads a process group of its own (SpawnInOwnGroup), reading what it writes to `outputFd`
// (a pipe's read end set not to block; -1 for none) so that it never waits on a full pipe, and asking `stop` every few
// milliseconds. When `stop` says yes, the child's whole group is killed (SIGKILL): the child and whatever it started
// there. A child of 0 or less is none: Lost, with nothing waited for or signalled. The crash report waits for its box
// with it, inside a signal handler.
ChildEnd WatchChild(pid_t child, int outputFd, const std::function<bool()>& stop);

} // namespace Lumo
