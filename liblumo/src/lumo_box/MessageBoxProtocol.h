#pragma once

// How the program and its box program talk. The box program shows one box and ends; the program waits for it
// (lumo/utils/MessageBox.h). Its arguments:
//
//   <box program> <waiter's pid> error|information <title> <text>
//   <box program> <waiter's pid> choice <title> <text> <escape button> <return button>
//
// The box ends with the process that waits for it, whatever ends that one; 0 ties it to no process (a box tried by
// hand). Its exit status says how the box ended; a box ended from outside by SIGHUP, SIGINT or SIGTERM ends by that
// signal, and was closed.

#include <csignal>

namespace Lumo::MessageBox {

// The box program's file name; the program looks for it beside itself.
inline constexpr const char* kBoxProgram = "quenlow_box";

inline constexpr const char* kErrorKind = "error";
inline constexpr const char* kInformationKind = "information";
inline constexpr const char* kChoiceKind = "choice";

// Arguments after the program's name: the waiter's pid, the kind, the title and the text; a choice's two buttons.
inline constexpr int kPlainArguments = 4;
inline constexpr int kChoiceArguments = 6;

// The box was shown and closed; a choice closed without a button.
inline constexpr int kClosedStatus = 0;
// The box could not be shown (SDL's video did not start, the box call failed, or the display failed it): why is on
// standard error.
inline constexpr int kNotShownStatus = 3;
// Arguments the box program does not take.
inline constexpr int kUsageStatus = 64;

// A choice's exit status: 1 + the button (0 or 1), kClosedStatus for a box closed without one.
constexpr int ChoiceStatus(int button) {
    return button == 0 || button == 1 ? 1 + button : kClosedStatus;
}
// The button back from that status; -1 for a box closed without one.
constexpr int ChoiceFromStatus(int status) {
    return status == 1 || status == 2 ? status - 1 : -1;
}
// Whether an exit status is an answer of a box of that kind; any other status is a box program that failed, unless
// it tells an end signal.
constexpr bool IsAnswer(bool choice, int status) {
    return status == kClosedStatus || (choice && ChoiceFromStatus(status) >= 0);
}

// The signals that end a box from outside: a user's kill, a terminal's interrupt, the session going.
constexpr bool IsEndSignal(int sig) {
    return sig == SIGHUP || sig == SIGINT || sig == SIGTERM;
}
// The status a shell reports for a box program that an end signal ended (128 + the signal): a closed box too.
constexpr bool IsEndSignalStatus(int status) {
    return status > 128 && IsEndSignal(status - 128);
}

} // namespace Lumo::MessageBox
