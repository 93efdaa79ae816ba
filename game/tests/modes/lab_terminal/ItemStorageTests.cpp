/*
 * Drives the item storage screen over in-memory decks and checks what it loads, which states it
 * passes through and what a save sends back. A test first fills the decks with owners and items,
 * then Init loads them into the screen's three item tables. After that it changes a table directly
 * or presses buttons, which run one screen update each. The save's effect is read in two ways:
 * from the ordered step texts that the decks record, and from the items and owners they hold
 * afterwards.
 */
#include "fakes/AudioServices.h"
#include "fakes/LabDecks.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/ServiceLog.h"

#include "fakes/LogCapture.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabItemStorageTesting {

using Rows = std::vector<std::pair<int, int>>;
using Steps = std::vector<std::string>;

constexpr s32 kPort = 1;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
// A name of six two-byte codes: the longest a console item box holds.
const std::string kLongName = "\xA5\xA2\xA5\xA4\xA5\xA6\xA5\xA8\xA5\xAA\xA5\xAB";

// The item storage screen over in-memory decks, on the active port 1 whose trainer is 0x1234 "NEM".
class LabItemStorageScreen : public ::testing::Test {
protected:
    // The screen is only allocated here, not loaded, so that a test can still fill the decks
    // before Init reads them. The global pad pointer is saved before it is turned to the fixture's
    // own pad.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        SetTrainer(0x1234, "NEM");
        mScreen = std::make_unique<LabItemScreen>();
    }
    // The global pointer must leave mPad before the fixture is destroyed, or it would dangle into
    // the next test.
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // The port's data and the active port are set before LabTerminal_InitScreen runs, so a test
    // that wants another trainer calls this again before Init.
    void SetTrainer(s32 id, const std::string& name) {
        mLink.ports[kPort] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = id, .name = name};
        gSessionSetup.activeTobikPort = kPort;
        LabTerminal_InitScreen();
    }
    // Clearing the steps after loading leaves only what the test itself causes, so the step lists
    // compared later start at the save.
    void Init() {
        LabItem_Init(mScreen.get());
        mDecks.steps.clear();
    }
    LabItemScreen& S() { return *mScreen; }
    // A row is two bytes, item then quantity, so row r starts at byte 2 * r. The bytes 20, 5, 5, 1
    // with a count of 2 read as {20, 5} and {5, 1}.
    Rows Table(s32 i) const {
        Rows rows;
        const ByteMatrix& t = mScreen->itemTables[i];
        for (s32 r = 0; r < t.count; r++) {
            rows.emplace_back(t.rows[2 * r], t.rows[2 * r + 1]);
        }
        return rows;
    }
    // Resetting the count drops the old rows before the new ones are appended. The dirty flag is
    // set even for an empty list, which is how a test tells the save that a box was emptied. Items
    // and quantities are cut to one byte.
    void SetTable(s32 i, const Rows& rows) {
        ByteMatrix& t = mScreen->itemTables[i];
        t.count = 0;
        for (const auto& [item, quantity] : rows) {
            const LabItemRow row = {static_cast<u8>(item), static_cast<u8>(quantity)};
            ByteMatrix_AppendRow(&t, &row);
        }
        mScreen->dirty[i] = 1;
    }
    // Puts the timer at 6 and runs a single update instead of stepping through the animation's
    // frames. The tests do this to a window before they press a button on it.
    static void Open(Window& window) {
        window.animTimer = 6;
        Window_UpdateAnimation(&window);
    }
    // The buttons are cleared after the one update, so a press never carries over into the next
    // call. The update's result is passed on: 0 while the screen stays, 1 when it is left.
    s32 Press(u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = LabItem_UpdateScreen(mScreen.get());
        mPad.buttonPressed = 0;
        return result;
    }

    // Members are constructed in this order, and the later fakes take references to the earlier
    // ones, so mServices must stay first and mDecks after mLink and mSave.
    Fakes::ServiceLog mServices;
    Fakes::SaveServices mSave{mServices};
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    LabTesting::LabDecks mDecks{mLink, mSave};
    Controller mPad{};
    Controller* mSaved = nullptr;
    std::unique_ptr<LabItemScreen> mScreen;
};

TEST_F(LabItemStorageScreen, LoadsTheBagThePcAndTheTrainersOwnConsoleBox) {
    mDecks.SetItems(0x23, kPort, 0, {{20, 5}, {5, 1}});
    mDecks.SetItems(0x22, kPort, 0, {{30, 99}});
    // The name matches but the id does not, so this box must be passed over and box 2 found.
    mDecks.owners[0] = {true, 0x777, "NEM"};
    mDecks.owners[2] = {true, 0x1234, "NEM"};
    mDecks.SetItems(0x12, 0, 2, {{40, 12}});
    Init();
    EXPECT_EQ(Table(LAB_LIST_BAG), (Rows{{20, 5}, {5, 1}}));
    EXPECT_EQ(Table(LAB_LIST_PC), (Rows{{30, 99}}));
    EXPECT_EQ(S().gameBrelSlot, 2);
    EXPECT_EQ(Table(LAB_LIST_CONSOLE), (Rows{{40, 12}}));
    EXPECT_EQ(S().itemTables[LAB_LIST_BAG].capacity, 20);
    EXPECT_EQ(S().itemTables[LAB_LIST_PC].capacity, 50);
    EXPECT_EQ(S().itemTables[LAB_LIST_CONSOLE].capacity, 100);
    EXPECT_EQ(mDecks.openHandles, 0) << "every deck read is closed";
    EXPECT_EQ(S().state, LAB_ITEM_ORGANIZE);
}

TEST_F(LabItemStorageScreen, OwnerIsTheSameIdWithAByteEqualName) {
    struct Case {
        const char* name;
        std::array<LabTesting::LabDecks::Owner, 4> owners;
        s32 slot;
    };
    using O = LabTesting::LabDecks::Owner;
    // The slot expected is the first whose id and name both match, else the first free one, else
    // -1. A longer name that merely begins with "NEM" is no match. In the last case 0x51234 keeps
    // its low sixteen bits, 0x1234, and so owns box 0.
    const Case cases[] = {
        {"OwnBoxAfterAForeignOne", {O{true, 0x1234, "NEMX"}, O{true, 0x1234, "NEM"}, O{}, O{}}, 1},
        {"SameIdOtherNameOwnsNothing", {O{true, 0x1234, "TORV"}, O{}, O{}, O{}}, 1},
        {"SameNameOtherIdOwnsNothing", {O{true, 0x1235, "NEM"}, O{true, 1, "B"}, O{}, O{}}, 2},
        {"FourForeignBoxes", {O{true, 1, "A"}, O{true, 2, "B"}, O{true, 3, "C"}, O{true, 4, "D"}}, -1},
        {"IdComparedInSixteenBits", {O{true, 0x51234, "NEM"}, O{}, O{}, O{}}, 0},
    };
    for (const Case& c : cases) {
        mDecks.owners = c.owners;
        LabItemSaveSlot slots[LAB_ITEM_CONSOLE_BOXES];
        LabItem_LoadGameBrelBoxSlots(slots);
        EXPECT_EQ(LabItem_FindOrAllocateGameBrelBoxSlot(slots, 0x1234, reinterpret_cast<const u8*>("NEM")), c.slot)
            << c.name;
    }
}

// The console save's reader writes six two-byte codes and a terminator: 13 bytes. A trainer whose name uses all six
// still owns their box, and nothing past the slot's name is touched.
TEST_F(LabItemStorageScreen, ALongestNameStillOwnsItsBox) {
    SetTrainer(0x1234, kLongName);
    // The four boxes share one name and only box 3 has the trainer's id, so the id alone decides
    // here.
    for (s32 i = 0; i < 4; i++) {
        mDecks.owners[i] = {true, i == 3 ? 0x1234 : 0x9000 + i, kLongName};
    }
    mDecks.SetItems(0x12, 0, 3, {{40, 1}});
    Init();
    EXPECT_EQ(S().gameBrelSlot, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(S().saveSlots[3].trainerName)), kLongName);
    EXPECT_EQ(Table(LAB_LIST_CONSOLE), (Rows{{40, 1}}));
    // A terminator written past one slot's name would run towards the next slot, whose first field
    // is this flag.
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(S().saveSlots[i].present, 1) << i;
    }
}

TEST_F(LabItemStorageScreen, SavingWritesOnlyTheSidesThatChanged) {
    struct Case {
        const char* name;
        bool bag;
        bool pc;
        bool console;
        Steps steps;
    };
    // The steps print the deck kinds in decimal: 35 is the bag's 0x23, 34 the PC's 0x22 and 18 the
    // console box's 0x12. The cartridge is validated first, each changed list is flushed, and one
    // write covers both. The console box follows with its own commit.
    const Case cases[] = {
        {"OnlyCartridgeLists",
         true,
         true,
         false,
         {"validate 1", "flush 35,1,0", "flush 34,1,0", "write 1", "require 1"}},
        {"OnlyTheBag", true, false, false, {"validate 1", "flush 35,1,0", "write 1", "require 1"}},
        {"OnlyTheConsoleBox", false, false, true, {"pending 18,0,2", "commit"}},
        {"Both", false, true, true, {"validate 1", "flush 34,1,0", "write 1", "require 1", "pending 18,0,2", "commit"}},
        {"Nothing", false, false, false, {}},
    };
    for (const Case& c : cases) {
        // Owner and items are put back on every turn, because an earlier case may have saved {3,
        // 3} into this box.
        mDecks.owners[2] = {true, 0x1234, "NEM"};
        mDecks.SetItems(0x12, 0, 2, {{40, 12}});
        Init();
        if (c.bag) {
            SetTable(LAB_LIST_BAG, {{1, 1}});
        }
        if (c.pc) {
            SetTable(LAB_LIST_PC, {{2, 2}});
        }
        if (c.console) {
            SetTable(LAB_LIST_CONSOLE, {{3, 3}});
        }
        EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 1) << c.name;
        EXPECT_EQ(mDecks.Steps(), c.steps) << c.name;
        EXPECT_EQ(mDecks.Items(0x12, 0, 2), (c.console ? Rows{{3, 3}} : Rows{{40, 12}})) << c.name;
    }
    // The last case changed nothing, so the PC still holds what the case before it wrote.
    EXPECT_EQ(mDecks.Items(0x22, kPort, 0), (Rows{{2, 2}}));
}

TEST_F(LabItemStorageScreen, APulledCartridgeStopsTheSaveBeforeAnythingIsWritten) {
    mDecks.owners[0] = {true, 0x1234, "NEM"};
    Init();
    SetTable(LAB_LIST_BAG, {{1, 1}});
    SetTable(LAB_LIST_CONSOLE, {{3, 3}});
    mDecks.pulled = true;
    // The fake throws where the cartridge check does not return. Both sides have changes, yet only
    // the check is recorded, so the console box is not written while the cartridge keeps its old
    // items.
    EXPECT_THROW(LabItem_SaveChanges(mScreen.get()), LabTesting::CartridgeStopped);
    EXPECT_EQ(mDecks.Steps(), Steps{"validate 1"});
}

TEST_F(LabItemStorageScreen, EmptyingTheOwnBoxRemovesItsRecord) {
    mDecks.owners[1] = {true, 0x1234, "NEM"};
    mDecks.SetItems(0x12, 0, 1, {{40, 12}});
    Init();
    // An empty table that is marked dirty leads to a reset of box 1 rather than to a pending write
    // of no rows.
    SetTable(LAB_LIST_CONSOLE, {});
    EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 1);
    EXPECT_EQ(mDecks.Steps(), (Steps{"reset 18,1", "commit"}));
    EXPECT_FALSE(mDecks.owners[1].present);
}

TEST_F(LabItemStorageScreen, AFreeBoxBecomesTheTrainersOnlyWithItemsInIt) {
    mDecks.owners[0] = {true, 7, "TORV"};
    Init();
    ASSERT_EQ(S().gameBrelSlot, 1);
    EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 1);
    EXPECT_TRUE(mDecks.Steps().empty()) << "an untouched free box stays free";
    // The same screen is saved a second time without a new Init. Now the free box has a row, so
    // the save also enters the trainer's id and name as its owner.
    SetTable(LAB_LIST_CONSOLE, {{20, 50}});
    EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 1);
    EXPECT_EQ(mDecks.Steps(), (Steps{"pending 18,0,1", "commit"}));
    EXPECT_TRUE(mDecks.owners[1].present);
    EXPECT_EQ(mDecks.owners[1].trainerId, 0x1234);
    EXPECT_EQ(mDecks.owners[1].name, "NEM");
}

// Short of memory, a deck cannot be opened: its list reads as empty and a save says it failed instead of writing
// half of what changed; no handle that is not there is ever used.
TEST_F(LabItemStorageScreen, AnUnopenableDeckReadsAsEmptyAndFailsTheSave) {
    mDecks.SetItems(0x23, kPort, 0, {{20, 5}});
    mDecks.openFails = true;
    // The capture starts before Init, so messages logged while loading are counted too.
    Fakes::LogCapture log;
    Init();
    EXPECT_TRUE(Table(LAB_LIST_BAG).empty());
    SetTable(LAB_LIST_BAG, {{1, 1}});
    SetTable(LAB_LIST_CONSOLE, {{3, 3}});
    EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 0);
    EXPECT_FALSE(mDecks.HasStep("write")) << "the cartridge keeps its save";
    EXPECT_FALSE(mDecks.HasStep("commit"));
    EXPECT_EQ(mDecks.nullDeckUses, 0);
    EXPECT_GE(log.Count("could not be opened"), 1u);
}

TEST_F(LabItemStorageScreen, FourForeignBoxesLeadThroughDiscardingOne) {
    // Ids 100 to 103 and items 50 to 53 make each box recognisable: box 2 belongs to 102 and holds
    // item 52.
    for (s32 i = 0; i < 4; i++) {
        mDecks.owners[i] = {true, 100 + i, "X"};
        mDecks.SetItems(0x12, 0, i, {{50 + i, 1}});
    }
    Init();
    ASSERT_EQ(S().gameBrelSlot, -1);
    EXPECT_TRUE(Table(LAB_LIST_CONSOLE).empty());
    // The organize window hands over when the console box is chosen as target.
    LabItemOrganizeWindow& org = S().organizeWindow;
    Open(org.window);
    org.state = LAB_ORG_TARGET;
    org.operationCursor.index = LAB_OP_MOVE;
    LabItem_InitMenuWindow(&org.targetBoxWindow, 0, 0, org.boxNames, 3, LAB_LIST_CONSOLE);
    EXPECT_EQ(Press(kA), 0);
    ASSERT_EQ(S().state, LAB_ITEM_FIRST_CONFIRM);
    EXPECT_EQ(S().confirmWindow.choice.index, 1) << "confirmations open on No";
    Open(S().confirmWindow.window);
    // Index 0 is Yes. Both confirmations need the cursor moved there before the press, or A would
    // answer No.
    S().confirmWindow.choice.index = 0;
    Press(kA);
    ASSERT_EQ(S().state, LAB_ITEM_DELETE_LIST);
    Open(S().deleteDataWindow.window);
    S().deleteDataWindow.menu.cursor = 2;
    Press(kA);
    ASSERT_EQ(S().state, LAB_ITEM_SAVE_VIEW);
    EXPECT_EQ(Table(LAB_LIST_CONSOLE), (Rows{{52, 1}})) << "the chosen box's items are shown";
    Open(S().saveDataWindow.window);
    Press(kA); // discard
    ASSERT_EQ(S().state, LAB_ITEM_SECOND_CONFIRM);
    Open(S().confirmWindow.window);
    S().confirmWindow.choice.index = 0;
    Press(kA);
    EXPECT_EQ(S().state, LAB_ITEM_ORGANIZE);
    EXPECT_EQ(S().gameBrelSlot, 2);
    EXPECT_TRUE(Table(LAB_LIST_CONSOLE).empty());
    EXPECT_EQ(org.state, LAB_ORG_PICK);
    EXPECT_EQ(org.rightBox, LAB_LIST_CONSOLE);
    // Leaving without moving anything in keeps the old box.
    EXPECT_EQ(LabItem_SaveChanges(mScreen.get()), 1);
    // Discarding only picked slot 2 and emptied the table in memory. The table is not dirty, so
    // the save succeeds without a step and the old owner and items remain in the deck.
    EXPECT_TRUE(mDecks.Steps().empty());
    EXPECT_EQ(mDecks.owners[2].trainerId, 102);
    EXPECT_EQ(mDecks.Items(0x12, 0, 2), (Rows{{52, 1}}));
}

// B returns 1 at once when no table is dirty. With the bag marked dirty the same press returns 0
// and moves on to the save prompt.
TEST_F(LabItemStorageScreen, LeavingWithoutChangesSkipsTheSavePrompt) {
    Init();
    Open(S().organizeWindow.window);
    EXPECT_EQ(Press(kB), 1);
    Init();
    Open(S().organizeWindow.window);
    SetTable(LAB_LIST_BAG, {{1, 1}});
    EXPECT_EQ(Press(kB), 0);
    EXPECT_EQ(S().state, LAB_ITEM_SAVE_PROMPT);
}

} // namespace LabItemStorageTesting
