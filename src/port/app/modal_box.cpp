#include "port/app/modal_box.h"

#include "lumo/debug/CrashHandler.h"
#include "lumo/window/MessageBox.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Port {

BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text) {
    if (!Lumo::CrashHandler::MayShowMessageBox()) {
        return BoxEnd::Closed;
    }
    if (Lumo::CrashHandler::IsQuitRequested()) {
        return BoxEnd::Interrupted;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        Lumo::MessageBox::ShowError(title, text);
        return BoxEnd::Closed;
    }
    if (child == 0) {
        // A group of its own, so that a helper process the box may start goes down with it.
        ::setpgid(0, 0);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        // With video started SDL draws the box itself; without, it may hand it to a helper program that is not
        // installed and report success.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        Lumo::MessageBox::ShowError(title, text);
        _exit(0);
    }
    // Both sides set the group: whichever runs first, the kill below finds it.
    ::setpgid(child, child);
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) {
            return BoxEnd::Closed;
        }
        if (Lumo::CrashHandler::IsQuitRequested()) {
            ::kill(-child, SIGKILL);
            ::waitpid(child, &status, 0);
            return BoxEnd::Interrupted;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace Port
