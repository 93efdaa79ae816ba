/*
 * Builds the running program and takes it down again: context, logger, settings, window,
 * resources, audio, controllers, diagnostics and game. Init runs the steps in a fixed order
 * because later ones use what earlier ones made, and it opens the window only near the end. Steps
 * that install a bridge, hook or sink mostly add an undo entry to one shared teardown list, which
 * Shutdown runs backwards. The context, the window and that list sit in a single static state,
 * which the accessors read. A program or a test can set seams beforehand to replace the window,
 * the control deck, the archive or the error box.
 */
#include "port/engine/composition.h"

#include "BuiltinArchive.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/bridge/crashhandlerbridge.h"
#include "liblumo/bridge/eventbridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "liblumo/bridge/windowbridge.h"
#include "liblumo/controller/ControlDeck.h"
#include "liblumo/controller/ControllerDefaultMappings.h"
#include "liblumo/libhexos/os_cont.h"
#include "lumo/composition/ProcessState.h"
#include "lumo/config/CVarKeys.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/physicaldevice/ControllerDatabase.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/events/Events.h"
#include "lumo/log/Logger.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo/window/gui/Gui.h"
#include "lumo_box/Env.h"
#include "port/app/modal_box.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"
#include "port/capture/cpu_frames.h"
#include "port/capture/frame_captures.h"
#include "port/capture/ppm_file.h"
#include "port/cvar_keys.h"
#include "port/devices/frist_sram.h"
#include "port/engine/display_settings.h"
#include "port/engine/main_loop.h"
#include "port/engine/module_teardown.h"
#include "port/engine/runtime.h"
#include "port/engine/shader_warmup.h"
#include "port/engine/shell_gui.h"
#include "port/engine/vulkan_failure.h"
#include "port/gfx/gfx_translate.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/harness/move_coverage.h"
#include "port/harness/xcheck_hooks.h"
#include "port/input/input_stage.h"
#include "port/interp/interp_driver.h"
#include "port/os/jpeg_task.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "rastra/CVarKeys.h"
#include "rastra/ProcessState.h"
#include "rastra/RastraBackendFactory.h"
#include "rastra/RastraWindow.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"
#include "rastra/bridge/GraphicsBridge.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Port {

namespace {

// Raise this when stored controller mappings no longer fit: ResetOldControls then clears them once
// in each configuration that holds a lower number.
constexpr int kControlsVersion = 1;
constexpr const char* kBuiltInArchiveName = "quenlow.kz2 (built in)";
// Also serves as the probe that the archive opened properly: OpenArchives reports an error when
// this file is not in it.
constexpr const char* kShaderList = "port/shader_warmup.txt";

struct CompositionState {
    std::mutex seamsLock;
    // Installed by the program's composition root, or by a test, before composing: kept out of the freshness check.
    CompositionSeams seams; // guarded by seamsLock
    // Main thread only; the teardown lets go of each and forgets its own entries.
    std::shared_ptr<Lumo::Context> context;
    std::shared_ptr<Lumo::Window> window;
    ModuleTeardown teardown;
};

// A function-local static, so it is built at first use. The registration below runs during static
// initialization and could otherwise meet a state that is not constructed yet.
CompositionState& TheCompositionState() {
    static CompositionState sState;
    return sState;
}

// A second composition in one process starts from nothing composed. The state holds a lock, so it is checked field
// by field.
[[maybe_unused]] const bool kCompositionRegistered =
    Lumo::StateRecords::Register("composition", &TheCompositionState(), [] {
        // A leftover teardown entry counts as not fresh, since it means that something the last
        // composition installed has not been undone.
        const CompositionState& state = TheCompositionState();
        return state.context == nullptr && state.window == nullptr && state.teardown.Names().empty();
    });

// Returns a copy so that the lock is released before a seam is called. A seam may then run for
// long, or set new seams, without blocking on this mutex.
CompositionSeams Seams() {
    std::lock_guard guard(TheCompositionState().seamsLock);
    return TheCompositionState().seams;
}

// Keeps every window on top of the others and out of the keyboard focus.
constinit Lumo::EnvSwitch sWindowOnTop("PORT_WINDOW_ON_TOP");
// Hides every window, as for a run without a screen.
constinit Lumo::EnvSwitch sHeadless("PORT_HEADLESS");

// Takes the window size from a switch such as "1280x720". The text "1280" yields one number
// instead of two, and "0x720" yields a width of 0, so both leave the configured size as it is.
// Text after the second number is ignored.
void ApplyBattleResolution(Lumo::Config& config) {
    int width = 0;
    int height = 0;
    if (Xcheck::sBattleResSwitch.IsSet() &&
        std::sscanf(Xcheck::sBattleResSwitch.Text().c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
        height > 0) {
        config.Set(Lumo::kConfigWindowWidth, width);
        config.Set(Lumo::kConfigWindowHeight, height);
    }
}

void ApplySafeMode(Lumo::Config& config, Lumo::ConsoleVariable& cvars) {
    if (!sSafeModeSwitch.IsSet()) {
        return;
    }
    // The id and the name describe the same backend and must change together.
    config.Set(Lumo::kConfigWindowBackendId, Rastra::RASTRA_SDL_OPENGL);
    config.Set(Lumo::kConfigWindowBackendName, "OpenGL");
    // A size the driver refuses ends every start before any settings screen could change it.
    config.Set(Lumo::kConfigWindowWidth, Lumo::kConfigWindowWidth.Default);
    config.Set(Lumo::kConfigWindowHeight, Lumo::kConfigWindowHeight.Default);
    // The launcher keeps a renderer value of its own, so it gets the same backend. Auto-play goes
    // off as well, and the save makes both values last beyond this run.
    cvars.Set(kCVarLauncherRenderer, Rastra::RASTRA_SDL_OPENGL);
    cvars.Set(kCVarLauncherAutoPlay, 0);
    cvars.Save();
}

// Turns vsync off while the game runs faster than normal and brings the user's value back on a
// later start at normal speed. With vsync at 1, a start at speed 2.0 stores saved = 1 and
// overridden = 1 and sets vsync to 0. The next start at speed 1.0 sets vsync to 1 again and clears
// both marks.
void ApplyVsyncForSpeed(Lumo::ConsoleVariable& cvars) {
    const double speed = Port_Speed();
    if (speed > 1.0) {
        // Only the first fast start may record the value. A second one in a row would read the 0
        // written here and lose the user's setting.
        if (cvars.Get(kCVarVsyncOverridden) == 0) {
            cvars.Set(kCVarVsyncSaved, cvars.Get(Rastra::kCVarVsyncEnabled));
            cvars.Set(kCVarVsyncOverridden, 1);
        }
        cvars.Set(Rastra::kCVarVsyncEnabled, 0);
    } else if (cvars.Get(kCVarVsyncOverridden) != 0) {
        cvars.Set(Rastra::kCVarVsyncEnabled, cvars.Get(kCVarVsyncSaved));
        cvars.Clear(kCVarVsyncOverridden);
        cvars.Clear(kCVarVsyncSaved);
        cvars.Save();
    }
}

// Fills in the resolution settings once. The resolution mode doubles as the marker: any stored
// value of 0 or more ends the function, so later choices of the user are not overwritten.
void ApplyFirstRunResolution(Lumo::ConsoleVariable& cvars) {
    // -1: the variable is missing, as before the first run.
    if (cvars.Get(kCVarResolutionMode, -1) >= 0) {
        return;
    }
    // Read before it is overwritten with 1.0 below. An old scale of 0.5 gives mode 1, while 1.0,
    // or 0 and less, gives mode 0. The 0.99 limit lets a value a hair under 1 count as full size.
    const float internal = cvars.Get(Rastra::kCVarInternalResolution);
    cvars.Set(kCVarResolutionMode, internal > 0.0f && internal < 0.99f ? 1 : 0);
    cvars.Set(kCVarResolutionMultiple, 2);
    cvars.Set(kCVarResolutionHeight, 1080);
    cvars.Set(kCVarResolutionUpscale, 2);
    cvars.Set(Rastra::kCVarInternalResolution, 1.0f);
    // A stored 0 and a missing value look alike here, and both become 4. The interpolation check
    // below asks with -1 instead, so a stored 0 there is kept.
    if (cvars.Get(Rastra::kCVarMsaaValue, 0) == 0) {
        cvars.Set(Rastra::kCVarMsaaValue, 4);
    }
    if (cvars.Get(kCVarInterpolate, -1) < 0) {
        cvars.Set(kCVarInterpolate, 1);
    }
    cvars.Save();
}

// Init calls this before it makes the control deck, so that the deck does not start from the
// outdated mappings. The version is written along with the clearing; without it every start would
// wipe the user's new mappings.
void ResetOldControls(Lumo::ConsoleVariable& cvars) {
    if (cvars.Get(kCVarControlsVersion) >= kControlsVersion) {
        return;
    }
    cvars.ClearBlock(Lumo::kCVarControllersBlock);
    cvars.Set(kCVarControlsVersion, kControlsVersion);
    cvars.Save();
}

// Empty when the archives opened and hold the shader list, else the reason.
std::string OpenArchives(Lumo::ResourceManager& resources, const CompositionSeams& seams) {
    try {
        // The pointer alone decides which archive is used. A seam size without a seam pointer is
        // ignored, so the data and its size always come from the same source.
        const void* data = seams.builtInArchive != nullptr ? seams.builtInArchive : gPortKz2;
        const size_t size = seams.builtInArchive != nullptr ? seams.builtInArchiveSize : gPortKz2Size;
        resources.SetBuiltInArchive(kBuiltInArchiveName, data, size);
        resources.Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
        // An Init that returns without throwing does not prove the archive usable, so the manager
        // and one known file are checked too.
        if (!resources.GetArchiveManager() || !resources.GetArchiveManager()->HasFile(kShaderList)) {
            return "the resource archive has no shader list";
        }
    } catch (const std::exception& e) {
        // A failure leaves as text instead of an exception, so the caller has one kind of error to
        // report.
        return e.what();
    }
    return {};
}

void ApplyWindowSwitches() {
    const bool onTop = sWindowOnTop.IsSet();
    // Either switch hides the windows. Hiding and keeping on top are independent, and a window can
    // get both.
    const bool hidden = sHiddenWindowSwitch.IsSet() || sHeadless.IsSet();
    if (!onTop && !hidden) {
        return;
    }
    // SDL2 has no window list (nor a way to make a window unfocusable): walk the ids it hands out.
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        // SDL does not reuse the id of a destroyed window, so a gap does not mean the end: the
        // walk goes on to later ids.
        if (window == nullptr) {
            continue;
        }
        if (onTop) {
            SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
        }
        if (hidden) {
            SDL_HideWindow(window);
        }
    }
}

// The warm-up draws its progress screen through the renderer window and its GUI.
void InstallShaderWarmupHost(const std::shared_ptr<Rastra::RastraWindow>& window) {
    // Held weakly because the host is stored beyond this function. A shared pointer inside these
    // callbacks would keep the window alive after the teardown let go of it.
    const std::weak_ptr<Rastra::RastraWindow> weak = window;
    ShaderWarmupHost host;
    // Both steps can fail: the window may be gone, or it may have no interpreter at the moment.
    // The caller gets null in either case.
    host.interpreter = [weak]() -> std::shared_ptr<Rastra::Interpreter> {
        const auto w = weak.lock();
        return w ? w->GetInterpreterWeak().lock() : nullptr;
    };
    host.isRunning = [] { return WindowIsRunning(); };
    host.handleEvents = [weak] {
        if (const auto w = weak.lock()) {
            w->HandleEvents();
        }
    };
    // Returns false when the window is gone, the same answer as for a frame that was not drawn.
    host.drawFrame = [weak](Rastra::RastraGfx* displayList) {
        const auto w = weak.lock();
        return w && w->DrawAndRunGraphicsCommands(displayList, kNoMatrixReplacements);
    };
    // The screen is wrapped in a GUI window here. Without a window or GUI the call does nothing,
    // and the screen is simply released.
    host.addWindow = [weak](std::shared_ptr<ShaderWarmupWindow> screen) {
        const auto w = weak.lock();
        if (const auto gui = w ? w->GetGui() : nullptr) {
            gui->AddGuiWindow(std::make_shared<ShaderWarmupGuiWindow>(std::move(screen)));
        }
    };
    host.removeWindow = [weak](const std::string& name) {
        const auto w = weak.lock();
        if (const auto gui = w ? w->GetGui() : nullptr) {
            gui->RemoveGuiWindow(name);
        }
    };
    SetShaderWarmupHost(std::move(host));
}

// The in-between pictures draw through the main loop's presentation and replay lists on the window's interpreter,
// looked up at each call: the window may go before the driver is reset.
void InstallPictureHost(const std::shared_ptr<Rastra::RastraWindow>& window) {
    const std::weak_ptr<Rastra::RastraWindow> weak = window;
    const auto interpreter = [weak]() -> std::shared_ptr<Rastra::Interpreter> {
        const auto w = weak.lock();
        return w ? w->GetInterpreterWeak().lock() : nullptr;
    };
    // One table serves every lookup. The host's interpreter callback below owns a share of it, so
    // the raw pointer it returns stays valid as long as that callback exists.
    const auto table = std::make_shared<Interp::PictureHost::Interpreter>();
    table->frameRepaintsScreen = [](const void* dl) {
        return Rastra::FrameRepaintsScreen(static_cast<const Rastra::RastraGfx*>(dl));
    };
    // Without an interpreter there is no picture to restore, so the answer is false. The replay
    // calls below do nothing in that case.
    table->canRestorePicture = [interpreter] {
        const auto i = interpreter();
        return i && i->CanRestorePicture();
    };
    table->interp2DPrepare = [interpreter](const void* dl) {
        if (const auto i = interpreter()) {
            i->Interp2DPrepare(static_cast<const Rastra::RastraGfx*>(dl));
        }
    };
    table->replayBegin = [interpreter](bool restore) {
        if (const auto i = interpreter()) {
            i->ReplayBegin(restore);
        }
    };
    table->replayPassStart = [interpreter] {
        if (const auto i = interpreter()) {
            i->ReplayPassStart();
        }
    };
    table->replayEnd = [interpreter] {
        if (const auto i = interpreter()) {
            i->ReplayEnd();
        }
    };
    table->setReplayT = [interpreter](float t) {
        if (const auto i = interpreter()) {
            i->mCycle.mReplayT = t;
        }
    };
    Interp::PictureHost host;
    host.runFrameWith = [](void* dl, const Interp::Replacements* replacements, bool subFrame, bool readBack) {
        return RunFrameWith(dl, replacements, subFrame, readBack);
    };
    host.runFrame = [](void* dl) { return RunFrame(dl); };
    host.saveScreen = [](const std::string& path) { SaveScreen(path); };
    // Null tells the driver that there is nothing to draw with. A pointer obtained earlier can
    // still be used after the window goes, because each entry looks up the interpreter again.
    host.interpreter = [interpreter, table]() -> const Interp::PictureHost::Interpreter* {
        return interpreter() ? table.get() : nullptr;
    };
    Interp::SetPictureHost(std::move(host));
}

// The task pump's game frames go to the in-between picture driver, which presents through the main loop; its audio
// tasks go to the audio command-list interpreter.
void InstallFrameHooks() {
    // Starts from the hooks already in place and changes only its own fields. A fresh OsHooks
    // would drop others, such as xcheckWantDraw from InstallPortHooks.
    OsHooks hooks = Hooks();
    hooks.runGameFrame = [](void* displayList, bool exact) { RunGameFrame(displayList, exact); };
    hooks.cancelInterpolation = &CancelInterpolation;
    hooks.trackFrame = [](void* displayList) { return TrackFrame(displayList); };
    hooks.runFrame = [](void* displayList) { RunFrame(displayList); };
    hooks.runAudioTask = Port_RunAudioTask;
    hooks.runJpegTask = Port_RunJpegTasks;
    hooks.copyAudioTask = AudioHle::CopyTask;
    hooks.runAudioTaskCopy = AudioHle::RunTaskCopy;
    SetOsHooks(hooks);
}

// Clears the same eight fields that InstallFrameHooks sets and leaves the rest alone. A hook added
// there must be added here too, or it outlives the window it draws to.
void RemoveFrameHooks() {
    OsHooks hooks = Hooks();
    hooks.runGameFrame = nullptr;
    hooks.cancelInterpolation = nullptr;
    hooks.trackFrame = nullptr;
    hooks.runFrame = nullptr;
    hooks.runAudioTask = nullptr;
    hooks.runJpegTask = nullptr;
    hooks.copyAudioTask = nullptr;
    hooks.runAudioTaskCopy = nullptr;
    SetOsHooks(hooks);
}

} // namespace

// Replaces the whole set. Init copies the seams once, so a change made during composing does not
// reach its later steps; ShowErrorBox reads them anew at each call.
void SetCompositionSeams(CompositionSeams seams) {
    std::lock_guard guard(TheCompositionState().seamsLock);
    TheCompositionState().seams = std::move(seams);
}

// Leaves four hardware threads free for work outside the pool: 8 gives 4 workers and 6 gives 2.
// With 5 or fewer there is one worker. This also covers 0, which the standard library returns for
// an unknown count, and keeps the unsigned subtraction from wrapping.
unsigned ThreadPoolWorkers(unsigned hardwareThreads) {
    return hardwareThreads > 5 ? hardwareThreads - 4 : 1;
}

std::string AppPath(const std::string& name) {
    return Lumo::Context::GetPathRelativeToAppDirectory(name, "");
}

// Works on a copy of the seams, so the lock is not held while a box waits for the user.
void ShowErrorBox(const std::string& title, const std::string& text) {
    const auto seams = Seams();
    if (seams.errorBox) {
        seams.errorBox(title, text);
        return;
    }
    ShowModalErrorBox(title, text);
}

// Looks in all the application folders first and names the main one as the place for a new file.
// Init runs this before the control deck is made.
void EnsureControllerDatabase() {
    Lumo::CreateControllerDatabaseIfMissing(Lumo::Context::LocateFileAcrossAppDirs(Lumo::CONTROLLER_DATABASE_NAME, ""),
                                            Lumo::Context::GetAppDirectoryPath());
}

namespace {

// The port's own hooks into the runtime, the input and the capture stages.
void InstallPortHooks(ModuleTeardown& teardown) {
    ComposeRuntime(teardown);
    Input::InstallHooks();
    Capture::InstallHooks();
    // Changes a copy of the current seams and puts it back, so the other capture seams keep their
    // values.
    Capture::CaptureSeams captureSeams = Capture::TheCaptureSeams();
    captureSeams.requestCapture = &Port_RequestCapture;
    Capture::SetCaptureSeams(captureSeams);
    OsHooks hooks = Hooks();
    hooks.xcheckWantDraw = [] { return Port_XcheckWantDraw() != 0; };
    SetOsHooks(hooks);
    Input::SetBattleStateSource(&Port_MoveCoverageState);
}

// Each undo entry puts back the service found here instead of null, so a service installed before
// this composition is in effect again after it.
void InstallRendererSeams(ModuleTeardown& teardown, const CompositionSeams& seams) {
    SetSramCodec(FristSram::Codec());
    {
        // Texture and palette loads from console data stop at the end of the data that holds it.
        const Rastra::RawExtentQuery previous = Rastra::gPortServices.rawExtent;
        Rastra::gPortServices.rawExtent = &Port_GfxRawExtent;
        teardown.Add("renderer's console-data extents", [previous] { Rastra::gPortServices.rawExtent = previous; });
    }
    // Without a seam the renderer keeps its present resolver, and there is nothing to undo.
    if (seams.addressResolver != nullptr) {
        const Rastra::AddressResolver previous = Rastra::gPortServices.addressResolver;
        Rastra::gPortServices.addressResolver = seams.addressResolver;
        teardown.Add("renderer's address resolver", [previous] { Rastra::gPortServices.addressResolver = previous; });
    }
}

void ComposeContextAndLogger(CompositionState& state) {
    ModuleTeardown& teardown = state.teardown;
    // The libraries' own process state goes last, once no window, renderer or context is left alive.
    teardown.Add("framework's process state", &Lumo::ResetProcessState);
    // Added second, so it runs before the framework's reset. The renderer services from
    // InstallRendererSeams were registered earlier still and are put back after both.
    teardown.Add("renderer's process state", &Rastra::ResetProcessState);
    state.context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    teardown.Add("context", [] { TheCompositionState().context.reset(); });
    state.context->Init(nlohmann::json::object());

    auto logger = std::make_shared<Lumo::Logger>("Quenlow", AppPath("logs/quenlow.log"));
    // The run's info lines (folders, renderer, ROM verdict) belong in the file; the terminal keeps to warnings.
    logger->SetFileLevel(spdlog::level::info);
    state.context->GetChildren().Add(logger);
    logger->Init(nlohmann::json::object());
}

struct ComposedSettings {
    std::shared_ptr<Lumo::Config> config;
    std::shared_ptr<Lumo::ConsoleVariable> cvars;
};

// The configuration and the console variables, with this run's overrides and the migrations of older files.
ComposedSettings ComposeSettings(CompositionState& state) {
    ModuleTeardown& teardown = state.teardown;
    auto& children = state.context->GetChildren();
    auto config = std::make_shared<Lumo::Config>(AppPath("quenlow.cfg.json"), nullptr);
    children.Add(config);

    // The variables are backed by the configuration, which therefore has to exist first.
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(config);
    children.Add(cvars);
    CVarSetConsoleVariable(cvars);
    teardown.Add("console-variable bridge", [] { CVarSetConsoleVariable(nullptr); });
    SetVulkanFailureSettings(config, cvars);
    teardown.Add("Vulkan failure settings", [] { SetVulkanFailureSettings(nullptr, nullptr); });
    // After the console variables, whose loading reads the file again: the run's window size is not saved.
    ApplyBattleResolution(*config);

    // Comes after the battle resolution on purpose: when both switches are set, safe mode's
    // default window size wins.
    ApplySafeMode(*config, *cvars);
    ApplyVsyncForSpeed(*cvars);
    ApplyFirstRunResolution(*cvars);
    // Forced at every start, whatever the file holds.
    cvars->Set(Rastra::kCVarSdlWindowedFullscreen, 1);
    cvars->Set(kCVarEnableMultiViewports, 0);
    return {std::move(config), std::move(cvars)};
}

// The window object only: it opens later, once everything it draws with is composed.
void ComposeWindowObject(CompositionState& state, const CompositionSeams& seams, const ComposedSettings& settings) {
    if (seams.makeWindow) {
        state.window = seams.makeWindow(settings.config, settings.cvars);
    } else {
        // The deck comes later in the order; the window finds it in the context when it first needs it.
        state.window = std::make_shared<Rastra::RastraWindow>(std::vector<std::shared_ptr<Lumo::GuiWindow>>{},
                                                              settings.config, settings.cvars, nullptr);
    }
    // Added after the context's entry, so the window is let go before the context is.
    state.teardown.Add("window", [] { TheCompositionState().window.reset(); });
}

std::shared_ptr<Lumo::ResourceManager> ComposeResourceManager(CompositionState& state, const CompositionSeams& seams) {
    auto& children = state.context->GetChildren();
    // A seam value of 0 means asking the machine. If the machine does not know either,
    // ThreadPoolWorkers still gives one worker.
    const unsigned hardware = seams.hardwareThreads != 0 ? seams.hardwareThreads : std::thread::hardware_concurrency();
    auto pool = std::make_shared<Lumo::ThreadPool>(ThreadPoolWorkers(hardware));
    children.Add(pool);
    // Only created here. Its archives are opened later, in OpenResourceArchives, where a failure
    // can be shown to the user.
    auto resources = std::make_shared<Lumo::ResourceManager>(pool, nullptr);
    children.Add(resources);
    ResourceSetResourceManager(resources);
    state.teardown.Add("resource bridge", [] { ResourceSetResourceManager(nullptr); });
    return resources;
}

void ComposeAudioOutput(ModuleTeardown& teardown) {
    SetSoundSettingsSink(&StoreSoundSettings);
    AudioOut::SetHandheldRateSink(&Port_TobikAudioSetFrequency);
    // The settings sink is removed before the two outputs shut down, so no sound setting goes
    // through it while they close.
    teardown.Add("audio output", [] {
        SetSoundSettingsSink(nullptr);
        TobikAudioOut::Shutdown();
        AudioOut::Shutdown();
    });
    // Applied last, when both sinks are in place to receive the values.
    ApplySoundSettings();
}

void ComposeControlDeck(CompositionState& state, const CompositionSeams& seams,
                        const std::shared_ptr<Lumo::ConsoleVariable>& cvars) {
    std::shared_ptr<Lumo::ControlDeck> deck;
    if (seams.makeControlDeck) {
        deck = seams.makeControlDeck(state.window, cvars);
    } else {
        deck = std::make_shared<Vessa::ControlDeck>(std::vector<uint16_t>{}, Vessa::CreateGameDefaultMappings(),
                                                    Vessa::ControlDeck::ConsoleButtonNames(), state.window, cvars);
    }
    state.context->GetChildren().Add(deck);
    // Added before the bridge's entry, so on the way down the bridge drops the deck first and the
    // SDK layer is reset afterwards.
    state.teardown.Add("console SDK layer", &LibHexos::Reset);
    ControllerSetControlDeck(deck);
    state.teardown.Add("controller bridge", [] { ControllerSetControlDeck(nullptr); });
}

// False, after saying why on every channel, when the resources cannot be used.
bool OpenResourceArchives(Lumo::ResourceManager& resources, const CompositionSeams& seams) {
    if (const std::string error = OpenArchives(resources, seams); !error.empty()) {
        const std::string message = "The game's resources could not be loaded (" + error + ").";
        SPDLOG_CRITICAL("{}", message);
        std::fprintf(stderr, "%s\n", message.c_str());
        ShowErrorBox("Quenlow", message);
        return false;
    }
    return true;
}

void ComposeDiagnostics(CompositionState& state) {
    auto& children = state.context->GetChildren();
    auto console = std::make_shared<Lumo::Console>();
    children.Add(console);
    console->Init(nlohmann::json::object());
    auto crashHandler = std::make_shared<Lumo::CrashHandler>();
    children.Add(crashHandler);
    CrashHandlerSetComponent(crashHandler);
    state.teardown.Add("crash-handler bridge", [] { CrashHandlerSetComponent(nullptr); });
}

// Opens the window with its renderer and GUI, and hands the main loop's pictures and frames to it.
void OpenGameWindow(CompositionState& state, const Lumo::Config& config) {
    ModuleTeardown& teardown = state.teardown;
    state.context->GetChildren().Add(state.window);
    WindowSetWindowComponent(state.window);
    // Null when a seam made some other kind of window. The warm-up and picture hosts are then not
    // installed, while the frame hooks still are.
    const auto renderer = std::dynamic_pointer_cast<Rastra::RastraWindow>(state.window);
    GfxSetRastraWindow(renderer);
    // Registered before the window's Init, so Shutdown clears both bridges even when opening the
    // window throws.
    teardown.Add("window bridges", [] {
        GfxSetRastraWindow(nullptr);
        WindowSetWindowComponent(nullptr);
    });
    // Read before Init, so the comparison below uses the user's choice even if opening the window
    // changes the setting.
    const int32_t configuredBackend = config.Get(Lumo::kConfigWindowBackendId);
    state.window->Init(nlohmann::json::object());
    // Only a lost Vulkan choice is an error. The exception leaves Port::Init as well, and the
    // entries registered so far wait for Shutdown.
    if (configuredBackend == Rastra::RASTRA_SDL_VULKAN && state.window->GetWindowBackend() != configuredBackend) {
        // The window fell back to OpenGL; the user chose Vulkan and is told why it is not running.
        SPDLOG_ERROR("Vulkan was selected, but no Vulkan driver with a device was found");
        throw Rastra::VulkanFatalError("No Vulkan driver with a device was found.");
    }
    ApplyAspect();
    InstallShellGui(state.window->GetGui());
    if (renderer) {
        InstallShaderWarmupHost(renderer);
        teardown.Add("shader warm-up host", [] { SetShaderWarmupHost({}); });
    }
    if (renderer) {
        InstallPictureHost(renderer);
        teardown.Add("in-between picture host", [] { Interp::SetPictureHost({}); });
    }
    // Installed after the picture host and removed before it, so game frames do not reach the
    // picture driver while it has no host.
    InstallFrameHooks();
    teardown.Add("frame hooks", &RemoveFrameHooks);

    // Has to follow the window's Init, because it can only change windows that already exist.
    ApplyWindowSwitches();
}

void ComposeEventsAndGame(CompositionState& state, const CompositionSeams& seams) {
    auto events = std::make_shared<Lumo::Events>();
    state.context->GetChildren().Add(events);
    EventSystemSetEvents(events);
    state.teardown.Add("event bridge", [] { EventSystemSetEvents(nullptr); });
    // Without this seam no game is composed, and the rest of the program still starts.
    if (seams.composeGame != nullptr) {
        seams.composeGame(state.teardown);
    }
    // Comes last, so entries it adds to the teardown run first, while the game, the events and the
    // window are still there.
    ComposeConsoleThreads(state.teardown);
}

} // namespace

// Returns false only when the resource archives cannot be used; a missing Vulkan driver leaves as
// an exception instead. Main thread only, and a second call needs a Shutdown before it.
bool Init(std::function<void()> beforeWindow) {
    CompositionState& state = TheCompositionState();
    InstallPortHooks(state.teardown);
    const CompositionSeams seams = Seams();
    InstallRendererSeams(state.teardown, seams);
    ComposeContextAndLogger(state);
    EnsureControllerDatabase();
    const ComposedSettings settings = ComposeSettings(state);
    ComposeWindowObject(state, seams, settings);
    const auto resources = ComposeResourceManager(state, seams);
    ResetOldControls(*settings.cvars);
    ApplyAspect();
    ComposeAudioOutput(state.teardown);
    ComposeControlDeck(state, seams, settings.cvars);
    // Nothing is undone on this path. The entries added so far stay in the list until Shutdown
    // runs them.
    if (!OpenResourceArchives(*resources, seams)) {
        return false;
    }
    ComposeDiagnostics(state);
    // The callback must reach the GUI before OpenGameWindow opens the window. If the window has no
    // GUI, the callback is dropped without being called.
    if (const auto gui = state.window->GetGui(); gui && beforeWindow) {
        gui->SetWindowFreeSetUp(std::move(beforeWindow));
    }
    OpenGameWindow(state, *settings.config);
    ComposeEventsAndGame(state, seams);
    return true;
}

// Null before Init has made the window and again after Shutdown.
std::shared_ptr<Lumo::Window> GetWindow() {
    return TheCompositionState().window;
}

// Also null when a seam supplied a window that is not a RastraWindow, so callers have to check
// even while a window exists.
std::shared_ptr<Rastra::RastraWindow> GetRastraWindow() {
    return std::dynamic_pointer_cast<Rastra::RastraWindow>(TheCompositionState().window);
}

std::shared_ptr<Lumo::Context> GetContext() {
    return TheCompositionState().context;
}

// Also fits a start that stopped halfway, since the steps register their entries as they go and
// only those are run.
void Shutdown() {
    TheCompositionState().teardown.RunInReverse();
}

} // namespace Port
