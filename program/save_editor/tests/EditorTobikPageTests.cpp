// The page of a Western Tobik save and its catalogue tab over saves from the shared builder, driven through the pad
// in a headless GUI; the round trip saves and reads the file with the model.

#include "program/save_editor/tests/EditorPageFixture.h"
#include "save_model/tarvel_save_tobik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Checks the page of a Tobik save by drawing it one frame at a time, pressing widgets by their
// label and then looking at the drawn text, the open dialog or the JSON being edited. Each test
// starts with one save open at index 0. The chosen tab and box live in the view and carry over
// from frame to frame, so a test picks its tab before it draws.
class TobikPage : public EditorTesting::EditorPage {
protected:
    // The save has to be added before the editor opens, since OpenEditor takes the list of saves
    // to show.
    void SetUp() override {
        EditorPage::SetUp();
        mCart = AddTobik(1);
        OpenEditor({mCart});
    }
    // Writes through this reference go around the editor, so a test that edits this way and then
    // saves calls doc.Changed() itself.
    json& Cur() { return State().doc.tobiks[0].cur; }
    // An empty press only draws. nth counts from 0 among widgets sharing a label: on the trainer
    // tab "+" with 0 raises the id and with 1 the money.
    std::string Draw(const std::string& press = "", int nth = 0) {
        return Frame([this] { State().PageTobik(0); }, press, nth);
    }
    static json Made(int species) {
        return tarvel_save::MakeCrinRequest({{"species", species}, {"level", 7}, {"western", true}})["crin"];
    }

    Port::SaveEditorTobik mCart;
};

TEST_F(TobikPage, HeadAndTabsCountWhatTheSaveHolds) {
    Cur()["catalon"]["owned"] = json::array({4, 4, 9});
    State().view.tobikTab = 1;
    std::string text = Draw();
    EXPECT_NE(text.find("Party (1)"), std::string::npos) << text;
    EXPECT_NE(text.find("PC boxes (0)"), std::string::npos);
    // The label counts the stored elements, duplicates included.
    EXPECT_NE(text.find("Catalon (3)"), std::string::npos);
    // Checked while the save is still valid, so that the text found below can only come from the
    // flag.
    EXPECT_EQ(text.find("checksum does not match"), std::string::npos);
    Cur()["valid"] = false;
    text = Draw();
    EXPECT_NE(text.find("checksum does not match"), std::string::npos);
}

TEST_F(TobikPage, OnlyPartyMemberCannotBeRemovedAndAFullPartyHasNoAddCell) {
    State().view.tobikTab = 1;
    Draw("+ Add");
    ASSERT_TRUE(State().dialogs.dlg);
    EXPECT_TRUE(State().dialogs.dlg->ctx.western);
    EXPECT_EQ(State().dialogs.dlg->level, 5);
    // Dropped without adding, so the party still has one member and the next assertion sees a
    // newly opened dialog.
    State().dialogs.dlg.reset();
    Draw("Lv 5");
    ASSERT_TRUE(State().dialogs.dlg);
    EXPECT_FALSE(State().dialogs.dlg->ctx.onRemove);
    State().dialogs.dlg.reset();
    // One member from the builder and five more make a full party of six.
    for (int i = 0; i < 5; ++i) {
        Cur()["party"].push_back(Made(25));
    }
    Draw();
    EXPECT_FALSE(Shows("+ Add"));
}

TEST_F(TobikPage, FriendshipOnlyForTheSpecialEdition) {
    State().view.tobikTab = 0;
    // Only the kind differs between the two draws; the save data stays the same.
    State().doc.tobiks[0].kind = "plain";
    EXPECT_EQ(Draw().find("Species025's friendship"), std::string::npos);
    State().doc.tobiks[0].kind = "cirvan";
    EXPECT_NE(Draw().find("Species025's friendship"), std::string::npos);
}

TEST_F(TobikPage, TrainerFieldsStopAtTheirLimitsAndBadgesFollowTheButtons) {
    State().view.tobikTab = 0;
    // The money is 499 short of its limit and one press ends on 999999; the id already at 65535
    // stays there instead of wrapping to 0.
    Cur()["trainer"]["money"] = 999500;
    Cur()["trainer"]["id"] = 65535;
    Draw("+", 1);
    EXPECT_EQ(Cur()["trainer"]["money"], 999999);
    Draw("+", 0);
    EXPECT_EQ(Cur()["trainer"]["id"], 65535);
    Draw("All badges");
    EXPECT_EQ(Cur()["trainer"]["badges"], 255);
    // Starting from 0 lets the 4 below prove that no other bit was touched.
    Draw("No badges");
    EXPECT_EQ(Cur()["trainer"]["badges"], 0);
    // The third check box sets bit 2 only.
    Draw("Badge", 2);
    EXPECT_EQ(Cur()["trainer"]["badges"], 4);
}

TEST_F(TobikPage, BoxesMarkTheOpenOneAndWrapAndKeepTheirNumberAcrossTabs) {
    // Boxes are stored from 0 and shown from 1, so 11 reads as "Box 12", and the step after it
    // wraps to 0.
    Cur()["current_box"] = 11;
    State().view.tobikTab = 2;
    State().view.tobikBox = 11;
    std::string text = Draw();
    EXPECT_NE(text.find("Box 12  (0/20)  \xC2\xB7 current"), std::string::npos) << text;
    Draw(">");
    EXPECT_EQ(State().view.tobikBox, 0);
    text = Draw();
    EXPECT_NE(text.find("Box 1  (0/20)"), std::string::npos);
    // Paging moves only the view; current_box is still 11, so box 1 carries no mark.
    EXPECT_EQ(text.find("current"), std::string::npos);
    Draw("Items");
    EXPECT_EQ(State().view.tobikTab, 3);
    EXPECT_EQ(State().view.tobikBox, 0);
    State().view.tobikTab = 2;
    Draw("+ Add");
    ASSERT_TRUE(State().dialogs.dlg);
    State().SetSpecies(25);
    // The dialog is drawn in a frame of its own, and its result goes to the box it was opened
    // from.
    Frame([this] { State().DrawCrinDialog(); }, "Add");
    ASSERT_EQ(Cur()["boxes"][0].size(), 1U);
    Draw("Empty this box");
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Empty PC box 1?");
    State().dialogs.confirm->action();
    EXPECT_EQ(Cur()["boxes"][0], json::array());
}

TEST_F(TobikPage, CatalogueCyclesEachSpeciesThroughItsThreeStates) {
    State().view.tobikTab = 4;
    // The tab's own line counts species, not elements: 25 stored twice is "1 caught", while the
    // tab label would count 2.
    Cur()["catalon"]["owned"] = json::array({25, 25});
    Cur()["catalon"]["seen"] = json::array({1});
    std::string text = Draw();
    EXPECT_NE(text.find("1 caught \xC2\xB7 1 seen"), std::string::npos) << text;
    // Caught but not seen: one press forgets it.
    Draw("025 SPARKY");
    EXPECT_EQ(Cur()["catalon"]["owned"], json::array());
    EXPECT_EQ(Cur()["catalon"]["seen"], json::array({1}));
    // Species 2 starts in neither list; the presses make it seen, then caught as well, then
    // neither again, leaving species 1 alone.
    for (const auto& [owned, seen] : std::vector<std::pair<json, json>>{{json::array(), json::array({1, 2})},
                                                                        {json::array({2}), json::array({1, 2})},
                                                                        {json::array(), json::array({1})}}) {
        Draw("002 BRAVO");
        EXPECT_EQ(Cur()["catalon"]["owned"], owned);
        EXPECT_EQ(Cur()["catalon"]["seen"], seen);
    }
    Draw("Mark all caught");
    EXPECT_EQ(Cur()["catalon"]["owned"].size(), 151U);
    text = Draw();
    EXPECT_NE(text.find("151 caught \xC2\xB7 151 seen"), std::string::npos);
    EXPECT_NE(text.find("Catalon (151)"), std::string::npos);
    Draw("Clear Catalon");
    ASSERT_TRUE(State().dialogs.confirm);
    State().dialogs.confirm->action();
    EXPECT_EQ(Cur()["catalon"]["owned"], json::array());
    EXPECT_EQ(Cur()["catalon"]["seen"], json::array());
}

TEST_F(TobikPage, EmptiedPartyMakesSaveFailWithTheModelsText) {
    Cur()["party"] = json::array();
    State().doc.Changed();
    State().Save();
    EXPECT_NE(State().notices.error.find("the party needs at least one Vorplin"), std::string::npos)
        << State().notices.error;
    // A refused save leaves the edits pending.
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
}

TEST_F(TobikPage, EditsOfEachTabSurviveSavingAndReading) {
    State().view.tobikTab = 0;
    Draw("All badges");
    Draw("+", 1);
    State().view.tobikTab = 1;
    Draw("+ Add");
    State().SetSpecies(25);
    Frame([this] { State().DrawCrinDialog(); }, "Add");
    State().view.tobikTab = 3;
    Draw("+ Add item");
    State().view.tobikTab = 4;
    Draw("002 BRAVO");
    // A copy taken before saving, so the file is compared with what was edited.
    const json edited = Cur();
    State().Save();
    ASSERT_FALSE(mEditor.HasUnsavedChanges()) << State().notices.error;
    // Decoded from the bytes on disk, independently of the editor's state.
    const json read = tarvel_save::tobik::TobikSave(EditorTesting::ReadBytes(mCart.save)).ToDict();
    EXPECT_EQ(read["trainer"]["badges"], 255);
    EXPECT_EQ(read["trainer"]["money"], edited["trainer"]["money"]);
    ASSERT_EQ(read["party"].size(), 2U);
    EXPECT_EQ(read["party"][1]["species"], edited["party"][1]["species"]);
    EXPECT_EQ(tarvel_save::TextOf(read["party"][1]["nickname"]), tarvel_save::TextOf(edited["party"][1]["nickname"]));
    ASSERT_EQ(read["bag"].size(), edited["bag"].size());
    EXPECT_EQ(read["bag"].back()["item"], 40);
    // The new party member's species is marked by the model as well.
    const json& seen = read["catalon"]["seen"];
    // Searched for rather than compared whole, because the list holds other species too.
    EXPECT_NE(std::find(seen.begin(), seen.end(), json(2)), seen.end()) << seen.dump();
}

} // namespace
