/*
 * Lays out the editor anew each frame and routes input to the open document. Draw paints the card,
 * then runs the header, the section column, the page and the keyboard shortcuts in that order
 * inside one child region. Column and page are joined by view.section, a string key that Sections
 * builds and DrawPage matches. An open dialog takes the place of the page and disables the
 * header's main buttons and the column. An exception from a page ends up in notices.error, which
 * the header prints in the next frame.
 */
#include "program/save_editor/save_editor_impl.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <SDL.h>

#include <algorithm>

namespace Port {

using namespace SaveEditorColors;

namespace {

// The sections whose pages exist; the others join the column with their pages.
bool FramePageBuilt(const std::string& key) {
    return key == "overview" || key == "progress" || key == "options" || key == "teams" || key == "boxes" ||
           key == "items" || key == "run" || key.rfind("tobik", 0) == 0;
}

// Ends what a page that threw left open inside the page region, so that the frame's own stacks stay balanced.
void FrameRecoverTo(ImGuiWindow* page) {
    // Works from the innermost open child outwards: each round unwinds what the current window
    // still has open, then ends that child, until page is current again. The limit of 64 rounds
    // stops the loop if page is never reached.
    ImGuiContext& g = *GImGui;
    for (int guard = 0; guard < 64 && g.CurrentWindow != page && g.CurrentWindow != nullptr; ++guard) {
        ImGui::ErrorCheckEndWindowRecover(nullptr);
        ImGui::EndChild();
    }
    // The page's own stacks are unwound last. Its EndChild is left to DrawPage, which calls it on
    // both the normal and the failing path.
    ImGui::ErrorCheckEndWindowRecover(nullptr);
}

} // namespace

// Only exceptions derived from std::exception are caught; others pass on to the caller. A
// successful action leaves an older error standing.
void SaveEditor::Impl::Guard(const std::string& prefix, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& failure) {
        notices.error = prefix + failure.what();
        SPDLOG_WARN("save editor: {}", notices.error);
    }
}

std::vector<std::pair<std::string, std::string>> SaveEditor::Impl::Sections() {
    std::vector<std::pair<std::string, std::string>> all{
        {"overview", "Overview"},    {"progress", "Progress & unlocks"},
        {"options", "Options"},      {"teams", "Registered teams"},
        {"boxes", "QZX boxes"},      {"items", "Item storage"},
        {"run", "Saved tournament"},
    };
    for (size_t i = 0; i < doc.tobiks.size(); ++i) {
        // The number in the key is the index into doc.tobiks. SectionLabel and DrawPage cut it out
        // again after five characters, so a change of the prefix must be made there too.
        all.emplace_back("tobik" + std::to_string(i), doc.tobiks[i].label + " · " + doc.tobiks[i].title);
    }
    std::vector<std::pair<std::string, std::string>> shown;
    for (auto& entry : all) {
        if (FramePageBuilt(entry.first)) {
            shown.push_back(std::move(entry));
        }
    }
    return shown;
}

std::string SaveEditor::Impl::SectionLabel(const std::string& key, const std::string& name) {
    std::string count;
    if (key == "teams") {
        count = std::to_string(RegisteredTeams());
    } else if (key == "boxes") {
        count = std::to_string(BoxedCount());
    } else if (key == "items") {
        count = std::to_string(ItemCount());
    } else if (key == "run") {
        const nlohmann::json* flags = nullptr;
        // Each key is tested before operator[] reads it, because on a non-const json that operator
        // would insert a missing key and so alter the edited save while drawing.
        if (doc.cur.is_object() && doc.cur.contains("continue") && doc.cur["continue"].is_object() &&
            doc.cur["continue"].contains("flags")) {
            flags = &doc.cur["continue"]["flags"];
        }
        // Only bit 0 of the flags counts: 3 & 1 gives 1 and shows the mark, 2 & 1 gives 0 and
        // shows none.
        if (flags != nullptr && flags->is_number() && (I(*flags) & 1) != 0) {
            count = "1";
        }
    } else if (key.rfind("tobik", 0) == 0) {
        const size_t i = std::stoul(key.substr(5));
        // The star compares contents, so it goes away when an edit is taken back by hand.
        if (i < doc.tobiks.size() && doc.tobiks[i].cur != doc.tobiks[i].base) {
            count = "*";
        }
    }
    return count.empty() ? name : name + "  (" + count + ")";
}

void SaveEditor::Impl::DrawHeader() {
    Heading("SAVE EDITOR");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(ColV(kDim), "%s", doc.fileName.c_str());
    // A divider keeps the file name and the status, both dim, from reading as one text.
    ImGui::SameLine();
    ImGui::TextColored(ColV(kBorder), "|");
    ImGui::SameLine();
    const float buttonW = st->handheld ? 110.0f : 84.0f;
    // At scale 1 the desktop reserve is 3 * 84 + 16 = 268 pixels: three buttons, two gaps of 6
    // from the item spacing set in Draw, and 4 to spare.
    const float start = ImGui::GetWindowContentRegionMax().x - S(3 * buttonW + 16);
    // The status wraps before the buttons instead of running under them.
    ImGui::PushTextWrapPos(std::max(start - S(8), ImGui::GetCursorPosX() + S(120)));
    if (!notices.toast.empty() && now() < notices.toastUntil) {
        ImGui::PushStyleColor(ImGuiCol_Text, ColV(kGreen));
        ImGui::TextUnformatted(notices.toast.c_str(), notices.toast.c_str() + notices.toast.size());
        ImGui::PopStyleColor();
    } else if (doc.dirty) {
        ImGui::TextColored(ColV(kWarn), "Unsaved changes");
    } else {
        ImGui::TextColored(ColV(kDim), "All changes saved");
    }
    ImGui::PopTextWrapPos();

    ImGui::SameLine(std::max(start, ImGui::GetCursorPosX()));
    const bool editable = doc.dirty && !dialogs.AnyOpen();
    ImGui::BeginDisabled(!editable);
    if (Btn("Discard", buttonW) && editable) {
        // The reload waits in the question's callback. A failing Load puts its message on the
        // error line; an older error is cleared only after Load has succeeded.
        Ask("Throw away all changes since the last save?", "Discard", [this] {
            try {
                doc.Load();
                notices.error.clear();
            } catch (const std::exception& failure) {
                notices.error = failure.what();
            }
        });
    }
    ImGui::SameLine();
    if (ColorBtn("Save", doc.dirty ? kGreen : kButton, buttonW) && editable) {
        Save();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(dialogs.AnyOpen());
    // Unlike the other two, Close needs no unsaved change. AnyOpen is asked again here, so a
    // dialog opened by a button above already blocks it in this frame.
    if (Btn("Close", buttonW) && !dialogs.AnyOpen()) {
        RequestClose();
    }
    ImGui::EndDisabled();

    if (!notices.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ColV(kRed));
        ImGui::PushTextWrapPos(ImGui::GetWindowContentRegionMax().x - S(60));
        ImGui::TextUnformatted(notices.error.c_str(), notices.error.c_str() + notices.error.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::SameLine();
        const bool ok = ImGui::SmallButton("OK");
        if (Nav() || ok) {
            notices.error.clear();
        }
    }
}

void SaveEditor::Impl::DrawSections(float width) {
    ImGui::BeginChild("sections", ImVec2(S(width), 0), false);
    const bool enabled = !dialogs.AnyOpen();
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
    for (const auto& [key, name] : Sections()) {
        const bool current = key == view.section;
        if (enabled && current && st->setDefaultFocus) {
            st->setDefaultFocus();
        }
        // ImGui does not show what follows the two hash signs; the key there keeps two Tobik rows
        // with the same label and title apart.
        const std::string label = SectionLabel(key, name) + "##" + key;
        if (ColorBtn(label.c_str(), current ? kSelected : kButton, width - 8) && enabled) {
            Go(key);
        }
    }
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    ImGui::EndChild();
}

void SaveEditor::Impl::DrawPage() {
    ImGui::BeginChild("page", ImVec2(0, 0), false);
    ImGuiWindow* page = ImGui::GetCurrentWindow();
    // Must follow BeginChild, since SetScrollY acts on the current window. Clearing the key makes
    // this happen once, so the user can scroll afterwards.
    if (!view.scrollTo.empty()) {
        ImGui::SetScrollY(0.0f);
        view.scrollTo.clear();
    }
    try {
        // Topmost first: while a picker lies over the creature dialog, only the picker is drawn,
        // and dlg keeps its state until the picker is gone.
        if (dialogs.confirm) {
            DrawConfirm();
        } else if (dialogs.picker) {
            DrawPicker();
        } else if (dialogs.dlg) {
            DrawCrinDialog();
        } else if (view.section == "overview") {
            PageOverview();
        } else if (view.section == "progress") {
            PageProgress();
        } else if (view.section == "options") {
            PageOptions();
        } else if (view.section == "teams") {
            PageTeams();
        } else if (view.section == "boxes") {
            PageBoxes();
        } else if (view.section == "items") {
            PageItems();
        } else if (view.section == "run") {
            PageRun();
        } else if (view.section.rfind("tobik", 0) == 0 && view.section.size() > 5 &&
                   view.section.find_first_not_of("0123456789", 5) == std::string::npos) {
            // The condition lets only digits through after the prefix, so tobik12 opens index 12
            // and a bare tobik draws nothing. A number too large for int throws and is caught
            // below.
            PageTobik(std::stoi(view.section.substr(5)));
        }
    } catch (const std::exception& failure) {
        // Must run before EndChild, which would otherwise close a child the page left open instead
        // of the page region.
        FrameRecoverTo(page);
        notices.error = failure.what();
        SPDLOG_WARN("save editor: {}", notices.error);
    }
    ImGui::EndChild();
}

void SaveEditor::Impl::HandleKeys() {
    const ImGuiIO& io = ImGui::GetIO();
    // While a text field takes input, Escape and Ctrl+S belong to the field.
    if (io.WantTextInput) {
        return;
    }
    // The false argument turns off key repeat, so a held key saves once.
    if ((io.KeyCtrl || io.KeySuper) && ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) {
        if (doc.dirty && !dialogs.AnyOpen()) {
            Save();
        }
    }
    if (!st->handheld && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        // One press closes one layer; only with no dialog left does Escape ask to close the
        // editor.
        if (!CloseTopDialog()) {
            RequestClose();
        }
    }
}

void SaveEditor::Impl::Draw(ImVec2 min, ImVec2 max) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, Col(kCard), S(8));
    drawList->AddRect(min, max, Col(kBorder), S(8));
    ImGui::SetCursorScreenPos(ImVec2(min.x + S(12), min.y + S(8)));

    const bool handheld = st->handheld;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Header, ColV(kSelected));
    ImGui::PushStyleColor(ImGuiCol_Separator, ColV(kBorder));
    ImGui::PushStyleColor(ImGuiCol_TableHeaderBg, ColV(kBorder));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ColV(kWindow));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ColV(kWindowHover));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(S(6), handheld ? S(8) : S(6)));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(S(8), handheld ? S(9) : S(4)));
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, handheld ? S(18) : S(12));

    // Takes off the 12 and 8 units of inset on both sides: at scale 1 an 800 by 600 card leaves
    // 776 by 584.
    const ImVec2 size(max.x - min.x - S(24), max.y - min.y - S(16));
    ImGui::BeginChild("save-editor", size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::SetWindowFontScale(st->scale);
    DrawHeader();
    ImGui::Separator();
    DrawSections(handheld ? 200.0f : 178.0f);
    ImGui::SameLine();
    DrawPage();
    // Keys come last, so an edit the page made in this frame is already in the document when
    // Ctrl+S saves it.
    HandleKeys();
    ImGui::EndChild();

    // These counts must match the three style variables and seven colours pushed above.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(7);
}

} // namespace Port
