/*
 * Finds a display server that accepts a connection and names the matching SDL video driver. X11 is
 * tried before Wayland, and a test connection is closed at once. ChooseDisplay changes nothing
 * itself: it returns a driver, a problem to print, or neither when the environment already names a
 * driver. UseVideoDriver then puts the choice into the environment, where SDL reads it at its
 * start.
 */
#include "port/entry/display_check.h"

#include "lumo_box/DisplayEnv.h"
#include "lumo_box/Env.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace Port {

namespace {

// SDL's video driver; named by the caller, it is used as it is, else the program sets the one that answers.
constinit Lumo::EnvSwitch sVideoDriver("SDL_VIDEODRIVER");

bool X11ServerAnswers() {
    if (!Lumo::DisplayEnv::sDisplay.IsSet() || Lumo::DisplayEnv::sDisplay.Text().empty()) {
        return false;
    }
    Display* display = XOpenDisplay(Lumo::DisplayEnv::sDisplay.CString());
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

// Connects to the socket without speaking the Wayland protocol; a socket file left behind with no
// listener fails at connect.
bool WaylandSocketAnswers() {
    if (!Lumo::DisplayEnv::sWaylandDisplay.IsSet() || Lumo::DisplayEnv::sWaylandDisplay.Text().empty()) {
        return false;
    }
    std::filesystem::path socketPath = Lumo::DisplayEnv::sWaylandDisplay.Path();
    // The variable may hold a full path or a bare name: "wayland-0" with the runtime folder
    // /run/user/1000 becomes /run/user/1000/wayland-0.
    if (socketPath.is_relative()) {
        if (!Lumo::DisplayEnv::sSessionRuntimeDir.IsSet() || Lumo::DisplayEnv::sSessionRuntimeDir.Text().empty()) {
            return false;
        }
        socketPath = Lumo::DisplayEnv::sSessionRuntimeDir.Path() / socketPath;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = socketPath.string();
    // The path must leave room for its terminator, which the copy below includes; Linux has 108
    // bytes here, so 107 characters fit.
    if (text.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace

DisplayChoice ChooseDisplay() {
    DisplayChoice choice;
    // A driver named on purpose (tests, a headless setup) is the caller's choice.
    if (sVideoDriver.IsSet() && !sVideoDriver.Text().empty()) {
        return choice;
    }
    if (X11ServerAnswers()) {
        choice.driver = "x11";
    } else if (WaylandSocketAnswers()) {
        choice.driver = "wayland";
    } else if (Lumo::DisplayEnv::sDisplay.IsSet() && !Lumo::DisplayEnv::sDisplay.Text().empty()) {
        // Reached only after both probes failed; a DISPLAY that is set gets its value quoted in
        // the message.
        choice.problem = "quenlow: no display: the X server DISPLAY=" + Lumo::DisplayEnv::sDisplay.Text() +
                         " names does not answer, and no Wayland display is usable; start Quenlow inside a "
                         "graphical session.";
    } else {
        choice.problem = "quenlow: no display: neither DISPLAY nor WAYLAND_DISPLAY names a usable display; start "
                         "Quenlow inside a graphical session.";
    }
    return choice;
}

void UseVideoDriver(const std::string& driver) {
    Lumo::Env::Set(sVideoDriver.Name(), driver);
}

} // namespace Port
