#include "lumo_box/Env.h"
#include "lumo_box/MessageBoxHere.h"
#include "lumo_box/MessageBoxProtocol.h"
#include "lumo_box/SessionBus.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// One of the program's message boxes, in a process of its own (lumo/utils/MessageBox.h): a fresh image with a display
// connection of its own, so that the program's window keeps its connection to itself and the program can take a quit
// request while a box is up. Its arguments and exit statuses: lumo_box/MessageBoxProtocol.h.

namespace {

namespace Box = Lumo::MessageBox;

bool Is(const char* arg, const char* kind) {
    return std::strcmp(arg, kind) == 0;
}

// The waiter's pid, or -1 for an argument that is none.
pid_t WaiterPid(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && pid >= 0 && pid <= 0x3FFFFFFF ? static_cast<pid_t>(pid) : -1;
}

// Set once before the handlers: whether the program started this box, in a process group of its own.
bool sStartedByProgram = false;

// SIGTERM, SIGINT and SIGHUP end the box, by that very signal, so that the waiter reads a box closed from outside
// whatever else was under way. When the program started it, the box's whole group goes too: the copy SDL forks to
// draw the box and whatever it started; a box started by hand may share its group with others (a shell's pipeline).
// SDL's own handlers would turn the signals into events that nobody reads.
void EndBox(int sig) {
    if (sStartedByProgram && ::getpgrp() == ::getpid()) {
        ::signal(SIGTERM, SIG_IGN);
        ::kill(0, SIGTERM);
    }
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void HandleEndSignals() {
    struct sigaction end {};
    end.sa_handler = &EndBox;
    sigemptyset(&end.sa_mask);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(sig, &end, nullptr);
    }
}

// An X error never reads as an answer (Xlib's default handler ends the process with status 1, a choice's first
// button): the box could not be shown, and the program draws it itself. The focus keeper's own connection drops its
// errors before they come here (lumo_box/MessageBoxHere.h).
int EndOnXError(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
    std::fprintf(stderr, "quenlow_box: X error %s (request %d)\n", text, static_cast<int>(error->request_code));
    ::_exit(Box::kNotShownStatus);
}

int EndOnXConnectionLoss(Display*) {
    std::fputs("quenlow_box: the connection to the X server was lost\n", stderr);
    ::_exit(Box::kNotShownStatus);
}

// UTF-8 characters, as the program itself uses, whatever the environment's locale: in the "C" locale Xlib cuts a
// text at its first character outside ASCII. Through the environment, since SDL's box sets the locale from it again;
// number formats stay those of "C".
void UseUtf8Characters() {
    // The box program's locale, C.UTF-8 whatever the session's; set for SDL, which takes its box's locale from it.
    Lumo::Env::Set("LC_ALL", "C.UTF-8");
    if (std::setlocale(LC_ALL, "") == nullptr) {
        std::fputs("quenlow_box: no C.UTF-8 locale: texts show ASCII only\n", stderr);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before any other Xlib call: the focus keeper's thread calls Xlib beside SDL's.
    XInitThreads();
    const bool choice = argc == 1 + Box::kChoiceArguments && Is(argv[2], Box::kChoiceKind);
    const bool plain =
        argc == 1 + Box::kPlainArguments && (Is(argv[2], Box::kErrorKind) || Is(argv[2], Box::kInformationKind));
    const pid_t waiter = argc > 1 ? WaiterPid(argv[1]) : -1;
    if ((!choice && !plain) || waiter < 0) {
        std::fprintf(stderr,
                     "Usage: %s WAITER-PID error|information TITLE TEXT\n"
                     "       %s WAITER-PID choice TITLE TEXT ESCAPE-BUTTON RETURN-BUTTON\n"
                     "Shows one of Quenlow's message boxes until it is answered or the process WAITER-PID ends (0: "
                     "none); a choice ends with status 1 + the button chosen.\n",
                     argv[0], argv[0]);
        return Box::kUsageStatus;
    }
    sStartedByProgram = waiter > 0;
    HandleEndSignals();
    if (waiter > 0) {
        // The box goes with the program, whatever ends it; the program may have gone before this line.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != waiter) {
            return Box::kClosedStatus;
        }
    }
    UseUtf8Characters();
    XSetErrorHandler(&EndOnXError);
    XSetIOErrorHandler(&EndOnXConnectionLoss);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    {
        Lumo::NoSessionBusAutolaunch noBusAutolaunch;
        // With video started SDL draws the box itself; without, it may hand it to a helper program that is not
        // installed and report success.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "%s: SDL's video did not start: %s\n", argv[0], SDL_GetError());
            return Box::kNotShownStatus;
        }
    }
    int status = Box::kClosedStatus;
    bool shown = true;
    if (choice) {
        const std::optional<int> button = Box::ShowWarningChoiceHere(argv[3], argv[4], argv[5], argv[6]);
        shown = button.has_value();
        status = Box::ChoiceStatus(button.value_or(-1));
    } else if (Is(argv[2], Box::kErrorKind)) {
        shown = Box::ShowErrorHere(argv[3], argv[4]);
    } else {
        shown = Box::ShowInformationHere(argv[3], argv[4]);
    }
    if (!shown) {
        std::fprintf(stderr, "%s: the box could not be shown: %s\n", argv[0], SDL_GetError());
        status = Box::kNotShownStatus;
    }
    SDL_Quit();
    return status;
}
