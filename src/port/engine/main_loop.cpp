/*
 * Drives the main thread: RunMainLoop alternates PumpFrame with short bursts of queued tasks until
 * the window stops running. PumpFrame asks ShouldPump whether input is due, then handles window
 * events, gathers the pads and publishes them. RunFrameWith draws a display list as a full frame
 * or a replayed sub-frame, and PresentGuiFrame shows the GUI alone; the pictures they draw are
 * counted for pacing and the title's frame rate. The loop's state is one unlocked record for the
 * main thread, while the picture counter is atomic so that other threads can read it.
 */
#include "port/engine/main_loop.h"

#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/bridge/windowbridge.h"
#include "liblumo/libhexos/os_cont.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/MessageBox.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"
#include "lumo_box/Env.h"
#include "port/capture/frame_captures.h"
#include "port/capture/list_check.h"
#include "port/capture/window_actions.h"
#include "port/engine/display_settings.h"
#include "port/gfx/gfx_translate.h"
#include "port/input/input_stage.h"
#include "port/input/touch_controls.h"
#include "port/interp/interp_driver.h"
#include "port/os/env_switches.h"
#include "port/os/port_os.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"
#include "port/userfiles/protected_save.h"
#include "rastra/RastraWindow.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Port {

namespace {

// Longest time between pumps, which also keeps input alive when no retrace is scheduled.
constexpr int64_t kFallbackPumpNs = 33'000'000;
constexpr int64_t kLateWindowNs = 1'500'000;
constexpr int64_t kLatePumpGapNs = 2'000'000;
// One retrace at 60 Hz and normal speed; ShouldPump divides it by the speed.
constexpr int64_t kLoopRetraceNs = 16'666'667;
constexpr int64_t kAutostartDelayNs = 8'001'000'000;
constexpr int64_t kTaskBurstNs = 4'000'000;
constexpr int64_t kTitleIntervalNs = 500'000'000;
constexpr const char* kSaveFailedAdvice = "\n\nProgress could not be saved. Free disk space or restore write access "
                                          "before continuing. The previous on-disk save was preserved.";
// SDL scancodes of the key test's cycle: up, left, right, down arrows and X.
constexpr SDL_Scancode kKeyTestCycle[] = {SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN,
                                          SDL_SCANCODE_X};

// Presses and releases one of five keys every 120 pumps, to test keyboard input.
constinit Lumo::EnvSwitch sKeyTest("PORT_KEYTEST");
// Prints pad 1's buttons whenever they change.
constinit Lumo::EnvSwitch sTracePads("PORT_TRACE_PADS");
struct MainLoopState {
    // Main thread only.
    int64_t lastPumpNs = 0;
    // Negative until ReadPads first runs with auto-start on, so the delay counts from that read
    // and not from program start.
    int64_t autostartFromNs = -1;
    uint64_t keyTestCount = 0;
    // No 16-bit button word equals -1, so the first traced read is printed even with nothing
    // pressed.
    int lastTracedButtons = -1;
    int64_t lastPresentNs = -1;
    TitleCounter title;
    bool operator==(const MainLoopState&) const = default;
};

MainLoopState& TheMainLoopState() {
    static MainLoopState sState;
    return sState;
}

[[maybe_unused]] const bool kMainLoopRegistered = Lumo::StateRecords::Register("main loop", TheMainLoopState());

// Read from other threads: an atomic beside the record.
std::atomic<uint64_t> sFramesDrawn{0};

// Null for a window of another kind as well as for no window; callers check before use.
std::shared_ptr<Rastra::RastraWindow> Renderer(const std::shared_ptr<Lumo::Window>& window) {
    return std::dynamic_pointer_cast<Rastra::RastraWindow>(window);
}

// The returned pointer keeps the interpreter alive while the caller uses it; null when there is no
// renderer or the interpreter is gone.
std::shared_ptr<Rastra::Interpreter> InterpreterOf(const std::shared_ptr<Rastra::RastraWindow>& renderer) {
    return renderer ? renderer->GetInterpreterWeak().lock() : nullptr;
}

// SDL numbers windows upward from 1, so the lowest live id is the earliest window still open. Ids
// from 64 up are not looked at.
SDL_Window* FirstSdlWindow() {
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) {
            return window;
        }
    }
    return nullptr;
}

// The save mailbox holds each distinct failure once until a save succeeds; every one of them is shown.
void ShowSaveFailures() {
    const std::string failure = TakeSaveFailure();
    if (failure.empty()) {
        return;
    }
    const std::string text = failure + kSaveFailedAdvice;
    std::fprintf(stderr, "%s\n", text.c_str());
    Lumo::MessageBox::ShowError("Save failed", text);
}

// Within each 120 calls the key goes down at call 60 and up at 70. Both fall in the same block of
// the index, so the released key is the pressed one: counts 60 and 70 give Up, 180 and 190 give
// Left. The event is queued after this pump's event handling, so the window sees it at the next
// one.
void PushKeyTestEvent() {
    const uint64_t count = TheMainLoopState().keyTestCount++;
    const uint64_t phase = count % 120;
    if (phase != 60 && phase != 70) {
        return;
    }
    SDL_Window* window = FirstSdlWindow();
    SDL_Event event{};
    event.type = phase == 60 ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = phase == 60 ? SDL_PRESSED : SDL_RELEASED;
    event.key.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
    event.key.keysym.scancode = kKeyTestCycle[((count + 1) / 120) % 5];
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    SDL_PushEvent(&event);
}

// Without a control deck the pads stay neutral. The trace comes after auto-start and so shows its
// presses, but not the touch controls, which PumpFrame adds later.
void ReadPads(OSContPad (&pads)[4]) {
    std::memset(pads, 0, sizeof(pads));
    if (const auto deck = ControllerGetControlDeck()) {
        try {
            deck->WriteToPad(pads);
        } catch (const std::runtime_error& e) {
            // The pads stay as written so far; the frame goes on.
            SPDLOG_DEBUG("Control deck: {}", e.what());
        }
    }
    if (Input::sAutoStartSwitch.IsSet() && !Port_Lockstep()) {
        const int64_t now = Port_SteadyNs();
        if (TheMainLoopState().autostartFromNs < 0) {
            TheMainLoopState().autostartFromNs = now;
        }
        // ORed in, so buttons the player holds are kept.
        pads[0].button |= AutostartButtons(now - TheMainLoopState().autostartFromNs, Input::sAutoStartSwitch.Integer(0),
                                           Input::sAutoASwitch.IsSet());
    }
    if (sKeyTest.IsSet()) {
        PushKeyTestEvent();
    }
    if (sTracePads.IsSet() && static_cast<int>(pads[0].button) != TheMainLoopState().lastTracedButtons) {
        TheMainLoopState().lastTracedButtons = pads[0].button;
        std::fprintf(stderr, "[pad] button 0x%04x\n", static_cast<unsigned>(pads[0].button));
    }
}

// Call once per picture: Count also tallies the picture, even when it returns no new title.
void UpdateTitle() {
    const auto title = TheMainLoopState().title.Count(Port_SteadyNs());
    if (!title) {
        return;
    }
    for (Uint32 id = 1; id < 64; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) {
            SDL_SetWindowTitle(window, title->c_str());
        }
    }
}

void CountPicture() {
    sFramesDrawn.fetch_add(1);
    Port_PacingNote(PORT_PACE_DRAWN, Port_SteadyNs());
}

// Leaves headroom above the display's rate: an interpolated run at 120 Hz, with a period of
// 8,333,333 ns, gets 120 + 8 = 128. The 1 ms floor on the period rules out a zero divisor and
// absurd rates.
int TargetFps(bool interpolated) {
    int fps = Port_DisplayPaced() ? 64 : 60;
    int64_t period = 0;
    int64_t vblank = 0;
    if (interpolated && Port_DisplayVblank(&period, &vblank) && period > 1'000'000) {
        fps = static_cast<int>(1'000'000'000 / period) + 8;
    }
    return fps;
}

// Prints only slow pictures: a draw over 20 ms or a gap over 40 ms. The first traced picture has
// no predecessor, so its gap is measured from its own draw start.
void TracePresent(int64_t drawStartNs) {
    if (!Port::sPortTracePacing.IsSet()) {
        return;
    }
    const int64_t now = Port_SteadyNs();
    const double draw = static_cast<double>(now - drawStartNs) / 1e6;
    const int64_t since = TheMainLoopState().lastPresentNs >= 0 ? TheMainLoopState().lastPresentNs : drawStartNs;
    const double gap = static_cast<double>(now - since) / 1e6;
    if (draw > 20.0 || gap > 40.0) {
        std::fprintf(stderr, "[present] frame %llu: %.1f ms since the last present (draw %.1f ms)\n",
                     static_cast<unsigned long long>(Port_ViTick()), gap, draw);
    }
    TheMainLoopState().lastPresentNs = now;
}

} // namespace

// The rate covers the span since the last title: 30 pictures in 500 ms give 30 * 1e9 / 500,000,000
// = 60.0. Shorter spans return nothing and keep counting, so the divisor is at least half a
// second.
std::optional<std::string> TitleCounter::Count(int64_t nowNs) {
    if (mSinceNs < 0) {
        mSinceNs = nowNs;
    }
    ++mPictures;
    const int64_t elapsed = nowNs - mSinceNs;
    if (elapsed < kTitleIntervalNs) {
        return std::nullopt;
    }
    char title[64];
    std::snprintf(title, sizeof(title), "Quenlow - %.1f FPS",
                  static_cast<double>(mPictures) * 1e9 / static_cast<double>(elapsed));
    mSinceNs = nowNs;
    mPictures = 0;
    return std::string(title);
}

// Aims at two pumps per retrace period, one from the middle and one just before the retrace. With
// retraces at 83.3 and 100 ms, a last pump before 83.3 makes the next due at about 91.7, and
// another follows from 98.5 so the game gets fresh input.
bool ShouldPump(int64_t nowNs, int64_t lastPumpNs, int64_t nextRetraceNs, double speed) {
    const int64_t elapsed = nowNs - lastPumpNs;
    if (elapsed >= kFallbackPumpNs) {
        return true;
    }
    // Zero means no retrace is scheduled; only the fallback interval applies then.
    if (nextRetraceNs == 0) {
        return false;
    }
    // The gap test stops a repeat: after a pump at 98.5 ms the retrace at 100 is only 1.5 ms away,
    // under the 2 ms needed.
    if (nextRetraceNs - nowNs <= kLateWindowNs && nextRetraceNs - lastPumpNs > kLatePumpGapNs) {
        return true;
    }
    // The speed must be above zero. At speed 2 the period halves to about 8.3 ms, and the midpoint
    // moves with it.
    const int64_t period = static_cast<int64_t>(static_cast<double>(kLoopRetraceNs) / speed);
    const int64_t previous = nextRetraceNs - period;
    if (lastPumpNs >= previous) {
        return false;
    }
    return nowNs - previous >= period / 2;
}

// Presses for the first 150 ms of each period, counted from zero and not from the end of the
// delay. With the default 5000 ms the first press falls at 10,000 ms, as 8001 % 5000 is 3001; with
// 1000 ms it comes at once, as 8001 % 1000 is 1. 0x1000 is Start and 0x8000 adds A.
uint16_t AutostartButtons(int64_t elapsedNs, long long periodMs, bool autoA) {
    if (elapsedNs < kAutostartDelayNs) {
        return 0;
    }
    const long long period = periodMs > 0 ? periodMs : 5000;
    const long long elapsedMs = elapsedNs / 1'000'000;
    if (elapsedMs % period > 149) {
        return 0;
    }
    return autoA ? 0x9000 : 0x1000;
}

// False means the window has stopped running; a call that comes too early still returns true. Save
// failures are shown before that check, so one left at quitting is not lost.
bool PumpFrame() {
    ShowSaveFailures();
    if (!WindowIsRunning()) {
        return false;
    }
    const int64_t now = Port_SteadyNs();
    if (!ShouldPump(now, TheMainLoopState().lastPumpNs, Port_NextRetraceNs(), Port_Speed())) {
        return true;
    }
    // Changed only when a pump really happens, which RunMainLoop uses to tell the two true results
    // apart.
    TheMainLoopState().lastPumpNs = now;
    Port_ProcessControllerInitRequests();
    // A first SIGTERM or SIGINT reaches the window as an ordinary quit, so the run ends normally.
    Lumo::CrashHandler::PushQuitEventIfRequested();
    if (const auto window = WindowGetWindowComponent()) {
        window->HandleEvents();
    }
    if (SDL_Window* first = FirstSdlWindow()) {
        Port_DisplayFollowWindow(first);
        NoteSoundWindowFocus((SDL_GetWindowFlags(first) & SDL_WINDOW_INPUT_FOCUS) != 0);
    }
    OSContPad pads[4];
    ReadPads(pads);
    if (const auto window = WindowGetWindowComponent()) {
        Port_TouchControlsApply(pads, window->GetGui());
    }
    // Published last, so readers get the deck's input, auto-start and touch controls as one set.
    PublishPads(pads);
    return true;
}

// Follows the list through the interpreter without presenting a picture; false when there is no
// interpreter, and RunFrameWith then draws the frame in full.
bool TrackFrame(void* displayList) {
    const auto gfx = InterpreterOf(Renderer(WindowGetWindowComponent()));
    return gfx && gfx->TrackSegmentsOnly(static_cast<const Rastra::RastraGfx*>(displayList));
}

bool RunFrame(void* displayList) {
    return RunFrameWith(displayList, nullptr, false, false);
}

// False means nothing was drawn because the window has stopped or a sub-frame has no interpreter;
// true also covers a frame that was skipped. A sub-frame leaves out events, window actions,
// captures and Port_GfxFrameDone, which belong to the full frame.
bool RunFrameWith(void* displayList, const MatrixReplacements* replacements, bool subFrame, bool readBack) {
    const auto window = WindowGetWindowComponent();
    if (!window || !window->IsRunning()) {
        return false;
    }
    const auto renderer = Renderer(window);
    auto* commands = static_cast<Rastra::RastraGfx*>(displayList);
    const MatrixReplacements& mtx = replacements != nullptr ? *replacements : kNoMatrixReplacements;
    if (subFrame) {
        const auto gfx = InterpreterOf(renderer);
        if (!gfx) {
            return false;
        }
        window->StartFrame();
        // Set for this one draw and cleared right after, or the next full frame would run as a
        // replay.
        gfx->mCycle.mReplayPass = true;
        gfx->mCycle.mReplayReadback = readBack;
        renderer->DrawAndRunGraphicsCommands(commands, mtx);
        gfx->mCycle.mReplayPass = false;
        gfx->mCycle.mReplayReadback = false;
        DebugDrawDelay();
        CountPicture();
        UpdateTitle();
        return true;
    }
    window->HandleEvents();
    Shots::RunWindowActions(Port_ViTick());
    // When the window is not ready, the list is only tracked and no picture is counted.
    // Port_GfxFrameDone is still called, so the frame is finished on this path too.
    if (!window->IsFrameReady() && !TrackFrame(displayList)) {
        Port_GfxFrameDone();
        return true;
    }
    window->StartFrame();
    if (renderer) {
        renderer->SetTargetFps(TargetFps(replacements != nullptr));
    }
    const int64_t drawStart = Port_SteadyNs();
    Port_BeforePresent();
    if (Shots::ValidateListsWanted()) {
        ValidateList(commands, 0);
    }
    // A process-wide flag, raised only around this draw so that other draws are not logged.
    Rastra::gPortServices.drawLog = Shots::DrawLogWanted();
    if (renderer) {
        renderer->DrawAndRunGraphicsCommands(commands, mtx);
    }
    Rastra::gPortServices.drawLog = false;
    Shots::CaptureAfterDraw();
    DebugDrawDelay();
    CountPicture();
    TracePresent(drawStart);
    Port_GfxFrameDone();
    UpdateTitle();
    return true;
}

bool PresentGuiFrame() {
    const auto window = WindowGetWindowComponent();
    if (!window || !window->IsRunning()) {
        return false;
    }
    if (const auto renderer = Renderer(window)) {
        // A GUI that did not change since the last picture is presented as that picture, not drawn again.
        renderer->DrawGuiOnlyFrame();
        CountPicture();
        UpdateTitle();
        return true;
    }
    // Another window's frame around the GUI: the frame start, the GUI-only picture and the frame end that presents it.
    const auto gui = window->GetGui();
    // Read once, so StartDraw and EndDraw are either both called or both left out, even if the
    // GUI's state changes in between.
    const bool guiReady = gui && gui->IsInitialized();
    if (const auto mouse = window->GetMouseStateManager()) {
        mouse->StartFrame();
    }
    if (guiReady) {
        gui->StartDraw();
    }
    window->StartFrame();
    window->RunGuiOnly();
    if (guiReady) {
        gui->EndDraw();
    }
    window->EndFrame();
    CountPicture();
    UpdateTitle();
    return true;
}

uint64_t FramesDrawn() {
    return sFramesDrawn.load();
}

void RunMainLoop(bool guiOnly) {
    for (;;) {
        const int64_t lastPump = TheMainLoopState().lastPumpNs;
        if (!PumpFrame()) {
            return;
        }
        // Compares pump times so the GUI is presented once per real pump and not on every turn of
        // the loop.
        if (guiOnly && TheMainLoopState().lastPumpNs != lastPump) {
            PresentGuiFrame();
        }
        // Queued tasks for up to 4 ms; a 1 ms wait that finds none hands back to the pump (no spinning).
        const int64_t start = Port_SteadyNs();
        // Runs at least once. The time is checked only between rounds, so one long task can exceed
        // the burst and delay the next pump.
        do {
            PumpZspTasks();
            PumpInterpolation();
            if (!WaitForZspTasks(1)) {
                break;
            }
        } while (Port_SteadyNs() - start < kTaskBurstNs);
    }
}

// The atomic counter lies outside the record, so it needs its own reset.
void MainLoop::Reset() {
    TheMainLoopState() = {};
    sFramesDrawn.store(0);
}

} // namespace Port
