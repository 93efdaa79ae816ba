#pragma once

// The launcher's one GUI window. Every screen is a method of it, drawn on a fixed design canvas that is scaled
// uniformly into the window.

#include "lumo/window/gui/GuiWindow.h"
#include "port/engine/display_settings.h"
#include "program/launcher/file_pick.h"
#include "program/launcher/launcher_layout.h"
#include "program/launcher/launcher_state.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Rastra {
class RastraGui;
}
namespace Lumo {
class Config;
class Window;
} // namespace Lumo
struct SDL_Window;
typedef struct _SDL_GameController SDL_GameController;

namespace Port::Launcher {

// The launcher's palette, 24-bit RGB.
namespace Theme {
inline constexpr uint32_t window = 0x12161D;
inline constexpr uint32_t text = 0xE6E9EE;
inline constexpr uint32_t button = 0x2A313C;
inline constexpr uint32_t buttonHover = 0x353D4A;
inline constexpr uint32_t cardBorder = 0x2A313C;
inline constexpr uint32_t dim = 0x8B95A3;
inline constexpr uint32_t card = 0x1A1F27;
inline constexpr uint32_t good = 0x2EA043;
inline constexpr uint32_t error = 0xE5484D;
inline constexpr uint32_t selected = 0x23406B;
inline constexpr uint32_t bindingHover = 0x2D528A;
inline constexpr std::array<uint32_t, 4> players{0xF0B429, 0xE5484D, 0x3B82F6, 0x8E7FD3};
} // namespace Theme

// An opaque 24-bit colour as an ImGui draw-list colour (ABGR), with an optional alpha.
constexpr ImU32 ThemeColor(uint32_t rgb, uint8_t alpha = 0xFF) {
    return (static_cast<ImU32>(alpha) << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
ImVec4 ThemeColorVec(uint32_t rgb, float alpha = 1.0f);

// The launcher's current font set; a null font draws with the current ImGui font.
struct Fonts {
    ImFont* body = nullptr;
    ImFont* small = nullptr;
    ImFont* game = nullptr;
    ImFont* title = nullptr;
    ImFont* play = nullptr;
    bool operator==(const Fonts&) const = default;
};

// What one shown run of the launcher leaves behind; EndShownRun takes it back to a fresh one, so that a launcher
// shown again in the same process starts as the first did. Main thread only.
struct LauncherRunState {
    // The save editor's last attempt to open; empty after a successful open.
    std::string editorStatus;
    // What the header says about edits that an earlier run kept aside; empty when there were none.
    std::string keptEditsNotice;
    // The font set chosen for the window's current scale.
    Fonts fonts;
    // Pads the navigation opened, closed again once SDL says they are gone or the run ends.
    std::vector<SDL_GameController*> navPads;
    bool operator==(const LauncherRunState&) const = default;
};
extern LauncherRunState gLauncherRun;

// A screen rectangle of a pad-navigable item.
struct NavRect {
    ImVec2 min;
    ImVec2 max;
};

// What the pads and keys hold this frame, for the handheld layout's navigation.
struct NavInput {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool accept = false;
    bool back = false;
};
// Every gamepad SDL lists (opened on first sight, closed once detached) and the held ImGui keys, combined.
NavInput ReadNavInput();
// Gamepads the navigation holds open; tests watch it.
size_t NavPadsOpen();
// Closes the gamepads the navigation opened.
void CloseNavPads();
// The item a move by (dx, dy) focuses from `focus`: the nearest one further in that direction, weighing distance
// across the move twice; the first drawn on equal scores; `focus` itself when none lies that way.
int NavNeighbour(const std::vector<NavRect>& items, int focus, int dx, int dy);

// A file dialog filter: a name and semicolon-separated extensions ("*" for all).
struct FileFilter {
    const char* name;
    const char* pattern;
};
using FileFilters = std::array<FileFilter, 2>;
inline constexpr FileFilters kRomFilter{{{"QZX ROM (.qzb)", "qzb"}, {"All files", "*"}}};
inline constexpr FileFilters kSaveFilter{{{"QZX SRAM save (.sra)", "sra;sav;bin"}, {"All files", "*"}}};
inline constexpr FileFilters kTobikRomFilter{{{"Tobik ROM", "tobik;tobikc"}, {"All files", "*"}}};
inline constexpr FileFilters kTobikSaveFilter{{{"Tobik save (.sav)", "sav"}, {"All files", "*"}}};

// The handheld layout and pad navigation are on (PORT_LAUNCHER_HANDHELD set, any value).
bool Handheld();

// The last component of a path (file name with extension); "-" for an empty path.
std::string FileName(const std::string& path);

// Starts choosing a file for `target`: the launcher's file browser opens at the folder of `current` (else of
// `suggested`). Returns at once; the answer arrives through Picks(). Ignored while another pick is pending.
void Pick(PickTarget target, const std::string& current, const FileFilters& filters, const std::string& suggested,
          bool tarvelSave);
// A dialog's answer for the pick with `ticket`: the chosen path, or empty when cancelled or failed. Any thread.
void PickCallback(uint64_t ticket, const std::string& path);
// Ends a pending pick and closes the browser (the end of a launcher run).
void CancelPick();

// Where the launcher's pictures come from: the renderer GUI's textures by key.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual bool Has(const std::string& key) = 0;
    // Loads an archive picture under the key; throws when it cannot.
    virtual void Load(const std::string& key, const std::string& path) = 0;
    virtual ImTextureID Texture(const std::string& key) = 0;
    virtual ImVec2 Size(const std::string& key) = 0;
};

class LauncherWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;

    static constexpr float kW = kCanvasWidth;
    static constexpr float kH = kCanvasHeight;
    static constexpr float kHandheldH = kHandheldCanvasHeight;

    // Widgets
    // Each draws in the launcher's current ImGui window at canvas coordinates and returns true in the frame in which
    // it is activated (clicked, or accepted by the pad in handheld mode).
    ImVec2 P(float x, float y) const;
    bool Button(const char* label, float x, float y, float w, float h, ImFont* font = nullptr);
    bool ColorButton(const char* label, float x, float y, float w, float h, uint32_t face, uint32_t hover);
    bool Check(const char* label, bool* value, float x, float y);
    int Choice(const char* id, const std::vector<std::string>& labels, int chosen, float x, float y, float width);
    void Image(const std::string& name, float x, float y, float w, float h);
    // The tip of the item drawn just before, while it is hovered: wrapped at about half the window, beside the item
    // (above it in the window's lower half) and inside the window.
    void Tip(const std::string& text);
    // A tip's box where the next window was placed: padded and wrapped as every launcher tip.
    void TipBox(const std::string& text);
    bool NavItem();
    // The launcher's file browser, while a pick is pending; once per frame. With `pad` the handheld navigation moves
    // through the browser's items, and `back` (the frame's Back press) cancels it.
    void PickDialog(bool pad = false, bool back = false);
    void SetPictures(std::shared_ptr<PictureSource> pictures) { mPictures = std::move(pictures); }

    // Pad navigation
    // The focus bookkeeping around a handheld frame: edges, direction repeat (400 ms, then every 130 ms) and the
    // move of the focus over the previous frame's items.
    void NavBeginFrame(const NavInput& input, int64_t nowNs);
    void NavEndFrame();
    // Sets the page (opening the Controls panel exactly on page 2), drops the focus and this frame's items.
    void GoToPage(int page);
    int Page() const { return mPage; }
    int Focus() const { return mFocus; }

protected:
    float mScale = 1.0f;
    float mPixelDensity = 1.0f;
    ImVec2 mOrigin{0.0f, 0.0f};
    bool mChanged = false;
    // Said under the save line after an import, until the next file choice.
    std::string mImportNote;
    // The ROM and the verdict last written to the log.
    std::optional<std::pair<std::string, std::string>> mLoggedRom;
    std::vector<NavRect> mNavItems;
    int mFocus = -1;
    bool mNavAccept = false;
    int mCapture = -1;
    std::shared_ptr<PictureSource> mPictures;
    int mPage = 0;
    std::vector<NavRect> mNavPrev;
    bool mNavBack = false;
    // A button held while the launcher opens does not count as a press.
    bool mWasAccept = true;
    bool mWasBack = true;
    int mHeldDx = 0;
    int mHeldDy = 0;
    int64_t mRepeatAt = 0;
    // While the file browser covers the screen the items under it are drawn without taking part in the navigation;
    // their list and focus wait aside until it closes.
    bool mNavOff = false;
    bool mNavInBrowser = false;
    std::vector<NavRect> mNavAside;
    int mFocusAside = -1;
    // End of widgets

    // Main screen
public:
    // What one launcher run shares with its window; given before the window is added to the GUI.
    struct RunLinks {
        State* state = nullptr;
        bool* play = nullptr;
        bool* quit = nullptr;
        bool* restart = nullptr;
        std::filesystem::path directory;
        RendererChoice renderers;
        // Null: the renderer choice is kept in the console variables only.
        Lumo::Config* config = nullptr;
        // The first SDL window, for its pixel density; may be null.
        SDL_Window* sdlWindow = nullptr;
        // The framework window, whose last key the Controls panel captures; may be null.
        std::shared_ptr<Lumo::Window> window;
    };
    void Attach(RunLinks links);

    void Draw() override;
    void DrawElement() override;
    void UpdateElement() override {}
    // Text at canvas point (x, y) in `font` (the current one when null) and a 24-bit colour.
    void Text(float x, float y, const std::string& text, ImFont* font, uint32_t rgb);
    // Text wrapped at canvas x `right`, from (x, y), or higher when its lines would pass `bottom`.
    void WrappedText(float x, float y, float right, float bottom, const std::string& text, ImFont* font, uint32_t rgb);

    // A full-line action button of a panel's flowing layout: at most 280 units wide, 26 high (44 handheld).
    bool ToolAction(const char* label);
    // One player's card: cartridge slot, ROM, save and what they hold; 222 x 366 units from (x, y).
    void PlayerCard(int slot, float x, float y);
    // Files & help: folders, the setup check, exports and the recovery switches.
    void ToolsPanel(float y, float height);
    // Picture settings and sound mix; every change acts at once and is saved in the same frame.
    void GraphicsPanel();
    void SoundPanel();
    // Bindings of the console's inputs per port, with their capture; its top edge at design y.
    void ControlsPanel(float y);

protected:
    void ApplyPick();
    void Header();
    // The "Files & help" button.
    void Tools();
    void PanelButtons();
    void DrawDesktop();
    void DrawHandheld();
    void HandheldHome();
    void BottomBar(const std::string& romProblem);
    void RendererButton();
    void PlayButton(const std::string& romProblem);
    // Logs the ROM check's verdict when the ROM or its verdict changed.
    void LogRomVerdict(const std::string& romProblem);
    // The PLAY button at a canvas rectangle, off (and saying why when pointed at) while the ROM check fails; true
    // when pressed while on.
    bool PlayFace(bool romOk, const std::string& romProblem, float x, float y, float w, float h, float rounding);
    void Play();
    void SaveEditorButton();
    // The save editor's last status (why it did not open), above the bottom bar's button row.
    void EditorStatusLine(const std::string& status);
    // Hosts the save editor in the canvas rectangle from (16, y) to (944, y + h).
    void EditorPanel(float y, float h);
    // Files & help: the last action's result, beside the actions from `actionsTop`, right of `actionsRight`
    // (screen points).
    void ToolsStatus(ImVec2 actionsTop, float actionsRight);
    // The Graphics panel's rows; each step is true when it changed a console variable.
    float GraphicsRow(int index, const char* label, const std::string& hint);
    int GraphicsOnOff(const char* id, bool on, float y);
    void GraphicsDisplayRow();
    bool GraphicsResolutionRow(ResolutionSetting& setting);
    bool GraphicsPictureRows(ResolutionSetting& setting);
    bool GraphicsSwitchRows();
    bool GraphicsPresetRow();

    RunLinks mRun;
    std::string mToolsStatus;
    bool mToolsTestOpened = false;
    bool mTools = false;
    bool mControls = false;
    bool mGraphics = false;
    bool mSound = false;
    bool mSoundTestOpened = false;
    bool mGraphicsTestOpened = false;
    int mPort = 0;
    std::string mCaptureId;
    bool mArmed = false;
    // Frames the Graphics panel has been drawn, for opening the resolution list by itself on the second.
    int mGraphicsFrames = 0;
    // The backend chosen in the settings that could not be used this run; 0 = none.
    int mRendererFailed = 0;
    // The item that takes the pad focus when none is valid, and a request to drop the focus at the next frame.
    int mDefaultFocus = 0;
    bool mFocusReset = false;
    // End of main screen
};

// The renderer GUI as the launcher's picture source; null GUI: no pictures.
std::shared_ptr<PictureSource> RastraPictures(Rastra::RastraGui* gui);

} // namespace Port::Launcher
