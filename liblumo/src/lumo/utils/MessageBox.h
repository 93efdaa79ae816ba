#pragma once

// The program's message boxes. Each is shown by the box program, a process of its own (lumo_box/MessageBoxProtocol.h)
// with a display connection of its own: a forked copy of this process would write on this process's connection. While
// a box is up this process watches the quit request, and takes the box away when it comes. Without a box program, or
// when it fails, this process draws the box itself (lumo_box/MessageBoxHere.h), which no quit request can take away;
// never once a quit request has come.

#include "lumo_box/MessageBoxProtocol.h"

#include <string>

namespace Lumo::MessageBox {

// Setting up, once at start before other threads run: the box program's path (none: every box is drawn here), and
// the quit request that takes a box away, which the crash handler sets with its quit signals; it must be
// async-signal-safe (the crash report shows a box from a signal handler).
void SetBoxProgram(const std::string& path);
using StopRequest = bool (*)() noexcept;
void SetStopRequest(StopRequest stopRequest);

// Whether boxes may be shown at all: only with a display (X11 or Wayland), and not while PORT_NO_MESSAGEBOX is set to
// a value other than "0" (tests and headless runs). Every box asks it (Show); once read, it takes no lock.
bool Allowed(const char* display, const char* waylandDisplay, const char* noMessageBox) noexcept;
bool Allowed() noexcept;

enum class Kind { Error, Information, Choice };

struct Box {
    Kind kind = Kind::Error;
    std::string title;
    std::string text;
    // A choice's two buttons: the Escape default, then the Return default.
    std::string escapeButton;
    std::string returnButton;
};

struct Answer {
    bool stopped = false; // the quit request took the box away, or came before it was shown
    int button = -1;      // a choice's button, 0 or 1; -1 for a box closed without one, or not shown
};

// Called once the box is about to be up for the user: its box program started, or this process about to draw it.
using ShownHook = void (*)() noexcept;

// Shows the box, when boxes are allowed, and waits until it is answered or taken away: the way every box of the
// program is shown. A box program ended by a signal from outside (a user's kill, the session going) closed its box,
// whatever status it ends with. A box program that fails (it cannot be started, ends with a status that is no answer,
// or is ended by a crash) is logged with its status and what it wrote on its standard error, and the box is drawn here
// instead, unless the quit request has come meanwhile. `shown`, when given, is called as the box comes up (the crash
// report keeps its deadline until then).
Answer Show(const Box& box, ShownHook shown = nullptr);

// The same for each kind.
void ShowError(const std::string& title, const std::string& text);
void ShowInformation(const std::string& title, const std::string& text);
// 0 or 1 for the button chosen, -1 when the box was closed, could not be shown or was taken away.
int ShowWarningChoice(const std::string& title, const std::string& text, const std::string& escapeButton,
                      const std::string& returnButton);

} // namespace Lumo::MessageBox
