#pragma once

#include "port/os/os_hooks.h"

#include <optional>
#include <utility>

namespace Fakes {

// Runs `body` with Port::ExitProcessNow throwing instead of ending the test program: the status the body ended the
// process with, or nothing when it returned. The hooks in force before are back afterwards, however it left.
template <typename Body> std::optional<int> ExitStatusOf(Body&& body) {
    struct Ended {
        int status;
    };
    struct Restore {
        Port::OsHooks previous = Port::Hooks();
        ~Restore() { Port::SetOsHooks(previous); }
    } restore;
    Port::OsHooks hooks = restore.previous;
    hooks.exitProcess = [](int status) { throw Ended{status}; };
    Port::SetOsHooks(hooks);
    try {
        std::forward<Body>(body)();
    } catch (const Ended& ended) {
        return ended.status;
    }
    return std::nullopt;
}

} // namespace Fakes
