/*
 * Draws the two boxes that ask the user for something: a confirmation with two or three buttons,
 * and a searchable picker list. Both keep their state in dialogs, and the draw methods need that
 * state to be set. An answer moves the callback out, closes the box, resets the focus and then
 * runs the callback through Guard.
 */
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

namespace Port {

using namespace SaveEditorColors;

void SaveEditor::Impl::Ask(const std::string& text, const std::string& yes, std::function<void()> action) {
    // The values go in by position. The null fifth one is the optional middle button's callback,
    // so a box opened here has two buttons.
    dialogs.confirm = Confirm{text, yes, std::move(action), "Cancel", nullptr, ""};
    ResetFocus();
}

void SaveEditor::Impl::DrawConfirm() {
    ImGui::Spacing();
    if (st->game != nullptr) {
        ImGui::PushFont(st->game);
    }
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(dialogs.confirm->text.c_str());
    ImGui::PopTextWrapPos();
    if (st->game != nullptr) {
        ImGui::PopFont();
    }
    ImGui::Spacing();

    if (st->setDefaultFocus) {
        st->setDefaultFocus();
    }
    // The box is closed before its callback runs, so that the callback may open another one.
    if (Btn(dialogs.confirm->no.c_str(), 140)) {
        dialogs.confirm.reset();
        ResetFocus();
        return;
    }
    if (dialogs.confirm->other) {
        ImGui::SameLine();
        if (Btn(dialogs.confirm->otherLabel.c_str(), 180)) {
            // reset destroys the stored function, so it must be moved to a local before the box is
            // closed.
            std::function<void()> other = std::move(dialogs.confirm->other);
            dialogs.confirm.reset();
            ResetFocus();
            Guard("", other);
            return;
        }
    }
    ImGui::SameLine();
    if (ColorBtn(dialogs.confirm->yes.c_str(), kSelected, 140)) {
        std::function<void()> action = std::move(dialogs.confirm->action);
        dialogs.confirm.reset();
        ResetFocus();
        // Calling an empty std::function throws, so a box without an action just closes.
        if (action) {
            Guard("", action);
        }
    }
}

void SaveEditor::Impl::DrawPicker() {
    Heading(dialogs.picker->title.c_str());
    ImGui::SameLine();
    if (st->setDefaultFocus) {
        st->setDefaultFocus();
    }
    if (Btn("Cancel", 80)) {
        dialogs.picker.reset();
        ResetFocus();
        return;
    }

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Search");
    ImGui::SameLine();
    if (!st->handheld && dialogs.picker->focusFilter) {
        ImGui::SetKeyboardFocusHere();
        dialogs.picker->focusFilter = false;
    }
    // This must be taken at the same ID stack level as the InputText below, or the two IDs would
    // differ.
    const ImGuiID filterId = ImGui::GetID("##filter");
    if (view.focusField == filterId) {
        ImGui::SetKeyboardFocusHere();
        view.focusField = 0;
    }
    ImGui::SetNextItemWidth(S(220));
    ImGui::InputText("##filter", dialogs.picker->filter, sizeof dialogs.picker->filter,
                     ImGuiInputTextFlags_CharsUppercase);
    // SetKeyboardFocusHere acts on the widget that follows it, so a press on the field is
    // remembered and carried out in the next frame.
    if (Nav()) {
        view.focusField = filterId;
    }

    ImGui::BeginChild("list", ImVec2(0, 0), false);
    // Both sides are put in upper case, so the search ignores case and matches in the middle of a
    // label.
    const std::string filter = tarvel_save::Upper(dialogs.picker->filter);
    const float itemW = st->handheld ? 220.0f : 200.0f;
    const bool appearing = ImGui::IsWindowAppearing();
    int shown = 0;
    std::optional<int> picked;
    for (const auto& [id, label] : dialogs.picker->items) {
        if (!filter.empty() && tarvel_save::Upper(label).find(filter) == std::string::npos) {
            continue;
        }
        // Counting the shown items, not the list positions, keeps the grid free of gaps when the
        // filter hides some.
        GridNext(shown, itemW);
        const bool current = id == dialogs.picker->current;
        if (current && st->setDefaultFocus) {
            st->setDefaultFocus();
        }
        ImGui::PushID(shown);
        if (ColorBtn(label.c_str(), current ? kSelected : kButton, itemW)) {
            picked = id;
        }
        ImGui::PopID();
        // Scrolling is limited to the frame in which the list appears; otherwise it would jump
        // back to the current item while the user scrolls.
        if (current && appearing) {
            ImGui::SetScrollHereY(0.3f);
        }
        ++shown;
    }
    if (shown == 0) {
        Hint("Nothing matches.", kDim);
    }
    ImGui::EndChild();

    // The choice is handled after the loop because closing the picker destroys the items being
    // walked.
    if (picked) {
        std::function<void(int)> onPick = std::move(dialogs.picker->onPick);
        dialogs.picker.reset();
        ResetFocus();
        if (onPick) {
            Guard("", [&] { onPick(*picked); });
        }
    }
}

} // namespace Port
