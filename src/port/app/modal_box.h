#pragma once

// Error boxes that a first SIGTERM or SIGINT can end. A modal box blocks the thread that shows it, so the box runs
// in a child process of its own while this process watches for the quit request; on a request the box (and any
// process it started) is closed.

#include <string>

namespace Port {

enum class BoxEnd : int {
    Closed = 0,      // the user closed it, or it could not be shown
    Interrupted = 1, // a quit request came first and the box was taken down
};

// An error box with the title and text; nothing when boxes are not allowed (no display, PORT_NO_MESSAGEBOX).
BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text);

} // namespace Port
