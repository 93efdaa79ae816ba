/*
 * Ties an ImGui window's visibility to a console variable and frames its content. OnInit looks up
 * what the constructor left unset and reads the stored state; after that the flag leads, and
 * SetVisibility and Draw write it back through SyncVisibilityConsoleVariable, which asks the GUI
 * host for a save when the value changed. A subclass supplies DrawElement, inside which
 * BeginGroupPanel and EndGroupPanel must be paired; they share a stack of label rectangles, so
 * panels can nest.
 */
#include "lumo/window/gui/GuiWindow.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>

namespace Lumo {

namespace {
// Both sides at -1 is the value Draw tests for to leave the first size to ImGui.
const ImVec2 kNoSize(-1.0f, -1.0f);
// Where ImGui puts a window it has never seen, from the program window's corner, and the room kept beyond it.
constexpr float kFirstPlacement = 60.0f;
constexpr float kEdgeRoom = 8.0f;
constexpr float kSmallestSide = 64.0f;

// The size hint cut down so that a window at its first place ends inside the program window: a hint made for a
// large screen must not put a window's bottom (a console's command line) out of reach.
ImVec2 FirstSize(const ImVec2& hint) {
    // A work area of 1280 by 720 leaves 1212 by 652, so a hint of 800 by 900 becomes 800 by 652. A
    // side that is zero or negative passes through unchanged, which ImGui takes as a request to
    // fit that axis to its content.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const float roomX = std::max(viewport->WorkSize.x - kFirstPlacement - kEdgeRoom, kSmallestSide);
    const float roomY = std::max(viewport->WorkSize.y - kFirstPlacement - kEdgeRoom, kSmallestSide);
    return ImVec2(hint.x > 0.0f ? std::min(hint.x, roomX) : hint.x, hint.y > 0.0f ? std::min(hint.y, roomY) : hint.y);
}
} // namespace

GuiWindow::GuiWindow(std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<Window> window,
                     std::string visibilityCvar, bool isVisible, std::string name, ImVec2 originalSize,
                     uint32_t windowFlags)
    : GuiElement(std::move(name), isVisible), mVisibilityConsoleVariable(std::move(visibilityCvar)),
      mOriginalSize(originalSize), mWindowFlags(windowFlags), mConsoleVariable(std::move(consoleVariable)),
      mWindow(std::move(window)) {}

// The null pointers are filled in by OnInit from the context.
GuiWindow::GuiWindow(std::string consoleVariable, bool isVisible, std::string name, ImVec2 originalSize,
                     uint32_t windowFlags)
    : GuiWindow(nullptr, nullptr, std::move(consoleVariable), isVisible, std::move(name), originalSize, windowFlags) {}

GuiWindow::GuiWindow(std::string consoleVariable, bool isVisible, std::string name, ImVec2 originalSize)
    : GuiWindow(std::move(consoleVariable), isVisible, std::move(name), originalSize, 0) {}

GuiWindow::GuiWindow(std::string consoleVariable, bool isVisible, std::string name)
    : GuiWindow(std::move(consoleVariable), isVisible, std::move(name), kNoSize, 0) {}

GuiWindow::GuiWindow(std::string consoleVariable, std::string name, ImVec2 originalSize, uint32_t windowFlags)
    : GuiWindow(std::move(consoleVariable), false, std::move(name), originalSize, windowFlags) {}

GuiWindow::GuiWindow(std::string consoleVariable, std::string name, ImVec2 originalSize)
    : GuiWindow(std::move(consoleVariable), false, std::move(name), originalSize, 0) {}

GuiWindow::GuiWindow(std::string consoleVariable, std::string name)
    : GuiWindow(std::move(consoleVariable), false, std::move(name), kNoSize, 0) {}

GuiWindow::~GuiWindow() = default;

void GuiWindow::OnInit(const nlohmann::json& initArgs) {
    if (const auto context = GetContext()) {
        if (!mConsoleVariable) {
            mConsoleVariable = context->GetChildren().GetFirst<ConsoleVariable>();
        }
        // The window is held weakly, so an expired pointer covers both one that was not given and
        // one that has gone.
        if (mWindow.expired()) {
            mWindow = context->GetChildren().GetFirst<Window>();
        }
    }
    if (mConsoleVariable && !mVisibilityConsoleVariable.empty()) {
        // The constructor's flag is only the default for a variable that is not set; a stored
        // value overrides it.
        mIsVisible = mConsoleVariable->GetInteger(mVisibilityConsoleVariable.c_str(), mIsVisible) != 0;
        SyncVisibilityConsoleVariable();
    }
}

void GuiWindow::SetVisibility(bool visible) {
    mIsVisible = visible;
    SyncVisibilityConsoleVariable();
}

void GuiWindow::SyncVisibilityConsoleVariable() {
    const auto window = mWindow.lock();
    // Without a live window nothing is written, not even the variable, since there would be no
    // host to ask for the save.
    if (mVisibilityConsoleVariable.empty() || !mConsoleVariable || !window) {
        return;
    }
    const char* name = mVisibilityConsoleVariable.c_str();
    // A missing variable reads as 0, the same as hidden, so clearing it loses nothing. Draw gets
    // here each frame the window is shown, and the comparison with the old value keeps that from
    // requesting a save every time.
    const int32_t old = mConsoleVariable->GetInteger(name, 0);
    if (mIsVisible) {
        mConsoleVariable->SetInteger(name, 1);
    } else {
        // A hidden window leaves no entry behind.
        mConsoleVariable->ClearVariable(name);
    }
    if (old != (mIsVisible ? 1 : 0)) {
        if (const auto gui = window->GetGui()) {
            gui->SaveConsoleVariablesNextFrame();
        }
    }
}

void GuiWindow::Draw() {
    if (!mIsVisible) {
        return;
    }
    if (mOriginalSize.x != -1.0f || mOriginalSize.y != -1.0f) {
        ImGui::SetNextWindowSize(FirstSize(mOriginalSize), ImGuiCond_FirstUseEver);
    }
    // Begin clears mIsVisible when the close button is pressed, and returns false for a collapsed
    // or fully clipped window, whose content is then skipped. End must be called in either case.
    if (ImGui::Begin(GetName().c_str(), &mIsVisible, static_cast<ImGuiWindowFlags>(mWindowFlags))) {
        DrawElement();
    }
    ImGui::End();
    // The close button may have hidden the window.
    SyncVisibilityConsoleVariable();
}

void GuiWindow::BeginGroupPanel(const char* name, const ImVec2& size) {
    // Both metrics are read before the style is zeroed, because the frame height includes the
    // frame padding: a 13 pixel font with padding 3 gives 19.
    const float frameHeight = ImGui::GetFrameHeight();
    const float spacingY = ImGui::GetStyle().ItemSpacing.y;

    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));

    ImGui::BeginGroup();
    // A negative width takes all that is available; the empty item of that width keeps the panel
    // from shrinking to its content.
    const float width = size.x < 0.0f ? ImGui::GetContentRegionAvail().x : size.x;
    ImGui::Dummy(ImVec2(width, 0.0f));

    ImGui::Dummy(ImVec2(frameHeight * 0.5f, 0.0f));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(frameHeight * 0.5f, 0.0f));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::TextUnformatted(name);
    const ImRect labelRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::Dummy(ImVec2(0.0f, frameHeight + spacingY));
    ImGui::BeginGroup();

    // The caller's content gets the normal padding and spacing back; only the panel's own
    // scaffolding is laid out without them.
    ImGui::PopStyleVar(2);

    // Narrows the window's internal rectangles so that content filling the available width stops
    // short of the right border. EndGroupPanel adds the same amounts back, so font and frame
    // padding must be the same at both calls.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->ContentRegionRect.Max.x -= frameHeight * 0.5f;
    window->WorkRect.Max.x -= frameHeight * 0.5f;
    window->InnerRect.Max.x -= frameHeight * 0.5f;
    window->Size.x -= frameHeight;

    // Clamped at zero because ImGui reads a negative item width as a distance from the right edge.
    ImGui::PushItemWidth(std::max(0.0f, ImGui::CalcItemWidth() - frameHeight));
    mGroupPanelLabelStack.push_back(labelRect);
}

void GuiWindow::EndGroupPanel(float minHeight) {
    // Returns before anything is popped, since closing groups that were not opened would upset
    // ImGui's own stacks.
    if (mGroupPanelLabelStack.empty()) {
        SPDLOG_ERROR("EndGroupPanel without a matching BeginGroupPanel in window {}", GetName());
        return;
    }
    const float frameHeight = ImGui::GetFrameHeight();
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;

    ImGui::PopItemWidth();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));

    // Closes the content and label groups; the left margin's group stays open until the right and
    // bottom margins are added, so that its rectangle covers them.
    ImGui::EndGroup();
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::Dummy(ImVec2(frameHeight * 0.5f, 0.0f));
    // With a frame height of 19 and a spacing of 4 the bottom margin is 5.5, unless minHeight is
    // larger.
    ImGui::Dummy(ImVec2(0.0f, std::max(minHeight, frameHeight - frameHeight * 0.5f - spacing.y)));

    ImGui::EndGroup();
    // Must directly follow EndGroup, while the last item is still the whole panel.
    const ImVec2 itemMin = ImGui::GetItemRectMin();
    const ImVec2 itemMax = ImGui::GetItemRectMax();

    ImRect labelRect = mGroupPanelLabelStack.back();
    mGroupPanelLabelStack.pop_back();
    // Widens the gap in the border by one item spacing on either side of the text.
    labelRect.Min.x -= spacing.x;
    labelRect.Max.x += spacing.x;

    // For a frame height of 19 this is 2.375 by 9.5: the first insets the sides and doubles as the
    // corner radius, the second lowers the top border into the label's row.
    const ImVec2 halfFrame(frameHeight * 0.25f * 0.5f, frameHeight * 0.5f);
    const ImRect frameRect(ImVec2(itemMin.x + halfFrame.x, itemMin.y + halfFrame.y),
                           ImVec2(itemMax.x - halfFrame.x, itemMax.y));

    // Four clipped passes leave the label's rectangle out of the top border.
    const ImRect regions[4] = {
        ImRect(ImVec2(-FLT_MAX, -FLT_MAX), ImVec2(labelRect.Min.x, FLT_MAX)),
        ImRect(ImVec2(labelRect.Max.x, -FLT_MAX), ImVec2(FLT_MAX, FLT_MAX)),
        ImRect(ImVec2(labelRect.Min.x, -FLT_MAX), ImVec2(labelRect.Max.x, labelRect.Min.y)),
        ImRect(ImVec2(labelRect.Min.x, labelRect.Max.y), ImVec2(labelRect.Max.x, FLT_MAX)),
    };
    for (const ImRect& region : regions) {
        // Intersecting with the current clip rectangle keeps these unbounded regions from drawing
        // outside the window.
        ImGui::PushClipRect(region.Min, region.Max, true);
        ImGui::GetWindowDrawList()->AddRect(frameRect.Min, frameRect.Max, ImGui::GetColorU32(ImGuiCol_Border),
                                            halfFrame.x, ImDrawFlags_None, 1.0f);
        ImGui::PopClipRect();
    }

    ImGui::PopStyleVar(2);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Undoes the narrowing before the outermost group closes, so that whatever follows the panel
    // has the full width again.
    window->ContentRegionRect.Max.x += frameHeight * 0.5f;
    window->WorkRect.Max.x += frameHeight * 0.5f;
    window->InnerRect.Max.x += frameHeight * 0.5f;
    window->Size.x += frameHeight;

    ImGui::Dummy(ImVec2(0.0f, 0.0f));
    ImGui::EndGroup();
}

} // namespace Lumo
