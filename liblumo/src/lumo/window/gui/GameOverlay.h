#pragma once

// Text drawn over the game picture: notifications that fade and values shown live.

#include "lumo/core/Component.h"
#include "lumo/resource/ResourceIdentifier.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class ConsoleVariable;
class Context;
class Font;
class ResourceManager;
class Window;

enum OverlayType : int32_t {
    TEXT = 0,
    IMAGE = 1,
    NOTIFICATION = 2,
};

// One registered overlay entry.
struct Overlay {
    OverlayType Type;
    // NOTIFICATION: the message; TEXT: the name of a console variable.
    std::string Value;
    // NOTIFICATION: the duration it was posted with, the divisor of its fade.
    float fadeTime;
    // NOTIFICATION: what is left of it, lowered by 0.05 on each draw.
    float duration;
};

// Draws text over the game picture in its own borderless, input-less GUI window "GameOverlay": notifications that
// fade out in the bottom-right corner and lines that show console variables. Keeps the fonts it added to the GUI
// library's atlas. Main thread only: everything uses the GUI library's context.
class GameOverlay : public Component {
public:
    GameOverlay(std::shared_ptr<Context> context, std::shared_ptr<ResourceManager> resourceManager,
                std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window);
    ~GameOverlay() override;

    // Fonts
    void LoadFont(const std::string& name, float fontSize, const ResourceIdentifier& identifier);
    void LoadFont(const std::string& name, float fontSize, const std::string& path);
    void SetCurrentFont(const std::string& name);
    void DrawSettings();

    // Drawing
    void Draw();
    // The formatted text is drawn as it is, never used as a format again.
    void TextDraw(float x, float y, bool shadow, ImVec4 color, const char* fmt, ...) IM_FMTARGS(6);
    // `shadow` is not used: notifications are always drawn with one.
    void TextDrawNotification(float duration, bool shadow, const char* fmt, ...) IM_FMTARGS(4);
    void ClearNotifications();
    void CleanupNotifications();

    // Measuring
    float GetScreenWidth();
    float GetScreenHeight();
    float GetStringWidth(const char* text);
    ImVec2 CalculateTextSize(const char* text, const char* textEnd = nullptr, bool shortenText = false,
                             float wrapWidth = -1.0f);
    // Id of the "GameOverlay" window, 0 until it has been drawn once.
    ImGuiID GetID();

    // Inspection
    const std::map<std::string, Overlay>& GetRegisteredOverlays() const { return mRegisteredOverlays; }
    const std::string& GetCurrentFont() const { return mCurrentFont; }
    const std::map<std::string, ImFont*>& GetFonts() const { return mFonts; }
    bool NeedsCleanup() const { return mNeedsCleanup; }

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    void AddFontToAtlas(const std::string& name, float fontSize, std::shared_ptr<Font> font);
    // The font that overlay text is measured and drawn in.
    ImFont* CurrentOverlayFont();
    // False when nothing was drawn.
    bool DrawTextEntry(const std::string& variableName, float y);

    // By name, so the settings list them in a steady order. An entry may hold no font.
    std::map<std::string, ImFont*> mFonts;
    // Every font resource whose bytes an atlas font reads; the atlas does not own them.
    std::vector<std::shared_ptr<Font>> mFontResources;
    // Ordered by key; notification keys carry a posting number, so notifications stack in posting order.
    std::map<std::string, Overlay> mRegisteredOverlays;
    std::string mCurrentFont = "Default";
    bool mNeedsCleanup = false;
    uint64_t mNextNotificationId = 0;
    std::shared_ptr<ResourceManager> mResourceManager;
    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    // Weak: the window owns the GUI host that owns this overlay.
    std::weak_ptr<Window> mWindow;
    // Found once the window exists; window ids depend only on the name, so it stays valid.
    ImGuiID mOverlayWindowId = 0;
};

} // namespace Lumo
