#pragma once

// The base of every GUI window, with whether it is open saved between runs.

#include "lumo/window/gui/GuiElement.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class Window;

// Base of every GUI window: wraps DrawElement in an ImGui window with a size hint and window flags, and mirrors the
// visibility into a console variable of its own (1 when shown, removed when hidden), so the set of open windows is
// saved with the console variables and restored at the next start.
class GuiWindow : public GuiElement {
public:
    GuiWindow(std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<Window> window,
              std::string visibilityCvar, bool isVisible, std::string name, ImVec2 originalSize, uint32_t windowFlags);
    // Short forms: the first text is the visibility variable; the services are found in OnInit.
    GuiWindow(std::string consoleVariable, bool isVisible, std::string name, ImVec2 originalSize, uint32_t windowFlags);
    GuiWindow(std::string consoleVariable, bool isVisible, std::string name, ImVec2 originalSize);
    GuiWindow(std::string consoleVariable, bool isVisible, std::string name);
    GuiWindow(std::string consoleVariable, std::string name, ImVec2 originalSize, uint32_t windowFlags);
    GuiWindow(std::string consoleVariable, std::string name, ImVec2 originalSize);
    GuiWindow(std::string consoleVariable, std::string name);
    ~GuiWindow() override;

    void Draw() override;
    void SetVisibility(bool visible) override;
    void SyncVisibilityConsoleVariable();

    // A framed group with its title in the top border. Every BeginGroupPanel is closed by one EndGroupPanel in the
    // same ImGui window, innermost first.
    void BeginGroupPanel(const char* name, const ImVec2& size);
    void EndGroupPanel(float minHeight);

    std::shared_ptr<Window> GetWindow() { return mWindow.lock(); }

    const std::string& GetVisibilityConsoleVariable() const { return mVisibilityConsoleVariable; }
    ImVec2 GetOriginalSize() const { return mOriginalSize; }
    uint32_t GetWindowFlags() const { return mWindowFlags; }

protected:
    void OnInit(const nlohmann::json& initArgs) override;

    std::string mVisibilityConsoleVariable;
    ImVector<ImRect> mGroupPanelLabelStack;
    ImVec2 mOriginalSize;
    uint32_t mWindowFlags;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    // Weak: the window owns the GUI host, which owns this window.
    std::weak_ptr<Window> mWindow;
};

} // namespace Lumo
