/*
 * Draws the launcher's basic controls on a virtual canvas and lets a pad operate them as well as a
 * mouse. A widget maps canvas units to the screen with P, submits its ImGui item and then calls
 * NavItem, which appends the item's rectangle to mNavItems and tells whether the pad accepts it.
 * The order of those calls is therefore the focus order, and mFocus is an index into it. Pictures
 * come through a PictureSource and are loaded when first drawn; fonts come from the global
 * gLauncherRun.
 */
#include "program/launcher/launcher_window.h"

#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "program/launcher/file_browser.h"
#include "rastra/RastraGui.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace Port::Launcher {

namespace {

// Draws the launcher for a handheld screen: a focus frame that the pad moves and accepts.
constinit Lumo::EnvSwitch sWidgetsHandheld("PORT_LAUNCHER_HANDHELD");

// Keeps a plain pointer and does not own the GUI, which has to outlive this object. The pointer is
// not tested here; RastraPictures keeps null out.
class WidgetsRastraPictures final : public PictureSource {
public:
    explicit WidgetsRastraPictures(Rastra::RastraGui* gui) : mGui(gui) {}
    bool Has(const std::string& key) override { return mGui->HasTextureByName(key); }
    void Load(const std::string& key, const std::string& path) override {
        // The GUI logs a picture it cannot load; the archive does not change while the program runs, so a missing
        // picture is asked for once rather than logged every frame.
        if (mMissing.contains(key)) {
            throw std::runtime_error(path + " is missing");
        }
        mGui->LoadTextureFromRawImage(key, path);
        // The load is judged by whether the key exists afterwards. A failed key goes into
        // mMissing, and later calls throw before they reach the GUI.
        if (!mGui->HasTextureByName(key)) {
            mMissing.insert(key);
            throw std::runtime_error(path + " could not be loaded");
        }
    }
    ImTextureID Texture(const std::string& key) override { return mGui->GetTextureByName(key); }
    ImVec2 Size(const std::string& key) override { return mGui->GetTextureSize(key); }

private:
    Rastra::RastraGui* mGui;
    std::set<std::string> mMissing;
};

} // namespace

LauncherRunState gLauncherRun;
// The registration is a side effect of initialising this constant. It stands after gLauncherRun
// because it passes a reference to it.
[[maybe_unused]] const bool kLauncherRunRegistered = Lumo::StateRecords::Register("launcher run", gLauncherRun);

ImVec4 ThemeColorVec(uint32_t rgb, float alpha) {
    // Takes 0xRRGGBB: 0x2EA043 gives 46, 160 and 67, divided by 255 about 0.18, 0.63 and 0.26.
    return ImVec4(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
}

bool Handheld() {
    return sWidgetsHandheld.IsSet();
}

std::string FileName(const std::string& path) {
    if (path.empty()) {
        return "-";
    }
    std::string name = std::filesystem::path(path).filename().string();
    // A path that ends in a separator has no file name, so the whole path is shown instead of an
    // empty label.
    return name.empty() ? path : name;
}

std::shared_ptr<PictureSource> RastraPictures(Rastra::RastraGui* gui) {
    if (gui == nullptr) {
        return nullptr;
    }
    // With a null GUI the caller gets a null source, which Image accepts by drawing nothing.
    return std::make_shared<WidgetsRastraPictures>(gui);
}

ImVec2 LauncherWindow::P(float x, float y) const {
    // Snapped to whole physical pixels so that edges never fall between two.
    const float density = mPixelDensity > 0.0f ? mPixelDensity : 1.0f;
    // Rounds in physical pixels and converts back: at density 1.5 a position of 10.2 becomes 15.3,
    // is rounded to 15 and returns as 10.0.
    return ImVec2(std::round((mOrigin.x + x * mScale) * density) / density,
                  std::round((mOrigin.y + y * mScale) * density) / density);
}

bool LauncherWindow::Button(const char* label, float x, float y, float w, float h, ImFont* font) {
    ImGui::SetCursorScreenPos(P(x, y));
    if (font != nullptr) {
        ImGui::PushFont(font);
    }
    ImGui::SetWindowFontScale(mScale);
    const bool clicked = ImGui::Button(label, ImVec2(w * mScale, h * mScale));
    ImGui::SetWindowFontScale(1.0f);
    if (font != nullptr) {
        ImGui::PopFont();
    }
    // Called on its own line, not inside the `||`: a mouse click would otherwise skip the call,
    // and the items after this one would move up one place in the focus order for that frame.
    const bool accepted = NavItem();
    return clicked || accepted;
}

bool LauncherWindow::ColorButton(const char* label, float x, float y, float w, float h, uint32_t face, uint32_t hover) {
    ImGui::SetCursorScreenPos(P(x, y));
    ImGui::PushStyleColor(ImGuiCol_Button, ThemeColorVec(face));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ThemeColorVec(hover));
    ImGui::SetWindowFontScale(mScale);
    const bool clicked = ImGui::Button(label, ImVec2(w * mScale, h * mScale));
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopStyleColor(2);
    const bool accepted = NavItem();
    return clicked || accepted;
}

bool LauncherWindow::Check(const char* label, bool* value, float x, float y) {
    ImGui::SetCursorScreenPos(P(x, y));
    if (gLauncherRun.fonts.body != nullptr) {
        ImGui::PushFont(gLauncherRun.fonts.body);
    }
    ImGui::SetWindowFontScale(mScale);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f * mScale, 2.0f * mScale));
    bool changed = ImGui::Checkbox(label, value);
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1.0f);
    if (gLauncherRun.fonts.body != nullptr) {
        ImGui::PopFont();
    }
    // The pad's accept flips the value again after ImGui's own handling. If a click and an accept
    // fall in the same frame, the two flips cancel out and `changed` ends false, so nothing is
    // stored for it.
    if (NavItem()) {
        *value = !*value;
        changed = !changed;
    }
    if (changed) {
        mChanged = true;
    }
    return changed;
}

int LauncherWindow::Choice(const char* id, const std::vector<std::string>& labels, int chosen, float x, float y,
                           float width) {
    // Stays -1 when no button was clicked. The caller applies the result, since this method
    // neither changes `chosen` nor sets mChanged.
    int clicked = -1;
    ImGui::PushID(id);
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        const bool selected = i == chosen;
        ImGui::PushID(i);
        // Buttons stand 4 units apart: with a width of 100 the third starts at x + 208. The pushed
        // index keeps their ImGui ids distinct even if two labels are equal.
        if (ColorButton(labels[static_cast<size_t>(i)].c_str(), x + static_cast<float>(i) * (width + 4.0f), y, width,
                        26.0f, selected ? Theme::selected : Theme::button,
                        selected ? Theme::selected : Theme::buttonHover)) {
            clicked = i;
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    return clicked;
}

void LauncherWindow::Image(const std::string& name, float x, float y, float w, float h) {
    if (mPictures == nullptr) {
        return;
    }
    const std::string key = "launcher_" + name;
    if (!mPictures->Has(key)) {
        try {
            mPictures->Load(key, "textures/launcher/" + name + ".png");
        } catch (const std::exception& e) {
            // Tried again next frame; a missing picture is no error the user needs to see.
            SPDLOG_DEBUG("launcher picture {} not loaded: {}", name, e.what());
            return;
        }
        // Covers a source whose Load fails without throwing.
        if (!mPictures->Has(key)) {
            return;
        }
    }
    const ImVec2 size = mPictures->Size(key);
    // The smaller ratio keeps the proportions and the picture is centred: 200 by 100 in a box of
    // 124 by 80 gives 0.62, so 124 by 62 with 9 units free above and below. The lower limit of 1
    // prevents a division by zero.
    const float s = std::min(w / std::max(size.x, 1.0f), h / std::max(size.y, 1.0f));
    const float dw = size.x * s;
    const float dh = size.y * s;
    ImGui::GetWindowDrawList()->AddImage(mPictures->Texture(key), P(x + (w - dw) / 2.0f, y + (h - dh) / 2.0f),
                                         P(x + (w + dw) / 2.0f, y + (h + dh) / 2.0f), ImVec2(0.0f, 0.0f),
                                         ImVec2(1.0f, 1.0f), IM_COL32_WHITE);
}

bool LauncherWindow::NavItem() {
    if (!Handheld() || mNavOff) {
        return false;
    }
    // Reads the rectangle of the last ImGui item, so it must follow that item directly. The item
    // is registered even while mCapture is 0 or more, which keeps the indices steady; only the
    // frame and the accept are withheld.
    const int index = static_cast<int>(mNavItems.size());
    const NavRect rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    mNavItems.push_back(rect);
    if (index != mFocus || mCapture >= 0) {
        return false;
    }
    // Scrolls a focused item to the middle of its child window, and just when it is out of sight,
    // so that the list does not jump at each move.
    if ((ImGui::GetCurrentWindow()->Flags & ImGuiWindowFlags_ChildWindow) != 0 && !ImGui::IsItemVisible()) {
        ImGui::SetScrollHereY(0.5f);
    }
    const float grow = 3.0f * mScale;
    ImGui::GetWindowDrawList()->AddRect(ImVec2(rect.min.x - grow, rect.min.y - grow),
                                        ImVec2(rect.max.x + grow, rect.max.y + grow), ThemeColor(Theme::players[0]),
                                        8.0f * mScale, 0, 3.0f * mScale);
    return mNavAccept;
}

void LauncherWindow::PickDialog(bool pad, bool back) {
    if (!pad) {
        Browser().Draw(P(40.0f, 24.0f), P(kW - 40.0f, 520.0f), mScale);
        return;
    }
    BrowserNav nav;
    nav.item = [this] { return NavItem(); };
    // Records the index that the next registered item will get, so the browser has to call it just
    // before drawing the item meant to take the focus.
    nav.setDefaultFocus = [this] { mDefaultFocus = static_cast<int>(mNavItems.size()); };
    nav.resetFocus = [this] { mFocusReset = true; };
    nav.back = back;
    Browser().Draw(P(40.0f, 24.0f), P(kW - 40.0f, 520.0f), mScale, &nav);
}

} // namespace Port::Launcher
