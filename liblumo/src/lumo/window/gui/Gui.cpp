/*
 * Owns an ImGui context and runs the GUI's frames: it sets up fonts and the settings file, keeps a
 * registry of windows by name, and draws the menu bar, the menu and those windows inside one host
 * window. OnInit fills in dependencies, adds the standard windows, makes the context and then
 * starts the platform and rendering hooks. A full frame is StartDraw followed by EndDraw;
 * StartFrame and EndFrame are the bare pair without menus or windows. Drawing code, key handling
 * and outside calls share the context's flags, which decide mouse and gamepad input. ShutDownImGui
 * ends it all while the hooks can still use the context.
 */
#include "lumo/window/gui/Gui.h"

#include "lumo/config/CVarKeys.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/ConsoleWindow.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/GuiElement.h"
#include "lumo/window/gui/GuiWindow.h"
#include "lumo/window/gui/GuiWindowSource.h"
#include "lumo/window/gui/StatsWindow.h"
#include "lumo/window/gui/resource/FontCheck.h"
#include "lumo/window/gui/resource/GuiTextureFactory.h"

#include <SDL.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Lumo {

namespace {

// The Font Awesome 4 icon font, staged into the built-in archive by the build.
constexpr const char* kIconFontPath = "fonts/fontawesome-webfont.ttf";
// About 8.67 pixels, two thirds of the 13 of ImGui's default font that the icons are merged into.
constexpr float kIconFontSize = 13.0f * 2.0f / 3.0f;
// Pairs of first and last character, both included, closed by 0. ImGui keeps only the pointer
// until the atlas is built, so the array has to have static storage.
constexpr ImWchar kIconRanges[] = {0xF000, 0xF2E0, 0};
constexpr uint32_t kGuiTextureType = 0x47544558; // "GTEX"
// ImGui's settings of every window ever seen: kilobytes; a larger file is not read.
constexpr uint64_t kMaxImGuiSettingsBytes = uint64_t{4} << 20;

struct MainGameWindowState {
    // Found once per run: the window keeps its id for as long as the GUI lives. Main thread only.
    ImGuiID id = 0;
    bool operator==(const MainGameWindowState&) const = default;
};

MainGameWindowState sMainGameWindow;
// Nothing here reads the value; the variable exists so that its initialiser runs Register during
// static initialisation.
[[maybe_unused]] const bool kMainGameWindowRegistered =
    Lumo::StateRecords::Register("framework's process state, main game window", sMainGameWindow);

} // namespace

// Makes the next GetMainGameWindowID search by name again.
void MainGameWindow::Reset() {
    sMainGameWindow = {};
}

// Windows passed in are registered and initialised right here, before OnInit has filled in missing
// dependencies and before this host has made its ImGui context, so their Init must not need
// either. They also take precedence: OnInit adds a standard window only where its name is still
// free.
Gui::Gui(std::vector<std::shared_ptr<GuiWindow>> guiWindows, const std::shared_ptr<Context>& context,
         std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<Window> window,
         std::shared_ptr<Config> config, std::shared_ptr<ResourceManager> resourceManager,
         std::shared_ptr<GameOverlay> gameOverlay)
    : Component("Gui", context), mGameOverlay(std::move(gameOverlay)), mConsoleVariable(std::move(consoleVariable)),
      mWindow(window), mConfig(std::move(config)), mResourceManager(std::move(resourceManager)) {
    if (!mGameOverlay) {
        mGameOverlay = std::make_shared<GameOverlay>(GetContext(), mResourceManager, mConsoleVariable, window);
    }
    for (auto& guiWindow : guiWindows) {
        AddGuiWindow(std::move(guiWindow));
    }
}

Gui::Gui(std::vector<std::shared_ptr<GuiWindow>> guiWindows)
    : Gui(std::move(guiWindows), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}

// Makes no overlay, unlike the other constructors; OnInit creates it.
Gui::Gui() : Component("Gui", nullptr) {}

Gui::~Gui() {
    LUMO_LOG(SPDLOG_TRACE, "destruct gui");
    // Normally gone already through ShutDownImGui; a host that was never shut down must not leak its context.
    if (mImGuiContext != nullptr) {
        ImGui::SetCurrentContext(mImGuiContext);
        // ImGui writes its settings to this file when a context is destroyed; without a name it
        // writes nothing.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::DestroyContext(mImGuiContext);
    }
}

// Initialisation

void Gui::OnInit(const nlohmann::json& initArgs) {
    // What the constructor was given wins; the context's children only fill the gaps. Whatever is
    // still missing afterwards stops the start with an exception before any ImGui state is made.
    const auto context = GetContext();
    if (context) {
        auto& children = context->GetChildren();
        if (!mConsoleVariable) {
            mConsoleVariable = children.GetFirst<ConsoleVariable>();
        }
        if (mWindow.expired()) {
            mWindow = children.GetFirst<Window>();
        }
        if (!mConfig) {
            mConfig = children.GetFirst<Config>();
        }
        if (!mResourceManager) {
            mResourceManager = children.GetFirst<ResourceManager>();
        }
    }
    mConsoleVariable = RequireDependency(mConsoleVariable, "ConsoleVariable");
    const auto window = mWindow.lock();
    if (!window) {
        throw std::runtime_error("Component 'Gui' requires dependency 'Window' to exist before use");
    }
    mConfig = RequireDependency(mConfig, "Config");
    mResourceManager = RequireDependency(mResourceManager, "ResourceManager");

    if (!mGuiWindows.contains("Stats")) {
        AddGuiWindow(std::make_shared<StatsWindow>(mConsoleVariable, window, kCVarStatsEnabled.Name,
                                                   kCVarStatsEnabled.Default != 0, "Stats", ImVec2(-1, -1), 0));
    }
    if (context) {
        const auto components = context->GetChildren().Get();
        for (const auto& component : *components) {
            // Any component of the context can contribute a window by also being a
            // GuiWindowSource. One whose window name is taken already is passed over without the
            // error that AddGuiWindow would log.
            auto* source = dynamic_cast<GuiWindowSource*>(component.get());
            if (source != nullptr && !mGuiWindows.contains(source->GetGuiWindowName())) {
                AddGuiWindow(source->MakeGuiWindow(mConsoleVariable, window));
            }
        }
    }
    // The Console component is required only here, so a caller that registered its own "Console"
    // window can do without it.
    if (!mGuiWindows.contains("Console")) {
        auto console = RequireDependency(context ? context->GetChildren().GetFirst<Console>() : nullptr, "Console");
        AddGuiWindow(std::make_shared<ConsoleWindow>(mConsoleVariable, window, std::move(console),
                                                     kCVarConsoleEnabled.Name, "Console", ImVec2(520, 600),
                                                     ImGuiWindowFlags_NoFocusOnAppearing));
    }

    // Needs the resource manager for the icon font and the console variables for gamepad
    // navigation, so it follows the checks above.
    SetUpImGui();

    // Only an overlay that was initialised before is kept. Any other, including the one the
    // constructor made, is replaced by one built from the dependencies found above, so a pointer
    // to it taken before this point is not the overlay in use later.
    if (!mGameOverlay || !mGameOverlay->IsInitialized()) {
        mGameOverlay = std::make_shared<GameOverlay>(context, mResourceManager, mConsoleVariable, window);
    }
    mGameOverlay->SetContext(context);
    GetChildren().Add(mGameOverlay, false);
    mGameOverlay->Init(nlohmann::json());

    mResourceManager->GetResourceLoader()->RegisterResourceFactory(
        std::make_shared<ResourceFactoryBinaryGuiTextureV0>(), 0, "GuiTexture", kGuiTextureType, 0);

    // Both hooks find this host's context current, with the default font already in the atlas, so
    // they have to stay after SetUpImGui.
    ImGuiWMInit();
    ImGuiBackendInit();
}

// Keeps a context that PrepareWithoutWindow made earlier, so its fonts and loaded settings are not
// set up twice.
void Gui::SetUpImGui() {
    if (mImGuiContext == nullptr) {
        MakeImGuiContext();
    }
    ImGui::SetCurrentContext(mImGuiContext);

    // This ImGui has no platform windows, so gEnableMultiViewports can enable nothing; SupportsViewports() is false.

    UpdateGamepadNavigation();
}

void Gui::MakeImGuiContext() {
    mImGuiContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(mImGuiContext);
    mImGuiIo = &ImGui::GetIO();
    // The cursor is shown and hidden by the mouse-state manager, not by ImGui. (No docking in this ImGui.)
    mImGuiIo->ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

    // The order matters: the icons are merged into the font added last, so the default font has to
    // be there first.
    mImGuiIo->Fonts->AddFontDefault();
    LoadIconFont();

    mImGuiIniPath = Context::GetPathRelativeToAppDirectory("imgui.ini");
    mImGuiLogPath = Context::GetPathRelativeToAppDirectory("imgui_log.txt");
    // ImGui stores only these pointers, so the paths live in members that must not change while
    // the context exists.
    mImGuiIo->IniFilename = mImGuiIniPath.c_str();
    mImGuiIo->LogFilename = mImGuiLogPath.c_str();
    LoadImGuiSettings();
}

// Does the part of the start that needs only the resource manager, ahead of OnInit. OnInit then
// finds the context made and goes on from there.
void Gui::PrepareWithoutWindow() {
    mResourceManager = RequireDependency(mResourceManager, "ResourceManager");
    if (mImGuiContext == nullptr) {
        MakeImGuiContext();
    }
    // Once: a second start on another back end finds the work done.
    if (const std::function<void()> work = std::exchange(mWindowFreeSetUp, nullptr)) {
        ImGui::SetCurrentContext(mImGuiContext);
        work();
    }
}

void Gui::LoadImGuiSettings() {
    std::string why;
    if (!RegularFile::CanHoldFile(mImGuiIniPath, &why)) {
        SPDLOG_WARN("The GUI settings file {} {}; window places are not kept this run", mImGuiIniPath, why);
        // Without a file name SaveImGuiSettings returns at once, so this one assignment turns
        // saving off for the rest of the run.
        mImGuiIo->IniFilename = nullptr;
        return;
    }
    const RegularFile::Contents text = RegularFile::Read(mImGuiIniPath, kMaxImGuiSettingsBytes);
    // A missing file is normal on a first run and gets no warning.
    if (!text.Ok() && text.Result != RegularFile::Problem::Missing) {
        SPDLOG_WARN("The GUI settings file {} {}; it is replaced at the next save", mImGuiIniPath, text.Reason());
    }
    // Marks the settings as loaded, so that ImGui never opens the file itself to load it.
    ImGui::LoadIniSettingsFromMemory(text.Bytes.data(), text.Bytes.size());
}

// Writes the settings in place of ImGui, whose own save would happen inside NewFrame. It therefore
// has to be called just before NewFrame, after the hooks have set the frame's time step. With
// `now` the delay is ignored and the settings are written whether or not they changed.
void Gui::SaveImGuiSettings(bool now) {
    if (mImGuiIo == nullptr || mImGuiIo->IniFilename == nullptr) {
        return;
    }
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui counts the delay down by the coming frame's time and writes when it ends.
    if (!now && (g.SettingsDirtyTimer <= 0.0f || g.SettingsDirtyTimer - mImGuiIo->DeltaTime > 0.0f)) {
        return;
    }
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // Cleared before the write, so the coming NewFrame finds nothing to save. It also means that a
    // failed write is not repeated each frame: the next try comes with the next change or at
    // shutdown.
    g.SettingsDirtyTimer = 0.0f;
    const AtomicFile::Outcome outcome = AtomicFile::WriteOwn(mImGuiIniPath, std::string_view(text, size));
    if (outcome.Result == AtomicFile::WriteResult::NotRegular) {
        SPDLOG_WARN("The GUI settings file {} {}; window places are not kept this run", mImGuiIniPath, outcome.Why);
        mImGuiIo->IniFilename = nullptr;
    } else if (!outcome.Written()) {
        SPDLOG_WARN("Could not save the GUI settings file {}: {}", mImGuiIniPath, std::strerror(outcome.Error));
    }
}

// A missing or unreadable icon font is not fatal: the function logs it and returns, and the GUI
// keeps its default font without icons.
void Gui::LoadIconFont() {
    const auto archiveManager = mResourceManager->GetArchiveManager();
    const auto file = archiveManager ? archiveManager->LoadFile(kIconFontPath) : nullptr;
    if (!file || !file->IsLoaded || !file->Buffer) {
        SPDLOG_WARN("Icon font {} not found; the GUI shows no icons", kIconFontPath);
        return;
    }
    // The atlas reads these bytes in place and does not own them, so they are copied into a member
    // that outlives the loaded file and must not be changed while the atlas exists.
    mIconFontData.assign(file->Buffer->begin(), file->Buffer->end());
    // An archive on disk may replace the built-in font; ImGui would abort on one it cannot read.
    if (!LooksLikeFont(reinterpret_cast<const char*>(mIconFontData.data()), mIconFontData.size())) {
        SPDLOG_ERROR("Icon font {} is not a readable font; the GUI shows no icons", kIconFontPath);
        mIconFontData.clear();
        return;
    }
    ImFontConfig config;
    // Adds the icons to the font before it instead of making a new one, so text and icons can be
    // mixed in one string without switching fonts.
    config.MergeMode = true;
    config.PixelSnapH = true;
    // Gives narrow icons the same least width, so that labels behind them line up.
    config.GlyphMinAdvanceX = kIconFontSize;
    config.FontDataOwnedByAtlas = false;
    mImGuiIo->Fonts->AddFontFromMemoryTTF(mIconFontData.data(), static_cast<int>(mIconFontData.size()), kIconFontSize,
                                          &config, kIconRanges);
}

// Window registry

void Gui::AddGuiWindow(std::shared_ptr<GuiWindow> guiWindow) {
    const std::string& name = guiWindow->GetName();
    if (mGuiWindows.contains(name)) {
        SPDLOG_ERROR("ImGui::AddGuiWindow: Attempting to add duplicate window name {}", name);
        return;
    }
    mGuiWindows[name] = guiWindow;
    if (!guiWindow->GetContext()) {
        guiWindow->SetContext(GetContext());
    }
    guiWindow->Init(nlohmann::json::object());
}

std::shared_ptr<GuiWindow> Gui::GetGuiWindow(const std::string& name) {
    const auto it = mGuiWindows.find(name);
    return it != mGuiWindows.end() ? it->second : nullptr;
}

// Removal goes by name, so this removes whichever window is registered under that name, even if it
// is another object.
void Gui::RemoveGuiWindow(std::shared_ptr<GuiWindow> guiWindow) {
    if (guiWindow) {
        RemoveGuiWindow(guiWindow->GetName());
    }
}

void Gui::RemoveGuiWindow(const std::string& name) {
    mGuiWindows.erase(name);
}

void Gui::RemoveAllGuiWindows() {
    mGuiWindows.clear();
}

// Menu bar and menu

void Gui::SetMenuBar(std::shared_ptr<GuiMenuBar> menuBar) {
    mMenuBar = std::move(menuBar);
    if (mMenuBar) {
        mMenuBar->Init(nlohmann::json::object());
    }
}

void Gui::SetMenu(std::shared_ptr<GuiWindow> menu) {
    mMenu = std::move(menu);
    if (mMenu) {
        mMenu->Init(nlohmann::json::object());
    }
}

// Gamepad navigation is allowed only while this is true, so that the pad steers the game when no
// menu is open.
bool Gui::GetMenuOrMenubarVisible() {
    if (mMenuBar && mMenuBar->IsVisible()) {
        return true;
    }
    return mMenu && mMenu->IsVisible();
}

// Frames

void Gui::StartDraw() {
    if (mImGuiContext != nullptr) {
        ImGui::SetCurrentContext(mImGuiContext);
    }
    HandleMouseCapture();
    ImGuiBackendNewFrame();
    ImGuiWMNewFrame();
    SaveImGuiSettings(false);
    ImGui::NewFrame();
    DrawMenu();
    CalculateGameViewport();
}

// The three steps can also be called one by one, in this order, when building and rendering a
// frame have to be kept apart.
void Gui::EndDraw() {
    BuildDrawData();
    RenderDrawData();
    FinishDraw();
}

void Gui::BuildDrawData() {
    // Has to come before Render, which closes the frame; nothing can be added to it after that.
    DrawGame();
    ImGui::Render();
}

void Gui::RenderDrawData() {
    ImGuiRenderDrawData(ImGui::GetDrawData());
}

void Gui::FinishDraw() {
    // Render has already ended the frame, so ImGui returns from this call at once.
    ImGui::EndFrame();
    DrawFloatingWindows();
    // Saves at the end of the frame, so any number of requests made while drawing become one
    // write.
    CheckSaveCvars();
}

// Prepares a frame as StartDraw does, but draws no menu or windows, so the caller fills the frame
// alone. EndFrame closes it.
void Gui::StartFrame() {
    if (mImGuiContext != nullptr) {
        ImGui::SetCurrentContext(mImGuiContext);
    }
    HandleMouseCapture();
    ImGuiBackendNewFrame();
    ImGuiWMNewFrame();
    SaveImGuiSettings(false);
    ImGui::NewFrame();
}

// Leaves out the game, the floating windows and the saving of console variables; a save asked for
// in such a frame stays pending until FinishDraw.
void Gui::EndFrame() {
    ImGui::Render();
    ImGuiRenderDrawData(ImGui::GetDrawData());
    ImGui::EndFrame();
}

// Draws everything that belongs to the GUI into a host window as large as the game's, in a fixed
// order: the game region first, then shortcuts, then the menu bar, the menu and the registered
// windows. The shortcuts come before the menus are drawn, so a menu that was toggled is drawn in
// its new state in the same frame.
void Gui::DrawMenu() {
    const bool menuBarVisible = mMenuBar && mMenuBar->IsVisible();

    const auto window = mWindow.lock();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 size = window ? ImVec2(static_cast<float>(window->GetWidth()), static_cast<float>(window->GetHeight()))
                               : viewport->WorkSize;
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
    ImGuiWindowFlags hostFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
    // Reserves a row for the bar, which makes the region left for the game smaller. Visibility was
    // read before the shortcuts, so a toggle changes this row only from the next frame on.
    if (menuBarVisible) {
        hostFlags |= ImGuiWindowFlags_MenuBar;
    }
    ImGui::Begin("Main - Deck", nullptr, hostFlags);
    // Begin has used the three values already; popping them here gives the windows drawn below
    // their normal padding and borders.
    ImGui::PopStyleVar(3);
    mTemporaryWindowPos = ImGui::GetWindowPos();

    PlaceMainGameWindow();

    const bool f1 = ImGui::IsKeyPressed(SDL_SCANCODE_F1, false);
    const bool escape = ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false);
    // Read every frame so that a press is seen as a change, whatever gControlNav says.
    const bool backPressed = GamepadBackPressed();
    const bool back = backPressed && mConsoleVariable && mConsoleVariable->Get(kCVarControlNav) != 0;
    if (f1 || escape || back) {
        // Escape and the pad's back button go to the menu first. F1 goes to the menu bar, and so
        // does back when there is no menu, while Escape alone then toggles nothing. At most one of
        // the two changes per frame.
        if ((escape || back) && mMenu) {
            mMenu->ToggleVisibility();
        } else if ((f1 || back) && mMenuBar) {
            mMenuBar->ToggleVisibility();
        }
        if (window && window->GetMouseStateManager()) {
            // What is visible may have changed, so both the mouse capture and the gamepad flag are
            // worked out again.
            window->GetMouseStateManager()->UpdateMouseCapture();
        }
        UpdateGamepadNavigation();
    }

    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl || io.KeysDown[SDL_SCANCODE_LCTRL] || io.KeysDown[SDL_SCANCODE_RCTRL];
    // Ctrl+R sends "reset" through the console window, so it does nothing when no ConsoleWindow is
    // registered under "Console".
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_R, false)) {
        const auto gui = window ? window->GetGui() : nullptr;
        if (gui) {
            if (const auto console = std::dynamic_pointer_cast<ConsoleWindow>(gui->GetGuiWindow("Console"))) {
                console->Dispatch("reset");
            }
        }
    }

    if (mMenuBar) {
        mMenuBar->Update();
        mMenuBar->Draw();
    }
    if (mMenu) {
        mMenu->Update();
        mMenu->Draw();
    }
    // A window's update may add or remove windows; those count from the next frame.
    mFrameWindows.clear();
    // The copies also keep windows alive: one that is removed by another's update still gets its
    // own update and draw in this frame and can be freed only after the list is cleared.
    for (const auto& [name, guiWindow] : mGuiWindows) {
        mFrameWindows.push_back(guiWindow);
    }
    for (const auto& guiWindow : mFrameWindows) {
        guiWindow->Update();
        guiWindow->Draw();
    }
    mFrameWindows.clear();

    ImGui::End();
}

void Gui::PlaceMainGameWindow() {
    // No dock space in this ImGui: "Main Game" is placed over the host's content region instead, every frame.
    mGameRegionPos = ImGui::GetCursorScreenPos();
    mGameRegionSize = ImGui::GetContentRegionAvail();
    ImGui::SetNextWindowPos(mGameRegionPos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(mGameRegionSize, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("Main Game", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNavFocus);
    // The window is left empty here. It exists so that GetMainGameWindowID can find it, and
    // another Begin with the same name in this frame would add to it.
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// Console variables

void Gui::SaveConsoleVariablesNextFrame() {
    mNeedsConsoleVariableSave = true;
}

// The request is dropped even when there are no console variables to save, so it does not stay
// pending.
void Gui::CheckSaveCvars() {
    if (!mNeedsConsoleVariableSave) {
        return;
    }
    if (mConsoleVariable) {
        mConsoleVariable->Save();
    }
    mNeedsConsoleVariableSave = false;
}

// Input blocking

ImGuiID Gui::GetMainGameWindowID() {
    MainGameWindowState& state = sMainGameWindow;
    if (state.id != 0) {
        return state.id;
    }
    if (ImGui::GetCurrentContext() == nullptr) {
        return 0;
    }
    if (const ImGuiWindow* window = ImGui::FindWindowByName("Main Game")) {
        state.id = window->ID;
    }
    return state.id;
}

bool Gui::IsMouseOverAnyGuiItem() {
    return ImGui::IsAnyItemHovered();
}

// Looks only at the popup opened last, so hovering over the parent of an open submenu gives false.
// A popup that was opened but not yet drawn has no window and gives false too.
bool Gui::IsMouseOverActivePopup() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.Size == 0 || g.HoveredWindow == nullptr) {
        return false;
    }
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    return popup != nullptr && g.HoveredWindow->ID == popup->ID;
}

bool Gui::GamepadNavigationEnabled() {
    return (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) != 0;
}

// Holds only until UnblockGamepadNavigation or UpdateGamepadNavigation sets the flag again, and
// DrawMenu calls the latter whenever a menu is toggled.
void Gui::BlockGamepadNavigation() {
    ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
}

// Lifts a block only if navigation is wanted now: the setting is on and a menu is visible.
// Otherwise the flag is left as it is, whereas UpdateGamepadNavigation would clear it.
void Gui::UnblockGamepadNavigation() {
    if (mConsoleVariable && mConsoleVariable->Get(kCVarControlNav) != 0 && GetMenuOrMenubarVisible()) {
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    }
}

void Gui::UpdateGamepadNavigation() {
    if (mConsoleVariable && mConsoleVariable->Get(kCVarControlNav) != 0 && GetMenuOrMenubarVisible()) {
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    } else {
        ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    }
}

// Reports only the change from up to down: for the states up, down, down, up, down it gives false,
// true, false, false, true. Each call uses up the change, so it may be called only once per frame.
bool Gui::GamepadBackPressed() {
    const bool down = IsGamepadBackDown();
    const bool pressed = down && !mGamepadBackWasDown;
    mGamepadBackWasDown = down;
    return pressed;
}

bool Gui::IsGamepadBackDown() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return false;
    }
    // Only controllers that the input subsystem has opened; none is opened here.
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) {
            continue;
        }
        // SDL counts devices by index here but finds opened controllers by instance id, hence the
        // conversion. A controller nobody has opened comes back as null and is skipped.
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
        if (controller != nullptr && SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_BACK) != 0) {
            return true;
        }
    }
    return false;
}

// Takes the mouse away from the GUI's windows while the game has captured it. It changes the flags
// left from the last frame, which NewFrame uses to find the hovered window; each Begin sets a
// window's flags afresh, so this has to be repeated before every NewFrame.
void Gui::HandleMouseCapture() {
    const auto window = mWindow.lock();
    if (ImGui::GetCurrentContext() == nullptr || !window) {
        return;
    }
    const bool captured = window->IsMouseCaptured();
    const ImGuiID mainGame = GetMainGameWindowID();
    const ImGuiID overlay = mGameOverlay ? mGameOverlay->GetID() : 0;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (ImGuiWindow* guiWindow : g.Windows) {
        // The game window has to stay reachable while the mouse is captured. The overlay is passed
        // over because its own NoInputs flag includes NoMouseInputs, which the clearing branch
        // below would remove.
        if (guiWindow->ID == mainGame || guiWindow->ID == overlay) {
            continue;
        }
        if (captured) {
            guiWindow->Flags |= ImGuiWindowFlags_NoMouseInputs;
        } else {
            guiWindow->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
        }
    }
}

void Gui::ShutDownImGui(Window* window) {
    // Nothing to stop for a host that never started or has stopped already.
    if (mImGuiContext == nullptr) {
        return;
    }
    ImGui::SetCurrentContext(mImGuiContext);
    // Saved here, so that ImGui's own save on destruction never opens the file by name.
    SaveImGuiSettings(true);
    if (mImGuiIo != nullptr) {
        mImGuiIo->IniFilename = nullptr;
    }
    // Both hooks run while the context still exists, because they may have data attached to it.
    ImGuiWMShutdown();
    ImGuiBackendShutdown();
    ImGui::DestroyContext(mImGuiContext);
    // Marks the host as stopped, so a second call and the destructor do nothing more with the
    // context. The IO pointer pointed into that context and has to go with it.
    mImGuiContext = nullptr;
    mImGuiIo = nullptr;
}

// Hooks: nothing to do without a backend.

bool Gui::SupportsViewports() {
    return false;
}
void Gui::RefreshImGuiGamepads() {}
void Gui::DrawFloatingWindows() {}
void Gui::DrawGame() {}
void Gui::CalculateGameViewport() {}
// Called in every frame before ImGuiWMNewFrame and NewFrame. Between them the two hooks have to
// give ImGui a display size and a time step above zero, which NewFrame requires.
void Gui::ImGuiBackendNewFrame() {}
void Gui::ImGuiWMNewFrame() {}
void Gui::ImGuiWMInit() {}
void Gui::ImGuiWMShutdown() {}
void Gui::ImGuiBackendInit() {}
void Gui::ImGuiBackendShutdown() {}
// The data belongs to ImGui and is valid only until the next NewFrame, so a renderer that needs it
// longer has to copy it.
void Gui::ImGuiRenderDrawData(ImDrawData* data) {}

} // namespace Lumo
