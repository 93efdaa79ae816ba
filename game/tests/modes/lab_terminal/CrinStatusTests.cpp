/*
 * Draws the creature status window with the text calls recorded and checks which types, move names
 * and prompt texts appear, then checks the yes/no answers. The fixture swaps in short name tables
 * and two species entries, all of them globals, and puts them back afterwards. Draw initialises
 * the window, finishes its opening and draws it; Printed then reads the texts back out of the
 * shared service log, so a test that draws twice clears the log in between.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/input/controller.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/records/battle_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabCrinStatusTesting {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;

// Move ids start at 1, so id 1 is the first entry here; type ids below start at 0, so type 1 is
// FIRE.
const char* const kMoveNames[4] = {"POUND", "CHOP", "SLAP", "KICK"};
const char* const kTypeNames[3] = {"NORMAL", "FIRE", "WATER"};
const Color_RGBA8 kTypeColors[3] = {{1, 1, 1, 255}, {200, 0, 0, 255}, {0, 0, 200, 255}};

// The status window drawn into a list of its own with the text calls recorded; species 1 has one type, species 2
// two; moves 1-4 have names.
class LabCrinStatus : public ChromeTesting::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        // The whole structure is copied, so that fields not replaced here are restored along with
        // the rest.
        mSavedArt = gLabCrinStatusArt;
        gLabCrinStatusArt.moveNames = kMoveNames;
        gLabCrinStatusArt.moveCount = 4;
        gLabCrinStatusArt.typeNames = kTypeNames;
        gLabCrinStatusArt.typeColors = kTypeColors;
        gLabCrinStatusArt.typeCount = 3;
        gLabCrinStatusArt.secondTypeLabel = "TYPE2";
        gLabCrinStatusArt.yes = "YES";
        gLabCrinStatusArt.no = "NO";
        // Species ids start at 1, so entries 0 and 1 belong to species 1 and 2.
        mSavedSpecies[0] = gSpeciesData[0];
        mSavedSpecies[1] = gSpeciesData[1];
        // A species with one type has it in both fields; the window is expected to notice the
        // equal pair and leave out the second.
        gSpeciesData[0].type1 = gSpeciesData[0].type2 = 1;
        gSpeciesData[1].type1 = 1;
        gSpeciesData[1].type2 = 2;
        mSavedPlayer = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        gLabCrinStatusArt = mSavedArt;
        gSpeciesData[0] = mSavedSpecies[0];
        gSpeciesData[1] = mSavedSpecies[1];
        gPlayer1Controller = mSavedPlayer;
        ChromeTest::TearDown();
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> texts;
        for (const std::string& c : mServices.Starting("print ")) {
            // Keeps what follows the last space: "print 10,20 FIRE" gives "FIRE". A text with
            // spaces would be cut to its last word, so the texts checked here have none.
            texts.push_back(c.substr(c.rfind(' ') + 1));
        }
        return texts;
    }
    bool WasPrinted(const std::string& text) const {
        const auto texts = Printed();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    void Draw(BattleCrin& crin, const char* prompt) {
        PcBox_InitCrinStatusWindow(&mWin, 105, 125, &crin, prompt, &mPad, nullptr);
        // The window is taken to the end of its opening before it is drawn.
        mWin.window.animTimer = 6;
        Window_UpdateAnimation(&mWin.window);
        PcBox_DrawCrinStatusWindow(&mWin);
    }

    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    PcBoxConfirmWindow mWin{};
    Controller mPad{};
    Controller* mSavedPlayer = nullptr;
    LabCrinStatusArt mSavedArt{};
    SpeciesData mSavedSpecies[2]{};
};

TEST_F(LabCrinStatus, OneTypeShowsNoSecondTypeAndThreeMovesThreeNames) {
    BattleCrin crin{};
    crin.species.id = 1;
    crin.moves[0] = 1;
    crin.moves[1] = 2;
    // moves[3] stays 0, which is no move and prints no name.
    crin.moves[2] = 3;
    Draw(crin, nullptr);
    EXPECT_TRUE(WasPrinted("FIRE"));
    EXPECT_FALSE(WasPrinted("TYPE2"));
    EXPECT_TRUE(WasPrinted("POUND") && WasPrinted("CHOP") && WasPrinted("SLAP"));
    EXPECT_FALSE(WasPrinted("KICK"));
    EXPECT_FALSE(WasPrinted("YES")) << "no buttons without a prompt";

    // Printed reads the whole log, so the first drawing's texts must go before the second is
    // checked.
    mServices.Clear();
    crin.species.id = 2;
    Draw(crin, "RELEASE?");
    EXPECT_TRUE(WasPrinted("TYPE2"));
    EXPECT_TRUE(WasPrinted("FIRE") && WasPrinted("WATER"));
    EXPECT_TRUE(WasPrinted("RELEASE?"));
}

// A record from a save may name a species outside the table: it shows no types and cannot be viewed or released.
TEST_F(LabCrinStatus, SpeciesOutsideTheTableHaveNoTypesAndAreNotViewable) {
    struct Case {
        int species;
        bool viewable;
    };
    // Both edges of the table are tried from each side, plus 255, the largest id a byte can hold.
    const Case cases[] = {{0, false}, {1, true}, {151, true}, {152, false}, {255, false}};
    for (const Case& c : cases) {
        BattleCrin crin{};
        crin.species.id = static_cast<u8>(c.species);
        EXPECT_EQ(PcBox_IsViewableSpecies(&crin), c.viewable ? 1 : 0) << c.species;
        // Only the refused ids are drawn: with ids starting at 1, id 0 would fall before the first
        // table entry and 152 after the last.
        if (!c.viewable) {
            mServices.Clear();
            Draw(crin, nullptr);
            EXPECT_FALSE(WasPrinted("FIRE") || WasPrinted("WATER") || WasPrinted("NORMAL")) << c.species;
        }
    }
}

TEST_F(LabCrinStatus, TheChoiceAnswersOnTheGivenController) {
    BattleCrin crin{};
    crin.species.id = 1;
    PcBox_InitCrinStatusWindow(&mWin, 0, 0, &crin, "Q", &mPad, nullptr);
    // Index 1 is No and 0 is Yes. The answer is read without the window's opening having been run.
    mWin.choice.index = 1;
    mPad.buttonPressed = kA;
    EXPECT_EQ(PcBox_UpdateConfirmCursor(&mWin), -1);
    mWin.choice.index = 0;
    // The pad still has A set from above, since the update does not clear it.
    EXPECT_EQ(PcBox_UpdateConfirmCursor(&mWin), 1);
    // The cursor is still on Yes, so this shows that B answers No wherever the cursor is.
    mPad.buttonPressed = kB;
    EXPECT_EQ(PcBox_UpdateConfirmCursor(&mWin), -1);
    mPad.buttonPressed = 0;
    EXPECT_EQ(PcBox_UpdateConfirmCursor(&mWin), 0);
}

} // namespace LabCrinStatusTesting
