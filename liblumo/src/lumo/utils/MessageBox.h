#pragma once

// Error message boxes that fit the display they open on. SDL's boxes do not wrap: a long line makes the box wider
// than the screen and cuts off both ends, so every box's text is wrapped here first.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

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

// The box program: one process a box, a fresh image with a display connection of its own (a forked copy of this
// process would write on this process's connection). Set once at start, before other threads run; without one,
// boxes are shown by this process. It takes "<kind> <title> <text>", a choice the two buttons after them, shows the
// box with the Show...Here functions below and ends with status 0, a choice with ChoiceStatus of the button chosen.
void SetBoxProgram(const std::string& path);
inline constexpr const char* kErrorKind = "error";
inline constexpr const char* kInformationKind = "information";
inline constexpr const char* kChoiceKind = "choice";
// A choice's exit status: 1 + the button, 0 for a box closed or not shown.
int ChoiceStatus(int button);
// The button back from that status; -1 for any other status.
int ChoiceFromStatus(int status);
// The box program started on the arguments after its name: its process, to be waited for, or -1 when there is no box
// program or it cannot be started (logged).
pid_t StartBox(const std::vector<std::string>& args);

// Shows an error box (no parent window) with the text wrapped for the display: measured in the box's own font on
// X11, estimated elsewhere. Blocks until the user closes it. Through the box program when there is one.
void ShowError(const std::string& title, const std::string& text);
// The same as an information box.
void ShowInformation(const std::string& title, const std::string& text);

// A warning box with two buttons, the first the Escape default and the second the Return default, wrapped as
// ShowError does. Returns 0 or 1 for the button chosen, -1 when the box was closed or could not be shown.
int ShowWarningChoice(const std::string& title, const std::string& text, const std::string& escapeButton,
                      const std::string& returnButton);

// The same boxes, shown by this process whatever the box program.
void ShowErrorHere(const std::string& title, const std::string& text);
void ShowInformationHere(const std::string& title, const std::string& text);
int ShowWarningChoiceHere(const std::string& title, const std::string& text, const std::string& escapeButton,
                          const std::string& returnButton);

} // namespace Lumo::MessageBox
