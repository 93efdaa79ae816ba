/*
 * Puts the shell's own elements on the renderer's GUI: a menu bar, a banner line and the warm-up's
 * progress bar. InstallShellGui registers the banner and the menu bar; SetBanner and GetBanner
 * later find the banner again by name through the current window, so no pointer to it is kept
 * here. The banner and the progress bar paint straight onto ImGui's foreground list, while the
 * menu bar opens ordinary menus. The banner and the View menu share one table of window names, so
 * a window added to the menu also hides the banner while it is open.
 */
#include "port/engine/shell_gui.h"

#include "liblumo/bridge/windowbridge.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"
#include "port/engine/shader_warmup.h"

#include <imgui.h>

#include <algorithm>

namespace Port {

namespace {

constexpr ImU32 kBannerColour = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kShadowColour = IM_COL32(0, 0, 0, 255);
// Distance from the left, top and right edges of the work area.
constexpr float kBannerInset = 16.0f;
// The windows the View menu opens, by the names they show.
constexpr const char* kViewWindows[] = {"Console", "Stats"};

// The item bears the name the window shows in its title bar.
void ToggleItem(Lumo::Gui& gui, const char* windowName) {
    const auto window = gui.GetGuiWindow(windowName);
    // A window that is not registered gets no menu item.
    if (!window) {
        return;
    }
    // MenuItem flips this copy on a click and returns true, so the window is told its new state
    // only when it changes.
    bool visible = window->IsVisible();
    if (ImGui::MenuItem(windowName, nullptr, &visible)) {
        window->SetVisibility(visible);
    }
}

// Draws on the foreground list so that it stays above every window, the game's included.
class ForegroundPainter : public ProgressPainter {
public:
    void FillRect(float x0, float y0, float x1, float y1, uint32_t colour) override {
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), colour);
    }
    float TextWidth(const char* text) override { return ImGui::CalcTextSize(text).x; }
    void Text(float x, float y, uint32_t colour, const char* text) override {
        ImGui::GetForegroundDrawList()->AddText(ImVec2(x, y), colour, text);
    }
};

// Null when there is no window, no GUI, no element of that name, or one of another type; callers
// have to test it.
std::shared_ptr<BannerWindow> Banner() {
    const auto window = WindowGetWindowComponent();
    const auto gui = window ? window->GetGui() : nullptr;
    return gui ? std::dynamic_pointer_cast<BannerWindow>(gui->GetGuiWindow(BannerWindow::kName)) : nullptr;
}

} // namespace

// Hidden at first, as the banner says: F1 shows it.
ShellMenuBar::ShellMenuBar(std::weak_ptr<Lumo::Gui> gui)
    : Lumo::GuiMenuBar("ShellMenuBar", false), mGui(std::move(gui)) {}

void ShellMenuBar::Draw() {
    if (IsVisible()) {
        DrawElement();
    }
}

void ShellMenuBar::DrawElement() {
    // Held weakly because the GUI owns this bar: a strong pointer back would keep both alive for
    // good.
    const auto gui = mGui.lock();
    // ImGui wants EndMenuBar and EndMenu only after their Begin calls returned true, hence the
    // early return and the nesting.
    if (!gui || !ImGui::BeginMenuBar()) {
        return;
    }
    if (ImGui::BeginMenu("View")) {
        for (const char* name : kViewWindows) {
            ToggleItem(*gui, name);
        }
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

BannerWindow::BannerWindow() : Lumo::GuiWindow("", true, kName) {}

void BannerWindow::Draw() {
    // Painted above everything, so it steps aside while a menu or another window is open.
    if (mText.empty() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
        OtherWindowIsOpen()) {
        return;
    }
    // The work area leaves out space taken by main menu bars. A work width of 800 wraps the text
    // at 768; at 32 or less the result is held at 1, because ImGui takes a wrap width of 0 as no
    // wrapping.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 at(viewport->WorkPos.x + kBannerInset, viewport->WorkPos.y + kBannerInset);
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // Wrapped between words inside the window, with the same inset on the right as on the left.
    const float wrapWidth = std::max(viewport->WorkSize.x - 2.0f * kBannerInset, 1.0f);
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    // The shadow goes first, one unit right and down, so the white text lies over it. Both use the
    // same wrap width, which makes their lines break at the same words.
    list->AddText(font, size, ImVec2(at.x + 1.0f, at.y + 1.0f), kShadowColour, mText.c_str(), nullptr, wrapWidth);
    list->AddText(font, size, at, kBannerColour, mText.c_str(), nullptr, wrapWidth);
}

// Looks only at the windows of the View menu, so neither the banner itself nor the progress screen
// counts as open.
bool BannerWindow::OtherWindowIsOpen() const {
    const auto window = WindowGetWindowComponent();
    const auto gui = window ? window->GetGui() : nullptr;
    if (!gui) {
        return false;
    }
    for (const char* name : kViewWindows) {
        if (const auto other = gui->GetGuiWindow(name); other && other->IsVisible()) {
            return true;
        }
    }
    return false;
}

// Shares the screen object with the warm-up, so the progress PumpShaderWarmup sets shows at the
// next draw without a further call.
ShaderWarmupGuiWindow::ShaderWarmupGuiWindow(std::shared_ptr<ShaderWarmupWindow> screen)
    : Lumo::GuiWindow("", true, ShaderWarmupWindow::kName), mScreen(std::move(screen)) {}

void ShaderWarmupGuiWindow::Draw() {
    if (!mScreen) {
        return;
    }
    // Uses the whole viewport and not its work area, so that the black background covers the menu
    // bar's space too.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ForegroundPainter painter;
    mScreen->Draw(painter, viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y);
}

void InstallShellGui(const std::shared_ptr<Lumo::Gui>& gui) {
    if (!gui) {
        return;
    }
    // A second call keeps the present banner and its text, but the menu bar below is replaced by a
    // new one, hidden again.
    if (!gui->GetGuiWindow(BannerWindow::kName)) {
        gui->AddGuiWindow(std::make_shared<BannerWindow>());
    }
    gui->SetMenuBar(std::make_shared<ShellMenuBar>(gui));
}

// Without a banner the text is dropped, not kept for later, so InstallShellGui has to run first.
void SetBanner(const std::string& text) {
    if (const auto banner = Banner()) {
        banner->SetText(text);
    }
}

std::string GetBanner() {
    const auto banner = Banner();
    // Returns a copy, which stays valid when the banner changes or goes away.
    return banner ? banner->GetText() : std::string();
}

} // namespace Port
