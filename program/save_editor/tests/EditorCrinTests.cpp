// The creature dialog over the model's small test tables: the request it sends the model, the rules of its fields
// and what its buttons hand back, driven through the pad in a headless GUI.

#include "program/save_editor/tests/EditorPageFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Ctx = Port::SaveEditor::Impl::CrinCtx;

// Each test opens the dialog itself with OpenCrin, sets fields through Dlg() and presses buttons
// by their label through Draw.
class CrinDialog : public EditorTesting::EditorPage {
protected:
    std::string Draw(const std::string& press = "") {
        return Frame([this] { State().DrawCrinDialog(); }, press);
    }
    // Reads through the optional, so the dialog must be open. Once a button may have closed it,
    // tests check State().dialogs.dlg instead.
    Port::SaveEditor::Impl::CrinDlg& Dlg() { return *State().dialogs.dlg; }

    // A creature as the model makes it.
    static json Made(const json& request) { return tarvel_save::MakeCrinRequest(request)["crin"]; }
};

// The dump is compared as text, so the order of the members counts as well as their values. Slots
// 0 and 2 drop out, and the moves left keep their own boosts, 2 and 1. Level and trainer are the
// dialog's defaults, as the context gives neither.
TEST_F(CrinDialog, RequestListsItsMembersInOrderAndSkipsEmptyMoveSlots) {
    Ctx ctx;
    ctx.western = true;
    State().OpenCrin(ctx);
    State().SetSpecies(25);
    // Set after the species, because choosing one fills in its default name and, for a creature
    // without moves, its moves as well.
    Dlg().moves = {"", "BIG SIP", "", "BUMP"};
    Dlg().moveBoosts = {0, 2, 0, 1};
    Dlg().nickname = "";
    Dlg().genes = {1, 2, 3, 4};
    Dlg().se = {5, 6, 7, 8, 9};
    EXPECT_EQ(State().CrinRequest().dump(),
              R"({"species":"SPARKY","level":30,"nickname":null,)"
              R"("moves":[{"move":"BIG SIP","move_boost":2},{"move":"BUMP","move_boost":1}],)"
              R"("ot_name":"ソラト","ot_id":0,"genes":{"atk":1,"def":2,"spd":3,"spc":4},)"
              R"("stat_exp":{"hp":5,"atk":6,"def":7,"spd":8,"spc":9},"western":true})");
}

// The same button is pressed twice: without a species it must neither call back nor close the
// dialog, and with one it does both.
TEST_F(CrinDialog, AddCardStartsFromTheContextAndAddsNothingWithoutASpecies) {
    Ctx ctx;
    ctx.title = "Team 3";
    ctx.otName = "ボブ";
    ctx.otId = 4321;
    int added = 0;
    ctx.onDone = [&](const json&) { ++added; };
    State().OpenCrin(ctx);
    EXPECT_EQ(Dlg().level, 30);
    EXPECT_EQ(Dlg().otName, "ボブ");
    EXPECT_EQ(Dlg().otId, 4321);
    EXPECT_EQ(Dlg().genes, (std::array<int, 4>{15, 15, 15, 15}));
    EXPECT_EQ(Dlg().se, (std::array<int, 5>{}));
    const std::string text = Draw("Add");
    EXPECT_NE(text.find("New Vorplin"), std::string::npos) << text;
    EXPECT_FALSE(Shows("Remove"));
    EXPECT_EQ(added, 0);
    ASSERT_TRUE(State().dialogs.dlg);

    State().SetSpecies(25);
    json made;
    ctx.onDone = [&](const json& crin) { made = crin; };
    Dlg().ctx.onDone = ctx.onDone;
    Draw("Add");
    EXPECT_FALSE(State().dialogs.dlg);
    EXPECT_EQ(made["species"], "SPARKY");
    EXPECT_EQ(made["ot_name"], "ボブ");
    EXPECT_EQ(made["ot_id"], 4321);
    EXPECT_EQ(made["level"], 30);
}

// A name equal to the old species' default counts as untouched and follows the new species, while
// a different name was typed and stays. Moves are filled in when all four slots are empty, which
// here is the first choice alone.
TEST_F(CrinDialog, SpeciesChoiceFollowsADefaultNicknameButKeepsTypedNamesAndMoves) {
    State().OpenCrin(Ctx{});
    State().SetSpecies(25);
    EXPECT_EQ(Dlg().nickname, "スパーキ");
    EXPECT_EQ(Dlg().moves, (std::array<std::string, 4>{"TAP", "BIG SIP", "", ""}));
    // Another species replaces the default name; the moves stay.
    State().SetSpecies(1);
    EXPECT_EQ(Dlg().nickname, "アルファ");
    EXPECT_EQ(Dlg().moves, (std::array<std::string, 4>{"TAP", "BIG SIP", "", ""}));
    Dlg().nickname = "ボブ";
    State().SetSpecies(2);
    EXPECT_EQ(Dlg().nickname, "ボブ");
    EXPECT_EQ(Dlg().species, "BRAVO");
    EXPECT_TRUE(Dlg().error.empty()) << Dlg().error;
    EXPECT_EQ(Dlg().preview["species"], "BRAVO");
    // A creature with any move keeps its moves, even with the first slot empty.
    Dlg().moves = {"", "BUMP", "", ""};
    State().SetSpecies(25);
    EXPECT_EQ(Dlg().moves, (std::array<std::string, 4>{"", "BUMP", "", ""}));
}

// The dialog keeps the emptied slot in its place with its boost back at 0, the request leaves it
// out, and the preview has null at its index. The first move's boost of 1 must survive.
TEST_F(CrinDialog, NoMoveEmptiesTheSlotAndItsBoosts) {
    State().OpenCrin(Ctx{});
    State().SetSpecies(25);
    Dlg().moveBoosts = {1, 2, 0, 0};
    Dlg().tab = 1;
    // The second move's picker.
    Draw("BIG SIP  v");
    ASSERT_TRUE(State().dialogs.picker);
    EXPECT_EQ(State().dialogs.picker->title, "Move 2");
    EXPECT_EQ(State().dialogs.picker->items.front().second, "- no move -");
    State().dialogs.picker->onPick(0);
    EXPECT_EQ(Dlg().moves[1], "");
    EXPECT_EQ(Dlg().moveBoosts, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(State().CrinRequest()["moves"].dump(), R"([{"move":"TAP","move_boost":1}])");
    EXPECT_EQ(Dlg().preview["moves"][1], nullptr);
}

// A boost adds a fifth of the base MP, up to the cap. For 35 that is 7, so three give 35 + 21 =
// 56; for 40 it would be 8 and is cut to 7, which gives 40 + 21 = 61.
TEST_F(CrinDialog, MoveBoostLabelsKeepTheHandheldLimit) {
    State().OpenCrin(Ctx{});
    State().SetSpecies(25);
    Dlg().tab = 1;
    const std::string text = Draw();
    // TAP has 35 base MP, BIG SIP 40: a boost adds 7 at most, so three make 61, not 64.
    for (const char* label : {"35 MP", "42 MP (+1)", "56 MP (+3)", "40 MP", "47 MP (+1)", "61 MP (+3)"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    EXPECT_EQ(text.find("64 MP"), std::string::npos);
    EXPECT_NE(text.find("at most 7 per boost"), std::string::npos);
    // The boost chosen is stored with the MP the handheld gives.
    Draw("61 MP (+3)");
    EXPECT_EQ(Dlg().moveBoosts[1], 3);
    EXPECT_EQ(Dlg().preview["moves"][1]["mp"], 61);
}

// The HP gene is put together from the lowest bits of the other four, attack first: 15, 14, 15, 14
// give 1, 0, 1, 0, and binary 1010 is 10.
TEST_F(CrinDialog, StatsTabDerivesTheHpGeneAndStepsStatExperience) {
    State().OpenCrin(Ctx{});
    State().SetSpecies(25);
    Dlg().genes = {15, 14, 15, 14};
    Dlg().tab = 2;
    EXPECT_NE(Draw().find("10 (auto)"), std::string::npos);
    Draw("+");
    EXPECT_EQ(Dlg().se[0], 256);
    // 65500 + 256 would be 65756, more than 16 bits hold, so the step must stop at 65535.
    Dlg().se[0] = 65500;
    Draw("+");
    EXPECT_EQ(Dlg().se[0], 65535);
    Draw("Perfect stats");
    EXPECT_EQ(Dlg().genes, (std::array<int, 4>{15, 15, 15, 15}));
    EXPECT_EQ(Dlg().se, (std::array<int, 5>{65535, 65535, 65535, 65535, 65535}));
    Draw("No training");
    EXPECT_EQ(Dlg().genes, (std::array<int, 4>{15, 15, 15, 15}));
    EXPECT_EQ(Dlg().se, (std::array<int, 5>{}));
    EXPECT_EQ(Dlg().preview["stat_exp"]["hp"], 0);
}

// Two slots hold known moves, one is null and one names a move that the table lacks. The last two
// both open as empty slots, and the unknown name raises no error.
TEST_F(CrinDialog, ExistingCreatureOpensWithItsFields) {
    json crin = Made({{"species", 25}, {"level", 12}, {"moves", json::parse(R"([{"move":"TAP","move_boost":2}])")}});
    crin["moves"][1] = {{"move", "BUMP"}, {"mp", 35}, {"move_boost", 1}};
    crin["moves"][2] = nullptr;
    crin["moves"][3] = {{"move", "NO SUCH MOVE"}, {"mp", 1}, {"move_boost", 1}};
    Ctx ctx;
    ctx.crin = crin;
    State().OpenCrin(ctx);
    EXPECT_EQ(Dlg().species, "SPARKY");
    EXPECT_EQ(Dlg().level, 12);
    EXPECT_EQ(Dlg().moves, (std::array<std::string, 4>{"TAP", "BUMP", "", ""}));
    EXPECT_EQ(Dlg().moveBoosts[2], 0);
    EXPECT_TRUE(Dlg().error.empty()) << Dlg().error;
}

// A level of the wrong type reads as 0, which the model refuses. Until that is put right the
// stored creature stays in the preview, and pressing Done changes nothing.
TEST_F(CrinDialog, LevelThatIsNoNumberBlocksDoneUntilTheFieldChanges) {
    json crin = Made({{"species", 25}, {"level", 12}});
    crin["level"] = "x";
    Ctx ctx;
    ctx.crin = crin;
    json done;
    ctx.onDone = [&](const json& made) { done = made; };
    State().OpenCrin(ctx);
    EXPECT_EQ(Dlg().level, 0);
    EXPECT_EQ(Dlg().error, "level must be 1..100");
    EXPECT_EQ(Dlg().preview, crin) << "the failed build keeps the creature as it was";
    const std::string text = Draw("Done");
    EXPECT_NE(text.find("level must be 1..100"), std::string::npos);
    EXPECT_FALSE(Shows("Done", true)) << "greyed out";
    ASSERT_TRUE(State().dialogs.dlg);
    EXPECT_TRUE(done.is_null());
    // "+" on the level field clamps into 1..100 and the model accepts the creature again.
    Draw("+");
    EXPECT_EQ(Dlg().level, 1);
    EXPECT_TRUE(Dlg().error.empty());
    EXPECT_TRUE(Shows("Done", true));
    Draw("Done");
    EXPECT_FALSE(State().dialogs.dlg);
    EXPECT_EQ(done["level"], 1);
}

TEST_F(CrinDialog, UnknownSpeciesOpensWithNoneAndTheCreaturesName) {
    json crin = Made({{"species", 25}, {"level", 12}});
    crin["species"] = "NOBODY";
    Ctx ctx;
    ctx.crin = crin;
    ctx.title = "QZX box 2";
    State().OpenCrin(ctx);
    EXPECT_EQ(Dlg().species, "");
    const std::string text = Draw();
    EXPECT_NE(text.find("NOBODY"), std::string::npos) << text;
    EXPECT_NE(text.find("QZX box 2"), std::string::npos);
    EXPECT_NE(text.find("Choose a species"), std::string::npos);
}

// The dialog has to be gone before the callback runs, so that a callback can open another one
// without having it closed again afterwards.
TEST_F(CrinDialog, RemoveAndCancelCloseBeforeTheirCallbacks) {
    Ctx ctx;
    ctx.crin = Made({{"species", 25}, {"level", 12}});
    bool removed = false;
    // Starts as true, so the check below fails if the callback never runs.
    bool dialogOpenInCallback = true;
    ctx.onRemove = [&] {
        removed = true;
        dialogOpenInCallback = State().dialogs.dlg.has_value();
    };
    State().OpenCrin(ctx);
    Draw("Remove");
    EXPECT_TRUE(removed);
    EXPECT_FALSE(dialogOpenInCallback);
    EXPECT_FALSE(State().dialogs.dlg);

    removed = false;
    State().OpenCrin(ctx);
    Draw("Cancel");
    EXPECT_FALSE(removed);
    EXPECT_FALSE(State().dialogs.dlg);
}

// The field shows a kana name in Latin letters, capitals for katakana and small letters for
// hiragana. Type is given the text the field holds at that moment, then the text to enter.
TEST_F(CrinDialog, ClearingTheNicknameRestoresTheSpeciesName) {
    State().OpenCrin(Ctx{});
    State().SetSpecies(25);
    const auto draw = [this] { State().DrawCrinDialog(); };
    Type(draw, "SUPA-KI", "bobu");
    EXPECT_EQ(Dlg().nickname, "ぼぶ");
    EXPECT_EQ(Dlg().preview["nickname"], "ぼぶ");
    Type(draw, "bobu", "");
    EXPECT_EQ(Dlg().nickname, "スパーキ");
    // A Japanese name holds five kana: a sixth is refused and the name stays.
    Type(draw, "SUPA-KI", "aiueoka");
    EXPECT_EQ(Dlg().nickname, "スパーキ");
    EXPECT_NE(State().notices.error.find("up to 5 kana"), std::string::npos) << State().notices.error;
    // The refused name left the field unchanged, so it is still found as SUPA-KI.
    Type(draw, "SUPA-KI", "aiueo");
    EXPECT_EQ(Dlg().nickname, "あいうえお");
}

} // namespace
