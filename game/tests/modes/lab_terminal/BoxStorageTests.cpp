/*
 * Drives the box storage screen one update at a time and checks the states, cursors, dirty flags,
 * sounds and saved boxes that result. A test fills in-memory decks with SetBox, then calls Init,
 * which loads them into the screen's records and opens the operation window, so the decks must be
 * filled first. Press and PressScreen feed buttons through a pad put in place of player 1's.
 * Operations change the loaded records, and PcBox_SaveChanges carries them back to the decks,
 * whose recorded steps show the order of the writes.
 */
#include "fakes/AudioServices.h"
#include "fakes/LabDecks.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabBoxStorageTesting {

using Steps = std::vector<std::string>;

constexpr s32 kPort = 2;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;

// The box storage screen over in-memory decks of the active port 2, without its renderers.
class LabBoxStorageScreen : public ::testing::Test {
protected:
    // The game state and memory pools are set up before the terminal's own initialisation. The
    // global pad pointer is kept because it is about to point into this fixture.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mLink.ports[kPort] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 7, .name = "RED"};
        gSessionSetup.activeTobikPort = kPort;
        LabTerminal_InitScreen();
        // make_unique value-initialises the screen, and each test gets a new one, so no records
        // carry over between tests.
        mScreen = std::make_unique<PcBoxScreen>();
    }
    void TearDown() override {
        // Without this the global would still point at mPad after the fixture is destroyed.
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // A box of `count` creatures of species `species`.
    void SetBox(int type, int index, int count, int species = 25) {
        // Type 0x11 is the console's and is filed under port 0; the cartridge's boxes, type 0x21,
        // are filed under kPort.
        std::vector<u8>& bytes = mDecks.decks[{type, type == 0x11 ? 0 : kPort, index}];
        // Replaces whatever the box held with zeroed records. A count of 0 leaves an entry with no
        // bytes, which loads as an empty box.
        bytes.assign(sizeof(BattleCrin) * static_cast<size_t>(count), 0);
        for (int i = 0; i < count; i++) {
            // Writes just the first byte of each record, so this relies on the species id lying at
            // the start of BattleCrin.
            bytes[sizeof(BattleCrin) * static_cast<size_t>(i)] = static_cast<u8>(species);
        }
    }
    int Count(int type, int index) const {
        const auto it = mDecks.decks.find({type, type == 0x11 ? 0 : kPort, index});
        // A box that was never set counts as 0, the same as one set empty.
        return it == mDecks.decks.end() ? 0 : static_cast<int>(it->second.size() / sizeof(BattleCrin));
    }
    void Init() {
        PcBox_InitRecords(mScreen.get());
        // Takes the window's opening animation to its end in one update, so that the first Press
        // already reaches the buttons.
        Ops().window.animTimer = 6;
        Window_UpdateAnimation(&Ops().window);
        // Forgets the steps recorded while loading; what a test compares later comes from the save
        // alone.
        mDecks.steps.clear();
    }
    PcBoxOperationWindow& Ops() { return mScreen->operationWindow; }
    s32 Press(u16 buttons) {
        // The button is present for exactly one update and cleared afterwards, so one call is one
        // press.
        mPad.buttonPressed = buttons;
        const s32 result = PcBox_UpdateOperationWindow(&Ops());
        mPad.buttonPressed = 0;
        return result;
    }
    s32 PressScreen(u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = PcBox_UpdateScreen(mScreen.get());
        mPad.buttonPressed = 0;
        return result;
    }

    // The log is declared first because the fakes below take a reference to it; members are built
    // in this order and destroyed in reverse.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    LabTesting::LabDecks mDecks{mLink, mSave};
    Controller mPad{};
    Controller* mSaved = nullptr;
    std::unique_ptr<PcBoxScreen> mScreen;
};

TEST_F(LabBoxStorageScreen, MovesStayInSourceSelectionWhileAnotherMoveIsPossible) {
    SetBox(0x21, 1, 3);
    SetBox(0x21, 4, 30);
    for (int j = 0; j < 3; j++) {
        SetBox(0x11, j, 1);
    }
    SetBox(0x11, 3, 0);
    Init();
    Ops().operationCursor.index = PC_BOX_TO_CONSOLE;
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_SOURCE);
    EXPECT_EQ(Ops().sourceMenu->cursor, 1) << "the first box with creatures";
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_MOVE_TARGET);
    EXPECT_EQ(Ops().targetMenu->cursor, 3) << "the only empty console box";
    Press(kA);
    EXPECT_EQ(mScreen->tarvelBoxEntries[3].box->count, 3);
    EXPECT_EQ(mScreen->tobikBoxEntries[1].box->count, 0);
    // The flags are added so that both ends of the move must be marked, the emptied source as well
    // as the filled target.
    EXPECT_EQ(mScreen->tobikBoxEntries[1].dirty + mScreen->tarvelBoxEntries[3].dirty, 2);
    EXPECT_EQ(Ops().state, PC_BOX_OP_BUTTONS) << "the last empty target was used";

    // Two empty console boxes: after one move another is possible, after the second the source has none left.
    SetBox(0x11, 2, 0);
    // Nothing was saved, so loading again undoes the first move: cartridge boxes 1 and 4 are full
    // again, and console boxes 2 and 3 are free.
    Init();
    Ops().operationCursor.index = PC_BOX_TO_CONSOLE;
    Press(kA);
    Press(kA);
    Press(kA);
    EXPECT_EQ(Ops().state, PC_BOX_OP_SOURCE);
    // Box 1 has just been emptied, so the cursor has gone on to the next box with creatures; the
    // two presses below need no cursor placed by hand.
    EXPECT_EQ(Ops().sourceMenu->cursor, 4);
    Press(kA);
    Press(kA);
    EXPECT_EQ(Ops().state, PC_BOX_OP_BUTTONS);
    EXPECT_EQ(LabPC_AllBoxesEmpty(&mScreen->tobikBoxTable), 1);
}

TEST_F(LabBoxStorageScreen, ViewingSkipsEmptyBoxesAcrossCartridgeAndConsole) {
    SetBox(0x21, 6, 2);
    SetBox(0x11, 1, 2);
    Init();
    Ops().operationCursor.index = PC_BOX_VIEW;
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_VIEW);
    EXPECT_EQ(Ops().boxCursor.index, 6);
    struct Step {
        u16 dpad;
        s32 box;
    };
    // The view cursor numbers cartridge boxes 0-7 and console boxes from 8, so console box 1 is 9.
    // With only 6 and 9 filled, Down from 9 wraps to 6 and Up from 6 wraps to 9.
    const Step steps[] = {{kDown, 9}, {kDown, 6}, {kUp, 9}, {kUp, 6}};
    for (const Step& s : steps) {
        PcBox_StepViewCursorSkipEmpty(&Ops(), s.dpad);
        EXPECT_EQ(Ops().boxCursor.index, s.box);
        EXPECT_EQ(Ops().sourceMenu, s.box < 8 ? &Ops().tobikBoxMenu : &Ops().tarvelBoxMenu);
    }
    // The steps ended on 6, so this one lands on 9, and the console menu's cursor becomes 9 - 8 =
    // 1.
    PcBox_StepViewCursorSkipEmpty(&Ops(), kDown);
    EXPECT_EQ(Press(kA), 2);
    EXPECT_EQ(Ops().tarvelBoxMenu.cursor, 1);
}

TEST_F(LabBoxStorageScreen, RefusedOperationsSayWhy) {
    struct Case {
        const char* name;
        s32 op;
        std::vector<int> cartridge; // counts of boxes 0-7
        std::vector<int> console;   // counts of boxes 0-3
        bool refused;
    };
    const Case cases[] = {
        {"ToConsoleWithEmptyCartridge", PC_BOX_TO_CONSOLE, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {"ToConsoleWithFullConsole", PC_BOX_TO_CONSOLE, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}, true},
        {"ToCartridgeWithFullCartridge", PC_BOX_TO_CARTRIDGE, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0}, true},
        {"ExchangeWithEmptyConsole", PC_BOX_EXCHANGE, {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {"ViewWithNothing", PC_BOX_VIEW, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, true},
        {"ReorderOfferedWithOneBox", PC_BOX_REORDER, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"ReorderWithOnlyConsoleBoxes", PC_BOX_REORDER, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0}, true},
    };
    // All twelve boxes are rewritten for each case, so none keeps its contents from the case
    // before. A box with one creature already counts as taken: four of them make the console full.
    for (const Case& c : cases) {
        for (int i = 0; i < 8; i++) {
            SetBox(0x21, i, c.cartridge[static_cast<size_t>(i)]);
        }
        for (int j = 0; j < 4; j++) {
            SetBox(0x11, j, c.console[static_cast<size_t>(j)]);
        }
        Init();
        // Cleared after Init so that the comparison below covers one press and demands exactly one
        // sound.
        mServices.Clear();
        Ops().operationCursor.index = c.op;
        Press(kA);
        EXPECT_EQ(Ops().state, c.refused ? PC_BOX_OP_MESSAGE : PC_BOX_OP_SOURCE) << c.name;
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{c.refused ? 8 : 2}) << c.name;
        Press(kB);
    }
}

TEST_F(LabBoxStorageScreen, ReorderingABoxWithItselfChangesNothingButMarksIt) {
    SetBox(0x21, 0, 2);
    SetBox(0x21, 5, 7);
    Init();
    Ops().operationCursor.index = PC_BOX_REORDER;
    Press(kA);
    // Box 3 was never filled: an empty box can be marked for reordering too.
    Ops().tobikBoxMenu.cursor = 3;
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_REORDER);
    Press(kA);
    EXPECT_EQ(mScreen->tobikBoxEntries[3].dirty, 1);
    EXPECT_EQ(mScreen->tobikBoxEntries[3].box, &mScreen->tobikBoxes[3]);
    // The swap of box 3 with itself ended back in source selection, so the next A marks box 0 and
    // the one after swaps it with box 5, turning counts 2 and 7 into 7 and 2.
    Ops().tobikBoxMenu.cursor = 0;
    Press(kA);
    Ops().tobikBoxMenu.cursor = 5;
    Press(kA);
    EXPECT_EQ(mScreen->tobikBoxEntries[0].box->count, 7);
    EXPECT_EQ(mScreen->tobikBoxEntries[5].box->count, 2);
    EXPECT_EQ(Ops().state, PC_BOX_OP_SOURCE);
    EXPECT_EQ(Ops().tobikBoxFlags[0] & 0x0008, 0) << "the mark is cleared";
}

TEST_F(LabBoxStorageScreen, OnlyCatalogueSpeciesOpenTheStatusWindow) {
    Init();
    // The records are written directly, as the list window is handed the box itself and the decks
    // play no part.
    mScreen->tobikBoxes[0].count = 3;
    mScreen->tobikBoxes[0].crins[0].species.id = 0;
    mScreen->tobikBoxes[0].crins[1].species.id = 200;
    mScreen->tobikBoxes[0].crins[2].species.id = 151;
    PcBox_InitListWindow(&mScreen->listWindow, 44, 95, &mScreen->tobikBoxes[0], nullptr, 0, 0);
    // Enters the contents view by hand instead of going through the operation window.
    mScreen->state = PC_BOX_CONTENTS;
    for (s32 cell : {0, 1}) {
        mServices.Clear();
        mScreen->listWindow.menu.cursor = cell;
        PressScreen(kA);
        EXPECT_EQ(mScreen->state, PC_BOX_CONTENTS) << cell;
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{8}) << cell;
    }
    mScreen->listWindow.menu.cursor = 2;
    PressScreen(kA);
    EXPECT_EQ(mScreen->state, PC_BOX_STATUS);
    EXPECT_EQ(mScreen->statusWindow.title, nullptr) << "a view asks nothing";
    PressScreen(kB);
    EXPECT_EQ(mScreen->state, PC_BOX_CONTENTS);
}

TEST_F(LabBoxStorageScreen, SavingWritesTheCartridgeThenTheConsole) {
    SetBox(0x21, 2, 2, 25);
    SetBox(0x11, 0, 1, 7);
    Init();
    // Exchange cartridge box 3 with console box 1: the creature that came from the console is marked held.
    Ops().operationCursor.index = PC_BOX_EXCHANGE;
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_SOURCE);
    // Both cursors start on a box with creatures, so the presses take cartridge box index 2 and
    // then console box index 0.
    Press(kA);
    ASSERT_EQ(Ops().state, PC_BOX_OP_EXCHANGE_TARGET);
    Press(kA);
    EXPECT_EQ(Ops().state, PC_BOX_OP_SOURCE);
    ASSERT_EQ(PcBox_SaveChanges(mScreen.get()), 1);
    // The types appear in decimal: 33 is 0x21 and 17 is 0x11. The 7 in the held step is the
    // species that came from the console. The cartridge is written and required before the
    // console's box is made pending and committed.
    const Steps expected = {"validate 2", "flush 33,2,2", "held 2,7,3",     "rebuild 2",
                            "write 2",    "require 2",    "pending 17,0,0", "commit"};
    EXPECT_EQ(mDecks.Steps(), expected);
    // Read from the decks, not the screen: the counts 2 and 1 have changed places, so the save
    // reached both sides.
    EXPECT_EQ(Count(0x21, 2), 1);
    EXPECT_EQ(Count(0x11, 0), 2);

    // Only the cartridge's order changed: nothing is committed on the console.
    SetBox(0x21, 0, 1);
    Init();
    Ops().operationCursor.index = PC_BOX_REORDER;
    Press(kA);
    Press(kA);
    Ops().tobikBoxMenu.cursor = 1;
    Press(kA);
    ASSERT_EQ(PcBox_SaveChanges(mScreen.get()), 1);
    EXPECT_FALSE(mDecks.HasStep("commit"));
    EXPECT_FALSE(mDecks.HasStep("pending"));
    EXPECT_TRUE(mDecks.HasStep("write 2"));
}

TEST_F(LabBoxStorageScreen, APulledCartridgeStopsTheSaveBeforeAnythingIsWritten) {
    SetBox(0x21, 0, 1);
    Init();
    Ops().operationCursor.index = PC_BOX_TO_CONSOLE;
    Press(kA);
    Press(kA);
    Press(kA);
    // Pulled only after loading and moving, so that the save is the first to meet it.
    mDecks.pulled = true;
    EXPECT_THROW(PcBox_SaveChanges(mScreen.get()), LabTesting::CartridgeStopped);
    // The exception ends the save at validation; a flush, write or commit before it would show up
    // here as a further step.
    EXPECT_EQ(mDecks.Steps(), Steps{"validate 2"});
}

} // namespace LabBoxStorageTesting
