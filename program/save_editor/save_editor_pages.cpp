// The console save's list pages: registered teams, QZX boxes, item storage and the saved tournament. Each
// change runs through the list-record edit step, or for the tournament through the roster store.

#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

namespace Port {

using namespace SaveEditorColors;
using SaveEditorText::Show;

namespace {

// Stands in where no trainer name is stored: for creatures added to an empty list, for a team that
// has no name, and for an item box that gets its first item while unnamed.
constexpr const char* kPagesDefaultTrainer = "ソラト";
// Marks an unused place in the saved tournament's roster. It is a string, not an object, which is
// how PageRun tells it from a creature.
constexpr const char* kPagesFiller = "fill:00*45";

// The trainer of a list's first creature, for the creatures added to it.
void PagesTrainerOfFirst(const nlohmann::json& list, SaveEditor::Impl::CrinCtx& ctx) {
    // Only the first creature is consulted, even when the list mixes trainers. The emptiness test
    // must come before list[0], which needs an element to exist.
    if (list.is_array() && !list.empty()) {
        ctx.otName = tarvel_save::TextOf(SaveEditor::Impl::Member(list[0], "ot_name"));
        ctx.otId = static_cast<int>(SaveEditor::Impl::I(SaveEditor::Impl::Member(list[0], "ot_id")));
    } else {
        ctx.otName = kPagesDefaultTrainer;
        ctx.otId = 0;
    }
}

} // namespace

// Draws from a copy of the chosen slot's record and sends each change through EditTeamAt or
// EditList, so the references taken into the copy stay valid when an edit alters doc.cur in the
// middle of a frame.
void SaveEditor::Impl::PageTeams() {
    Heading("Registered teams");
    Hint("Teams saved with とうろく (Register). There are 16 slots.");
    ImGui::Spacing();
    for (int s = 0; s < 16; ++s) {
        ImGui::PushID(s);
        // Four buttons to a row: slots 0, 4, 8 and 12 each start a new line.
        if (s % 4 != 0) {
            ImGui::SameLine();
        }
        const nlohmann::json rec = ValidOrEmpty("teams", s);
        std::string label = std::to_string(s + 1) + "  ";
        // A slot counts as used only with flag bit 0 set and at least one entry, so a slot that
        // has just a name still reads "empty" here.
        if (TeamRegistered(rec)) {
            const std::string name = Show(tarvel_save::TextOf(Member(rec, "name")));
            label += (name.empty() ? "(no name)" : name) + " \xC2\xB7 " + std::to_string(Member(rec, "entries").size());
        } else {
            label += "empty";
        }
        if (ColorBtn(label.c_str(), s == view.slot ? kSelected : kButton, 150)) {
            view.slot = s;
        }
        ImGui::PopID();
    }
    ImGui::Spacing();
    ImGui::Separator();
    // Read after the buttons, so a click above already decides which team the rest of this frame
    // shows.
    const int s = view.slot;
    const nlohmann::json t = ValidOrEmpty("teams", s);

    Label("Trainer", 160);
    if (const auto name = NameField("##tname", Member(t, "name"), 6, 150, false)) {
        EditTeamAt(s, [&name](nlohmann::json& rec) { rec["name"] = *name; });
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("  ID");
    ImGui::SameLine();
    if (const auto [id, moved] = IntField("tid", I(Member(t, "trainer_id")), 0, 65535, 70, 1); moved) {
        // The init-capture gives the lambda its own copy of id, as a structured binding cannot be
        // captured directly before C++20.
        EditTeamAt(s, [id = id](nlohmann::json& rec) { rec["trainer_id"] = id; });
    }
    if (TeamRegistered(t)) {
        ImGui::SameLine();
        if (DangerBtn("Delete team")) {
            // The slot is captured by value and looked up again inside, because this page's locals
            // are gone if the callback runs in a later frame. The array and size test then guards
            // against a list that no longer has that slot.
            Ask("Delete this team?", "Delete", [this, s] {
                nlohmann::json& teams = doc.cur["teams"];
                if (!teams.is_array() || static_cast<size_t>(s) >= teams.size()) {
                    return;
                }
                EditList(teams[static_cast<size_t>(s)], [](nlohmann::json& rec) {
                    // Drops the keys that start with an underscore, except "_footer", before the
                    // plain fields are blanked. rfind with position 0 tests only the start of the
                    // key. erase returns the following iterator, so the loop must not step again
                    // after a removal.
                    for (auto it = rec.begin(); it != rec.end();) {
                        it = it.key().rfind('_', 0) == 0 && it.key() != "_footer" ? rec.erase(it) : std::next(it);
                    }
                    rec["flags"] = 0;
                    rec["name"] = "";
                    rec["second_name"] = "";
                    rec["trainer_id"] = 0;
                    // The record itself stays in the list as an empty one, so the other teams keep
                    // their slot numbers.
                    rec["entries"] = nlohmann::json::array();
                });
            });
        }
    }
    ImGui::Spacing();

    CrinCtx ctx;
    ctx.title = "Team " + std::to_string(s + 1);
    const std::string owner = tarvel_save::TextOf(Member(t, "name"));
    // Both branches must be json for the conditional to compile. A stored name is handed on as its
    // original json value; the text in owner only decides whether there is one.
    ctx.otName = owner.empty() ? nlohmann::json(kPagesDefaultTrainer) : Member(t, "name");
    ctx.otId = static_cast<int>(I(Member(t, "trainer_id")));
    ctx.level = 30;
    ctx.western = false;
    const nlohmann::json& entries = Member(t, "entries");
    // Anything but a list counts as no members, which leaves just the add card on screen.
    const size_t n = entries.is_array() ? entries.size() : 0;
    for (size_t j = 0; j < n; ++j) {
        ImGui::PushID(std::to_string(j).c_str());
        GridNext(static_cast<int>(j), 210);
        if (CrinCard("card", entries[j], 210)) {
            CrinCtx card = ctx;
            card.crin = entries[j];
            // Replaces member j by its index. The index is tested again against the record being
            // edited, since that list may have become shorter since this card was drawn.
            card.onDone = [this, s, j](const nlohmann::json& made) {
                EditTeamAt(s, [j, &made](nlohmann::json& rec) {
                    if (rec["entries"].is_array() && j < rec["entries"].size()) {
                        rec["entries"][j] = made;
                    }
                });
            };
            card.onRemove = [this, s, j] {
                EditTeamAt(s, [j](nlohmann::json& rec) {
                    if (rec["entries"].is_array() && j < rec["entries"].size()) {
                        rec["entries"].erase(j);
                    }
                });
            };
            OpenCrin(std::move(card));
        }
        ImGui::PopID();
    }
    // The add card takes the grid place after the last member and disappears at six, which is what
    // keeps this page from growing a team past its limit.
    if (n < 6) {
        GridNext(static_cast<int>(n), 210);
        if (EmptyCard("add", "+ Add Vorplin", 210, true)) {
            // Starts from the shared context alone, with no crin and no onRemove set here, as
            // there is no existing member to show or remove.
            CrinCtx card = ctx;
            card.onDone = [this, s](const nlohmann::json& made) {
                EditTeamAt(s, [&made](nlohmann::json& rec) {
                    // push_back throws on a json value that is neither null nor a list, so a
                    // malformed entries value is first replaced by an empty list.
                    if (!rec["entries"].is_array()) {
                        rec["entries"] = nlohmann::json::array();
                    }
                    rec["entries"].push_back(made);
                    // An unnamed team gets the same default name that ctx.otName offered for its
                    // new member, so team and creature agree.
                    if (tarvel_save::TextOf(Member(rec, "name")).empty()) {
                        rec["name"] = kPagesDefaultTrainer;
                    }
                });
            };
            OpenCrin(std::move(card));
        }
    }
    ImGui::Spacing();
    Hint("Up to 6 Vorplin per team.");
}

void SaveEditor::Impl::PageBoxes() {
    Heading("QZX boxes");
    Hint("QZXのボックス: the Vorplin stored on the QZX cartridge with せいとん (Organize), 4 boxes with room for 30 "
         "each. Moving Vorplin to and from a Tobik cartridge is done in the game.");
    // Clamped before BoxNav uses it and before it becomes an index. b is read only after BoxNav,
    // which gets a pointer to the value and so can change it.
    view.box = std::clamp(view.box, 0, 3);
    BoxNav("box", 4, &view.box, [this](int i) {
        return "Box " + std::to_string(i + 1) + "  (" +
               std::to_string(Member(ValidOrEmpty("boxes", i), "entries").size()) + "/30)";
    });
    const int b = view.box;
    const nlohmann::json rec = ValidOrEmpty("boxes", b);
    const nlohmann::json& entries = Member(rec, "entries");
    // The single way this page changes a box. It finds the box in doc.cur on each call instead of
    // keeping a reference, and does nothing if the list lacks that box. The change receives only
    // the entries, while EditList works on the whole record.
    const ListEdit edit = [this, b](const Change& change) {
        nlohmann::json& boxes = doc.cur["boxes"];
        if (!boxes.is_array() || static_cast<size_t>(b) >= boxes.size()) {
            return;
        }
        EditList(boxes[static_cast<size_t>(b)], [&change](nlohmann::json& record) { change(record["entries"]); });
    };
    if (!EntriesEmpty(entries)) {
        ImGui::SameLine();
        if (DangerBtn("Empty this box")) {
            // Only the entries are replaced; the other fields of the box record are left to
            // EditList, unlike deleting a team, which blanks its names, ID and flags as well.
            Ask("Empty QZX box " + std::to_string(b + 1) + "?", "Empty",
                [edit] { edit([](nlohmann::json& list) { list = nlohmann::json::array(); }); });
        }
    }
    CrinCtx ctx;
    ctx.title = "QZX box " + std::to_string(b + 1);
    // Creatures added to the box take the name and ID of the first one already in it, or the
    // default name and ID 0 when it is empty.
    PagesTrainerOfFirst(entries, ctx);
    ctx.level = 30;
    ImGui::Spacing();
    BoxCells("qzx", entries, 30, ctx, true, edit, 190);
}

void SaveEditor::Impl::PageItems() {
    Heading("Item storage");
    Hint("QZXの カセット items: the items each trainer stored on the QZX cartridge with せいとん (Organize). The "
         "record whose name and ID match the Tobik cartridge is the one the game shows.");
    for (int i = 0; i < 4; ++i) {
        ImGui::PushID(i);
        if (i > 0) {
            ImGui::SameLine();
        }
        const nlohmann::json rec = ValidOrEmpty("item_boxes", i);
        const std::string name = Show(tarvel_save::TextOf(Member(rec, "name")));
        // Unnamed slots are captioned by number and named ones by trainer. Two trainers can share
        // a name, so the pushed ID keeps their buttons distinct.
        std::string caption = name.empty() ? "Slot " + std::to_string(i + 1) : name;
        const size_t items = Member(rec, "entries").size();
        if (items > 0) {
            caption += "  " + std::to_string(items);
        }
        if (ColorBtn(caption.c_str(), i == view.ibox ? kSelected : kButton)) {
            view.ibox = i;
        }
        ImGui::PopID();
    }
    view.ibox = std::clamp(view.ibox, 0, 3);
    const int b = view.ibox;
    const nlohmann::json rec = ValidOrEmpty("item_boxes", b);
    // The record edit: the change, then flag bit 0 for a box that holds items.
    const ListEdit recordEdit = [this, b](const Change& change) {
        // Looked up at the time of the edit, because rec is only a copy made for drawing.
        nlohmann::json& boxes = doc.cur["item_boxes"];
        if (!boxes.is_array() || static_cast<size_t>(b) >= boxes.size()) {
            return;
        }
        EditList(boxes[static_cast<size_t>(b)], [&change](nlohmann::json& record) {
            change(record);
            // Tested after the change, so the first item added already sets the bit. Other flag
            // bits survive: 4 becomes 5. If PyInt throws on the stored flags, they start over as
            // 1.
            if (!EntriesEmpty(Member(record, "entries"))) {
                try {
                    record["flags"] = tarvel_save::PyInt(Member(record, "flags")) | 1;
                } catch (const std::exception&) {
                    record["flags"] = 1;
                }
            }
        });
    };
    Label("Trainer", 120);
    if (const auto name = NameField("##owner", Member(rec, "name"), 6, 150, false)) {
        recordEdit([&name](nlohmann::json& record) { record["name"] = *name; });
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("  ID");
    ImGui::SameLine();
    if (const auto [id, moved] = IntField("oid", I(Member(rec, "trainer_id")), 0, 65535, 70, 1); moved) {
        recordEdit([id = id](nlohmann::json& record) { record["trainer_id"] = id; });
    }
    // Layered on recordEdit: the rows change first, then an unnamed box that now holds items gets
    // the default name, and last recordEdit sets the flag. recordEdit is captured by value so this
    // closure carries all it needs.
    const ListEdit rowsEdit = [recordEdit](const Change& change) {
        recordEdit([&change](nlohmann::json& record) {
            change(record["entries"]);
            if (tarvel_save::TextOf(Member(record, "name")).empty() && !EntriesEmpty(Member(record, "entries"))) {
                record["name"] = kPagesDefaultTrainer;
            }
        });
    };
    ItemRows("rows", Member(rec, "entries"), 100, rowsEdit, "Nothing is stored for this trainer.");
    if (!EntriesEmpty(Member(rec, "entries"))) {
        ImGui::SameLine();
        if (DangerBtn("Empty")) {
            Ask("Remove every item stored for this trainer?", "Empty", [this, b] {
                nlohmann::json& boxes = doc.cur["item_boxes"];
                if (!boxes.is_array() || static_cast<size_t>(b) >= boxes.size()) {
                    return;
                }
                // Clears the owner along with the items, so the slot's button goes back to its
                // number.
                EditList(boxes[static_cast<size_t>(b)], [](nlohmann::json& record) {
                    record["flags"] = 0;
                    record["name"] = "";
                    record["trainer_id"] = 0;
                    record["entries"] = nlohmann::json::array();
                });
            });
        }
    }
}

// Writes roster, count and rental marks together so that they agree. Two creatures give two
// objects followed by four fillers, a count of 2 and a mask cut to its lowest two bits, so 13
// becomes 1. A roster that is not a list is stored as an empty one.
void SaveEditor::Impl::RunStore(const nlohmann::json& roster) {
    nlohmann::json& rec = doc.cur["continue"];
    nlohmann::json all = roster.is_array() ? roster : nlohmann::json::array();
    // Taken before the padding, so the count covers real members and not fillers.
    const size_t n = all.size();
    while (all.size() < 6) {
        all.push_back(kPagesFiller);
    }
    rec["vorplin"] = std::move(all);
    rec["count"] = static_cast<uint64_t>(n);
    // Rental marks stay with the first n members.
    rec["rental_mask"] = I(Member(rec, "rental_mask")) & ((int64_t{1} << n) - 1);
    doc.Changed();
}

// Blanks the record in place instead of removing it. With flags at 0, PageRun falls back to its
// offer to create a tournament. Only keys starting with "_raw_" are erased; other underscore keys
// stay.
void SaveEditor::Impl::RunDelete() {
    nlohmann::json& rec = doc.cur["continue"];
    for (auto it = rec.begin(); it != rec.end();) {
        it = it.key().rfind("_raw_", 0) == 0 ? rec.erase(it) : std::next(it);
    }
    rec["flags"] = 0;
    rec["count"] = 0;
    // Replaces the whole session, so any extra keys in it go too. The loop below then gives the
    // history eight zeros.
    rec["session"] = {{"mode", 0}, {"cup", 0}, {"round", 0}, {"opponent_history", nlohmann::json::array()}};
    for (int i = 0; i < 8; ++i) {
        rec["session"]["opponent_history"].push_back(0);
    }
    rec["vorplin"] = nlohmann::json::array();
    // The same six-place layout RunStore writes for an empty roster.
    for (int i = 0; i < 6; ++i) {
        rec["vorplin"].push_back(kPagesFiller);
    }
    rec["tobik_snapshot"] = "fill:00*354";
    rec["rental_mask"] = 0;
    doc.Changed();
}

void SaveEditor::Impl::PageRun() {
    Heading("Saved tournament");
    // Indexing by key throws on a json value that is neither an object nor null, so a malformed
    // record is replaced before rec is used below.
    if (!doc.cur["continue"].is_object()) {
        doc.cur["continue"] = nlohmann::json::object();
    }
    nlohmann::json& rec = doc.cur["continue"];
    if ((I(Member(rec, "flags")) & 1) == 0) {
        Hint("ちゅうだんする (Suspend) at トーナメントをつづけますか？ saves the tournament so the main menu can "
             "continue it. There is no saved tournament in this save.");
        if (Btn("Create a saved tournament")) {
            rec["flags"] = 1;
            if (!rec["session"].is_object()) {
                rec["session"] = nlohmann::json::object();
            }
            // Starts at battle 1 of the first cup, as mode 2 is the Lv 1-30 cups.
            rec["session"]["mode"] = 2;
            rec["session"]["cup"] = 0;
            rec["session"]["round"] = 1;
            // An empty roster still has to be stored: this writes six fillers, a count of 0 and a
            // mask of 0, and also makes the doc.Changed call for the fields above.
            RunStore(nlohmann::json::array());
        }
        return;
    }
    Hint(RunTitle(rec));
    ImGui::Spacing();
    const nlohmann::json& session = Member(rec, "session");
    const int64_t mode = I(Member(session, "mode"));
    Label("Tournament", 150);
    // Modes count from 1 and segments from 0, hence the minus one here and the plus one when
    // storing. A negative result means nothing was picked.
    if (const int k = Seg("mode", {"Lv 50-55", "Lv 1-30 cups"}, static_cast<int>(mode - 1)); k >= 0) {
        rec["session"]["mode"] = k + 1;
        // The cup is read only in mode 2, so a switch of mode starts again from the first cup.
        rec["session"]["cup"] = 0;
        doc.Changed();
    }
    // Reads the mode again rather than using the value from above, so the cup row appears or
    // disappears in the same frame as the switch.
    if (I(Member(Member(rec, "session"), "mode")) == 2) {
        Label("Cup", 150);
        std::vector<std::string> cups(tarvel_save::CUP_NAMES.begin(), tarvel_save::CUP_NAMES.end());
        if (const int k = Seg("cup", cups, static_cast<int>(I(Member(Member(rec, "session"), "cup")))); k >= 0) {
            rec["session"]["cup"] = k;
            doc.Changed();
        }
    }
    Label("Next battle", 150);
    if (const auto [round, moved] = IntField("round", I(Member(Member(rec, "session"), "round")), 1, 8, 40, 1); moved) {
        rec["session"]["round"] = round;
        doc.Changed();
    }
    ImGui::Spacing();
    Heading("Team in this tournament");

    nlohmann::json shown = nlohmann::json::array();
    const int64_t count = std::max<int64_t>(I(Member(rec, "count")), 0);
    const nlohmann::json& roster = Member(rec, "vorplin");
    // Stops at the shortest of the list, the stored count and six, and skips whatever is not an
    // object. With a count of 3 and a filler in second place, two creatures are shown, and the
    // next roster edit stores a count of 2.
    for (size_t i = 0; roster.is_array() && i < roster.size() && static_cast<int64_t>(i) < std::min<int64_t>(count, 6);
         ++i) {
        if (roster[i].is_object()) {
            shown.push_back(roster[i]);
        }
    }
    CrinCtx ctx;
    ctx.title = "Saved tournament";
    PagesTrainerOfFirst(shown, ctx);
    ctx.level = 30;
    // Holds its own copy of the shown roster, so it works after this frame's locals are gone. The
    // captured copy is const inside the lambda, so each change is made on a fresh one and RunStore
    // then rewrites the whole roster.
    const ListEdit edit = [this, shown](const Change& change) {
        nlohmann::json copy = shown;
        change(copy);
        RunStore(copy);
    };
    // One cell more than the members, up to six: a team of two gets three cells, a full team six.
    BoxCells("run", shown, static_cast<int>(std::min<size_t>(shown.size() + 1, 6)), ctx, true, edit, 190);
    if (shown.empty()) {
        Hint("A saved tournament needs at least one Vorplin.", kWarn);
    }
    Hint("A team from a Tobik cartridge resumes only while the same cartridge is in the Dovel (the save keeps a "
         "snapshot of it); a rental team always resumes.");
    ImGui::Spacing();
    if (DangerBtn("Delete saved tournament")) {
        Ask("Delete the saved tournament?", "Delete", [this] { RunDelete(); });
    }
}

} // namespace Port
