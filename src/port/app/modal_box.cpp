#include "port/app/modal_box.h"

#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/MessageBox.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

namespace Port {

namespace {

struct BoxRun {
    BoxEnd end = BoxEnd::Closed;
    int status = 0; // the box's answer, from the box program's exit status
};

// Shows a box through the box program, so that this process can still take a quit request; `showHere` shows it in
// this process (no quit request can end it then) when the box program cannot be started.
BoxRun RunBox(const std::vector<std::string>& args, const std::function<int()>& showHere) {
    if (!Lumo::CrashHandler::MayShowMessageBox()) {
        return {};
    }
    if (Lumo::CrashHandler::IsQuitRequested()) {
        return {BoxEnd::Interrupted, 0};
    }
    const pid_t box = Lumo::MessageBox::StartBox(args);
    if (box < 0) {
        return {BoxEnd::Closed, showHere()};
    }
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(box, &status, WNOHANG);
        if (done == box) {
            return {BoxEnd::Closed, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
        }
        if (done < 0 && errno != EINTR) {
            return {};
        }
        if (Lumo::CrashHandler::IsQuitRequested()) {
            // The box program's group: the box and any helper it started.
            ::kill(-box, SIGKILL);
            ::waitpid(box, &status, 0);
            return {BoxEnd::Interrupted, 0};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text) {
    return RunBox({Lumo::MessageBox::kErrorKind, title, text},
                  [&] {
                      Lumo::MessageBox::ShowErrorHere(title, text);
                      return 0;
                  })
        .end;
}

BoxEnd ShowModalInfoBox(const std::string& title, const std::string& text) {
    return RunBox({Lumo::MessageBox::kInformationKind, title, text},
                  [&] {
                      Lumo::MessageBox::ShowInformationHere(title, text);
                      return 0;
                  })
        .end;
}

int ShowModalChoiceBox(const std::string& title, const std::string& text, const std::string& escapeButton,
                       const std::string& returnButton) {
    const BoxRun run = RunBox({Lumo::MessageBox::kChoiceKind, title, text, escapeButton, returnButton}, [&] {
        return Lumo::MessageBox::ChoiceStatus(
            Lumo::MessageBox::ShowWarningChoiceHere(title, text, escapeButton, returnButton));
    });
    return run.end == BoxEnd::Closed ? Lumo::MessageBox::ChoiceFromStatus(run.status) : -1;
}

} // namespace Port
