/*
 * Drives the creature sort screen one update call at a time and checks the lists, window states,
 * sounds and save steps that result. The fixture writes in-memory decks with SetList, Init loads
 * them into the screen's tables, and Press or PressScreen feeds in a single button press. Lists
 * must be set before Init, which also empties the logs so that a test sees just what its own
 * presses caused. Lists are addressed by number: 0 is the party (0x20), 1 starts the cartridge
 * boxes (0x21) and 9 starts the console boxes (0x11), so 0x11 with index 2 is list 11.
 */
#include "fakes/AudioServices.h"
#include "fakes/LabDecks.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabSortTesting {

using Steps = std::vector<std::string>;

// The expected save steps below spell this number out, as in "validate 3", so changing it means
// changing those strings too.
constexpr s32 kPort = 3;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;

// The creature sort screen over in-memory decks of the active port 3, without its preview.
class LabSortScreen : public ::testing::Test {
protected:
    // The global pad pointer is saved after the reset and pointed at the fixture's own pad.
    // TearDown puts it back before resetting again, so the global does not keep pointing into a
    // destroyed fixture.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mLink.ports[kPort] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 9, .name = "BLUE"};
        gSessionSetup.activeTobikPort = kPort;
        LabTerminal_InitScreen();
        mScreen = std::make_unique<PcSortScreen>();
    }
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // A list of creatures of the species given, in order.
    void SetList(int type, int index, const std::vector<int>& species) {
        // Console decks are keyed under port 0 because they belong to no cartridge; the others are
        // keyed under the active port.
        std::vector<u8>& bytes = mDecks.decks[{type, type == 0x11 ? 0 : kPort, index}];
        // Each record is zero-filled and only its first byte is set, which List reads back as the
        // species id. An empty vector gives an empty list.
        bytes.assign(sizeof(BattleCrin) * species.size(), 0);
        for (size_t i = 0; i < species.size(); i++) {
            bytes[sizeof(BattleCrin) * i] = static_cast<u8>(species[i]);
        }
    }
    std::vector<int> List(s32 list) const {
        std::vector<int> species;
        const ByteMatrix& t = mScreen->tables[list];
        for (s32 i = 0; i < t.count; i++) {
            // The rows are read as a packed array, which holds as long as one table row is exactly
            // one BattleCrin.
            species.push_back(reinterpret_cast<const BattleCrin*>(t.rows)[i].species.id);
        }
        return species;
    }
    // Loads the decks, then sets the timer to 6 and runs one animation update so that presses
    // reach a settled window. Both logs are cleared last, which keeps the loading steps and
    // opening sounds out of the expectations.
    void Init() {
        PcSort_InitRecords(mScreen.get(), "TITLE");
        Win().window.animTimer = 6;
        Window_UpdateAnimation(&Win().window);
        mDecks.steps.clear();
        mServices.Clear();
    }
    PcSortOrganizeWindow& Win() { return mScreen->organizeWindow; }
    // The buttons are set for one update and cleared again, so each call is a separate press. It
    // goes straight to the organize window and bypasses the screen's own state.
    s32 Press(u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = PcSort_UpdateOrganizeWindow(&Win());
        mPad.buttonPressed = 0;
        return result;
    }
    // Needed where the screen itself takes part, as with the release question, which is answered
    // in the status window rather than the organize window.
    s32 PressScreen(u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = PcSort_UpdateScreen(mScreen.get());
        mPad.buttonPressed = 0;
        return result;
    }
    // An operation, then its source list.
    void Choose(s32 op, s32 source) {
        // Cursors are placed directly instead of being moved with the pad. Where the window stands
        // afterwards depends on the operation: choosing a target, picking a creature or showing a
        // refusal.
        Win().operationMenu.cursor = op;
        Press(kA);
        Win().sourceBoxWindow.menu.cursor = source;
        Press(kA);
    }

    // Declaration order matters: the later fakes are constructed from references to the earlier
    // ones, so the log comes first and the decks follow the link and save services.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    LabTesting::LabDecks mDecks{mLink, mSave};
    Controller mPad{};
    Controller* mSaved = nullptr;
    std::unique_ptr<PcSortScreen> mScreen;
};

TEST_F(LabSortScreen, RefusalsAsATable) {
    struct Case {
        const char* name;
        std::vector<int> party;
        std::vector<int> box1;
        s32 op;
        s32 source;
        s32 target; // -1: the refusal comes at the source
        s32 state;  // where the window ends
    };
    // Thirty creatures fill a box, whatever their species.
    std::vector<int> full(30, 7);
    // Move and release would empty a one-creature party, so they are refused at the source.
    // Exchange and reorder keep the count, so the same party is accepted.
    const Case cases[] = {
        {"MoveLastPartyCreature", {5}, {}, PC_SORT_MOVE, 0, -1, PC_SORT_OP_MESSAGE_SOURCE},
        {"ReleaseLastPartyCreature", {5}, {}, PC_SORT_RELEASE_OP, 0, -1, PC_SORT_OP_MESSAGE_SOURCE},
        {"EmptySource", {5, 6}, {}, PC_SORT_MOVE, 1, -1, PC_SORT_OP_MESSAGE_SOURCE},
        {"FullTarget", {5, 6}, full, PC_SORT_MOVE, 0, 1, PC_SORT_OP_MESSAGE_TARGET},
        {"EmptyExchangeTarget", {5, 6}, {}, PC_SORT_EXCHANGE, 0, 1, PC_SORT_OP_MESSAGE_TARGET},
        {"ExchangeTakesASinglePartyCreature", {5}, {7}, PC_SORT_EXCHANGE, 0, -1, PC_SORT_OP_TARGET},
        {"ReorderTakesASinglePartyCreature", {5}, {}, PC_SORT_REORDER, 0, -1, PC_SORT_OP_PICK},
    };
    // One screen object serves all the cases, so each reloads its lists through Init before
    // choosing anything.
    for (const Case& c : cases) {
        SetList(0x20, 0, c.party);
        SetList(0x21, 0, c.box1);
        Init();
        Choose(c.op, c.source);
        if (c.target != -1) {
            ASSERT_EQ(Win().state, PC_SORT_OP_TARGET) << c.name;
            Win().targetBoxWindow.menu.cursor = c.target;
            Press(kA);
        }
        EXPECT_EQ(Win().state, c.state) << c.name;
        const bool refused = c.state == PC_SORT_OP_MESSAGE_SOURCE || c.state == PC_SORT_OP_MESSAGE_TARGET;
        // The last sound tells the outcomes apart: 8 for a refusal, 2 for an accepted choice.
        EXPECT_EQ(mServices.Sounds().back(), refused ? 8 : 2) << c.name;
        EXPECT_EQ(List(0), c.party) << c.name;
    }
}

// A record naming a species outside 1-151 is neither shown nor released: the refusal sound, nothing else.
TEST_F(LabSortScreen, SpeciesOutsideTheCatalogueAreNeitherViewedNorReleased) {
    for (const s32 op : {PC_SORT_VIEW_OP, PC_SORT_RELEASE_OP}) {
        // These are the values just below and just above the valid range, and the largest a byte
        // can hold.
        for (const int species : {0, 152, 255}) {
            SetList(0x20, 0, {25, 26});
            SetList(0x21, 0, {species});
            Init();
            Choose(op, 1);
            ASSERT_EQ(Win().state, PC_SORT_OP_PICK) << op << "/" << species;
            EXPECT_EQ(Press(kA), 0) << op << "/" << species;
            EXPECT_EQ(mServices.Sounds().back(), 8) << op << "/" << species;
            EXPECT_EQ(List(1), std::vector<int>{species});
        }
    }
    // The upper bound is inclusive: species 151 makes the window return 2, where the refused ones
    // return 0.
    SetList(0x21, 0, {151});
    Init();
    Choose(PC_SORT_VIEW_OP, 1);
    EXPECT_EQ(Press(kA), 2);
}

TEST_F(LabSortScreen, ReleasingTheSecondToLastLeavesOneAndGoesBackToTheButtons) {
    SetList(0x20, 0, {25, 26});
    Init();
    Choose(PC_SORT_RELEASE_OP, 0);
    Win().leftList.list.cursor = 1;
    ASSERT_EQ(PressScreen(kA), 0);
    ASSERT_EQ(mScreen->state, PC_SORT_RELEASE);
    EXPECT_EQ(mScreen->statusWindow.choice.index, 1) << "the question starts on No";
    PressScreen(kA); // No
    EXPECT_EQ(List(0), (std::vector<int>{25, 26}));
    EXPECT_EQ(Win().state, PC_SORT_OP_PICK) << "declining keeps the creature pick";
    // The cursor is still on the second creature, so A raises the same question again.
    PressScreen(kA);
    mScreen->statusWindow.choice.index = 0;
    PressScreen(kA); // Yes
    EXPECT_EQ(List(0), std::vector<int>{25});
    EXPECT_EQ(mScreen->dirty[0], 1);
    EXPECT_EQ(Win().state, PC_SORT_OP_GRID);
    EXPECT_TRUE(mServices.Has("command 87,0,0"));
    // Even asked directly, the last creature stays.
    PcSort_ReleaseSelectedCrin(&Win());
    EXPECT_EQ(List(0), std::vector<int>{25});
}

TEST_F(LabSortScreen, MovesStopWhereTheListsRunOutOrFillUp) {
    // One place short of full, so a single move fills the box.
    std::vector<int> almostFull(29, 9);
    SetList(0x20, 0, {25, 26, 27});
    SetList(0x21, 0, almostFull);
    Init();
    Choose(PC_SORT_MOVE, 0);
    Win().targetBoxWindow.menu.cursor = 1;
    Press(kA);
    ASSERT_EQ(Win().state, PC_SORT_OP_PICK);
    Press(kA);
    ASSERT_EQ(Win().state, PC_SORT_OP_PLACE);
    // Placing at cursor 0 inserts in front of the existing creatures, which is why 25 becomes the
    // first entry.
    Win().rightList.list.cursor = 0;
    Press(kA);
    EXPECT_EQ(List(1).size(), 30u);
    EXPECT_EQ(List(1).front(), 25);
    EXPECT_EQ(Win().state, PC_SORT_OP_GRID) << "the target is full";

    // Into another box: moving the second-to-last party creature out ends the picking with one left.
    Choose(PC_SORT_MOVE, 0);
    // List 2 was never set and starts empty. The party is now 26 and 27; the three presses confirm
    // the target, pick 26 and place it, leaving 27 alone.
    Win().targetBoxWindow.menu.cursor = 2;
    Press(kA);
    Press(kA);
    Press(kA);
    EXPECT_EQ(List(0), std::vector<int>{27});
    EXPECT_EQ(Win().state, PC_SORT_OP_GRID);
    EXPECT_EQ(mScreen->dirty[0] + mScreen->dirty[1] + mScreen->dirty[2], 3);
}

TEST_F(LabSortScreen, ExchangeKeepsEveryCount) {
    SetList(0x20, 0, {25, 26});
    SetList(0x11, 2, {100, 101, 102});
    Init();
    Choose(PC_SORT_EXCHANGE, 0);
    // List 11 is the console box set above. The presses pick 25 from the party, then 102 at cursor
    // 2 as its partner, and each takes the other's place.
    Win().targetBoxWindow.menu.cursor = 11;
    Press(kA);
    Press(kA);
    ASSERT_EQ(Win().state, PC_SORT_OP_PARTNER);
    Win().rightList.list.cursor = 2;
    Press(kA);
    EXPECT_EQ(List(0), (std::vector<int>{102, 26}));
    EXPECT_EQ(List(11), (std::vector<int>{100, 101, 25}));
    // The counts are unchanged, so the window returns to picking instead of ending as a move does.
    EXPECT_EQ(Win().state, PC_SORT_OP_PICK);
}

TEST_F(LabSortScreen, SavingWritesOnlyTheSideThatChanged) {
    // A console creature swapped into the party is marked held on the cartridge.
    SetList(0x20, 0, {25, 26});
    SetList(0x11, 0, {100});
    Init();
    Choose(PC_SORT_EXCHANGE, 0);
    Win().targetBoxWindow.menu.cursor = 9;
    Press(kA);
    Press(kA);
    Press(kA);
    ASSERT_EQ(PcSort_SaveChanges(mScreen.get()), 1);
    // The cartridge is written before the console box is made pending and committed. The held
    // steps name 100 and 26, the party after the swap; 32 and 17 are the deck types 0x20 and 0x11
    // in decimal.
    const Steps both = {"validate 3", "flush 32,3,0", "held 3,100,3",   "held 3,26,3", "rebuild 3",
                        "write 3",    "require 3",    "pending 17,0,0", "commit"};
    EXPECT_EQ(mDecks.Steps(), both);

    // Only a console box reordered: the cartridge is not touched.
    SetList(0x11, 1, {1, 2});
    Init();
    // List 10 is the console box with index 1, hence "pending 17,0,1" below.
    Choose(PC_SORT_REORDER, 10);
    Press(kA);
    Win().leftList.list.cursor = 1;
    Press(kA);
    ASSERT_EQ(PcSort_SaveChanges(mScreen.get()), 1);
    EXPECT_EQ(mDecks.Steps(), (Steps{"pending 17,0,1", "commit"}));
}

} // namespace LabSortTesting
