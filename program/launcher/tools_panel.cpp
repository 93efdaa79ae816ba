/*
 * Draws the launcher's tools panel: a column of buttons with the text of the last result beside
 * it. ToolsPanel opens a bordered child window, draws the buttons through ToolAction and does a
 * button's work in the same frame that it reports a press. Results go into mToolsStatus, which
 * outlasts the frame, and ToolsStatus places them once the column's right edge is known. Actions
 * that alter settings raise mChanged.
 */
#include "liblumo/bridge/consolevariablebridge.h"
#include "port/cvar_keys.h"
#include "port/userfiles/protected_save.h"
#include "program/launcher/diagnostics.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/folder_actions.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/rom_choice.h"
#include "program/launcher/save_transfer.h"
#include "program/launcher/setup_check.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace Port::Launcher {

namespace {

// Sizes before mScale: at a scale of 1.5 a button is 420 pixels wide, or less when the panel is
// narrower.
constexpr float kToolsActionWidth = 280.0f;
constexpr float kToolsActionHeight = 26.0f;
constexpr float kToolsActionHeightHandheld = 44.0f;
// Between the actions and their result beside them.
constexpr float kToolsStatusGap = 24.0f;

} // namespace

bool LauncherWindow::ToolAction(const char* label) {
    const float width = std::min(ImGui::GetContentRegionAvail().x, kToolsActionWidth * mScale);
    const float height = (Handheld() ? kToolsActionHeightHandheld : kToolsActionHeight) * mScale;
    const bool clicked = ImGui::Button(label, ImVec2(width, height));
    // Asked even after a click, because NavItem refers to the item drawn just before; written
    // inside the || below, a click would skip the call.
    const bool accepted = NavItem();
    return clicked || accepted;
}

void LauncherWindow::ToolsStatus(ImVec2 actionsTop, float actionsRight) {
    // Beside the actions, from the first one's row: under them, a result of two lines pushed its second line and
    // "Back to players" below the panel's edge with Debug on. A result taller than the actions pushes the rest down.
    const ImVec2 below = ImGui::GetCursorScreenPos();
    std::string_view shown = mToolsStatus;
    // The setup check's text ends with a blank line, which is for its message box.
    while (!shown.empty() && shown.back() == '\n') {
        shown.remove_suffix(1);
    }
    // Its first line level with the first action's label.
    const float actionHeight = (Handheld() ? kToolsActionHeightHandheld : kToolsActionHeight) * mScale;
    // A 26 pixel button with 16 pixel text gives an offset of 5; text taller than the button gives
    // 0 instead of starting above it.
    const float level = std::max(0.0f, (actionHeight - ImGui::GetTextLineHeight()) / 2.0f);
    ImGui::SetCursorScreenPos(ImVec2(actionsRight + kToolsStatusGap * mScale, actionsTop.y + level));
    ImGui::PushTextWrapPos(0.0f);
    // The end is passed because the trimmed view does not stop at a null. The text is not a format
    // string either, so a % in a path prints as it is.
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    // Back to the buttons' left edge, at the lower of the two ends: with buttons down to 300 and a
    // result down to 340, the next item starts at 340.
    ImGui::SetCursorScreenPos(ImVec2(below.x, std::max(below.y, ImGui::GetCursorScreenPos().y)));
}

void LauncherWindow::ToolsPanel(float y, float height) {
    State& state = *mRun.state;
    const std::filesystem::path& directory = mRun.directory;
    ImGui::SetCursorScreenPos(P(16, y));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ThemeColorVec(Theme::card));
    ImGui::PushStyleColor(ImGuiCol_Border, ThemeColorVec(Theme::cardBorder));
    // The launcher's window has no padding; its panel's text and buttons need some inside the border.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14.0f * mScale, 10.0f * mScale));
    const bool shown = ImGui::BeginChild("launcher-files", ImVec2(928.0f * mScale, height * mScale), true);
    // BeginChild has already used the padding and colours. Popping them here keeps the style
    // stacks balanced on the early return too, where ImGui still wants its EndChild.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    if (!shown) {
        ImGui::EndChild();
        return;
    }
    ImGui::SetWindowFontScale(mScale);
    ImGui::TextWrapped("Settings folder: %s", PathUtf8(directory).c_str());
    ImGui::TextWrapped("Active Tarvel save: %s", state.save.c_str());
    const ImVec2 actionsTop = ImGui::GetCursorScreenPos();
    // The same width as in ToolAction; the two must stay in step, or the result overlaps the
    // buttons or drifts away from them.
    float actionsRight = actionsTop.x + std::min(ImGui::GetContentRegionAvail().x, kToolsActionWidth * mScale);

    if (ToolAction("Check setup")) {
        LauncherCheck check = CheckLauncherFiles(directory, state.save, PreflightSlots(state));
        const std::string romProblem = CheckRom(state.rom);
        if (!romProblem.empty()) {
            check.errors.insert(check.errors.begin(), "Tarvel ROM: " + romProblem);
        }
        mToolsStatus = CheckText(check);
    }
    // Handheld() is tested first, so elsewhere the button is not even drawn.
    if (Handheld() && ToolAction("Save editor")) {
        OpenSaveEditor(state, -1);
        // The editor itself tells whether the save was opened; if not, the panel stays and shows
        // the reason left in editorStatus.
        if (gSaveEditor.IsOpen()) {
            mTools = false;
            GoToPage(4);
            mFocusReset = true;
        } else {
            mToolsStatus = gLauncherRun.editorStatus;
        }
    }
    if (ToolAction("Open settings folder")) {
        OpenFolder(PathUtf8(directory));
    }
    if (ToolAction("Open saves folder")) {
        OpenFolder(PathUtf8(std::filesystem::path(state.save).parent_path()));
    }
    if (ToolAction("Export QZX save")) {
        std::string exported;
        std::string error;
        mToolsStatus = ExportFristSave(state.save, directory, exported, error)
                           ? "Exported: " + exported + "\nThe active save was kept unchanged."
                           : error;
    }
    if (ToolAction("Export diagnostics")) {
        std::string exported;
        std::string error;
        mToolsStatus = ExportLauncherDiagnostics(directory, VersionText(), RendererName(state.renderer, false),
                                                 RendererName(mRun.renderers.active, false), exported, error)
                           ? "Exported: " + exported + "\nReview the report before sharing it."
                           : error;
    }
    if (state.debug) {
        bool weak = CVarGet(kCVarLauncherDebugWeakCom) != 0;
        bool changed = ImGui::Checkbox("Debug: COM Vorplin at 1 HP (one hit wins a round)", &weak);
        // The checkbox with its label can be wider than the buttons, so it may push the result
        // further right.
        actionsRight = std::max(actionsRight, ImGui::GetItemRectMax().x);
        // A pad press flips the value as a click does. Should both come in one frame, the two
        // flips cancel and changed is false again, so nothing is written.
        if (NavItem()) {
            weak = !weak;
            changed = !changed;
        }
        if (changed) {
            CVarSet(kCVarLauncherDebugWeakCom, weak ? 1 : 0);
            mChanged = true;
        }
    }
    if (ToolAction("Disable Auto-play")) {
        state.autoPlay = false;
        mChanged = true;
        mToolsStatus = "Auto-play disabled.";
    }
    if (ToolAction("Use safe renderer next start")) {
        state.renderer = 2;
        state.autoPlay = false;
        mChanged = true;
        mToolsStatus = "Auto-play disabled and safe renderer selected. Restart to apply.";
    }
    // Drawn after the actions above, so a result shows in the frame of its press and actionsRight
    // already includes the checkbox.
    if (!mToolsStatus.empty()) {
        ToolsStatus(actionsTop, actionsRight);
    }
    ImGui::TextWrapped("Recovery: start with --launcher to bypass Auto-play, or --safe-mode to reset the renderer. "
                       "Saves and controller mappings are kept.");
    ImGui::TextWrapped("Five previous session saves are kept in <save>.backups. Exports are under exports/; reports "
                       "under diagnostics/.");
    if (ToolAction("Back to players")) {
        mTools = false;
        if (Handheld()) {
            GoToPage(0);
        }
    }
    ImGui::SetWindowFontScale(1.0f);
    ImGui::EndChild();
}

} // namespace Port::Launcher
