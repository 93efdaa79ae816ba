#include "program/launcher/launcher_run.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/libhexos/os_cont.h"
#include "lumo/config/Config.h"
#include "lumo/core/Context.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/Clock.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo/window/gui/Gui.h"
#include "lumo_box/Env.h"
#include "port/capture/ppm_file.h"
#include "port/capture/window_actions.h"
#include "port/cvar_keys.h"
#include "port/engine/composition.h"
#include "port/entry/command_line.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/file_pick.h"
#include "program/launcher/folder_actions.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/launcher_layout.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/rom_choice.h"
#include "program/launcher/setup_check.h"
#include "rastra/RastraGui.h"
#include "rastra/RastraWindow.h"
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/interpreter/RastraTypes.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace Port::Launcher {

namespace {

// From frame N on, start as soon as the checks pass (read at every run).
constinit Lumo::EnvSwitch sPlayAfterSwitch("PORT_LAUNCHER_PLAY_AFTER");
// A picture of the launcher on frames 58-60, then the run ends.
constinit Lumo::EnvSwitch sShotSwitch("PORT_LAUNCHER_SHOT");
// Timed input steps for the display tests.
constinit Lumo::EnvSwitch sScriptSwitch("PORT_LAUNCHER_SCRIPT");

constexpr const char* kWindowName = "Pellaroo Tarvel Launcher";
constexpr int kShotFirstFrame = 58;
constexpr int kShotLastFrame = 60;
constexpr int64_t kSlowFrameNs = 40'000'000;
// The launcher draws nothing that moves: about 60 pictures a second are plenty, whatever the swap interval.
constexpr int64_t kFramePeriodNs = 16'000'000;
// A screen that did not change waits for input up to this long before its next frame: even showing the kept picture
// again costs a copy of the whole window on a software renderer. Input wakes the loop at once.
constexpr int64_t kIdlePeriodNs = 250'000'000;

Rastra::GfxWindowBackendSDL* SdlBackendOf(const std::shared_ptr<Rastra::RastraWindow>& window) {
    return dynamic_cast<Rastra::GfxWindowBackendSDL*>(window->GetWindowManagerApi());
}

RendererChoice RenderersOf(const std::shared_ptr<Rastra::RastraWindow>& window) {
    RendererChoice choice;
    choice.active = window->GetWindowBackend();
    if (const auto list = window->GetAvailableWindowBackends()) {
        choice.available.assign(list->begin(), list->end());
    }
    return choice;
}

Lumo::Config* ConfigOf(const std::shared_ptr<Rastra::RastraWindow>& window) {
    try {
        return window->GetConfig().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ShiftHeld() {
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// Sizes the window for the launcher canvas and returns the size to restore at the hand-over (0 × 0: none).
WindowSize SizeForLauncher(Rastra::GfxWindowBackendSDL* backend, bool fullscreen, float canvasHeight) {
    SDL_Window* sdl = backend != nullptr ? backend->GetSdlWindow() : nullptr;
    if (sdl == nullptr || fullscreen) {
        return {};
    }
    WindowSize remembered;
    SDL_GetWindowSize(sdl, &remembered.width, &remembered.height);
    int pixelWidth = 0;
    int pixelHeight = 0;
    SDL_GetWindowSizeInPixels(sdl, &pixelWidth, &pixelHeight);
    const float density = remembered.width > 0 && pixelWidth > 0
                              ? static_cast<float>(pixelWidth) / static_cast<float>(remembered.width)
                              : 1.0f;
    // SDL2 has no content scale of its own; the display is taken at 1.
    const float displayScale = 1.0f;
    std::optional<WindowSize> usable;
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(sdl);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
        usable = WindowSize{bounds.w, bounds.h};
    }
    if (const auto size = LauncherWindowSize(displayScale, density, usable, canvasHeight)) {
        SDL_SetWindowSize(sdl, size->width, size->height);
        SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(display, 0)));
        // The first picture is drawn at this size, not at the one the window was opened with.
        if (size->width != remembered.width || size->height != remembered.height) {
            backend->TakeNewSize();
        }
    }
    SDL_SetWindowTitle(sdl, "Pellaroo Tarvel \xE2\x80\x94 Launcher");
    return remembered;
}

void RestoreAfterLauncher(const std::shared_ptr<Rastra::RastraWindow>& window, Rastra::GfxWindowBackendSDL* backend,
                          WindowSize remembered, int aspect) {
    SDL_Window* sdl = backend != nullptr ? backend->GetSdlWindow() : nullptr;
    if (sdl != nullptr && remembered.width > 0) {
        const WindowSize size = RestoredWindowSize(remembered, aspect);
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdl, &width, &height);
        SDL_SetWindowSize(sdl, size.width, size.height);
        SDL_SetWindowPosition(sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_SetWindowTitle(sdl, "Quenlow");
        if (size.width != width || size.height != height) {
            backend->TakeNewSize();
        }
    }
    if (Lumo::Config* config = ConfigOf(window)) {
        const bool fullscreen = config->Get(Lumo::kConfigFullscreenEnabled, false);
        if (fullscreen != window->IsFullscreen()) {
            window->SetFullscreen(fullscreen);
        }
    }
}

// A display list of the end-of-list command alone: the frame draws only the GUI.
bool DrawLauncherFrame(const std::shared_ptr<Rastra::RastraWindow>& window) {
    Rastra::RastraGfx endOfList[1] = {{{0xDF000000u, 0}}};
    static const std::unordered_map<Rastra::MtxS*, Rastra::MtxF> kNoReplacements;
    return window->DrawAndRunGraphicsCommands(endOfList, kNoReplacements);
}

// Returns when an event is queued (it stays queued) or the time is up.
void WaitForInput(int64_t ns) {
    if (ns > 1'000'000) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ns / 1'000'000));
    }
}

// The launcher's fonts through the atlas built with the program, else the application folder's own cache.
void LoadLauncherFonts() {
    Lumo::FontAtlasCache::UseBuilt(Lumo::Context::GetPathRelativeToAppBundle(kBuiltFontCacheFile));
    LoadFonts(Lumo::Context::GetPathRelativeToAppDirectory(kFontCacheFile));
}

struct LauncherRunFlags {
    bool play = false;
    bool quit = false;
};

void RunFrames(const std::shared_ptr<Rastra::RastraWindow>& window, State& state, LauncherRunFlags& flags,
               bool& restart, ScriptInput* script, const std::filesystem::path& directory) {
    const bool trace = Rastra::BackendEnv::sTracePacing.IsSet();
    const bool shot = sShotSwitch.IsSet();
    const bool playAfter = sPlayAfterSwitch.IsSet();
    const long long playFrom = sPlayAfterSwitch.Integer(0);
    Lumo::Clock& clock = Lumo::TheClock();
    int64_t lastEnd = clock.NowNs();
    EditorCloseGuard closeGuard;
    bool quitSeen = false;
    // A picture taken without a script shows no hover: the pointer is the display's, and other windows on it move
    // it.
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiConfigFlags savedConfig = io.ConfigFlags;
    if (shot && script == nullptr) {
        io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
    }
    for (int frame = 0; !flags.play && !flags.quit && !restart; ++frame) {
        if (!window->IsRunning()) {
            break;
        }
        // A first SIGTERM or SIGINT closes the window as a click on its close button would, once the editor's
        // unsaved edits are kept aside: nobody may be there to answer its question.
        if (Lumo::CrashHandler::IsQuitRequested() && !quitSeen) {
            quitSeen = true;
            KeepEditsForQuit(gSaveEditor, directory);
        }
        Lumo::CrashHandler::PushQuitEventIfRequested();
        if (gSaveEditor.HasUnsavedChanges() && TakeWindowCloseRequests() && closeGuard.Request(gSaveEditor)) {
            flags.quit = true;
        }
        window->HandleEvents();
        if (closeGuard.Poll(gSaveEditor)) {
            flags.quit = true;
        }
        DebugMinimize(static_cast<uint64_t>(frame));
        // A folder whose opener failed is named in a box.
        PollFolderOpeners();
        if (script != nullptr && script->Run(frame)) {
            flags.quit = true;
        }
        const uint64_t shownAgain = window->GuiPicturesShownAgain();
        DrawLauncherFrame(window);
        const bool unchanged = window->GuiPicturesShownAgain() != shownAgain;
        const int64_t end = clock.NowNs();
        if (trace && frame > 0 && end - lastEnd > kSlowFrameNs) {
            std::fprintf(stderr, "[launcher] frame %d came %.0f ms after the last\n", frame,
                         static_cast<double>(end - lastEnd) / 1e6);
        }
        if (playAfter && frame >= playFrom && CheckRom(state.rom).empty() && ReadyToPlay(state, directory)) {
            flags.play = true;
        }
        if (shot && frame >= kShotFirstFrame) {
            SaveScreen(sShotSwitch.Text());
            if (frame >= kShotLastFrame) {
                flags.quit = true;
            }
        }
        if (end - lastEnd < kFramePeriodNs && !flags.play && !flags.quit) {
            clock.SleepForNs(kFramePeriodNs - (end - lastEnd));
        }
        // Frames counted by the switches and the script keep their pace; so does the pacing trace.
        if (unchanged && !trace && !shot && !playAfter && script == nullptr && !flags.play && !flags.quit) {
            WaitForInput(lastEnd + kIdlePeriodNs - clock.NowNs());
        }
        lastEnd = clock.NowNs();
    }
    io.ConfigFlags = savedConfig;
}

} // namespace

bool AutoPlayNow(const State& state, bool shiftHeld, bool forced, bool handheld,
                 const std::filesystem::path& directory) {
    if (!state.autoPlay || shiftHeld || forced || handheld || !CheckRom(state.rom).empty()) {
        return false;
    }
    const LauncherCheck check = CheckLauncherFiles(directory, state.save, PreflightSlots(state));
    return check.errors.empty() && check.warnings.empty();
}

void EndShownRun(const State& state, const std::filesystem::path& directory, Lumo::Config* config) {
    CancelPick();
    Store(state, directory, config);
    gSaveEditor.Close();
    CloseNavPads();
    gLauncherRun = {};
}

ScriptInput::ScriptInput(std::vector<ScriptStep> steps, SDL_Window* window, float canvasHeight)
    : mSteps(std::move(steps)), mWindow(window), mCanvasHeight(canvasHeight) {}

void ScriptInput::Send(SDL_Event event) {
    if (SDL_PushEvent(&event) < 0) {
        SPDLOG_WARN("Launcher script: an event was not queued: {}", SDL_GetError());
    }
}

bool ScriptInput::Run(int frame) {
    for (const SDL_Event& release : mReleases) {
        Send(release);
    }
    mReleases.clear();
    if (mReleaseCtrl) {
        SDL_SetModState(KMOD_NONE);
        mReleaseCtrl = false;
    }
    bool quit = false;
    for (const ScriptStep& step : mSteps) {
        if (step.cmd == "shot" && (step.frame == frame - 1 || step.frame == frame - 2)) {
            SaveScreen(step.arg);
        } else if (step.frame == frame) {
            RunStep(step, quit);
        }
    }
    return quit;
}

namespace {

SDL_Scancode ScriptScancode(const std::string& name) {
    static const std::pair<const char*, SDL_Scancode> kKeys[] = {
        {"Enter", SDL_SCANCODE_RETURN}, {"Escape", SDL_SCANCODE_ESCAPE},
        {"Tab", SDL_SCANCODE_TAB},      {"Backspace", SDL_SCANCODE_BACKSPACE},
        {"Up", SDL_SCANCODE_UP},        {"Down", SDL_SCANCODE_DOWN},
        {"Left", SDL_SCANCODE_LEFT},    {"Right", SDL_SCANCODE_RIGHT},
        {"S", SDL_SCANCODE_S},          {"A", SDL_SCANCODE_A}};
    for (const auto& [keyName, code] : kKeys) {
        if (name == keyName) {
            return code;
        }
    }
    return SDL_SCANCODE_UNKNOWN;
}

SDL_Event ScriptKeyEvent(Uint32 type, SDL_Scancode code, Uint32 windowId) {
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return event;
}

} // namespace

void ScriptInput::Key(const std::string& arg) {
    const bool ctrl = arg.starts_with("Ctrl+");
    const SDL_Scancode code = ScriptScancode(ctrl ? arg.substr(5) : arg);
    if (code == SDL_SCANCODE_UNKNOWN) {
        return;
    }
    const Uint32 id = mWindow != nullptr ? SDL_GetWindowID(mWindow) : 0;
    if (ctrl) {
        // ImGui reads the modifiers from SDL's own state, which queued events do not change.
        SDL_SetModState(KMOD_LCTRL);
        Send(ScriptKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, id));
    }
    Send(ScriptKeyEvent(SDL_KEYDOWN, code, id));
    mReleases.push_back(ScriptKeyEvent(SDL_KEYUP, code, id));
    if (ctrl) {
        mReleases.push_back(ScriptKeyEvent(SDL_KEYUP, SDL_SCANCODE_LCTRL, id));
        mReleaseCtrl = true;
    }
}

void ScriptInput::MoveTo(const std::string& arg) {
    float x = 0.0f;
    float y = 0.0f;
    std::sscanf(arg.c_str(), "%f %f", &x, &y);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const Canvas canvas =
        FitCanvas(viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y, mCanvasHeight);
    const int sx = static_cast<int>(std::lround(canvas.originX + x * canvas.scale));
    const int sy = static_cast<int>(std::lround(canvas.originY + y * canvas.scale));
    if (mWindow != nullptr) {
        // The pointer itself moves, so SDL's mouse state (which ImGui reads) follows.
        SDL_WarpMouseInWindow(mWindow, sx, sy);
    }
}

void ScriptInput::RunStep(const ScriptStep& step, bool& quit) {
    const Uint32 id = mWindow != nullptr ? SDL_GetWindowID(mWindow) : 0;
    if (step.cmd == "key") {
        Key(step.arg);
    } else if (step.cmd == "move") {
        MoveTo(step.arg);
    } else if (step.cmd == "click") {
        MoveTo(step.arg);
        SDL_Event event{};
        event.button.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = SDL_PRESSED;
        event.button.clicks = 1;
        Send(event);
        event.button.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        mReleases.push_back(event);
    } else if (step.cmd == "wheel") {
        SDL_Event event{};
        event.wheel.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = id;
        event.wheel.preciseY = static_cast<float>(std::atof(step.arg.c_str()));
        event.wheel.y = static_cast<Sint32>(std::lround(event.wheel.preciseY));
        Send(event);
    } else if (step.cmd == "text") {
        // SDL's text event holds at most 31 bytes: longer text goes in pieces, split between UTF-8 sequences.
        size_t at = 0;
        while (at < step.arg.size()) {
            size_t n = std::min<size_t>(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1, step.arg.size() - at);
            while (n > 0 && at + n < step.arg.size() && (static_cast<unsigned char>(step.arg[at + n]) & 0xC0) == 0x80) {
                --n;
            }
            if (n == 0) {
                break;
            }
            SDL_Event event{};
            event.text.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            std::memcpy(event.text.text, step.arg.data() + at, n);
            Send(event);
            at += n;
        }
    } else if (step.cmd == "quit") {
        quit = true;
    }
}

} // namespace Port::Launcher

namespace Port {

std::string RunLauncher(const std::shared_ptr<Rastra::RastraWindow>& window, bool& restart) {
    using namespace Launcher;
    const std::filesystem::path directory = Lumo::Context::GetAppDirectoryPath("");
    if (!window) {
        return {};
    }
    const RendererChoice renderers = RenderersOf(window);
    State state = Load(directory, renderers);
    window->HandleEvents();
    const bool handheld = Handheld();
    // Edits an earlier run kept aside are named in the launcher, which opens for it.
    const bool keptEdits = TakeKeptEditsNote(directory);
    if (AutoPlayNow(state, ShiftHeld(), sForceLauncherSwitch.IsSet() || keptEdits, handheld, directory)) {
        SPDLOG_INFO("Auto-play: starting {} without the launcher", state.rom);
        return HandOver(state);
    }

    const float canvasHeight = handheld ? kHandheldCanvasHeight : kCanvasHeight;
    Rastra::GfxWindowBackendSDL* backend = SdlBackendOf(window);
    SDL_Window* sdl = backend != nullptr ? backend->GetSdlWindow() : nullptr;
    const WindowSize remembered = SizeForLauncher(backend, window->IsFullscreen(), canvasHeight);
    if (sdl != nullptr) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSizeInPixels(sdl, &width, &height);
        SPDLOG_INFO("Launcher window: {} x {} pixels", width, height);
    }
    LoadLauncherFonts();
    const auto gui = std::dynamic_pointer_cast<Rastra::RastraGui>(window->GetGui());
    u8 controllerBits = 0;
    OSContStatus controllerStatus[4]{};
    osContInit(nullptr, &controllerBits, controllerStatus);

    LauncherRunFlags flags;
    const auto launcher =
        std::make_shared<LauncherWindow>("gLauncherWindowOpen", true, kWindowName, ImVec2(kCanvasWidth, kCanvasHeight));
    LauncherWindow::RunLinks links;
    links.state = &state;
    links.play = &flags.play;
    links.quit = &flags.quit;
    links.restart = &restart;
    links.directory = directory;
    links.renderers = renderers;
    links.config = ConfigOf(window);
    links.sdlWindow = sdl;
    links.window = window;
    launcher->Attach(std::move(links));
    launcher->SetPictures(RastraPictures(gui.get()));
    if (const auto host = window->GetGui()) {
        host->AddGuiWindow(launcher);
    }
    launcher->Show();
    std::unique_ptr<ScriptInput> script;
    if (sScriptSwitch.IsSet()) {
        script = std::make_unique<ScriptInput>(LoadScript(sScriptSwitch.Text()), sdl, canvasHeight);
    }

    // The launcher's frames show no game picture: its empty target needs no multisampling, whose buffers and
    // resolve would cost a software renderer more than the launcher's drawing. The game gets its level back.
    window->SetMsaaLevel(1);
    RunFrames(window, state, flags, restart, script.get(), directory);
    window->SetMsaaLevel(static_cast<uint32_t>(std::max(1, CVarGet(Rastra::kCVarMsaaValue))));

    if (const auto host = window->GetGui()) {
        host->RemoveGuiWindow(kWindowName);
    }
    EndShownRun(state, directory, ConfigOf(window));
    if (!flags.play || restart) {
        return {};
    }
    RestoreAfterLauncher(window, backend, remembered, state.aspect);
    return HandOver(state);
}

std::string RunLauncherInProgramWindow(bool& restart) {
    return RunLauncher(GetRastraWindow(), restart);
}

void PrepareLauncherBeforeWindow() {
    using namespace Launcher;
    if (CVarGet(kCVarLauncherAutoPlay) != 0 && !sForceLauncherSwitch.IsSet() && !Handheld()) {
        return;
    }
    LoadLauncherFonts();
    if (!gLauncherFonts.fontSets.empty()) {
        // The driver's load leaves time for every font's lookup tables: none waits for the first frame that draws it.
        Lumo::FontAtlasCache::DeferLookupTables({});
        // What the first frame would do before its upload: restored from the cache file, or built from the fonts.
        ImGui::GetIO().Fonts->Build();
    }
}

} // namespace Port
