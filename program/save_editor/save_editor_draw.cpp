/*
 * Holds the small widgets from which the editor's pages and dialogs are built. Buttons and check
 * boxes combine ImGui's own clicks with Nav(), a host hook asked about the item just drawn, so the
 * hook must be called right after its widget. The layout helpers also work from the last item, and
 * the colour helpers turn 0xRRGGBB into ImGui's formats.
 */
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

namespace Port {

using namespace SaveEditorColors;

namespace {

// Whether an item w wide still fits on the line of the last item.
bool DrawFitsOnLine(float w) {
    // Both sides are screen positions in pixels, and w must already be scaled. If the last item
    // ends at 400 with a spacing of 8, a width of 200 needs the right edge at 608 or beyond.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    return ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + w <= right;
}

} // namespace

bool SaveEditor::Impl::Nav() const {
    return st->navItem ? st->navItem() : false;
}

void SaveEditor::Impl::ResetFocus() const {
    if (st->resetFocus) {
        st->resetFocus();
    }
}

bool SaveEditor::Impl::Btn(const char* label, float w, float h) {
    // A width of 0 or less lets ImGui fit the label; a height of 0 or less takes the usual row
    // height.
    const ImVec2 size(w <= 0 ? 0.0f : S(w), h <= 0 ? S(RowH()) : S(h));
    const bool clicked = ImGui::Button(label, size);
    // Nav() is called on its own line because the || below would skip it after a click.
    const bool nav = Nav();
    return clicked || nav;
}

bool SaveEditor::Impl::ColorBtn(const char* label, uint32_t colour, float w, float h) {
    // The plain button colour alone has a hover shade; other colours stay the same under the
    // pointer.
    const uint32_t hover = colour == kButton ? kButtonHover : colour;
    ImGui::PushStyleColor(ImGuiCol_Button, ColV(colour));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ColV(hover));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ColV(hover));
    const bool pressed = Btn(label, w, h);
    ImGui::PopStyleColor(3);
    return pressed;
}

bool SaveEditor::Impl::DangerBtn(const char* label, float w) {
    ImGui::PushStyleColor(ImGuiCol_Text, ColV(kDangerText));
    const bool pressed = Btn(label, w, 0);
    ImGui::PopStyleColor();
    return pressed;
}

bool SaveEditor::Impl::Check(const char* label, bool* value) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ColV(kButton));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ColV(kButtonHover));
    bool changed = ImGui::Checkbox(label, value);
    // ImGui's Checkbox flips the value for its own clicks, so a press from the hook has to flip it
    // here.
    if (Nav()) {
        *value = !*value;
        changed = true;
    }
    ImGui::PopStyleColor(2);
    return changed;
}

void SaveEditor::Impl::Label(const char* text, float w) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    // The next widget starts at a fixed offset, which lines up the fields of a form; text wider
    // than w would run into it.
    ImGui::SameLine(S(w));
}

void SaveEditor::Impl::Heading(const char* text) {
    if (st->game != nullptr) {
        ImGui::PushFont(st->game);
    }
    ImGui::TextUnformatted(text);
    if (st->game != nullptr) {
        ImGui::PopFont();
    }
}

void SaveEditor::Impl::Hint(const std::string& text, uint32_t colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, ColV(colour));
    ImGui::PushTextWrapPos(0.0f);
    // The text is drawn without formatting, so a percent sign in a message shows as it is.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void SaveEditor::Impl::Tip(const char* text) {
    if (!ImGui::IsItemHovered()) {
        return;
    }
    // A tip takes the padding in force: the launcher's window has none, and the text touched the tip's frame.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(S(6), S(4)));
    ImGui::SetTooltip("%s", text);
    ImGui::PopStyleVar();
}

void SaveEditor::Impl::GridNext(int i, float w) {
    // The first item has no neighbour in the grid. Without SameLine, ImGui starts a new line by
    // itself.
    if (i > 0 && DrawFitsOnLine(S(w))) {
        ImGui::SameLine();
    }
}

// Unlike GridNext, this takes w in pixels and does not scale it.
void SaveEditor::Impl::SameLineWrap(float w) {
    if (DrawFitsOnLine(w)) {
        ImGui::SameLine();
    }
}

void SaveEditor::Impl::Toast(const std::string& text) {
    // A new message replaces the one on show and starts its time afresh.
    notices.toast = text;
    notices.toastUntil = now() + 3000;
}

void SaveEditor::Impl::Go(const std::string& key) {
    view.section = key;
    view.scrollTo = key;
    ResetFocus();
}

int64_t SaveEditorValues::I(const nlohmann::json& value) {
    try {
        return tarvel_save::PyInt(value);
    } catch (const std::exception&) {
        return 0;
    }
}

ImVec4 SaveEditorValues::ColV(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

ImU32 SaveEditorValues::Col(uint32_t rgb, uint8_t alpha) {
    // Red and blue change places, because ImGui's default packed colour keeps red in the lowest
    // byte. With alpha 255, 0xF08030 becomes 0xFF3080F0.
    return (static_cast<ImU32>(alpha) << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

} // namespace Port
