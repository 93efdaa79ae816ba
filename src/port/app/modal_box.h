#pragma once

// The port's error boxes, shown as every box is (lumo/utils/MessageBox.h): only where boxes are allowed (a display, no
// PORT_NO_MESSAGEBOX), through the box program beside the program; a first SIGTERM or SIGINT takes the box away.

#include <string>

namespace Port {

enum class BoxEnd : int {
    Closed = 0,      // the user closed it, or it could not be shown
    Interrupted = 1, // a quit request came first and the box was taken down
};

// An error box with the title and text; nothing when boxes are not allowed (no display, PORT_NO_MESSAGEBOX).
BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text);
// The same as an information box.
BoxEnd ShowModalInfoBox(const std::string& title, const std::string& text);

// A warning box with two buttons ("Back", "Play anyway"): 0 for the first (Escape), 1 for the second (Return), -1
// when the box was closed, could not be shown, was not allowed or was taken down by a quit request.
int ShowModalChoiceBox(const std::string& title, const std::string& text, const std::string& escapeButton,
                       const std::string& returnButton);

} // namespace Port
