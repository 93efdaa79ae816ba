#pragma once

#include "port/os/os_hooks.h"

#include <optional>
#include <utility>

namespace Fakes {

// What Port::ExitProcessNow throws while an ExitThrows is in force.
struct ProcessEnded {
    int status;
};

// Port::ExitProcessNow throws ProcessEnded instead of ending the test program, for the life of this object; the hooks
// in force before are back afterwards. Make it where no other thread reads the hooks: before console threads start.
class ExitThrows {
public:
    ExitThrows() : mPrevious(Port::Hooks()) {
        Port::OsHooks hooks = mPrevious;
        hooks.exitProcess = [](int status) { throw ProcessEnded{status}; };
        Port::SetOsHooks(hooks);
    }
    ~ExitThrows() { Port::SetOsHooks(mPrevious); }
    ExitThrows(const ExitThrows&) = delete;
    ExitThrows& operator=(const ExitThrows&) = delete;

private:
    Port::OsHooks mPrevious;
};

// The status `body` ended the process with, or nothing when it returned; on any thread, under an ExitThrows.
template <typename Body> std::optional<int> CatchExit(Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const ProcessEnded& ended) {
        return ended.status;
    }
    return std::nullopt;
}

// Both at once, for a body run on the thread that calls it.
template <typename Body> std::optional<int> ExitStatusOf(Body&& body) {
    ExitThrows exitThrows;
    return CatchExit(std::forward<Body>(body));
}

} // namespace Fakes
