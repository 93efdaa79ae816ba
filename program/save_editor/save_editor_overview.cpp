// The overview page: the console save's health, one card per part of the save and per Tobik save, the Tobik saves
// that are not edited, and the quick action that clears every progress goal. Also the counts and the saved
// tournament's summary that the cards show.

#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

#include <algorithm>

namespace Port {

namespace {

using namespace SaveEditorColors;

constexpr float kOverviewCardW = 210.0f;
constexpr float kOverviewCardH = 70.0f;

// object[key] without inserting it; null when object is no object or lacks key.
const nlohmann::json& OverviewMember(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kNull;
    if (!object.is_object()) {
        return kNull;
    }
    const auto it = object.find(key);
    return it != object.end() ? *it : kNull;
}

// How many elements a value holds: 0 for null, the size of a list or object, 1 for anything else.
int OverviewElements(const nlohmann::json& value) {
    return static_cast<int>(value.size());
}

bool OverviewEmpty(const nlohmann::json& entries) {
    return entries.is_null() || ((entries.is_array() || entries.is_object()) && entries.empty());
}

// The entries summed over the records of a list, an invalid record counting as the empty one.
int OverviewEntriesIn(const nlohmann::json& records) {
    int total = 0;
    if (!records.is_array()) {
        return 0;
    }
    for (const nlohmann::json& rec : records) {
        if (tarvel_save::IsValidRecord(rec)) {
            total += OverviewElements(OverviewMember(rec, "entries"));
        }
    }
    return total;
}

bool OverviewTeamRegistered(const nlohmann::json& team) {
    return tarvel_save::IsValidRecord(team) && (SaveEditor::Impl::I(OverviewMember(team, "flags")) & 1) != 0 &&
           !OverviewEmpty(OverviewMember(team, "entries"));
}

} // namespace

const nlohmann::json& SaveEditorValues::Member(const nlohmann::json& object, const char* key) {
    return OverviewMember(object, key);
}

bool SaveEditorValues::EntriesEmpty(const nlohmann::json& entries) {
    return OverviewEmpty(entries);
}

bool SaveEditorValues::TeamRegistered(const nlohmann::json& team) {
    return OverviewTeamRegistered(team);
}

int SaveEditor::Impl::RegisteredTeams() {
    const nlohmann::json& teams = OverviewMember(doc.cur, "teams");
    if (!teams.is_array()) {
        return 0;
    }
    return static_cast<int>(std::count_if(teams.begin(), teams.end(), OverviewTeamRegistered));
}

int SaveEditor::Impl::BoxedCount() {
    return OverviewEntriesIn(OverviewMember(doc.cur, "boxes"));
}

int SaveEditor::Impl::ItemCount() {
    return OverviewEntriesIn(OverviewMember(doc.cur, "item_boxes"));
}

std::string SaveEditor::Impl::RunTitle(const nlohmann::json& rec) {
    const nlohmann::json& session = OverviewMember(rec, "session");
    const int64_t mode = I(OverviewMember(session, "mode"));
    const char* modeName = tarvel_save::ModeName(mode);
    std::string text = modeName != nullptr ? modeName : "Mode " + std::to_string(mode);
    if (mode == 2) {
        const int64_t cup = I(OverviewMember(session, "cup"));
        text += " \xC2\xB7 ";
        text += cup >= 0 && cup <= 3 ? std::string(tarvel_save::CUP_NAMES[static_cast<size_t>(cup)])
                                     : "cup " + std::to_string(cup);
    }
    return text + " \xC2\xB7 battle " + std::to_string(I(OverviewMember(session, "round")));
}

bool SaveEditor::Impl::InfoCard(const char* id, const std::string& title, const std::string& value,
                                const std::string& sub, float w) {
    const ImVec2 size(S(w), S(kOverviewCardH));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool nav = Nav();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, Col(hovered ? kButtonHover : kBorder), S(6));
    draw->PushClipRect(min, max, true);
    draw->AddText(ImVec2(min.x + S(10), min.y + S(7)), Col(kDim), title.c_str());
    ImFont* valueFont = st->game != nullptr ? st->game : ImGui::GetFont();
    // The font's own scale too: the launcher's fonts are rasterised near the screen's scale and scaled back by it, so
    // the value keeps its size beside its label on a window of any size.
    draw->AddText(valueFont, valueFont->FontSize * valueFont->Scale * st->scale, ImVec2(min.x + S(10), min.y + S(24)),
                  Col(kText), value.c_str());
    // Wrapped inside the card, never cut at its edge, where a clipped line can read as another sentence. A sub of two
    // lines rises to end just inside the card.
    const float wrap = size.x - S(20);
    const float subHeight = ImGui::CalcTextSize(sub.c_str(), nullptr, false, wrap).y;
    const float subTop = std::min(S(50), S(kOverviewCardH - 3) - subHeight);
    draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(min.x + S(10), min.y + subTop), Col(kDim), sub.c_str(),
                  nullptr, wrap);
    draw->PopClipRect();
    // A copied or captured page names its cards too.
    ImGui::LogText("%s | %s | %s\n", title.c_str(), value.c_str(), sub.c_str());
    return clicked || nav;
}

void SaveEditor::Impl::PageOverview() {
    Heading("Overview");
    Hint("What is in this save. Pick a card to edit that part.");
    ImGui::Spacing();

    int total = 0;
    int bad = 0;
    for (const auto& [key, rec] : doc.AllRecords()) {
        ++total;
        if (!tarvel_save::IsValidRecord(*rec) || (rec->is_object() && rec->contains("_backup"))) {
            ++bad;
        }
    }
    if (bad > 0) {
        // One bad part is told in the singular.
        const std::string told =
            bad == 1 ? " parts of this save is unreadable or out of sync. The game repairs it from its other copy, "
                       "or resets it, when it loads the save. Editing a part fixes it; Repair fixes it now, the way "
                       "the game would."
                     : " parts of this save are unreadable or out of sync. The game repairs them from their other "
                       "copy, or resets them, when it loads the save. Editing a part fixes it; Repair fixes all of "
                       "them now, the way the game would.";
        Hint(std::to_string(bad) + " of " + std::to_string(total) + told, kWarn);
        if (Btn("Repair", 100)) {
            Repair();
        }
    } else {
        Hint("This save is healthy: every part of it is readable and both copies agree.", kGreen);
    }
    ImGui::Spacing();

    // A card whose section is not built yet shows its summary but goes nowhere.
    const auto sections = Sections();
    const auto go = [&](const std::string& key) {
        if (std::any_of(sections.begin(), sections.end(), [&](const auto& s) { return s.first == key; })) {
            Go(key);
        }
    };
    const nlohmann::json& options = OverviewMember(doc.cur, "options");
    const nlohmann::json& run = OverviewMember(doc.cur, "continue");
    const int64_t p = I(OverviewMember(options, "progress"));
    const bool saved = (I(OverviewMember(run, "flags")) & 1) != 0;
    int card = 0;
    GridNext(card++, kOverviewCardW);
    if (InfoCard("prog", "Cups", std::to_string(p & 0xFF) + " / 4", ProgressLine(p), kOverviewCardW)) {
        go("progress");
    }
    GridNext(card++, kOverviewCardW);
    if (InfoCard("teams", "Registered teams", std::to_string(RegisteredTeams()) + " / 16", "saved with Register",
                 kOverviewCardW)) {
        go("teams");
    }
    GridNext(card++, kOverviewCardW);
    if (InfoCard("qzx", "Vorplin in QZX boxes", std::to_string(BoxedCount()), "in 4 boxes of 30", kOverviewCardW)) {
        go("boxes");
    }
    GridNext(card++, kOverviewCardW);
    if (InfoCard("items", "Stored items", std::to_string(ItemCount()), "in 4 trainers' item storage", kOverviewCardW)) {
        go("items");
    }
    GridNext(card++, kOverviewCardW);
    if (InfoCard("run", "Saved tournament", saved ? "Yes" : "None", saved ? RunTitle(run) : "nothing to continue",
                 kOverviewCardW)) {
        go("run");
    }
    for (size_t i = 0; i < doc.tobiks.size(); ++i) {
        const Document::Tobik& t = doc.tobiks[i];
        const nlohmann::json& trainer = OverviewMember(t.cur, "trainer");
        int boxed = 0;
        const nlohmann::json& boxes = OverviewMember(t.cur, "boxes");
        if (boxes.is_array() || boxes.is_object()) {
            for (const nlohmann::json& b : boxes) {
                boxed += OverviewElements(b);
            }
        } else {
            boxed = OverviewElements(boxes);
        }
        const std::string sub = std::to_string(OverviewElements(OverviewMember(t.cur, "party"))) +
                                " in the party \xC2\xB7 " + std::to_string(boxed) + " in PC boxes";
        ImGui::PushID(static_cast<int>(i));
        GridNext(card++, kOverviewCardW);
        if (InfoCard("tobik", t.label + " \xC2\xB7 " + t.title,
                     SaveEditorText::Show(tarvel_save::TextOf(OverviewMember(trainer, "name"))), sub, kOverviewCardW)) {
            go("tobik" + std::to_string(i));
        }
        ImGui::PopID();
    }
    for (const std::string& message : doc.skipped) {
        Hint(message, kDim);
    }

    ImGui::Spacing();
    ImGui::Spacing();
    Heading("Quick actions");
    if (Btn("Clear every cup and unlock both picture frames")) {
        Guard("", [this] {
            UnlockAll();
            Toast("All four cups and the Lv 50-55 tournament cleared; Species085 frame unlocked.");
        });
    }
    Hint("Changes are only written when you press Save.");
}

} // namespace Port
