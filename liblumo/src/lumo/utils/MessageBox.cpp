#include "lumo/utils/MessageBox.h"

#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/Spawn.h"
#include "lumo_box/DisplayEnv.h"
#include "lumo_box/Env.h"
#include "lumo_box/MessageBoxHere.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace Lumo::MessageBox {

namespace {

// Set once at start, before other threads run.
std::string& BoxProgram() {
    // Never destroyed: the crash handler may show a box while static objects go.
    static auto* program = new std::string;
    return *program;
}

// Shows no message box when the program crashes or fails (0: boxes as usual).
constinit EnvSwitch sNoMessageBox("PORT_NO_MESSAGEBOX");

// Read by a box shown from a signal handler: an atomic, kept out of the records.
std::atomic<StopRequest> sStopRequest{nullptr};

bool StopRequested() noexcept {
    const StopRequest stop = sStopRequest.load();
    return stop != nullptr && stop();
}

const char* KindArgument(Kind kind) {
    switch (kind) {
    case Kind::Error:
        return kErrorKind;
    case Kind::Information:
        return kInformationKind;
    case Kind::Choice:
        return kChoiceKind;
    }
    return kErrorKind;
}

// What the box program wrote, on one line of the log.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return text;
}

// Why the box program's end is no answer; empty for an answer. A box ended from outside (a user's kill, the session
// going) counts as closed, however its end reads, a crash as a failure.
std::string Failure(const ChildEnd& end, bool choice) {
    switch (end.how) {
    case ChildEnd::How::Exited:
        return IsAnswer(choice, end.code) || IsEndSignalStatus(end.code) ? std::string()
                                                                         : "status " + std::to_string(end.code);
    case ChildEnd::How::Signaled:
        if (IsEndSignal(end.code) || end.code == SIGKILL) {
            return {};
        }
        return "signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
    case ChildEnd::How::Stopped:
    case ChildEnd::How::Lost:
        return {};
    }
    return {};
}

// How the box went through the box program: answered (or taken away), or the box program failed with why.
struct ThroughProgram {
    std::optional<Answer> answer; // nothing when the box program failed or is not there
    std::string failure;          // why it failed, for the log; empty when there is no box program
};

// The box through the box program, with `shown` called once it has started.
ThroughProgram ShowThroughProgram(const Box& box, ShownHook shown) {
    const std::string& program = BoxProgram();
    if (program.empty()) {
        return {};
    }
    const bool choice = box.kind == Kind::Choice;
    std::vector<std::string> argv{program, std::to_string(::getpid()), KindArgument(box.kind), box.title, box.text};
    if (choice) {
        argv.push_back(box.escapeButton);
        argv.push_back(box.returnButton);
    }
    // The box program's standard error, kept for the log when it fails.
    int errors[2] = {-1, -1};
    if (::pipe2(errors, O_CLOEXEC) == 0) {
        ::fcntl(errors[0], F_SETFL, O_NONBLOCK);
    }
    const Spawned spawned = SpawnInOwnGroup(argv, errors[1]);
    if (errors[1] >= 0) {
        ::close(errors[1]);
    }
    if (spawned.pid < 0) {
        if (errors[0] >= 0) {
            ::close(errors[0]);
        }
        return {std::nullopt, "Cannot start " + program + " (" + std::strerror(spawned.error) + ")"};
    }
    if (shown != nullptr) {
        shown();
    }
    const ChildEnd end = WatchChild(spawned.pid, errors[0], [] { return StopRequested(); });
    if (errors[0] >= 0) {
        ::close(errors[0]);
    }
    if (end.how == ChildEnd::How::Stopped) {
        return {Answer{true, -1}, {}};
    }
    if (const std::string failure = Failure(end, choice); !failure.empty()) {
        const std::string said = OneLine(end.output);
        return {std::nullopt,
                "The box program " + program + " failed (" + failure + ")" + (said.empty() ? "" : ": ") + said};
    }
    // Anything it said on the way (an X warning) goes where it always went.
    if (!end.output.empty()) {
        std::fwrite(end.output.data(), 1, end.output.size(), stderr);
    }
    return {Answer{false, choice && end.how == ChildEnd::How::Exited ? ChoiceFromStatus(end.code) : -1}, {}};
}

Answer ShowHere(const Box& box) {
    bool shown = false;
    int button = -1;
    switch (box.kind) {
    case Kind::Error:
        shown = ShowErrorHere(box.title, box.text);
        break;
    case Kind::Information:
        shown = ShowInformationHere(box.title, box.text);
        break;
    case Kind::Choice:
        if (const std::optional<int> chosen =
                ShowWarningChoiceHere(box.title, box.text, box.escapeButton, box.returnButton)) {
            shown = true;
            button = *chosen;
        }
        break;
    }
    if (!shown) {
        LUMO_LOG(SPDLOG_WARN, "The box \"{}\" could not be shown: {}", box.title, SDL_GetError());
    }
    return {false, button};
}

} // namespace

void SetBoxProgram(const std::string& path) {
    BoxProgram() = path;
}

void SetStopRequest(StopRequest stopRequest) {
    sStopRequest.store(stopRequest);
}

bool Allowed(const char* display, const char* waylandDisplay, const char* noMessageBox) noexcept {
    const bool hasDisplay =
        (display != nullptr && *display != '\0') || (waylandDisplay != nullptr && *waylandDisplay != '\0');
    const bool suppressed = noMessageBox != nullptr && *noMessageBox != '\0' && std::strcmp(noMessageBox, "0") != 0;
    return hasDisplay && !suppressed;
}

bool Allowed() noexcept {
    return Allowed(DisplayEnv::sDisplay.CString(), DisplayEnv::sWaylandDisplay.CString(), sNoMessageBox.CString());
}

Answer Show(const Box& box, ShownHook shown) {
    if (!Allowed()) {
        return {};
    }
    if (StopRequested()) {
        return {true, -1};
    }
    const ThroughProgram through = ShowThroughProgram(box, shown);
    if (through.answer) {
        return *through.answer;
    }
    // Nobody may be there to answer a box drawn here, and no quit request could take it away.
    const bool stopped = StopRequested();
    if (!through.failure.empty()) {
        LUMO_LOG(SPDLOG_WARN, "{}; {}", through.failure,
                 stopped ? "no box is shown, as the program is asked to quit"
                         : "the box is shown by the program itself");
    }
    if (stopped) {
        return {true, -1};
    }
    if (shown != nullptr) {
        shown();
    }
    return ShowHere(box);
}

void ShowError(const std::string& title, const std::string& text) {
    Show({Kind::Error, title, text, {}, {}});
}

void ShowInformation(const std::string& title, const std::string& text) {
    Show({Kind::Information, title, text, {}, {}});
}

int ShowWarningChoice(const std::string& title, const std::string& text, const std::string& escapeButton,
                      const std::string& returnButton) {
    return Show({Kind::Choice, title, text, escapeButton, returnButton}).button;
}

} // namespace Lumo::MessageBox
