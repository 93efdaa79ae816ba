/*
 * Checks when a D-Bus session bus counts as findable and what happens to the address variable when
 * none does. The first test hands the decision a made-up environment and a made-up set of existing
 * paths, so the machine's own files play no part. The second runs the guard on the real process
 * environment and real folders, reading the variable back after each step.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo_box/Env.h"
#include "lumo_box/SessionBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The environment's values come in the order address, runtime folder, search path. A nullopt is an
// unset variable; an address set to an empty text still counts as named.
struct BusCase {
    const char* name;
    Lumo::SessionBusEnvironment environment;
    std::vector<std::string> files;
    bool mayBeFound;
};

// Each place libdbus finds or starts a session bus keeps it looking; only with none of them is the bus taken as
// missing.
TEST(SessionBus, IsMissingOnlyWithNoAddressNoSocketAndNoDbusLaunch) {
    const BusCase cases[] = {
        {"nothing anywhere", {std::nullopt, "/run/user/7", "/opt/a:/opt/b"}, {}, false},
        {"an address named", {"unix:path=/run/user/7/bus", std::nullopt, ""}, {}, true},
        {"an empty address named", {"", std::nullopt, ""}, {}, true},
        {"the session's socket", {std::nullopt, "/run/user/7", "/opt/a"}, {"/run/user/7/bus"}, true},
        {"a socket without a runtime folder", {std::nullopt, std::nullopt, "/opt/a"}, {"/bus"}, false},
        {"a socket under an empty runtime folder", {std::nullopt, "", "/opt/a"}, {"bus"}, false},
        {"dbus-launch in libdbus's own folder", {std::nullopt, std::nullopt, "/opt/a"}, {"/usr/bin/dbus-launch"}, true},
        {"dbus-launch in /bin", {std::nullopt, std::nullopt, ""}, {"/bin/dbus-launch"}, true},
        {"dbus-launch in /usr/local/bin", {std::nullopt, std::nullopt, ""}, {"/usr/local/bin/dbus-launch"}, true},
        {"dbus-launch on the search path", {std::nullopt, std::nullopt, "/opt/a:/opt/b"}, {"/opt/b/dbus-launch"}, true},
        {"dbus-launch in the first folder",
         {std::nullopt, std::nullopt, "/opt/a:/opt/b"},
         {"/opt/a/dbus-launch"},
         true},
        {"an empty search entry is the working folder",
         {std::nullopt, std::nullopt, "/opt/a::/opt/b"},
         {"./dbus-launch"},
         true},
        {"dbus-launch elsewhere", {std::nullopt, std::nullopt, "/opt/a"}, {"/opt/c/dbus-launch"}, false},
    };
    for (const BusCase& c : cases) {
        const std::set<std::filesystem::path> files(c.files.begin(), c.files.end());
        // Paths match as spelled, without a look at the disk. "./dbus-launch" is found only when
        // asked for with its leading dot, and "bus" would match if an empty runtime folder were
        // joined with the name instead of being passed over.
        const auto exists = [&](const std::filesystem::path& path) { return files.contains(path); };
        EXPECT_EQ(Lumo::SessionBusMayBeFound(c.environment, exists), c.mayBeFound) << c.name;
    }
}

// The marker keeps an unset variable apart from one set to an empty text.
std::string Address() {
    const Lumo::EnvSwitch address("DBUS_SESSION_BUS_ADDRESS");
    return address.IsSet() ? address.Text() : "<unset>";
}

// With a bus that can be found the environment is left alone; without one the unreachable address is named until
// the end, which leaves no address behind.
TEST(SessionBus, AutolaunchIsKeptOffOnlyWhileNoBusCanBeFound) {
    const Fakes::TemporaryFolder runtime("session-bus");
    const Fakes::TemporaryFolder emptyFolder("session-bus-path");
    Fakes::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().string());
    Fakes::ScopedEnv path("PATH", emptyFolder.Path().string());
    {
        Fakes::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/somewhere/bus");
        Lumo::NoSessionBusAutolaunch guard;
        EXPECT_FALSE(guard.Active());
        EXPECT_EQ(Address(), "unix:path=/somewhere/bus");
    }
    Fakes::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    std::ofstream(runtime.Path() / "bus") << "";
    {
        Lumo::NoSessionBusAutolaunch guard;
        EXPECT_FALSE(guard.Active());
        EXPECT_EQ(Address(), "<unset>");
    }
    std::filesystem::remove(runtime.Path() / "bus");
    // These folders are searched whatever PATH holds, so the empty folder set above cannot hide a
    // dbus-launch in them: the guard would stay inactive and the last part could not be checked.
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        if (std::filesystem::exists(std::filesystem::path(folder) / "dbus-launch")) {
            GTEST_SKIP() << "this machine has dbus-launch in " << folder;
        }
    }
    Lumo::NoSessionBusAutolaunch guard;
    EXPECT_TRUE(guard.Active());
    EXPECT_EQ(Address(), Lumo::kNoSessionBusAddress);
    // Ended by hand, so the variable can be read while the guard object still exists.
    guard.End();
    EXPECT_FALSE(guard.Active());
    EXPECT_EQ(Address(), "<unset>");
}

} // namespace
