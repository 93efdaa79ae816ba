#include "lumo/utils/MessageBox.h"

#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/Spawn.h"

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
// going) counts as closed, a crash as a failure.
std::string Failure(const ChildEnd& end, bool choice) {
    switch (end.how) {
    case ChildEnd::How::Exited:
        return IsAnswer(choice, end.code) ? std::string() : "status " + std::to_string(end.code);
    case ChildEnd::How::Signaled:
        if (end.code == SIGTERM || end.code == SIGINT || end.code == SIGHUP || end.code == SIGKILL) {
            return {};
        }
        return "signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
    case ChildEnd::How::Stopped:
    case ChildEnd::How::Lost:
        return {};
    }
    return {};
}

// The box through the box program; nothing when the box program is not there or failed (said in the log).
std::optional<Answer> ShowThroughProgram(const Box& box) {
    const std::string& program = BoxProgram();
    if (program.empty()) {
        return std::nullopt;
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
        LUMO_LOG(SPDLOG_WARN, "Cannot start {} ({}): the box is shown by the program itself", program,
                 std::strerror(spawned.error));
        return std::nullopt;
    }
    const ChildEnd end = WatchChild(spawned.pid, errors[0], [] { return StopRequested(); });
    if (errors[0] >= 0) {
        ::close(errors[0]);
    }
    if (end.how == ChildEnd::How::Stopped) {
        return Answer{true, -1};
    }
    if (const std::string failure = Failure(end, choice); !failure.empty()) {
        const std::string said = OneLine(end.output);
        LUMO_LOG(SPDLOG_WARN, "The box program {} failed ({}){}{}; the box is shown by the program itself", program,
                 failure, said.empty() ? "" : ": ", said);
        return std::nullopt;
    }
    // Anything it said on the way (an X warning) goes where it always went.
    if (!end.output.empty()) {
        std::fwrite(end.output.data(), 1, end.output.size(), stderr);
    }
    return Answer{false, choice && end.how == ChildEnd::How::Exited ? ChoiceFromStatus(end.code) : -1};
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

Answer Show(const Box& box) {
    if (StopRequested()) {
        return {true, -1};
    }
    if (const std::optional<Answer> answer = ShowThroughProgram(box)) {
        return *answer;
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
