#pragma once

// The GUI host: everything drawn with Dear ImGui, and the frame it all runs in.

#include "lumo/core/Component.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Config;
class ConsoleVariable;
class Context;
class GameOverlay;
class GuiMenuBar;
class GuiWindow;
class ResourceManager;
class Window;

// Hosts Dear ImGui: makes and configures its context, keeps the registry of GUI windows by name, adds the standard
// windows (statistics, input devices, console), owns the game overlay, and runs each GUI frame: a host window over
// the whole main window in which the game picture window "Main Game" fills the content region, the optional menu
// bar and menu, and every registered window. Backend-neutral: the platform and renderer hooks do nothing here and
// are filled by the renderer's GUI. Main thread only.
class Gui : public Component {
public:
    Gui(std::vector<std::shared_ptr<GuiWindow>> guiWindows, const std::shared_ptr<Context>& context,
        std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<Window> window,
        std::shared_ptr<Config> config, std::shared_ptr<ResourceManager> resourceManager,
        std::shared_ptr<GameOverlay> gameOverlay);
    explicit Gui(std::vector<std::shared_ptr<GuiWindow>> guiWindows);
    Gui();
    ~Gui() override;

    // Window registry, in name order.
    void AddGuiWindow(std::shared_ptr<GuiWindow> guiWindow);
    std::shared_ptr<GuiWindow> GetGuiWindow(const std::string& name);
    void RemoveGuiWindow(std::shared_ptr<GuiWindow> guiWindow);
    void RemoveGuiWindow(const std::string& name);
    void RemoveAllGuiWindows();

    // Overlay, menu bar and menu.
    std::shared_ptr<GameOverlay> GetGameOverlay() { return mGameOverlay; }
    void SetMenuBar(std::shared_ptr<GuiMenuBar> menuBar);
    std::shared_ptr<GuiMenuBar> GetMenuBar() { return mMenuBar; }
    void SetMenu(std::shared_ptr<GuiWindow> menu);
    std::shared_ptr<GuiWindow> GetMenu() { return mMenu; }
    bool GetMenuOrMenubarVisible();

    // Frames: StartDraw/EndDraw around the game's drawing; StartFrame/EndFrame without the host window.
    void StartDraw();
    void EndDraw();
    // EndDraw in its three steps, for a frame that may show its last picture again instead of drawing: the draw
    // data, its drawing, and the frame's end.
    void BuildDrawData();
    void RenderDrawData();
    void FinishDraw();
    void StartFrame();
    void EndFrame();

    // Console variables are saved at the end of the frame in which a window asked for it.
    void SaveConsoleVariablesNextFrame();
    void CheckSaveCvars();
    bool NeedsConsoleVariableSave() const { return mNeedsConsoleVariableSave; }

    // Queries for input blocking.
    ImGuiID GetMainGameWindowID();
    bool IsMouseOverAnyGuiItem();
    bool IsMouseOverActivePopup();
    bool GamepadNavigationEnabled();
    void BlockGamepadNavigation();
    void UnblockGamepadNavigation();

    void ShutDownImGui(Window* window);
    // Work that needs the ImGui context but no window (fonts a first frame draws, say), run once by
    // PrepareWithoutWindow; without that call it never runs.
    void SetWindowFreeSetUp(std::function<void()> work) { mWindowFreeSetUp = std::move(work); }
    // Makes the ImGui context before the window exists and runs the window-free set-up, so that both can go on while
    // the window's driver loads. The start on the window later keeps this context.
    void PrepareWithoutWindow();
    // While the mouse is captured only the game picture and the overlay take mouse input.
    void HandleMouseCapture();

    ImVec2 GetTemporaryWindowPos() const { return mTemporaryWindowPos; }
    // Where "Main Game" was placed this frame: the host window's content region.
    ImVec2 GetGameRegionPos() const { return mGameRegionPos; }
    ImVec2 GetGameRegionSize() const { return mGameRegionSize; }
    const std::string& GetImGuiIniPath() const { return mImGuiIniPath; }
    const std::string& GetImGuiLogPath() const { return mImGuiLogPath; }

    // Hooks, filled by the renderer's GUI.
    virtual bool SupportsViewports();
    virtual void RefreshImGuiGamepads();
    virtual void DrawFloatingWindows();
    virtual void DrawMenu();
    virtual void DrawGame();
    virtual void CalculateGameViewport();
    virtual void ImGuiBackendNewFrame();
    virtual void ImGuiWMNewFrame();
    virtual void ImGuiWMInit();
    virtual void ImGuiWMShutdown();
    virtual void ImGuiBackendInit();
    virtual void ImGuiBackendShutdown();
    virtual void ImGuiRenderDrawData(ImDrawData* data);

protected:
    void OnInit(const nlohmann::json& initArgs) override;
    // Whether any open SDL game controller holds its Back button now; a press is a change from up to down.
    virtual bool IsGamepadBackDown();

    ImVec2 mTemporaryWindowPos;
    ImGuiIO* mImGuiIo = nullptr;
    std::map<std::string, std::shared_ptr<GuiWindow>> mGuiWindows;
    bool mNeedsConsoleVariableSave = false;
    std::string mImGuiIniPath;
    std::string mImGuiLogPath;
    std::shared_ptr<GameOverlay> mGameOverlay;
    std::shared_ptr<GuiMenuBar> mMenuBar;
    std::shared_ptr<GuiWindow> mMenu;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    // Weak: the window owns this host.
    std::weak_ptr<Window> mWindow;
    std::shared_ptr<Config> mConfig;
    std::shared_ptr<ResourceManager> mResourceManager;

private:
    void SetUpImGui();
    void MakeImGuiContext();
    // ImGui's settings file is read and written here, judged and bounded: ImGui's own opens by name would wait for
    // ever on a FIFO in its place, and would truncate the file in place.
    void LoadImGuiSettings();
    // Saves in ImGui's stead when its delay runs out in the coming NewFrame, or at once with `now`.
    void SaveImGuiSettings(bool now);
    void LoadIconFont();
    void UpdateGamepadNavigation();
    void PlaceMainGameWindow();
    bool GamepadBackPressed();

    // The ImGui context this host made; destroyed by ShutDownImGui or, failing that, by the destructor.
    ImGuiContext* mImGuiContext = nullptr;
    std::function<void()> mWindowFreeSetUp;
    // Icon font bytes, owned here because the atlas is told they are not its own.
    std::vector<unsigned char> mIconFontData;
    // The registered windows of the frame being drawn; a member so that its storage is reused.
    std::vector<std::shared_ptr<GuiWindow>> mFrameWindows;
    ImVec2 mGameRegionPos;
    ImVec2 mGameRegionSize;
    bool mGamepadBackWasDown = false;
};

namespace MainGameWindow {
// Forgets the id of the "Main Game" window that GetMainGameWindowID found, so that the next GUI looks it up again.
void Reset();
} // namespace MainGameWindow

} // namespace Lumo
