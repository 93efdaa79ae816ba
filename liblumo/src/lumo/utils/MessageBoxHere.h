#pragma once

// Message boxes drawn by this process with SDL, their text wrapped for the display they open on. SDL's boxes do not
// wrap: a long line makes the box wider than the screen and cuts off both ends. The box program draws every box of the
// program through these (lumo/utils/MessageBox.h); they need SDL, Xlib and the text helpers only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Lumo::MessageBox {

// Pixel width of one line of text as the box will draw it.
using Measure = std::function<int(std::string_view line)>;

// Share of the display's width a box may take.
inline constexpr int kMaxWidthPercent = 80;

// `text` broken into lines no wider than `maxWidth`: between words where it can, after a '/' of a long path, else
// between two characters (never inside one). Line breaks already there are kept, and a word that fits on a line
// (a 40-digit digest) is never split.
std::string Wrap(std::string_view text, int maxWidth, const Measure& measure);

// The widest line of text a box may hold on a display `displayWidth` pixels wide.
int MaxTextWidth(int displayWidth);

// Each box (no parent window) with its text wrapped for the display: measured in the box's own font on X11, estimated
// elsewhere. Each blocks until the user closes the box. On an X server without a window manager the box takes the
// keyboard focus once it is up, so that Enter and Escape answer it, and gives it back to the window that had it.
// False, or no value, when the box could not be shown (SDL_GetError says why).
bool ShowErrorHere(const std::string& title, const std::string& text);
bool ShowInformationHere(const std::string& title, const std::string& text);
// A warning box with two buttons, the first the Escape default and the second the Return default: 0 or 1 for the
// button chosen, -1 for a box closed without one.
std::optional<int> ShowWarningChoiceHere(const std::string& title, const std::string& text,
                                         const std::string& escapeButton, const std::string& returnButton);

} // namespace Lumo::MessageBox
