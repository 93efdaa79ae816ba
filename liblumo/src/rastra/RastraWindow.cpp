/*
 * Builds the renderer window, draws its pictures and takes it down again. OnInit reads the stored
 * geometry, has InitWindowManager make the window backend and the rendering API, and opens the
 * window through the interpreter, which is handed raw pointers to both. DrawAndRunGraphicsCommands
 * then puts the GUI's drawing around the run of each display list, or takes a shorter way when the
 * list draws nothing. mOpen records that the interpreter's Init succeeded; the frame rate query
 * and the destructor depend on it.
 */
#include "rastra/RastraWindow.h"
#include "rastra/WindowSize.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/window/FileDrop.h"
#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "rastra/CVarKeys.h"
#include "rastra/FrameTimeStats.h"
#include "rastra/RastraGui.h"
#include "rastra/RastraMouseStateManager.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/GfxWindowBackend.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/debug/GfxDebuggerWindow.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/Ucode.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace Rastra {

namespace {

// Hands a file dropped on the window to the framework's file-drop component.
class FileDropSink : public DroppedFileSink {
public:
    explicit FileDropSink(std::shared_ptr<Lumo::FileDrop> fileDrop) : mFileDrop(std::move(fileDrop)) {}
    void SetDroppedFile(const std::string& path) override { mFileDrop->SetDroppedFile(path.c_str()); }

private:
    // Shared ownership keeps the component alive for as long as a backend holds the sink.
    std::shared_ptr<Lumo::FileDrop> mFileDrop;
};

// A missing context gives null, so callers can treat it like a context without the component.
template <typename T> std::shared_ptr<T> FirstInContext(const std::shared_ptr<Lumo::Context>& context) {
    return context ? context->GetChildren().GetFirst<T>() : nullptr;
}

} // namespace

bool IsGameMode(std::istream& osRelease, const char* currentDesktop) {
    std::string line;
    while (std::getline(osRelease, line)) {
        if (line.find("VARIANT_ID") == std::string::npos) {
            continue;
        }
        // The first line with the key decides, whatever follows it. The value is searched for as a
        // substring, so VARIANT_ID=steamdeck matches with or without quotes, while the desktop
        // name must match in full and may be null.
        return line.find("steamdeck") != std::string::npos && currentDesktop != nullptr &&
               std::strcmp(currentDesktop, "gamescope") == 0;
    }
    return false;
}

// Construction

RastraWindow::RastraWindow(std::shared_ptr<Lumo::Config> config,
                           std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                           std::shared_ptr<Lumo::ControlDeck> controlDeck)
    : RastraWindow(std::vector<std::shared_ptr<Lumo::GuiWindow>>(), std::move(config), std::move(consoleVariables),
                   std::move(controlDeck)) {}

// Each shorter constructor fills in one default and delegates to the next; the one that takes a
// mouse state manager does the real work.
RastraWindow::RastraWindow(std::vector<std::shared_ptr<Lumo::GuiWindow>> guiWindows,
                           std::shared_ptr<Lumo::Config> config,
                           std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                           std::shared_ptr<Lumo::ControlDeck> controlDeck)
    : RastraWindow(std::make_shared<RastraGui>(std::move(guiWindows)), std::move(config), std::move(consoleVariables),
                   std::move(controlDeck)) {}

RastraWindow::RastraWindow(std::shared_ptr<RastraGui> gui, std::shared_ptr<Lumo::Config> config,
                           std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                           std::shared_ptr<Lumo::ControlDeck> controlDeck)
    : RastraWindow(std::move(gui), std::make_shared<RastraMouseStateManager>(3), std::move(config),
                   std::move(consoleVariables), std::move(controlDeck)) {}

RastraWindow::RastraWindow(std::shared_ptr<RastraGui> gui, std::shared_ptr<Lumo::MouseStateManager> mouseStateManager,
                           std::shared_ptr<Lumo::Config> config,
                           std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                           std::shared_ptr<Lumo::ControlDeck> controlDeck)
    : Lumo::Window(std::move(gui), std::move(mouseStateManager), std::move(config)),
      mInterpreter(std::make_shared<Interpreter>()), mConsoleVariables(std::move(consoleVariables)),
      mControlDeck(std::move(controlDeck)), mFactory(DefaultRastraBackendFactory()) {
    // Free functions and callbacks reach the renderer through this process-wide instance; the
    // destructor takes it back.
    GfxSetInstance(mInterpreter);
    // OpenGL is on offer from the start. Vulkan joins the list in InitWindowManager, once the
    // configuration and the support check are known.
    AddAvailableWindowBackend(RASTRA_SDL_OPENGL);
}

RastraWindow::RastraWindow(std::shared_ptr<Interpreter> interpreter)
    : Lumo::Window(std::make_shared<RastraGui>(), nullptr), mInterpreter(std::move(interpreter)),
      mFactory(DefaultRastraBackendFactory()) {}

RastraWindow::~RastraWindow() {
    LUMO_LOG(SPDLOG_DEBUG, "destruct rastrawindow");
    // The GUI's renderer back end frees its objects in the graphics context, so it stops before the window goes.
    if (GetGui()) {
        GetGui()->ShutDownImGui(this);
    }
    // The rendering API goes while its window is still there: the Vulkan surface and swapchain belong to that
    // window, and closing the window shuts SDL's video down and with it the Vulkan loader.
    mRenderingApi.reset();
    // mOpen is set only by a successful Init, so an interpreter that never opened a window is not
    // destroyed here.
    if (mInterpreter && mOpen) {
        mInterpreter->Destroy();
    }
    // Another window may have installed its own interpreter since; that one has to stay in place.
    if (mInterpreter && GfxGetInstance() == mInterpreter.get()) {
        GfxSetInstance(nullptr);
    }
    // Left to the members' reverse declaration order, the window backend would go before the
    // rendering API, so both are reset by hand.
    mWindowManagerApi.reset();
}

void RastraWindow::SetBackendFactory(RastraBackendFactory factory) {
    mFactory = std::move(factory);
}

void RastraWindow::SetOsReleasePath(std::string path) {
    mOsReleasePath = std::move(path);
}

// Start-up

void RastraWindow::OnInit(const nlohmann::json& initArgs) {
    Lumo::Window::OnInit(initArgs);
    mInterpreter->SetRastraWindow(std::static_pointer_cast<RastraWindow>(GetSharedComponent()));
    if (const auto gui = GetRastraGui()) {
        gui->AttachWindow(std::static_pointer_cast<Lumo::Window>(GetSharedComponent()));
    }

    {
        std::ifstream osRelease(mOsReleasePath);
        // The desktop's name; gamescope on a Steam Deck starts the window in game mode.
        static constinit Lumo::EnvSwitch sDesktop("XDG_CURRENT_DESKTOP");
        // An os-release file that cannot be opened leaves game mode off.
        mGameMode = osRelease && IsGameMode(osRelease, sDesktop.CString());
    }

    const auto config = GetConfig();
    const bool isFullscreen = config->Get(Lumo::kConfigFullscreenEnabled);
    const int32_t posX = config->Get(Lumo::kConfigWindowPositionX);
    const int32_t posY = config->Get(Lumo::kConfigWindowPositionY);
    uint32_t width = 0;
    uint32_t height = 0;
    // Game mode opens fullscreen whatever the stored setting says. Its 1280 by 800 are only
    // defaults: a stored fullscreen size still comes first. Each default is passed twice, once for
    // a missing setting and once as the fallback for UsableWindowSide.
    if (mGameMode || isFullscreen) {
        const int32_t defaultWidth = mGameMode ? 1280 : Lumo::kConfigFullscreenWidth.Default;
        const int32_t defaultHeight = mGameMode ? 800 : Lumo::kConfigFullscreenHeight.Default;
        width = UsableWindowSide(Lumo::kConfigFullscreenWidth.Name,
                                 config->Get(Lumo::kConfigFullscreenWidth, defaultWidth), defaultWidth);
        height = UsableWindowSide(Lumo::kConfigFullscreenHeight.Name,
                                  config->Get(Lumo::kConfigFullscreenHeight, defaultHeight), defaultHeight);
    } else {
        width = UsableWindowSide(Lumo::kConfigWindowWidth.Name, config->Get(Lumo::kConfigWindowWidth),
                                 Lumo::kConfigWindowWidth.Default);
        height = UsableWindowSide(Lumo::kConfigWindowHeight.Name, config->Get(Lumo::kConfigWindowHeight),
                                  Lumo::kConfigWindowHeight.Default);
    }
    SetFullscreenScancode(config->GetInt("Shortcuts.Fullscreen", Lumo::VESSA_KB_F11));
    SetMouseCaptureScancode(config->GetInt("Shortcuts.MouseCapture", Lumo::VESSA_KB_F2));

    // Has to come before the interpreter's Init below, which takes the two objects made here.
    InitWindowManager();

    mGfxDebugger = std::make_shared<GfxDebugger>();
    mInterpreter->SetGfxDebugger(mGfxDebugger);

    const auto context = GetContext();
    const std::string title = context ? context->GetShortName() : GetName();
    // The interpreter gets plain pointers; this window keeps ownership of the backend and the
    // rendering API and must outlast their use.
    mOpen = mInterpreter->Init(mWindowManagerApi.get(), mRenderingApi.get(), title.c_str(), mGameMode || isFullscreen,
                               width, height, posX, posY, GetConsoleVariables(),
                               FirstInContext<Lumo::ResourceManager>(context));
    // mOpen stays false on this path, so the destructor will not call Destroy on the interpreter.
    if (!mOpen) {
        throw std::runtime_error("The game window could not be opened with " + GetWindowBackendName());
    }

    // The callbacks are static and carry no window, so each looks up the current one when it is
    // called. They are connected only once the window is open.
    mWindowManagerApi->SetFullscreenChangedCallback(OnFullscreenChanged);
    mWindowManagerApi->SetKeyboardCallbacks(KeyDown, KeyUp, AllKeysUp);
    mWindowManagerApi->SetMouseCallbacks(MouseButtonDown, MouseButtonUp);

    // Follows Init because SetTextureFilter does nothing until the interpreter has a current
    // rendering API.
    SetTextureFilter(static_cast<FilteringMode>(GetConsoleVariables()->Get(kCVarTextureFilter)));

    const auto gui = GetGui();
    // A GUI that already holds a window of this name keeps it, so the debugger is not added twice.
    if (gui && !gui->GetGuiWindow("Gfx Debugger")) {
        auto resourceManager = RequireDependency(FirstInContext<Lumo::ResourceManager>(context), "ResourceManager");
        gui->AddGuiWindow(std::make_shared<Vessa::GfxDebuggerWindow>(
            kCVarGfxDebuggerEnabled.Name, "Gfx Debugger", std::static_pointer_cast<RastraWindow>(GetSharedComponent()),
            mGfxDebugger, std::move(resourceManager)));
    }
}

// Reads the current backend id, so SetWindowBackend has to run first. The file-drop sink stays
// null when the context has no such component, and the GUI is null when it is not a RastraGui.
BackendParts RastraWindow::MakeBackendParts() {
    const auto context = GetContext();
    BackendParts parts;
    parts.BackendId = GetWindowBackend();
    parts.Config = GetConfig();
    if (auto fileDrop = FirstInContext<Lumo::FileDrop>(context)) {
        parts.FileDrop = std::make_shared<FileDropSink>(std::move(fileDrop));
    }
    parts.ConsoleVariables = GetConsoleVariables();
    parts.Gui = GetRastraGui();
    parts.ResourceManager = FirstInContext<Lumo::ResourceManager>(context);
    return parts;
}

void RastraWindow::InitWindowManager() {
    // The support check runs only if Vulkan is the configured backend and the factory provides a
    // check; with OpenGL configured it is not asked at all.
    if (GetConfig()->Get(Lumo::kConfigWindowBackendId) == RASTRA_SDL_VULKAN && mFactory.VulkanIsSupported &&
        mFactory.VulkanIsSupported()) {
        AddAvailableWindowBackend(RASTRA_SDL_VULKAN);
    }
    // The choice is made after the list of available backends is complete and before the parts are
    // gathered, since they carry the chosen id.
    SetWindowBackend(GetSavedWindowBackend());
    const BackendParts parts = MakeBackendParts();
    mWindowManagerApi = mFactory.MakeWindowBackend(parts);
    mRenderingApi = mFactory.MakeRenderingApi(GetWindowBackend(), parts);
    if (!mWindowManagerApi || !mRenderingApi) {
        throw std::runtime_error("No rendering backend for " + GetWindowBackendName());
    }
    // The hooks are made from the rendering API itself, so this waits until the check above has
    // shown that it exists.
    if (GetWindowBackend() == RASTRA_SDL_VULKAN && parts.Gui && mFactory.MakeVulkanGuiHooks) {
        parts.Gui->SetVulkanHooks(mFactory.MakeVulkanGuiHooks(*mRenderingApi));
    }
}

// Frames

bool RastraWindow::DrawAndRunGraphicsCommands(RastraGfx* commands,
                                              const std::unordered_map<MtxS*, MtxF>& mtxReplacements) {
    // A picture that is not due still hands its list to TrackSegmentsOnly. If that returns false
    // the frame ends here undrawn; if it returns true the list is drawn after all.
    if (!IsFrameReady() && !mInterpreter->TrackSegmentsOnly(commands)) {
        return false;
    }
    if (mGfxDebugger) {
        // An inspection starts on the next frame's top-level list, and each frame of an inspection looks at the
        // list of that frame: pointers of an earlier frame's lists are never kept.
        if (mGfxDebugger->IsDebuggingRequested()) {
            mGfxDebugger->DebugDisplayList(commands);
        } else if (mGfxDebugger->IsDebugging()) {
            mGfxDebugger->Rebase(commands);
        }
    }
    if (GetMouseStateManager()) {
        GetMouseStateManager()->StartFrame();
    }
    const auto gui = GetGui();
    // The GUI draws once its back end has started it on the window.
    const bool guiReady = gui && gui->IsInitialized();
    // Asked after the debugger has been given this frame's list, so the answer holds for this
    // frame. An inspected list is always run in full, even an empty one.
    const bool inspecting = mGfxDebugger && mGfxDebugger->IsDebugging();
    const auto rastraGui = std::dynamic_pointer_cast<RastraGui>(gui);
    // The first frame after pictures of another kind goes the long way: the GUI shows the game's picture only once a
    // list has run.
    if (guiReady && rastraGui && !inspecting && DrawsNothing(commands) && !mInterpreter->mCycle.mReplayPass &&
        mInterpreter->mTargets.mGfxFrameBuffer != 0) {
        // Reached only with a started RastraGui, no inspection, no replay pass and a game picture
        // to show. The kept picture may then be presented in place of a new one.
        DrawGuiFrame(*rastraGui, commands, &mtxReplacements);
        return true;
    }
    // From here on a different picture reaches the screen, so a later GUI frame must not be
    // matched against the kept one.
    ForgetKeptPicture();
    FrameTimer timer;
    // guiReady is read once per frame, which keeps StartDraw and EndDraw paired even if the GUI's
    // state changes while the list runs.
    if (guiReady) {
        gui->StartDraw();
    }
    // The marks split the frame into four spans: GUI start, display list, GUI end, and the
    // interpreter's EndFrame up to Finish.
    timer.Mark(1);
    mInterpreter->StartFrame();
    mInterpreter->Run(commands, mtxReplacements);
    timer.Mark(2);
    // The GUI finishes after the list has run and before EndFrame closes the interpreter's frame.
    if (guiReady) {
        gui->EndDraw();
    }
    timer.Mark(3);
    mInterpreter->EndFrame();
    timer.Finish();
    return true;
}

// Companions

std::weak_ptr<Interpreter> RastraWindow::GetInterpreterWeak() {
    // A weak pointer leaves the interpreter's lifetime with the window; a caller has to lock it
    // for each use.
    return mInterpreter;
}

std::shared_ptr<Lumo::ControlDeck> RastraWindow::GetControlDeck() {
    if (!mControlDeck) {
        // A window built without a control deck looks for one on first use and keeps it, so the
        // context is searched until one is found and not afterwards.
        mControlDeck = FirstInContext<Lumo::ControlDeck>(GetContext());
        if (!mControlDeck) {
            throw std::runtime_error("Component 'Window' requires dependency 'ControlDeck' to exist before use");
        }
    }
    return mControlDeck;
}

std::shared_ptr<Lumo::ConsoleVariable> RastraWindow::GetConsoleVariables() {
    return RequireDependency(mConsoleVariables, "ConsoleVariables");
}

std::shared_ptr<GfxDebugger> RastraWindow::GetGfxDebugger() {
    return mGfxDebugger;
}

std::shared_ptr<RastraGui> RastraWindow::GetRastraGui() {
    return std::dynamic_pointer_cast<RastraGui>(GetGui());
}

// Settings

int RastraWindow::GetTargetFps() {
    // Before the window opens, 60 stands in for the rate, so a cursor delay of 3 seconds still
    // comes to 180 ticks.
    return mOpen ? mInterpreter->GetTargetFps() : 60;
}

void RastraWindow::SetTargetFps(int fps) {
    mInterpreter->SetTargetFps(fps);
}

void RastraWindow::SetMaximumFrameLatency(int latency) {
    mInterpreter->SetMaxFrameLatency(latency);
}

void RastraWindow::GetPixelDepthPrepare(float x, float y) {
    if (mInterpreter) {
        mInterpreter->GetPixelDepthPrepare(x, y);
    }
}

uint16_t RastraWindow::GetPixelDepth(float x, float y) {
    // Without an interpreter the depth reads as 0, which a caller cannot tell from a real depth of
    // 0.
    return mInterpreter ? mInterpreter->GetPixelDepth(x, y) : 0;
}

void RastraWindow::SetTextureFilter(FilteringMode mode) {
    // The mode is not remembered here, so a call made before there is a rendering API has no
    // effect later.
    if (GfxRenderingAPI* api = mInterpreter->GetCurrentRenderingAPI()) {
        api->SetTextureFilter(mode);
    }
}

void RastraWindow::EnableSRGBMode() {
    if (GfxRenderingAPI* api = mInterpreter->GetCurrentRenderingAPI()) {
        api->SetSrgbMode();
    }
}

void RastraWindow::SetRendererUCode(uint32_t ucode) {
    // Set through a free function and not through mInterpreter, unlike the settings above.
    gfx_set_target_ucode(static_cast<UcodeHandlers>(ucode));
}

} // namespace Rastra
