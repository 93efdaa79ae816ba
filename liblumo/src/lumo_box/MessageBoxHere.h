#pragma once

// Message boxes drawn by this process with SDL, their text wrapped for the display they open on
// (lumo_box/MessageBoxWrap.h). Only the two places that draw a box use these: the box program, which draws every box
// of the program, and the program itself when the box program is missing or fails (lumo/utils/MessageBox.h).

#include <optional>
#include <string>

namespace Lumo::MessageBox {

// Each box (no parent window) with its text wrapped for the display: measured in the box's own font on X11, estimated
// elsewhere. Each blocks until the user closes the box. On an X server without a window manager the box takes the
// keyboard focus once it is up, so that Enter and Escape answer it, and gives it back to the window that had it.
// SDL draws the box in a copy of this process, which never runs this process's signal handlers: a signal to it does
// what the signal does by default, and it goes with this process. False, or no value, when the box could not be shown
// (SDL_GetError says why).
bool ShowErrorHere(const std::string& title, const std::string& text);
bool ShowInformationHere(const std::string& title, const std::string& text);
// A warning box with two buttons, the first the Escape default and the second the Return default: 0 or 1 for the
// button chosen, -1 for a box closed without one.
std::optional<int> ShowWarningChoiceHere(const std::string& title, const std::string& text,
                                         const std::string& escapeButton, const std::string& returnButton);

} // namespace Lumo::MessageBox
