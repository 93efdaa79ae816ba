// The console save's list pages over a blank save: registered teams, QZX boxes, item storage and the saved
// tournament, driven through the pad in a headless GUI; each round trip saves and reads the file with the model.

#include "program/save_editor/tests/EditorPageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// Checks the list pages by what they write: a test prepares State().doc.cur or presses items on a
// drawn page, then compares the dictionary with the text shown. The view fields (slot, box, ibox)
// choose the record a page draws, so they are set before drawing. A press may only open a dialog,
// a picker or a question in State().dialogs; finishing that in a further step is what changes the
// record. Round trips go through Reread, which replaces the document, so values to compare with
// are copied first.
class ListPages : public EditorTesting::EditorPage {
protected:
    // Builds the creature through the model's own request, so it has the fields the model expects.
    // The default level of 20 differs from the dialog's 30, which tells the two kinds of card
    // apart in the text.
    static json Made(int species, int level = 20) {
        return tarvel_save::MakeCrinRequest({{"species", species}, {"level", level}})["crin"];
    }
    // Takes the page as a pointer to a member function. With press, the returned text is that of
    // the frame that handled the press, so tests draw once more before reading what it changed.
    template <typename Page> std::string Draw(Page page, const std::string& press = "", int nth = 0) {
        return Frame([&] { (State().*page)(); }, press, nth);
    }
    // Finishes the open creature dialog with the species chosen.
    void AddThroughDialog(int species) {
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(State().dialogs.dlg);
        State().SetSpecies(species);
        // The dialog is drawn without its page, so "Add", which is matched against the end of an
        // item's text, can't find the page's own "+ Add".
        Frame([this] { State().DrawCrinDialog(); }, "Add");
        ASSERT_FALSE(State().dialogs.dlg);
    }
    // The console save as the model reads it back from the file.
    json Reread() {
        // A failed save is reported with the editor's error but doesn't stop here; the load below
        // then reads whatever the file holds.
        State().Save();
        EXPECT_FALSE(mEditor.HasUnsavedChanges()) << State().notices.error;
        return tarvel_save::SaveFile::Load(Console()).ToDict();
    }
    // Looks the team up on each call, so no reference outlives a replaced document. s counts from
    // 0 while the page counts from 1: Team(4) is shown as "Team 5".
    json& Team(int s) { return State().doc.cur["teams"][static_cast<size_t>(s)]; }
};

TEST_F(ListPages, FirstCreatureRegistersATeamAndTheLastOneUnregistersIt) {
    State().view.slot = 4;
    // Taken before the flag is set by hand, so the later counts are measured against the blank
    // save.
    const int before = State().RegisteredTeams();
    Team(4)["flags"] = 1; // present but empty: still shown as empty
    std::string text = Draw(&Port::SaveEditor::Impl::PageTeams);
    EXPECT_NE(text.find("5  empty"), std::string::npos);
    EXPECT_FALSE(Shows("Delete team"));

    Draw(&Port::SaveEditor::Impl::PageTeams, "+ Add Vorplin");
    ASSERT_TRUE(State().dialogs.dlg);
    EXPECT_EQ(State().dialogs.dlg->ctx.title, "Team 5");
    EXPECT_EQ(State().dialogs.dlg->otName, "ソラト");
    AddThroughDialog(25);
    EXPECT_EQ(Team(4)["name"], "ソラト");
    EXPECT_EQ(Team(4)["flags"], 1);
    EXPECT_EQ(State().RegisteredTeams(), before + 1);

    text = Draw(&Port::SaveEditor::Impl::PageTeams);
    // The name is stored in kana and shown in romaji. The escaped bytes are a middle dot in UTF-8,
    // and the 1 after it is the number of creatures.
    EXPECT_NE(text.find("5  SORATO \xC2\xB7 1"), std::string::npos) << text;
    // A default nickname shows the species on the first line and only the level on the second.
    EXPECT_NE(text.find("SPARKY | Lv 30"), std::string::npos) << text;
    Draw(&Port::SaveEditor::Impl::PageTeams, "SPARKY | Lv 30");
    ASSERT_TRUE(State().dialogs.dlg);
    // A card opened from the list carries a removal callback, which the dialog's "Remove" below
    // relies on.
    ASSERT_TRUE(State().dialogs.dlg->ctx.onRemove);
    Frame([this] { State().DrawCrinDialog(); }, "Remove");
    // Taking out the last creature clears the flag too, so the team stops counting as registered
    // without a separate delete.
    EXPECT_EQ(Team(4)["flags"], 0);
    EXPECT_EQ(State().RegisteredTeams(), before);
    EXPECT_NE(Draw(&Port::SaveEditor::Impl::PageTeams).find("5  empty"), std::string::npos);
}

TEST_F(ListPages, FullTeamHasNoAddCardAndAnEmptyNameShowsAsNoName) {
    json entries = json::array();
    // Six creatures fill a team. The species alternate between 1 and 2, both of which have names
    // in the test tables.
    for (int i = 0; i < 6; ++i) {
        entries.push_back(Made(1 + i % 2));
    }
    State().EditTeamAt(0, [&](json& rec) {
        rec["entries"] = entries;
        // EditTeamAt leaves the empty name alone although the team has creatures, so the page
        // needs a text to show in its place.
        rec["name"] = "";
    });
    State().view.slot = 0;
    const std::string text = Draw(&Port::SaveEditor::Impl::PageTeams);
    EXPECT_FALSE(Shows("+ Add Vorplin"));
    EXPECT_NE(text.find("1  (no name) \xC2\xB7 6"), std::string::npos) << text;
}

TEST_F(ListPages, DeletingATeamLeavesAValidEmptyRecord) {
    State().EditTeamAt(2, [&](json& rec) { rec["entries"] = json::array({Made(25)}); });
    // These three keys are planted so that deleting has something to drop; the footer is copied by
    // value because the record changes underneath.
    Team(2)["_backup"] = "x";
    Team(2)["count_raw"] = 3;
    Team(2)["_unused_entries"] = "y";
    const json footer = Team(2)["_footer"];
    State().view.slot = 2;
    Draw(&Port::SaveEditor::Impl::PageTeams, "Delete team");
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Delete this team?");
    // Runs the confirmed action directly instead of pressing the question's button; the page press
    // alone has changed nothing yet.
    State().dialogs.confirm->action();
    EXPECT_EQ(Team(2)["_footer"], footer);
    for (const char* gone : {"_backup", "count_raw", "_unused_entries"}) {
        EXPECT_FALSE(Team(2).contains(gone)) << gone;
    }
    EXPECT_EQ(Team(2)["flags"], 0);
    EXPECT_EQ(Team(2)["entries"], json::array());
    EXPECT_TRUE(tarvel_save::IsValidRecord(Team(2)));
}

TEST_F(ListPages, EditListMakesAnInvalidRecordValidAndDropsTheRawCount) {
    // A record outside the document with entries that aren't creatures, to show that nothing of an
    // unreadable record is carried over.
    json rec = {{"_footer", "bad checksum"}, {"flags", 1}, {"entries", json::array({1, 2})}};
    State().EditList(rec, [](json& r) { r["entries"].push_back(Made(25)); });
    EXPECT_EQ(rec["_footer"], "valid");
    // The push leaves 1 entry and not 3, as the two old ones went with the bad record. The flags
    // end at 0 because EditList, unlike EditTeamAt, doesn't derive them from the entries.
    EXPECT_EQ(rec["entries"].size(), 1U);
    EXPECT_EQ(rec["flags"], 0);
    // The second half edits a valid record: neither key may outlive a change to the list beside
    // it.
    json& valid = State().doc.cur["boxes"][0];
    valid["count_raw"] = 9;
    valid["_unused_entries"] = "fill:01*45";
    State().EditList(valid, [](json& r) { r["entries"].push_back(Made(1)); });
    EXPECT_FALSE(valid.contains("count_raw"));
    EXPECT_FALSE(valid.contains("_unused_entries"));
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
}

TEST_F(ListPages, TeamFlagsFollowTheEntries) {
    struct Case {
        json flags;
        bool entries;
        json stored;
    };
    // With entries, bit 0 is set and bit 1 cleared while bit 2 stays: 6 is 110 in binary and
    // becomes 101, which is 5. A flag that is no number counts as 0 and gives 1. Without entries
    // the result is 0, whatever was there.
    const Case cases[] = {{6, true, 5}, {"x", true, 1}, {7, false, 0}, {nullptr, true, 1}};
    for (const Case& c : cases) {
        // The lambda writes the flags last, yet other values end up stored: EditTeamAt settles
        // them after the lambda has run.
        State().EditTeamAt(1, [&](json& rec) {
            rec["entries"] = c.entries ? json::array({Made(25)}) : json::array();
            rec["flags"] = c.flags;
        });
        EXPECT_EQ(Team(1)["flags"], c.stored) << c.flags.dump();
    }
}

TEST_F(ListPages, BoxedCountSumsValidBoxes) {
    // 3 + 0 + 30 + 1 makes 34, with an empty and a full box among them.
    const int sizes[] = {3, 0, 30, 1};
    for (size_t b = 0; b < 4; ++b) {
        json& rec = State().doc.cur["boxes"][b];
        rec["entries"] = json::array();
        for (int i = 0; i < sizes[b]; ++i) {
            rec["entries"].push_back(Made(25));
        }
    }
    EXPECT_EQ(State().BoxedCount(), 34);
    // The 30 creatures stay in the dictionary, but a box with a bad footer isn't counted, which
    // leaves 3 + 0 + 1 = 4.
    State().doc.cur["boxes"][2]["_footer"] = "bad checksum";
    EXPECT_EQ(State().BoxedCount(), 4);
}

TEST_F(ListPages, BoxNavigatorWrapsBothWays) {
    State().view.box = 0;
    Draw(&Port::SaveEditor::Impl::PageBoxes, "<");
    // The four boxes have the indexes 0 to 3, so stepping back from 0 lands on 3, and the next
    // step forward wraps to 0.
    EXPECT_EQ(State().view.box, 3);
    Draw(&Port::SaveEditor::Impl::PageBoxes, ">");
    EXPECT_EQ(State().view.box, 0);
}

TEST_F(ListPages, InvalidBoxShowsEmptyAndBecomesValidWithItsFirstCreature) {
    State().view.box = 1;
    json& rec = State().doc.cur["boxes"][1];
    rec["_footer"] = "bad checksum";
    rec["entries"] = json::array({Made(25)});
    const std::string text = Draw(&Port::SaveEditor::Impl::PageBoxes);
    // The creature put into the unreadable record isn't counted: the title says 0 and the button
    // to empty the box is missing.
    EXPECT_NE(text.find("Box 2  (0/30)"), std::string::npos) << text;
    EXPECT_FALSE(Shows("Empty this box"));
    Draw(&Port::SaveEditor::Impl::PageBoxes, "+ Add");
    ASSERT_TRUE(State().dialogs.dlg);
    // With no readable first creature to take a trainer from, the dialog falls back to the default
    // name, ID 0 and level 30.
    EXPECT_EQ(State().dialogs.dlg->otName, "ソラト");
    EXPECT_EQ(State().dialogs.dlg->otId, 0);
    EXPECT_EQ(State().dialogs.dlg->level, 30);
    AddThroughDialog(1);
    EXPECT_EQ(rec["_footer"], "valid");
    // The unreadable SPARKY is gone rather than kept beside the new ALPHA.
    EXPECT_EQ(rec["entries"].size(), 1U);
    EXPECT_EQ(rec["entries"][0]["species"], "ALPHA");
}

TEST_F(ListPages, FullBoxHasNoAddCellAndEmptyingKeepsTheRecordsOwner) {
    State().view.box = 2;
    json& rec = State().doc.cur["boxes"][2];
    // Only the first creature gets this trainer, so finding it in another card's dialog shows
    // where it was taken from.
    json first = Made(25);
    first["ot_name"] = "ボブ";
    first["ot_id"] = 77;
    rec["entries"] = json::array({first});
    for (int i = 1; i < 30; ++i) {
        rec["entries"].push_back(Made(2));
    }
    rec["flags"] = 1;
    rec["trainer_id"] = 5;
    Draw(&Port::SaveEditor::Impl::PageBoxes);
    EXPECT_FALSE(Shows("+ Add"));
    // The last creature's card opens with the first creature's trainer for new ones and offers removal.
    Draw(&Port::SaveEditor::Impl::PageBoxes, "Lv 20", 29);
    ASSERT_TRUE(State().dialogs.dlg);
    EXPECT_EQ(State().dialogs.dlg->ctx.otName, "ボブ");
    EXPECT_EQ(State().dialogs.dlg->ctx.otId, 77);
    EXPECT_TRUE(State().dialogs.dlg->ctx.onRemove);
    // Dropped without finishing, so the box still holds its 30 creatures when it is emptied.
    State().dialogs.dlg.reset();
    Draw(&Port::SaveEditor::Impl::PageBoxes, "Empty this box");
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Empty QZX box 3?");
    State().dialogs.confirm->action();
    EXPECT_EQ(rec["entries"], json::array());
    // Emptying a box clears its entries only; deleting a team and emptying an item box reset the
    // flags as well.
    EXPECT_EQ(rec["flags"], 1);
    EXPECT_EQ(rec["trainer_id"], 5);
}

TEST_F(ListPages, ItemNamesAndPickerEntries) {
    // Numbers without a name in the test tables, a negative one included, get a text with the
    // number in it instead of failing.
    EXPECT_EQ(Port::SaveEditor::Impl::ItemName(-3), "Unknown item -3");
    EXPECT_EQ(Port::SaveEditor::Impl::ItemName(0), "Unknown item 0");
    EXPECT_EQ(Port::SaveEditor::Impl::ItemName(251), "Unknown item 251");
    EXPECT_EQ(Port::SaveEditor::Impl::ItemName(20), "TONIC");
    const auto items = Port::SaveEditor::Impl::ItemItems();
    // The picker offers just the named items, 1, 20 and 40, in rising order.
    ASSERT_EQ(items.size(), 3U);
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(items[0], (std::pair<int, std::string>{1, "ORB"}));
    EXPECT_EQ(items[2].first, 40);
}

TEST_F(ListPages, InvalidItemBoxGetsItsOwnerAndFlagWithTheFirstItem) {
    json& rec = State().doc.cur["item_boxes"][2];
    rec["_footer"] = "bad checksum";
    State().view.ibox = 2;
    std::string text = Draw(&Port::SaveEditor::Impl::PageItems);
    EXPECT_NE(text.find("Slot 3"), std::string::npos);
    EXPECT_NE(text.find("Nothing is stored for this trainer."), std::string::npos);
    EXPECT_FALSE(Shows("Empty"));
    Draw(&Port::SaveEditor::Impl::PageItems, "+ Add item");
    EXPECT_EQ(rec["_footer"], "valid");
    EXPECT_EQ(rec["flags"], 1);
    EXPECT_EQ(rec["name"], "ソラト");
    // A new row starts as item 40, LEVEL CANDY, with a quantity of 1.
    EXPECT_EQ(rec["entries"], json::parse(R"([{"item":40,"quantity":1}])"));
    // The quantity field stops at 99; the item picker keeps the quantity.
    rec["entries"][0]["quantity"] = 99;
    // Index 1 is the first row's "+", because the trainer ID's own "+" comes before it.
    Draw(&Port::SaveEditor::Impl::PageItems, "+", 1);
    EXPECT_EQ(rec["entries"][0]["quantity"], 99);
    Draw(&Port::SaveEditor::Impl::PageItems, "LEVEL CANDY  v");
    ASSERT_TRUE(State().dialogs.picker);
    State().dialogs.picker->onPick(20);
    EXPECT_EQ(rec["entries"], json::parse(R"([{"item":20,"quantity":99}])"));

    Draw(&Port::SaveEditor::Impl::PageItems, "Empty");
    ASSERT_TRUE(State().dialogs.confirm);
    State().dialogs.confirm->action();
    // Emptying takes the flag and the owner's name away with the items, the reverse of what the
    // first item set.
    EXPECT_EQ(rec["flags"], 0);
    EXPECT_EQ(rec["name"], "");
    EXPECT_EQ(rec["entries"], json::array());
}

TEST_F(ListPages, RenamingAnEmptyItemBoxSetsNoFlag) {
    json& rec = State().doc.cur["item_boxes"][0];
    State().view.ibox = 0;
    // Gives the flag a known 0 through the editor, so a 1 after the renaming could only come from
    // the renaming.
    State().EditList(rec, [](json& r) { r["flags"] = 0; });
    const auto draw = [this] { State().PageItems(); };
    // Text fields are logged in braces and the fixture trims the closing one, so an empty field is
    // left as a bare "{". The typed romaji is stored as kana.
    Type(draw, "{", "bobu"); // the empty name field
    EXPECT_EQ(rec["name"], "ぼぶ");
    EXPECT_EQ(rec["flags"], 0);
    json entries = json::array();
    // Fills the box to its limit of 100. The quantities stay in 1 to 99: i = 98 gives 99, and i =
    // 99 starts again at 1.
    for (int i = 0; i < 100; ++i) {
        entries.push_back({{"item", 1}, {"quantity", 1 + i % 99}});
    }
    rec["entries"] = entries;
    const std::string full = Draw(&Port::SaveEditor::Impl::PageItems);
    EXPECT_NE(full.find("100 of 100"), std::string::npos);
    // A full box still draws this button, or the press itself would fail the test; pressing it
    // adds nothing.
    Draw(&Port::SaveEditor::Impl::PageItems, "+ Add item");
    EXPECT_EQ(rec["entries"].size(), 100U);
    // "x" takes the row out and the later ones move up.
    rec["entries"][1]["item"] = 20;
    Draw(&Port::SaveEditor::Impl::PageItems, "x");
    EXPECT_EQ(rec["entries"].size(), 99U);
    // Only row 1 was given item 20, so finding it at index 0 shows that row 0 was the one removed.
    EXPECT_EQ(rec["entries"][0]["item"], 20);
}

// The item storage section as a user goes through it, the picker and the question drawn where the page was: a box
// chosen by its button, its trainer named and numbered, two items added, one stepped and changed through the picker
// after a cancelled look, then Empty declined and accepted; each time the save holds what the page showed.
TEST_F(ListPages, ItemStorageFollowsItsButtonsAndSavesWhatItShows) {
    // DrawPage chooses what to draw from the section, and draws an open picker or question too, so
    // one lambda serves for every press below.
    State().view.section = "items";
    const auto page = [this] { State().DrawPage(); };
    // Saving reads the document anew: the box is looked up each time.
    const auto box = [this]() -> json& { return State().doc.cur["item_boxes"][1]; };
    // Reduces a record to pairs of item and quantity, so that comparing with the reread file
    // doesn't depend on other keys in a row. A missing key throws.
    const auto rows = [](const json& record) {
        std::vector<std::pair<int64_t, int64_t>> items;
        for (const json& row : record.at("entries")) {
            items.emplace_back(row.at("item").get<int64_t>(), row.at("quantity").get<int64_t>());
        }
        return items;
    };
    // A copy, since saving replaces the document it comes from.
    const json firstBox = State().doc.cur["item_boxes"][0];

    Frame(page, "Slot 2");
    EXPECT_EQ(State().view.ibox, 1);
    Type(page, "{", "bobu");
    Type(page, "{ 0", "70000");
    // 65535 is the largest value of 16 bits; the typed 70000 is held there and doesn't wrap round
    // to 4464.
    EXPECT_EQ(box()["trainer_id"], 65535) << "the ID stops at 65535";
    Frame(page);
    EXPECT_TRUE(Shows("bobu")) << "the box's button names its trainer" << DebugShown();
    Frame(page, "+ Add item");
    Frame(page, "+ Add item");
    ASSERT_EQ(box()["entries"].size(), 2U);
    Frame(page);
    EXPECT_TRUE(Shows("bobu  2")) << "and counts its items" << DebugShown();

    // The second row's quantity (its "+" and "-" come after the ID's): up, down, and not below 1.
    Frame(page, "+", 2);
    EXPECT_EQ(box()["entries"][1]["quantity"], 2);
    Frame(page, "-", 2);
    // The first "-" went from 2 to 1, and this one must do nothing.
    Frame(page, "-", 2);
    EXPECT_EQ(box()["entries"][1]["quantity"], 1);
    Frame(page, "+", 2);
    // From 1 up to 3, a quantity no new row has, so the checks after the pick and after saving can
    // tell that it was kept.
    Frame(page, "+", 2);

    // The picker opens on the row's item; Cancel leaves the row, a pick replaces its item and keeps its quantity.
    Frame(page, "LEVEL CANDY  v", 1);
    ASSERT_TRUE(State().dialogs.picker);
    EXPECT_EQ(State().dialogs.picker->current, 40);
    Frame(page, "Cancel");
    EXPECT_FALSE(State().dialogs.picker);
    EXPECT_EQ(box()["entries"][1]["item"], 40);
    // Both rows show LEVEL CANDY, so index 1 is needed to reach the second.
    Frame(page, "LEVEL CANDY  v", 1);
    Frame(page, "TONIC");
    EXPECT_EQ(box()["entries"], json::parse(R"([{"item":40,"quantity":1},{"item":20,"quantity":3}])"));

    json read = Reread();
    EXPECT_EQ(rows(read["item_boxes"][1]), (std::vector<std::pair<int64_t, int64_t>>{{40, 1}, {20, 3}}));
    EXPECT_EQ(read["item_boxes"][1]["name"], "ぼぶ");
    EXPECT_EQ(read["item_boxes"][1]["trainer_id"], 65535);
    EXPECT_EQ(read["item_boxes"][1]["flags"], 1);
    EXPECT_EQ(rows(read["item_boxes"][0]), rows(firstBox)) << "the other boxes stay as they were";

    // Empty asks first: Cancel keeps everything, Empty clears the trainer with the items.
    Frame(page, "Empty");
    EXPECT_NE(Frame(page).find("Remove every item stored for this trainer?"), std::string::npos);
    Frame(page, "Cancel");
    EXPECT_EQ(box()["entries"].size(), 2U);
    Frame(page, "Empty");
    // The first press is the page's button and this one the question's: they share a label, but
    // the question is drawn in place of the page.
    Frame(page, "Empty");
    read = Reread();
    EXPECT_TRUE(rows(read["item_boxes"][1]).empty());
    EXPECT_EQ(read["item_boxes"][1]["name"], "");
    EXPECT_EQ(read["item_boxes"][1]["trainer_id"], 0);
    EXPECT_EQ(read["item_boxes"][1]["flags"], 0);
    Frame(page);
    // With the name cleared, the button falls back to its slot number.
    EXPECT_TRUE(Shows("Slot 2")) << DebugShown();
}

TEST_F(ListPages, CreatingChangingAndDeletingASavedTournament) {
    json& run = State().doc.cur["continue"];
    run["opponent_marker"] = 1;
    Draw(&Port::SaveEditor::Impl::PageRun, "Create a saved tournament");
    EXPECT_EQ(run["flags"], 1);
    EXPECT_EQ(run["count"], 0);
    // A roster has six places. An empty one holds this string and a taken one holds an object,
    // which is how the checks below tell them apart.
    EXPECT_EQ(run["vorplin"], json(std::vector<std::string>(6, "fill:00*45")));
    std::string text = Draw(&Port::SaveEditor::Impl::PageRun);
    // A new tournament starts in mode 2 with cup 0 and battle 1, and the title is built from these
    // values.
    EXPECT_NE(text.find("Lv 1-30 cups \xC2\xB7 Vorp Ball Cup \xC2\xB7 battle 1"), std::string::npos) << text;
    EXPECT_NE(text.find("A saved tournament needs at least one Vorplin."), std::string::npos);

    Draw(&Port::SaveEditor::Impl::PageRun, "Zenith Ball Cup");
    EXPECT_EQ(run["session"]["cup"], 3);
    // The marked mode pressed again still resets the cup.
    Draw(&Port::SaveEditor::Impl::PageRun, "Lv 1-30 cups");
    EXPECT_EQ(run["session"]["cup"], 0);

    Draw(&Port::SaveEditor::Impl::PageRun, "+ Add");
    AddThroughDialog(25);
    EXPECT_EQ(run["count"], 1);
    EXPECT_TRUE(run["vorplin"][0].is_object());
    EXPECT_EQ(run["vorplin"][1], "fill:00*45");

    Draw(&Port::SaveEditor::Impl::PageRun, "Delete saved tournament");
    ASSERT_TRUE(State().dialogs.confirm);
    State().dialogs.confirm->action();
    EXPECT_EQ(run["flags"], 0);
    // Deleting resets the contents along with the flag, so nothing of the old run is left for the
    // next one created.
    EXPECT_EQ(run["session"]["opponent_history"], json(std::vector<int>(8, 0)));
    EXPECT_EQ(run["tobik_snapshot"], "fill:00*354");
    Draw(&Port::SaveEditor::Impl::PageRun);
    EXPECT_TRUE(Shows("Create a saved tournament"));
}

TEST_F(ListPages, RosterWithAGapIsPackedByTheNextEdit) {
    json& run = State().doc.cur["continue"];
    run["flags"] = 1;
    run["session"]["mode"] = 1;
    // The count says 3, but only places 0 and 2 hold creatures.
    run["count"] = 3;
    run["vorplin"] = json::array({Made(25), "fill:00*45", Made(1), "fill:00*45", "fill:00*45", "fill:00*45"});
    run["rental_mask"] = 0x3F;
    const std::string text = Draw(&Port::SaveEditor::Impl::PageRun);
    EXPECT_NE(text.find("Lv 50-55 tournament"), std::string::npos);
    EXPECT_FALSE(Shows("Cup"));
    // Open the second member and finish it unchanged.
    Draw(&Port::SaveEditor::Impl::PageRun, "ALPHA | Lv 20");
    ASSERT_TRUE(State().dialogs.dlg);
    // Nothing was altered in the dialog, yet "Done" writes the roster back, and that is what packs
    // it.
    Frame([this] { State().DrawCrinDialog(); }, "Done");
    EXPECT_EQ(run["count"], 2);
    EXPECT_EQ(run["vorplin"][1]["species"], "ALPHA");
    EXPECT_EQ(run["vorplin"][2], "fill:00*45");
    // Packing moves ALPHA from place 2 to place 1 and recounts to 2. The mask shrinks with it: of
    // the six bits in 0x3F, the two lowest remain, which is 3.
    EXPECT_EQ(run["rental_mask"], 3);
}

TEST_F(ListPages, EditsOfEachPageSurviveSavingAndReading) {
    State().view.slot = 0;
    Draw(&Port::SaveEditor::Impl::PageTeams, "+ Add Vorplin");
    AddThroughDialog(25);
    State().view.box = 3;
    Draw(&Port::SaveEditor::Impl::PageBoxes, "+ Add");
    AddThroughDialog(1);
    State().view.ibox = 1;
    Draw(&Port::SaveEditor::Impl::PageItems, "+ Add item");
    Draw(&Port::SaveEditor::Impl::PageRun, "Create a saved tournament");
    Draw(&Port::SaveEditor::Impl::PageRun, "+ Add");
    AddThroughDialog(2);
    // Copied before saving, so the file is compared with what the pages had written and not with a
    // document read back from it.
    const json edited = State().doc.cur;
    const json read = Reread();
    EXPECT_EQ(read["teams"][0]["entries"], edited["teams"][0]["entries"]);
    EXPECT_EQ(read["teams"][0]["name"], "ソラト");
    EXPECT_EQ(read["teams"][0]["flags"], 1);
    EXPECT_EQ(read["boxes"][3]["entries"], edited["boxes"][3]["entries"]);
    // Fatal, because the lines below index row 0, which a const json doesn't check.
    ASSERT_EQ(read["item_boxes"][1]["entries"].size(), 1U);
    EXPECT_EQ(read["item_boxes"][1]["entries"][0]["item"], 40);
    EXPECT_EQ(read["item_boxes"][1]["entries"][0]["quantity"], 1);
    EXPECT_EQ(read["continue"]["count"], 1);
    EXPECT_EQ(read["continue"]["vorplin"][0], edited["continue"]["vorplin"][0]);
    // Mode 2 was never chosen here; it comes from creating the tournament and has to reach the
    // file as well.
    EXPECT_EQ(read["continue"]["session"]["mode"], 2);
}

} // namespace
