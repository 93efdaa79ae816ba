/*
 * Drives the window from environment switches so that a run can be closed, resized, minimised or
 * slowed without a user. RunWindowActions goes through quit, resize and minimise in that order,
 * and each step compares the retrace count with its setting and records its progress in one shared
 * state object. ResetWindowActions clears that progress, so the same settings act again.
 * DebugDrawDelay stands apart and keeps no state.
 */
#include "port/capture/window_actions.h"

#include "liblumo/bridge/windowbridge.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"
#include "lumo_box/Env.h"

#include <SDL.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace Port::Shots {
namespace {

// Closes the window at this retrace, as a user would.
constinit Lumo::EnvSwitch sQuitAtSwitch("PORT_QUIT_AT");
// Resizes the window at given retraces: FRAME:WIDTHxHEIGHT entries separated by commas.
constinit Lumo::EnvSwitch sDebugResizeSwitch("PORT_DEBUG_RESIZE");
// Minimises the window at one retrace and restores it at another, as FRAME:RESTORE.
constinit Lumo::EnvSwitch sDebugMinimizeSwitch("PORT_DEBUG_MINIMIZE");
// Sleeps this many milliseconds after every draw, as on a slow machine.
constinit Lumo::EnvSwitch sDebugDrawMsSwitch("PORT_DEBUG_DRAW_MS");

struct WindowActionState {
    // Main thread only.
    bool quitDone = false;
    size_t resizeAt = 0;
    bool resizeStopped = false;
    bool minimizeRead = false;
    bool minimizeOn = false;
    uint64_t minimizeAt = 0;
    uint64_t restoreAt = 0;
    bool minimized = false;
    bool operator==(const WindowActionState&) const = default;
};

WindowActionState& TheWindowActionState() {
    static WindowActionState sState;
    return sState;
}

[[maybe_unused]] const bool kWindowActionsRegistered = Lumo::StateRecords::Register(
    "debug captures, list check and window actions, window actions", TheWindowActionState());

SDL_Window* FirstWindowForActions() {
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) {
            return window;
        }
    }
    return nullptr;
}

void QuitAt(WindowActionState& state, uint64_t retrace) {
    if (state.quitDone || !sQuitAtSwitch.IsSet()) {
        return;
    }
    const long long at = sQuitAtSwitch.Integer(0);
    // The test is "at or after", so the action still happens if the exact retrace is skipped. A
    // negative setting never closes the window.
    if (at < 0 || retrace < static_cast<uint64_t>(at)) {
        return;
    }
    state.quitDone = true;
    // The event only joins SDL's queue; the close happens when the program's event handling takes
    // it out.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::fprintf(stderr, "[quit] window close at frame %llu\n", static_cast<unsigned long long>(retrace));
}

// At most one entry is handled in a call, in the order of the text. Two entries for the same frame
// therefore act on successive calls, and an entry with an earlier frame waits until those before
// it are done.
void ResizeAt(WindowActionState& state, uint64_t retrace) {
    if (state.resizeStopped || !sDebugResizeSwitch.IsSet()) {
        return;
    }
    const std::string& list = sDebugResizeSwitch.Text();
    if (state.resizeAt >= list.size()) {
        return;
    }
    const auto entry = ParseResizeEntry(list.c_str() + state.resizeAt);
    if (!entry) {
        // An entry that cannot be parsed gives no position for the next one, so the rest of the
        // list is dropped until a reset.
        state.resizeStopped = true;
        return;
    }
    if (retrace < entry->frame) {
        return;
    }
    // The position moves on before the window is looked up, so an entry counts as done even when
    // there is no window.
    state.resizeAt += entry->length;
    if (const auto window = WindowGetWindowComponent()) {
        window->SetCurrentDimensions(static_cast<uint32_t>(entry->width), static_cast<uint32_t>(entry->height));
    }
    std::fprintf(stderr, "[resize] window -> %dx%d at frame %llu\n", entry->width, entry->height,
                 static_cast<unsigned long long>(retrace));
}

} // namespace

std::optional<ResizeEntry> ParseResizeEntry(const char* text) {
    unsigned long long frame = 0;
    int width = 0;
    int height = 0;
    int length = 0;
    // The %n conversion stores the number of characters read but is not counted in the result,
    // hence 3 and not 4. For "120:800x600,300:640x480" it stores 11, and the comma makes the
    // consumed length 12.
    if (std::sscanf(text, "%llu:%dx%d%n", &frame, &width, &height, &length) != 3 || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    size_t consumed = static_cast<size_t>(length);
    if (text[consumed] == ',') {
        consumed++;
    }
    return ResizeEntry{frame, width, height, consumed};
}

void RunWindowActions(uint64_t retrace) {
    WindowActionState& state = TheWindowActionState();
    QuitAt(state, retrace);
    ResizeAt(state, retrace);
    DebugMinimize(retrace);
}

void ResetWindowActions() {
    TheWindowActionState() = {};
}

} // namespace Port::Shots

namespace Port {

void DebugMinimize(uint64_t frame) {
    Shots::WindowActionState& state = Shots::TheWindowActionState();
    if (!state.minimizeRead) {
        // Set before the setting is parsed, so an unusable value prints its usage line once and
        // not on every frame.
        state.minimizeRead = true;
        if (!Shots::sDebugMinimizeSwitch.IsSet()) {
            return;
        }
        unsigned long long at = 0;
        unsigned long long restore = 0;
        char rest = 0;
        // The trailing %c catches leftover text: "100:200" converts two values and is accepted,
        // "100:200x" converts three and is refused.
        if (std::sscanf(Shots::sDebugMinimizeSwitch.CString(), "%llu:%llu%c", &at, &restore, &rest) != 2) {
            std::fprintf(stderr, "[minimize] PORT_DEBUG_MINIMIZE=<frame>:<restore frame>\n");
            return;
        }
        state.minimizeOn = true;
        state.minimizeAt = at;
        state.restoreAt = restore;
    }
    if (!state.minimizeOn) {
        return;
    }
    SDL_Window* window = Shots::FirstWindowForActions();
    // Without a window nothing is marked as done, so the next frame tries again.
    if (window == nullptr) {
        return;
    }
    if (!state.minimized && frame >= state.minimizeAt) {
        SDL_MinimizeWindow(window);
        state.minimized = true;
        std::fprintf(stderr, "[minimize] window minimized at frame %llu\n", static_cast<unsigned long long>(frame));
    } else if (state.minimized && frame >= state.restoreAt) {
        SDL_RestoreWindow(window);
        state.minimizeOn = false;
        std::fprintf(stderr, "[minimize] window restored at frame %llu\n", static_cast<unsigned long long>(frame));
    }
}

void DebugDrawDelay() {
    const double ms = Shots::sDebugDrawMsSwitch.Real(0.0);
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(ms > 0.0)) {
        return;
    }
    const auto us = static_cast<long long>(ms * 1000.0);
    if (us < 1) {
        return;
    }
    // For 1500.25 ms, us is 1500250, which splits into 1 second and 500250000 nanoseconds; tv_nsec
    // has to stay below one second.
    timespec left{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
    // An interrupted sleep stores the time still to go in left, so the loop sleeps the remainder
    // and does not start over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace Port
