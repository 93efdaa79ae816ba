#pragma once

// SDL's video start asks libdbus for the session bus (for the input method and the screen saver). With no bus
// address in the environment, no bus socket in the session's runtime folder and no dbus-launch to start one, libdbus
// still forks the whole process to run dbus-launch, which is not there: SDL then goes without the bus. Naming a bus
// address that cannot connect ends the same way at once, without the fork.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Lumo {

// What libdbus looks at to find the session bus.
struct SessionBusEnvironment {
    std::optional<std::string> address;    // DBUS_SESSION_BUS_ADDRESS
    std::optional<std::string> runtimeDir; // XDG_RUNTIME_DIR, where the session's bus socket is
    std::string searchPath;                // PATH, where dbus-launch is looked for
};

// Whether libdbus could reach or start a session bus, `exists` telling whether a file is there.
bool SessionBusMayBeFound(const SessionBusEnvironment& environment,
                          const std::function<bool(const std::filesystem::path&)>& exists);

// The unreachable address named while SDL starts.
inline constexpr const char* kNoSessionBusAddress = "unix:path=/dev/null/no-session-bus";

// Names kNoSessionBusAddress for this process while no session bus can be found, from construction until End (or
// destruction), which leaves the environment as it was.
class NoSessionBusAutolaunch {
public:
    NoSessionBusAutolaunch();
    ~NoSessionBusAutolaunch();
    NoSessionBusAutolaunch(const NoSessionBusAutolaunch&) = delete;
    NoSessionBusAutolaunch& operator=(const NoSessionBusAutolaunch&) = delete;

    void End();
    bool Active() const { return mActive; }

private:
    bool mActive = false;
};

} // namespace Lumo
