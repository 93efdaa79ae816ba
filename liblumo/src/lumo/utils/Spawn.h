#pragma once

// Starting another program from this one. A plain fork of this process would copy its threads' locks and its
// display connection into the child; a spawned program starts from a fresh image instead.

#include <sys/types.h>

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

} // namespace Lumo
