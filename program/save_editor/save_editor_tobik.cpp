// The page of one Western Tobik save: trainer and badges, party, the twelve PC boxes, bag and PC items, and the
// catalogue. Every change goes to the record's cur in place; the save step writes it back.

#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"
#include "save_model/tarvel_save_tobik.h"

#include <imgui.h>

#include <set>

namespace Port {

using namespace SaveEditorColors;
using SaveEditorText::Pad;
using SaveEditorText::Show;

namespace {

// Fills for the catalogue grid; a species in neither list gets kButton.
constexpr uint32_t kTobikCaught = 0x1F4D2C;
constexpr uint32_t kTobikSeen = 0x3D3A1E;

// Anything but an array counts as 0, so an object or a null in place of a list is not counted by
// its members.
size_t TobikCount(const nlohmann::json& list) {
    return list.is_array() ? list.size() : 0;
}

// Gives the catalogue a quick lookup by number. Duplicates merge, and anything but an array gives
// an empty set.
std::set<int64_t> TobikSet(const nlohmann::json& list) {
    std::set<int64_t> numbers;
    if (list.is_array()) {
        for (const nlohmann::json& n : list) {
            numbers.insert(SaveEditor::Impl::I(n));
        }
    }
    return numbers;
}

// The set's order carries over, so a stored list is ascending and without duplicates: [25, 4, 25]
// read by TobikSet comes back as [4, 25].
nlohmann::json TobikList(const std::set<int64_t>& numbers) {
    return nlohmann::json(std::vector<int64_t>(numbers.begin(), numbers.end()));
}

} // namespace

// The range check on gi is made here alone: TobikTrainer, TobikBoxes and TobikCatalon index
// doc.tobiks with it unchecked, so they must be reached through this page or with an index already
// known to be valid.
void SaveEditor::Impl::PageTobik(int gi) {
    if (gi < 0 || static_cast<size_t>(gi) >= doc.tobiks.size()) {
        return;
    }
    Document::Tobik& t = doc.tobiks[static_cast<size_t>(gi)];
    nlohmann::json& d = t.cur;
    const nlohmann::json& trainer = Member(d, "trainer");
    Heading((t.label + " \xC2\xB7 " + t.title).c_str());
    Hint(Show(tarvel_save::TextOf(Member(trainer, "name"))) + " (ID " + Pad(I(Member(trainer, "id")), 5) +
         ") \xC2\xB7 " + t.name);
    // JSON equality also compares the type, so only a stored boolean false shows the warning; a
    // null or a 0 does not.
    if (Member(d, "valid") == false) {
        Hint("The Tobik game will report this save as corrupted: its checksum does not match. Saving here rewrites "
             "the checksum.",
             kWarn);
    }
    ImGui::Spacing();
    size_t boxed = 0;
    if (Member(d, "boxes").is_array()) {
        for (const nlohmann::json& pcBox : d["boxes"]) {
            boxed += TobikCount(pcBox);
        }
    }
    const std::vector<std::string> tabs{"Trainer", "Party (" + std::to_string(TobikCount(Member(d, "party"))) + ")",
                                        "PC boxes (" + std::to_string(boxed) + ")", "Items",
                                        "Catalon (" +
                                            std::to_string(TobikCount(Member(Member(d, "catalon"), "owned"))) + ")"};
    // Capping at 4 highlights the last tab for a larger stored number, which agrees with the final
    // else below that draws the catalogue.
    const int pressed = Seg("tabs", tabs, std::min(view.tobikTab, 4));
    if (pressed >= 0 && pressed != std::min(view.tobikTab, 4)) {
        view.tobikTab = pressed;
        ResetFocus();
    }
    ImGui::Separator();
    ImGui::Spacing();

    // Rebuilt on each call from the edited trainer, so a new name or ID is picked up the next time
    // the page is drawn.
    CrinCtx ctx;
    ctx.title = t.label;
    ctx.otName = tarvel_save::TextOf(Member(trainer, "name"));
    ctx.otId = static_cast<int>(I(Member(trainer, "id")));
    ctx.level = 5;
    ctx.western = true;
    if (view.tobikTab == 0) {
        TobikTrainer(gi);
    } else if (view.tobikTab == 1) {
        // The callback keeps the index and looks the record up when it runs, so it does not depend
        // on references local to this call. The list is changed first and doc.Changed() follows.
        const ListEdit edit = [this, gi](const Change& change) {
            change(doc.tobiks[static_cast<size_t>(gi)].cur["party"]);
            doc.Changed();
        };
        // A copy, so the cells being drawn stay intact if an edit changes the list in cur
        // meanwhile. The item lists below are copied for the same reason.
        const nlohmann::json party = Member(d, "party");
        BoxCells("party", party, 6, ctx, false, edit, 190);
        Hint("Up to 6 Vorplin; the party always keeps at least one. Level and stats are recalculated when saving.");
    } else if (view.tobikTab == 2) {
        TobikBoxes(gi, ctx);
    } else if (view.tobikTab == 3) {
        Heading("Bag");
        const ListEdit bag = [this, gi](const Change& change) {
            change(doc.tobiks[static_cast<size_t>(gi)].cur["bag"]);
            doc.Changed();
        };
        ItemRows("bag", nlohmann::json(Member(d, "bag")), 20, bag, "The bag is empty.");
        ImGui::Spacing();
        Heading("PC items");
        const ListEdit pc = [this, gi](const Change& change) {
            change(doc.tobiks[static_cast<size_t>(gi)].cur["pc_items"]);
            doc.Changed();
        };
        ItemRows("pc", nlohmann::json(Member(d, "pc_items")), 50, pc, "No items stored in the PC.");
    } else {
        TobikCatalon(gi);
    }
}

void SaveEditor::Impl::TobikTrainer(int gi) {
    nlohmann::json& tr = doc.tobiks[static_cast<size_t>(gi)].cur["trainer"];
    // Holds a reference to the trainer, so it is for use within this call only. Each widget below
    // reports a change just in the frame it happens, and the value has to be stored right then or
    // it is lost.
    const auto store = [this, &tr](const char* key, nlohmann::json value) {
        tr[key] = std::move(value);
        doc.Changed();
    };
    Label("Player name", 160);
    // The size 8 includes one place beyond the letters: NameField reports 7 as the longest name.
    if (const auto name = NameField("##name", Member(tr, "name"), 8, 150, true)) {
        store("name", *name);
    }
    Label("Rival name", 160);
    if (const auto name = NameField("##rival", Member(tr, "rival"), 8, 150, true)) {
        store("rival", *name);
    }
    Label("Trainer ID", 160);
    if (const auto [v, moved] = IntField("id", I(Member(tr, "id")), 0, 65535, 70, 1); moved) {
        store("id", v);
    }
    Label("Money", 160);
    if (const auto [v, moved] = IntField("money", I(Member(tr, "money")), 0, 999999, 80, 1000); moved) {
        store("money", v);
    }
    if (doc.tobiks[static_cast<size_t>(gi)].kind == "cirvan") {
        Label("Species025's friendship", 160);
        if (const auto [v, moved] = IntField("happiness", I(Member(tr, "species025_happiness")), 0, 255, 40, 10);
            moved) {
            store("species025_happiness", v);
        }
    }
    Label("Play time", 160);
    const nlohmann::json& playtime = Member(tr, "playtime");
    ImGui::Text("%d:%s:%s", static_cast<int>(I(Member(playtime, "hours"))),
                Pad(I(Member(playtime, "minutes")), 2).c_str(), Pad(I(Member(playtime, "seconds")), 2).c_str());
    Hint("Changing the trainer ID makes the game treat your own Vorplin as traded ones (they obey only with the right "
         "badges).");
    ImGui::Spacing();
    Heading("Badges");
    // The position in this list is also the bit number in "badges": names[i] belongs to bit i.
    const auto names = tarvel_save::tobik::BADGE_NAMES();
    for (int i = 0; i < 8; ++i) {
        ImGui::PushID(i);
        if (i > 0) {
            SameLineWrap(S(130));
        }
        // Read again for each badge, so a change stored earlier in this loop is not overwritten by
        // an older value.
        const int64_t badges = I(Member(tr, "badges"));
        bool on = (badges >> i & 1) != 0;
        const std::string caption = names[static_cast<size_t>(i)] + " Badge";
        if (Check(caption.c_str(), &on)) {
            // Changes one bit and keeps the others. With badges at 5 (bits 0 and 2), ticking badge
            // 1 gives 5 | 2 = 7, and clearing badge 0 gives 5 & ~1 = 4.
            store("badges", on ? (badges | (int64_t{1} << i)) : (badges & ~(int64_t{1} << i)));
        }
        ImGui::PopID();
    }
    if (Btn("All badges")) {
        // 255 is the eight badge bits set together; this replaces the whole number instead of
        // merging into it.
        store("badges", 255);
    }
    ImGui::SameLine();
    if (Btn("No badges")) {
        store("badges", 0);
    }
}

void SaveEditor::Impl::TobikBoxes(int gi, const CrinCtx& ctx) {
    const nlohmann::json& d = doc.tobiks[static_cast<size_t>(gi)].cur;
    const nlohmann::json& boxes = Member(d, "boxes");
    // Returns a copy, and an empty list for a box the save does not hold, so the navigation can
    // offer twelve boxes even when "boxes" is shorter or not an array.
    const auto boxAt = [&boxes](int i) -> nlohmann::json {
        return boxes.is_array() && i >= 0 && static_cast<size_t>(i) < boxes.size() ? boxes[static_cast<size_t>(i)]
                                                                                   : nlohmann::json::array();
    };
    // Compared with a zero-based index: a stored 0 marks "Box 1" as current.
    const int64_t current = I(Member(d, "current_box"));
    // The view keeps its box number between frames, so it is brought into 0 to 11 before anything
    // uses it.
    view.tobikBox = std::clamp(view.tobikBox, 0, 11);
    BoxNav("box", 12, &view.tobikBox, [&](int i) {
        std::string label = "Box " + std::to_string(i + 1) + "  (" + std::to_string(TobikCount(boxAt(i))) + "/20)";
        return current == i ? label + "  \xC2\xB7 current" : label;
    });
    // Read after BoxNav, which can change view.tobikBox through the pointer. The fixed copy also
    // ties a later answer to the box the question named, even if the view has moved on.
    const int b = view.tobikBox;
    const ListEdit edit = [this, gi, b](const Change& change) {
        nlohmann::json& all = doc.tobiks[static_cast<size_t>(gi)].cur["boxes"];
        // Indexing a mutable JSON array past its end would lengthen it with nulls. An edit to an
        // absent box is dropped instead, and the document is not marked as changed.
        if (!all.is_array() || static_cast<size_t>(b) >= all.size()) {
            return;
        }
        change(all[static_cast<size_t>(b)]);
        doc.Changed();
    };
    const nlohmann::json shown = boxAt(b);
    if (TobikCount(shown) > 0) {
        ImGui::SameLine();
        if (DangerBtn("Empty this box")) {
            // The answer arrives after this call has returned, so the handler takes its own copy
            // of edit, which holds gi and b by value.
            Ask("Empty PC box " + std::to_string(b + 1) + "?", "Empty",
                [edit] { edit([](nlohmann::json& list) { list = nlohmann::json::array(); }); });
        }
    }
    ImGui::Spacing();
    BoxCells("box", shown, 20, ctx, true, edit, 190);
}

void SaveEditor::Impl::TobikCatalon(int gi) {
    nlohmann::json& catalon = doc.tobiks[static_cast<size_t>(gi)].cur["catalon"];
    // Working copies of both lists; a press below updates the sets and then writes both lists
    // back.
    std::set<int64_t> owned = TobikSet(Member(catalon, "owned"));
    std::set<int64_t> seen = TobikSet(Member(catalon, "seen"));
    Hint(std::to_string(owned.size()) + " caught \xC2\xB7 " + std::to_string(seen.size()) +
         " seen \xC2\xB7 pick a Vorplin to change it (not seen -> seen -> caught)");
    if (Btn("Mark all caught")) {
        std::set<int64_t> all;
        for (int s = 1; s <= tarvel_save::gamedata::kSpeciesCount; ++s) {
            all.insert(s);
        }
        catalon["owned"] = TobikList(all);
        catalon["seen"] = TobikList(all);
        doc.Changed();
        // The sets above were read before this change, so the grid is left out for this frame
        // instead of being drawn from old contents.
        return;
    }
    ImGui::SameLine();
    if (DangerBtn("Clear Catalon")) {
        Ask("Clear the whole Catalon?", "Clear", [this, gi] {
            // Looks the record up again because this runs on the answer, when the local reference
            // to the catalogue is gone.
            nlohmann::json& c = doc.tobiks[static_cast<size_t>(gi)].cur["catalon"];
            c["owned"] = nlohmann::json::array();
            c["seen"] = nlohmann::json::array();
            doc.Changed();
        });
    }
    ImGui::Spacing();
    const float w = st->handheld ? 150.0f : 128.0f;
    const auto data = tarvel_save::gamedata::Current();
    for (int s = 1; s <= tarvel_save::gamedata::kSpeciesCount; ++s) {
        ImGui::PushID(s);
        // Species count from 1 but grid positions from 0, hence s - 1.
        GridNext(s - 1, w);
        const std::string caption = Pad(s, 3) + " " + Show(data->tables().SPECIES[static_cast<size_t>(s)]);
        // Caught is tested first, so a species in both lists, as a caught one normally is, gets
        // the caught colour.
        const uint32_t colour = owned.count(s) != 0 ? kTobikCaught : seen.count(s) != 0 ? kTobikSeen : kButton;
        const bool press = ColorBtn(caption.c_str(), colour, w);
        // Popped before the continue below, so the id stack stays balanced whether or not the
        // button was pressed.
        ImGui::PopID();
        if (!press) {
            continue;
        }
        // One press moves a species one step round the cycle. For number 7 in neither list, the
        // first press adds it to seen, the second adds it to owned while it stays in seen, and the
        // third removes it from both. One listed as owned but not seen is also cleared completely.
        if (owned.count(s) != 0) {
            owned.erase(s);
            seen.erase(s);
        } else if (seen.count(s) != 0) {
            owned.insert(s);
        } else {
            seen.insert(s);
        }
        catalon["owned"] = TobikList(owned);
        catalon["seen"] = TobikList(seen);
        doc.Changed();
    }
}

} // namespace Port
