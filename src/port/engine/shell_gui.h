#pragma once

// What the shell adds to the renderer's GUI: the "View" menu bar (console and statistics windows), a banner line
// drawn over the picture, and the shader warm-up's progress screen as a GUI window.

#include "lumo/window/gui/GuiElement.h"
#include "lumo/window/gui/GuiWindow.h"

#include <memory>
#include <string>

namespace Lumo {
class Gui;
} // namespace Lumo

namespace Port {

class ShaderWarmupWindow;

// "View" menu: the console and the statistics window. F1 toggles the bar.
class ShellMenuBar : public Lumo::GuiMenuBar {
public:
    explicit ShellMenuBar(std::weak_ptr<Lumo::Gui> gui);
    void Draw() override;
    void UpdateElement() override {}
    void DrawElement() override;

private:
    std::weak_ptr<Lumo::Gui> mGui;
};

// A few lines drawn over everything, top left, until the text is cleared. No visibility variable: it is not a
// window the user opens.
class BannerWindow : public Lumo::GuiWindow {
public:
    static constexpr const char* kName = "Banner";
    BannerWindow();
    void Draw() override;
    void DrawElement() override {}
    void UpdateElement() override {}

    void SetText(std::string text) { mText = std::move(text); }
    const std::string& GetText() const { return mText; }

private:
    bool OtherWindowIsOpen() const;

    std::string mText;
};

// The warm-up's full-screen progress bar, drawn on the GUI's foreground over the main viewport.
class ShaderWarmupGuiWindow : public Lumo::GuiWindow {
public:
    explicit ShaderWarmupGuiWindow(std::shared_ptr<ShaderWarmupWindow> screen);
    void Draw() override;
    void DrawElement() override {}
    void UpdateElement() override {}

private:
    std::shared_ptr<ShaderWarmupWindow> mScreen;
};

// Adds the menu bar and the banner to the GUI (once).
void InstallShellGui(const std::shared_ptr<Lumo::Gui>& gui);
// Sets the banner's text on the composed window's GUI; empty hides it.
void SetBanner(const std::string& text);
// The banner's text (empty without a window).
std::string GetBanner();

} // namespace Port
