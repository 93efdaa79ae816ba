#pragma once

// Whether the program can open a window at all, asked before SDL starts: without a display SDL would settle for a
// driver that draws nowhere, and the program would run unseen until killed.

#include <string>

namespace Port {

struct DisplayChoice {
    // The SDL video driver to use ("x11" or "wayland"); empty when the environment names one (SDL_VIDEODRIVER).
    std::string driver;
    // Empty when a display can be used, else one line that says why not.
    std::string problem;
};

// Reads DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SDL_VIDEODRIVER; opens (and closes) a connection to test.
DisplayChoice ChooseDisplay();
// Names SDL's video driver for this process and the programs it starts; before SDL starts.
void UseVideoDriver(const std::string& driver);

} // namespace Port
