#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace Fakes {

// The id of a process that has ended: what a temporary file left by a killed writer carries.
inline pid_t EndedProcess() {
    const pid_t ended = ::fork();
    if (ended == 0) {
        std::_Exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    return ended;
}

} // namespace Fakes
