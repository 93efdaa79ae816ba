/*
 * Runs the dialog that creates or edits one creature. OpenCrin unpacks a saved record, or defaults
 * for a new one, into the fields of dialogs.dlg; DrawCrinDialog draws the header, one of three
 * pages and the closing buttons. A page reports an edit by returning true, while picker callbacks
 * refresh by themselves; either way RefreshPreview packs the fields with CrinRequest and has
 * MakeCrinRequest build a record, warnings or an error. Finishing builds the record once more and
 * hands it to ctx.onDone after the dialog is closed. Species and moves are held as text, which
 * SpeciesIndex and MoveIndex turn back into table numbers.
 */
#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

namespace Port {

using namespace SaveEditorColors;
using SaveEditorText::CrinName;
using SaveEditorText::Pad;
using SaveEditorText::Show;
using SaveEditorText::TypeColor;

namespace {

// The order is shared with STAT_KEYS and the se array. The genes array has no HP slot, so Attack
// is row 1 here but genes[0].
constexpr std::array<const char*, 5> kStatNames = {"HP", "Attack", "Defense", "Speed", "Special"};

// A decimal number in 1..last whose table name is empty: the dialog writes such an entry by its number.
int CrinNumberedEntry(const std::string& text, int last, const std::string* names) {
    // At most three digits reach std::stoi, so it can neither throw nor overflow; a sign or a
    // space fails the digit test.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const int n = std::stoi(text);
    // A number whose entry does have a name gives 0, so a named entry is found by its name alone.
    // With names[7] empty, "7" and "007" both give 7, while "0" gives 0.
    return n >= 1 && n <= last && names[n].empty() ? n : 0;
}

int64_t CrinInt(const nlohmann::json& value) {
    return SaveEditor::Impl::I(value);
}

// Gives a reference into object, or to one shared null if object is no JSON object or lacks the
// key, so that lookups can be chained without checks. The reference lasts no longer than object
// does. The contains test is needed because operator[] on a const json must not be given a missing
// key.
const nlohmann::json& CrinMember(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kNull;
    return object.is_object() && object.contains(key) ? object[key] : kNull;
}

// The species' default name in the table the names are written with.
std::string CrinDefaultName(int sn, bool western) {
    // SpeciesIndex gives 0 for an unknown name, and that 0 ends here as an empty name instead of
    // reading table entry 0.
    if (sn < 1 || sn > tarvel_save::gamedata::kSpeciesCount) {
        return "";
    }
    const auto data = tarvel_save::gamedata::Current();
    return (western ? data->tables().SPECIES : data->tables().JP_SPECIES)[static_cast<size_t>(sn)];
}

// The table is read without a range test, so sn must be a valid species number; DrawCrinDialog
// calls this when sn is not 0. Two types with the same name are written once: Fire and Fire give
// "Fire", Grass and Poison give "Grass / Poison".
std::string CrinTypeLine(int sn) {
    const auto data = tarvel_save::gamedata::Current();
    const auto& base = data->tables().BASE[static_cast<size_t>(sn)];
    std::string line = tarvel_save::vorplin::TypeName(*data, base.type1).value_or("");
    const auto second = tarvel_save::vorplin::TypeName(*data, base.type2);
    if (second && !second->empty() && *second != line) {
        line += " / " + *second;
    }
    return line;
}

} // namespace

// The inverse of SpeciesText: gives the table number, or 0 for an empty or unknown name. Names
// must match exactly and the first match wins; a text such as "12" is accepted if entry 12 has no
// name.
int SaveEditorValues::SpeciesIndex(const std::string& name) {
    const auto data = tarvel_save::gamedata::Current();
    const auto& names = data->tables().SPECIES;
    // The name test in the loop condition skips the search for an empty name, which would
    // otherwise match the first unnamed entry.
    for (int n = 1; n <= tarvel_save::gamedata::kSpeciesCount && !name.empty(); ++n) {
        if (names[static_cast<size_t>(n)] == name) {
            return n;
        }
    }
    return CrinNumberedEntry(name, tarvel_save::gamedata::kSpeciesCount, names.data());
}

// Searches the move table the way SpeciesIndex searches the species; the pages read 0 as an empty
// slot.
int SaveEditorValues::MoveIndex(const std::string& name) {
    const auto data = tarvel_save::gamedata::Current();
    const auto& names = data->tables().MOVES;
    for (int m = 1; m <= tarvel_save::gamedata::kMoveCount && !name.empty(); ++m) {
        if (names[static_cast<size_t>(m)] == name) {
            return m;
        }
    }
    return CrinNumberedEntry(name, tarvel_save::gamedata::kMoveCount, names.data());
}

std::string SaveEditorValues::SpeciesText(int sn) {
    if (sn < 1 || sn > tarvel_save::gamedata::kSpeciesCount) {
        return "";
    }
    const std::string& name = tarvel_save::gamedata::Current()->tables().SPECIES[static_cast<size_t>(sn)];
    // Without the game's names a species is known by its number, as the model writes it.
    return name.empty() ? std::to_string(sn) : name;
}

// 0 and numbers out of range give an empty text, which is how the dialog marks a slot without a
// move.
std::string SaveEditorValues::MoveText(int m) {
    if (m < 1 || m > tarvel_save::gamedata::kMoveCount) {
        return "";
    }
    const std::string& name = tarvel_save::gamedata::Current()->tables().MOVES[static_cast<size_t>(m)];
    return name.empty() ? std::to_string(m) : name;
}

void SaveEditor::Impl::OpenCrin(CrinCtx ctx) {
    CrinDlg d;
    // This refers into ctx, so reads through it must come before ctx is moved into d below.
    const nlohmann::json& crin = ctx.crin;
    if (!crin.is_null()) {
        if (crin.is_object() && crin.contains("species")) {
            // A species that cannot be looked up leaves the field empty. The dialog still opens,
            // but cannot be finished until a species is chosen.
            try {
                d.species = SpeciesText(static_cast<int>(tarvel_save::vorplin::SpeciesLookup(crin["species"])));
            } catch (const std::exception&) {
                d.species.clear();
            }
        }
        d.nickname = CrinMember(crin, "nickname");
        d.level = static_cast<int>(CrinInt(CrinMember(crin, "level")));
        const nlohmann::json& moves = CrinMember(crin, "moves");
        for (size_t i = 0; i < 4; ++i) {
            // A record with fewer than four moves, or without a move list, gives null for the
            // remaining slots, which then keep the values CrinDlg starts with.
            const nlohmann::json& move = moves.is_array() && i < moves.size() ? moves[i] : nlohmann::json();
            if (move.is_null()) {
                continue;
            }
            try {
                d.moves[i] = MoveText(static_cast<int>(tarvel_save::vorplin::MoveLookup(CrinMember(move, "move"))));
            } catch (const std::exception&) {
                d.moves[i].clear();
            }
            d.moveBoosts[i] = static_cast<int>(CrinInt(CrinMember(move, "move_boost")));
        }
        d.otName = CrinMember(crin, "ot_name");
        d.otId = static_cast<int>(CrinInt(CrinMember(crin, "ot_id")));
        const nlohmann::json& genes = CrinMember(crin, "genes");
        for (size_t g = 0; g < 4; ++g) {
            // STAT_KEYS[0] belongs to HP, whose gene is worked out from these four, so reading
            // starts at key 1.
            d.genes[g] = static_cast<int>(CrinInt(CrinMember(genes, tarvel_save::vorplin::STAT_KEYS[g + 1])));
        }
        const nlohmann::json& se = CrinMember(crin, "stat_exp");
        for (size_t r = 0; r < 5; ++r) {
            d.se[r] = static_cast<int>(CrinInt(CrinMember(se, tarvel_save::vorplin::STAT_KEYS[r])));
        }
        d.preview = crin;
    } else {
        d.level = ctx.level;
        d.otName = ctx.otName;
        d.otId = ctx.otId;
    }
    d.ctx = std::move(ctx);
    // The dialog must be in place before RefreshPreview runs, since that works on dialogs.dlg and
    // not on d.
    dialogs.dlg = std::move(d);
    ResetFocus();
    if (!dialogs.dlg->species.empty()) {
        RefreshPreview();
    }
}

// Packs the fields of the open dialog into the request that MakeCrinRequest takes. The preview and
// the finish button share it, so both are built from the same values.
nlohmann::ordered_json SaveEditor::Impl::CrinRequest() const {
    const CrinDlg& d = *dialogs.dlg;
    nlohmann::ordered_json moves = nlohmann::ordered_json::array();
    for (size_t i = 0; i < 4; ++i) {
        // Empty slots are left out and the moves close up: with slots 1 and 3 filled the array has
        // two entries, each with its own boost count.
        if (!d.moves[i].empty()) {
            moves.push_back({{"move", d.moves[i]}, {"move_boost", d.moveBoosts[i]}});
        }
    }
    nlohmann::ordered_json genes = nlohmann::ordered_json::object();
    for (size_t g = 0; g < 4; ++g) {
        genes[tarvel_save::vorplin::STAT_KEYS[g + 1]] = d.genes[g];
    }
    nlohmann::ordered_json se = nlohmann::ordered_json::object();
    for (size_t r = 0; r < 5; ++r) {
        se[tarvel_save::vorplin::STAT_KEYS[r]] = d.se[r];
    }
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["species"] = d.species;
    request["level"] = d.level;
    // An empty nickname is sent as null, not as an empty text.
    request["nickname"] =
        tarvel_save::TextOf(d.nickname).empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(d.nickname);
    request["moves"] = std::move(moves);
    request["ot_name"] = nlohmann::ordered_json(d.otName);
    request["ot_id"] = d.otId;
    request["genes"] = std::move(genes);
    request["stat_exp"] = std::move(se);
    request["western"] = d.ctx.western;
    return request;
}

// Needs an open dialog. Without a species there is nothing to build, so the preview is set to null
// and no request is made.
void SaveEditor::Impl::RefreshPreview() {
    CrinDlg& d = *dialogs.dlg;
    if (d.species.empty()) {
        d.preview = nullptr;
        return;
    }
    try {
        const nlohmann::json made = tarvel_save::MakeCrinRequest(nlohmann::json(CrinRequest()));
        // Warnings are collected apart, and at() throws if a key is missing. A failure therefore
        // leaves the previous preview and warnings in place and changes the error text alone.
        std::vector<std::string> warnings;
        for (const nlohmann::json& warning : made.at("warnings")) {
            warnings.push_back(warning.is_string() ? warning.get<std::string>() : warning.dump());
        }
        d.preview = made.at("crin");
        d.warnings = std::move(warnings);
        d.error.clear();
    } catch (const std::exception& failure) {
        d.error = failure.what();
    }
}

void SaveEditor::Impl::SetSpecies(int sn) {
    CrinDlg& d = *dialogs.dlg;
    // The old number must be read before d.species is overwritten, because it tells whether the
    // nickname is still the old species' default name.
    const int old = SpeciesIndex(d.species);
    const std::string nick = tarvel_save::TextOf(d.nickname);
    // An empty or default nickname follows the species; one that was typed in stays.
    if (nick.empty() || nick == CrinDefaultName(old, d.ctx.western)) {
        d.nickname = CrinDefaultName(sn, d.ctx.western);
    }
    d.species = SpeciesText(sn);
    // Moves are filled in if the four slots are empty, so a set already chosen survives a change
    // of species. This comes before the refresh so that the preview includes them.
    if (d.moves[0].empty() && d.moves[1].empty() && d.moves[2].empty() && d.moves[3].empty()) {
        StartingMoves(sn);
    }
    RefreshPreview();
}

// Overwrites the four slots and sets their boosts to 0. A move number of 0 in the species row
// becomes an empty slot through MoveText, and an unknown species clears the slots. The preview is
// not refreshed here: SetSpecies does it afterwards, and the moves page reports a change.
void SaveEditor::Impl::StartingMoves(int sn) {
    CrinDlg& d = *dialogs.dlg;
    const auto data = tarvel_save::gamedata::Current();
    const bool known = sn >= 1 && sn <= tarvel_save::gamedata::kSpeciesCount;
    for (size_t k = 0; k < 4; ++k) {
        d.moves[k] = known ? MoveText(data->tables().BASE[static_cast<size_t>(sn)].moves[k]) : "";
        d.moveBoosts[k] = 0;
    }
}

// Draws a ball with the first type's colour above and the second's below. Both halves stay at
// 0x555555 when there is no species, its number is out of range or the lookup throws; a type
// without a name gets TypeColor's grey for null.
void SaveEditor::Impl::Ball(ImDrawList* dl, ImVec2 centre, float radius, const nlohmann::json& crin) const {
    uint32_t first = 0x555555;
    uint32_t second = 0x555555;
    if (crin.is_object() && crin.contains("species")) {
        try {
            const int64_t n = tarvel_save::vorplin::SpeciesLookup(crin["species"]);
            if (n >= 1 && n <= tarvel_save::gamedata::kSpeciesCount) {
                const auto data = tarvel_save::gamedata::Current();
                const auto& row = data->tables().BASE[static_cast<size_t>(n)];
                const auto name1 = tarvel_save::vorplin::TypeName(*data, row.type1);
                const auto name2 = tarvel_save::vorplin::TypeName(*data, row.type2);
                first = TypeColor(name1 ? name1->c_str() : nullptr);
                second = TypeColor(name2 ? name2->c_str() : nullptr);
            }
        } catch (const std::exception&) {
            first = second = 0x555555;
        }
    }
    const float pi = 3.14159265f;
    // Screen y grows downwards, so the angles from pi to 2 pi trace the upper half.
    dl->PathArcTo(centre, radius, pi, 2 * pi, 16);
    dl->PathFillConvex(Col(first));
    dl->PathArcTo(centre, radius, 0, pi, 16);
    dl->PathFillConvex(Col(second));
    dl->AddCircle(centre, radius, Col(0x0B0E13), 32, S(1.5f));
}

void SaveEditor::Impl::DrawCrinDialog() {
    if (!dialogs.dlg) {
        return;
    }
    // 0 means no known species: it keeps the ball grey, selects the plain title and blocks
    // finishing.
    const int sn = SpeciesIndex(dialogs.dlg->species);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    nlohmann::json ballOf = nlohmann::json::object();
    if (sn != 0) {
        ballOf["species"] = dialogs.dlg->species;
    }
    Ball(ImGui::GetWindowDrawList(), ImVec2(origin.x + S(16), origin.y + S(18)), S(15), ballOf);

    ImGui::SetCursorScreenPos(ImVec2(origin.x + S(40), origin.y));
    ImGui::BeginGroup();
    std::string title;
    if (sn != 0) {
        const std::string nick = tarvel_save::TextOf(dialogs.dlg->nickname);
        title = Show(nick.empty() ? dialogs.dlg->species : nick);
    } else {
        title = dialogs.dlg->ctx.crin.is_null() ? "New Vorplin" : CrinName(dialogs.dlg->ctx.crin);
    }
    if (st->game != nullptr) {
        ImGui::PushFont(st->game);
    }
    ImGui::TextUnformatted(title.c_str());
    if (st->game != nullptr) {
        ImGui::PopFont();
    }
    const std::string subtitle = sn == 0 ? dialogs.dlg->ctx.title
                                         : "#" + Pad(sn, 3) + " " + Show(dialogs.dlg->species) + " \xC2\xB7 Lv " +
                                               std::to_string(dialogs.dlg->level) + " \xC2\xB7 " + CrinTypeLine(sn) +
                                               "   (" + dialogs.dlg->ctx.title + ")";
    Hint(subtitle);
    ImGui::EndGroup();
    ImGui::Spacing();

    if (st->setDefaultFocus) {
        st->setDefaultFocus();
    }
    const int tab = Seg("tabs", {"Vorplin", "Moves", "Stats"}, dialogs.dlg->tab, 110);
    // A negative result is taken as no choice. The focus is reset on a real change because the
    // widgets of the previous page are no longer drawn.
    if (tab >= 0 && tab != dialogs.dlg->tab) {
        dialogs.dlg->tab = tab;
        ResetFocus();
    }
    ImGui::Separator();
    ImGui::Spacing();

    bool changed = false;
    if (dialogs.dlg->tab == 0) {
        changed = CrinPageVorplin(sn);
    } else if (dialogs.dlg->tab == 1) {
        changed = CrinPageMoves(sn);
    } else {
        changed = CrinPageStats();
    }
    // A picker choice may have closed nothing but changed the fields; the dialog is still open here.
    if (!dialogs.dlg) {
        return;
    }
    // One refresh covers whatever the page changed in this frame, and it comes before the error is
    // drawn and tested below.
    if (changed) {
        RefreshPreview();
    }

    ImGui::Spacing();
    if (!dialogs.dlg->error.empty()) {
        Hint(dialogs.dlg->error, kRed);
    }
    for (const std::string& warning : dialogs.dlg->warnings) {
        Hint("! " + warning, kWarn);
    }
    ImGui::Separator();
    ImGui::Spacing();

    if (dialogs.dlg->ctx.onRemove) {
        if (DangerBtn("Remove", 90)) {
            // The callback is stored inside the dialog, so it is moved out before reset destroys
            // it. It runs with the dialog already closed, and the return keeps the code below from
            // reading the empty dlg.
            std::function<void()> remove = std::move(dialogs.dlg->ctx.onRemove);
            dialogs.dlg.reset();
            ResetFocus();
            remove();
            return;
        }
        ImGui::SameLine();
    }
    if (Btn("Cancel", 90)) {
        dialogs.dlg.reset();
        ResetFocus();
        return;
    }
    ImGui::SameLine();
    const bool canFinish = sn != 0 && dialogs.dlg->error.empty();
    ImGui::BeginDisabled(!canFinish);
    const bool finish = ColorBtn(dialogs.dlg->ctx.crin.is_null() ? "Add" : "Done", kGreen, 90);
    ImGui::EndDisabled();
    // canFinish is tested again because BeginDisabled blocks ImGui's own clicks, while the button
    // also reports a press from Nav(), which asks the host's hook.
    if (finish && canFinish) {
        nlohmann::json made;
        // If building fails the dialog stays open, and the error text keeps the finish button
        // disabled until a later refresh succeeds.
        try {
            made = tarvel_save::MakeCrinRequest(nlohmann::json(CrinRequest())).at("crin");
        } catch (const std::exception& failure) {
            dialogs.dlg->error = failure.what();
            return;
        }
        // As with Remove, the callback is taken out before the dialog is closed. An empty onDone
        // means that the dialog simply closes.
        std::function<void(const nlohmann::json&)> done = std::move(dialogs.dlg->ctx.onDone);
        dialogs.dlg.reset();
        ResetFocus();
        if (done) {
            done(made);
        }
    }
}

// Returns true if a field was edited, so that the caller refreshes. A species choice is not
// reported this way: its callback goes through SetSpecies, which refreshes the preview itself.
bool SaveEditor::Impl::CrinPageVorplin(int sn) {
    bool changed = false;
    Label("Species", 150);
    const std::string caption = sn == 0 ? "Choose a species" : "#" + Pad(sn, 3) + " " + Show(dialogs.dlg->species);
    PickButton("species", caption, 240, [this, sn] {
        OpenPicker("Species", SpeciesItems(false), sn, [this](int chosen) {
            // The callback is kept by the picker and runs after this page has returned, so it must
            // check that the dialog still exists.
            if (dialogs.dlg) {
                SetSpecies(chosen);
            }
        });
    });
    const bool western = dialogs.dlg->ctx.western;
    // One more than the 10 or 5 characters named in the hint below. The trainer's name uses the
    // same size.
    const size_t size = western ? 11 : 6;
    Label("Nickname", 150);
    if (const auto nick = NameField("##nick", dialogs.dlg->nickname, size, 150, western)) {
        // Clearing the nickname brings back the species' default name, which is an empty text
        // while no species is chosen.
        dialogs.dlg->nickname = nick->empty() ? CrinDefaultName(sn, western) : *nick;
        changed = true;
    }
    Label("Level (1-100)", 150);
    if (const auto [level, moved] = IntField("level", dialogs.dlg->level, 1, 100, 70, 1); moved) {
        dialogs.dlg->level = static_cast<int>(level);
        changed = true;
    }
    Label("Original trainer", 150);
    if (const auto ot = NameField("##ot", dialogs.dlg->otName, size, 150, western)) {
        dialogs.dlg->otName = *ot;
        changed = true;
    }
    Label("Trainer ID", 150);
    if (const auto [id, moved] = IntField("otid", dialogs.dlg->otId, 0, 65535, 80, 1); moved) {
        dialogs.dlg->otId = static_cast<int>(id);
        changed = true;
    }
    ImGui::Spacing();
    Hint(western ? "Names use the Tobik alphabet: up to 10 capital letters, digits and a few symbols. Experience, HP "
                   "and MP are filled in to match the level, as for a freshly caught Vorplin."
                 : "Names are up to 5 Japanese characters, typed in romaji (capitals: katakana, small letters: "
                   "hiragana). Experience, HP and MP are filled in to match the level, as for a freshly caught "
                   "Vorplin. A Vorplin from a Western cartridge keeps its English names in the save's .western file; "
                   "changing its names or genes here makes it a Japanese one.");
    return changed;
}

// Returns true for a changed boost or for the starting moves; a move picked from the list is
// refreshed by its own callback.
bool SaveEditor::Impl::CrinPageMoves(int sn) {
    bool changed = false;
    const auto data = tarvel_save::gamedata::Current();
    for (size_t i = 0; i < 4; ++i) {
        // The slots use the same widget names, so the slot number goes on the ID stack to keep
        // them apart.
        ImGui::PushID(static_cast<int>(i));
        const int m = MoveIndex(dialogs.dlg->moves[i]);
        const float lineStart = ImGui::GetCursorPosX();
        PickButton("move", m == 0 ? "- no move -" : MoveText(m), 190, [this, i, m] {
            OpenPicker("Move " + std::to_string(i + 1), MoveItems(), m, [this, i](int chosen) {
                if (!dialogs.dlg) {
                    return;
                }
                dialogs.dlg->moves[i] = MoveText(chosen);
                // Choice 0 empties the slot, and its boosts are dropped with it so that they do
                // not pass to a move chosen later.
                if (chosen == 0) {
                    dialogs.dlg->moveBoosts[i] = 0;
                }
                RefreshPreview();
            });
        });
        if (m != 0) {
            const auto& row = data->tables().MOVE_DATA[static_cast<size_t>(m)];
            const std::string type = tarvel_save::vorplin::TypeName(*data, row.type).value_or("");
            char typeText[64];
            // Pads the name to eight characters, so "Ice" gets five spaces; the buffer cuts a name
            // after 63 bytes.
            std::snprintf(typeText, sizeof typeText, "%-8s", type.c_str());
            ImGui::SameLine();
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(ColV(TypeColor(type.c_str())), "%s", typeText);
            // The offset is measured from the start of the row, so the boost buttons line up
            // whatever the width of the type name.
            ImGui::SameLine(lineStart + S(330));
            std::vector<std::string> labels;
            // The position in the list is the boost count, so the index from Seg can be stored as
            // it is. For k = 2 the label ends in "(+2)".
            for (int k = 0; k <= 3; ++k) {
                std::string label = std::to_string(tarvel_save::vorplin::MaxMp(m, k)) + " MP";
                if (k > 0) {
                    label += " (+" + std::to_string(k) + ")";
                }
                labels.push_back(std::move(label));
            }
            const int boost = Seg("moveboost", labels, dialogs.dlg->moveBoosts[i], 86);
            if (boost >= 0 && boost != dialogs.dlg->moveBoosts[i]) {
                dialogs.dlg->moveBoosts[i] = boost;
                changed = true;
            }
        }
        ImGui::PopID();
    }
    ImGui::Spacing();
    ImGui::BeginDisabled(sn == 0);
    const bool starting = Btn("Use starting moves");
    ImGui::EndDisabled();
    // The species is tested again because Btn can report a press from Nav() even while disabled.
    if (starting && sn != 0) {
        StartingMoves(sn);
        changed = true;
    }
    ImGui::SameLine();
    Hint("Any move can be chosen; the game does not check whether the species can learn it. Move Boosts add a fifth "
         "of the base MP each, at most 7 per boost, up to 63 MP.");
    return changed;
}

bool SaveEditor::Impl::CrinPageStats() {
    bool changed = false;
    // stats points into this preview, so the preview must not be replaced while the table is
    // drawn. Edits here just set changed; the caller refreshes after the page has returned, and
    // the new stats appear in the next frame.
    const nlohmann::json& preview = dialogs.dlg->preview;
    const nlohmann::json* stats = nullptr;
    if (preview.is_object() && preview.contains("_info") && preview["_info"].is_object() &&
        preview["_info"].contains("stats")) {
        stats = &preview["_info"]["stats"];
    }
    if (ImGui::BeginTable("stats", 4, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, S(80));
        ImGui::TableSetupColumn("gene (0-15)", ImGuiTableColumnFlags_WidthFixed, S(st->handheld ? 170 : 130));
        ImGui::TableSetupColumn("Stat Exp (0-65535)", ImGuiTableColumnFlags_WidthFixed, S(st->handheld ? 200 : 160));
        ImGui::TableSetupColumn("Stat", ImGuiTableColumnFlags_WidthFixed, S(60));
        ImGui::TableHeadersRow();
        for (size_t r = 0; r < 5; ++r) {
            ImGui::PushID(static_cast<int>(r));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(kStatNames[r]);
            ImGui::TableNextColumn();
            if (r == 0) {
                const auto& g = dialogs.dlg->genes;
                // The lowest bit of each gene becomes one bit of the HP gene, Attack's the
                // highest. Genes 15, 14, 13 and 10 have the low bits 1, 0, 1 and 0, which gives 8
                // + 0 + 2 + 0 = 10.
                const int hpGene = (g[0] & 1) * 8 + (g[1] & 1) * 4 + (g[2] & 1) * 2 + (g[3] & 1);
                ImGui::AlignTextToFramePadding();
                ImGui::TextDisabled("%d (auto)", hpGene);
                Tip("The HP gene comes from the other four");
            } else if (const auto [gene, moved] = IntField("gene", dialogs.dlg->genes[r - 1], 0, 15, 40, 1); moved) {
                dialogs.dlg->genes[r - 1] = static_cast<int>(gene);
                changed = true;
            }
            ImGui::TableNextColumn();
            if (const auto [se, moved] = IntField("se", dialogs.dlg->se[r], 0, 65535, 70, 256); moved) {
                dialogs.dlg->se[r] = static_cast<int>(se);
                changed = true;
            }
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            // Without stats in the preview, as when it is null, the column shows a dash.
            if (stats != nullptr) {
                ImGui::Text("%d", static_cast<int>(CrinInt(CrinMember(*stats, tarvel_save::vorplin::STAT_KEYS[r]))));
            } else {
                ImGui::TextUnformatted("-");
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (Btn("Perfect stats")) {
        // Four genes of 15 make the HP gene 8 + 4 + 2 + 1 = 15 as well.
        dialogs.dlg->genes = {15, 15, 15, 15};
        dialogs.dlg->se = {65535, 65535, 65535, 65535, 65535};
        changed = true;
    }
    ImGui::SameLine();
    if (Btn("No training")) {
        // Sets the five training values to 0 and leaves the genes as they are.
        dialogs.dlg->se = {};
        changed = true;
    }
    ImGui::SameLine();
    Hint("genes are the hidden values a Vorplin is born with; Stat Exp is the training from battles.");
    return changed;
}

} // namespace Port
