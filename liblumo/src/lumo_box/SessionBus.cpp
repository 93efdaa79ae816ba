#include "lumo_box/SessionBus.h"

#include "lumo_box/DisplayEnv.h"
#include "lumo_box/Env.h"

#include <string_view>
#include <system_error>

namespace Lumo {

namespace {

// The session bus to use; when none can be found, one that cannot connect stands in until SDL has started.
constinit EnvSwitch sSessionBusAddress("DBUS_SESSION_BUS_ADDRESS");
// The program search path, where the session bus's launcher (dbus-launch) may be found.
constinit EnvSwitch sSearchPath("PATH");

// Where libdbus's own build looks before the search path.
constexpr const char* kDbusLaunchFolders[] = {"/usr/bin", "/bin", "/usr/local/bin"};

std::optional<std::string> SessionVariable(const EnvSwitch& variable) {
    return variable.IsSet() ? std::optional<std::string>(variable.Text()) : std::nullopt;
}

} // namespace

bool SessionBusMayBeFound(const SessionBusEnvironment& environment,
                          const std::function<bool(const std::filesystem::path&)>& exists) {
    if (environment.address) {
        return true;
    }
    if (environment.runtimeDir && !environment.runtimeDir->empty() &&
        exists(std::filesystem::path(*environment.runtimeDir) / "bus")) {
        return true;
    }
    for (const char* folder : kDbusLaunchFolders) {
        if (exists(std::filesystem::path(folder) / "dbus-launch")) {
            return true;
        }
    }
    std::string_view rest = environment.searchPath;
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry is the working folder.
        if (exists(std::filesystem::path(folder.empty() ? "." : folder) / "dbus-launch")) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(colon + 1);
    }
}

NoSessionBusAutolaunch::NoSessionBusAutolaunch() {
    const SessionBusEnvironment environment{SessionVariable(sSessionBusAddress),
                                            SessionVariable(DisplayEnv::sSessionRuntimeDir), sSearchPath.Text()};
    const auto exists = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::exists(path, error) || error;
    };
    if (!SessionBusMayBeFound(environment, exists)) {
        Env::Set(sSessionBusAddress.Name(), kNoSessionBusAddress);
        mActive = true;
    }
}

NoSessionBusAutolaunch::~NoSessionBusAutolaunch() {
    End();
}

void NoSessionBusAutolaunch::End() {
    if (mActive) {
        Env::Unset(sSessionBusAddress.Name());
        mActive = false;
    }
}

} // namespace Lumo
