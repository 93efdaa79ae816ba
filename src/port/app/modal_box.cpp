#include "port/app/modal_box.h"

#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/MessageBox.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Port {

namespace {

struct BoxRun {
    BoxEnd end = BoxEnd::Closed;
    int status = 0; // the box's answer, from the child's exit status
};

// Shows a box in a child process, so that this process can still take a quit request; `show` returns the answer
// (0-255) the child exits with.
BoxRun RunBoxInChild(const std::function<int()>& show) {
    if (!Lumo::CrashHandler::MayShowMessageBox()) {
        return {};
    }
    if (Lumo::CrashHandler::IsQuitRequested()) {
        return {BoxEnd::Interrupted, 0};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return {BoxEnd::Closed, show()};
    }
    if (child == 0) {
        // A group of its own, so that a helper process the box may start goes down with it.
        ::setpgid(0, 0);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        // With video started SDL draws the box itself; without, it may hand it to a helper program that is not
        // installed and report success.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        _exit(show());
    }
    // Both sides set the group: whichever runs first, the kill below finds it.
    ::setpgid(child, child);
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            return {BoxEnd::Closed, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
        }
        if (done < 0 && errno != EINTR) {
            return {};
        }
        if (Lumo::CrashHandler::IsQuitRequested()) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            return {BoxEnd::Interrupted, 0};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text) {
    return RunBoxInChild([&] {
               Lumo::MessageBox::ShowError(title, text);
               return 0;
           })
        .end;
}

BoxEnd ShowModalInfoBox(const std::string& title, const std::string& text) {
    return RunBoxInChild([&] {
               Lumo::MessageBox::ShowInformation(title, text);
               return 0;
           })
        .end;
}

int ShowModalChoiceBox(const std::string& title, const std::string& text, const std::string& escapeButton,
                       const std::string& returnButton) {
    // The child answers 1 + the button, 0 for a box closed or not shown.
    const BoxRun run =
        RunBoxInChild([&] { return 1 + Lumo::MessageBox::ShowWarningChoice(title, text, escapeButton, returnButton); });
    return run.end == BoxEnd::Closed && run.status > 0 ? run.status - 1 : -1;
}

} // namespace Port
