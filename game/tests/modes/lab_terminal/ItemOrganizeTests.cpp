/*
 * Drives the item organize window through its states: buttons, source, target, pick, then count,
 * place, partner or reorder. The window works directly on three tables, a dirty flag for each and
 * a console slot that the fixture owns, so tests fill lists with Set, press buttons, and read rows
 * back with Get. Set comes before Init, and Choose takes the window as far as the item pick.
 * Refusals are recognised by a message state and sound 8, with the lists unchanged.
 */
#include "fakes/AudioServices.h"
#include "fakes/DisplayListWords.h"
#include "fakes/LiftedBytes.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/lab_terminal/item_storage.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabItemOrganizeTesting {

using Rows = std::vector<std::pair<int, int>>;

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;

// The organize window over three tables of its own, driven a press at a time with its cursors placed by hand.
class LabItemOrganizeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        // The order follows the list ids, so that the same index picks a list's table, storage and
        // dirty flag.
        const s32 capacities[3] = {LAB_ITEM_BAG_ROWS, LAB_ITEM_PC_ROWS, LAB_ITEM_CONSOLE_ROWS};
        for (s32 i = 0; i < 3; i++) {
            // The tables are views over mStorage and own no rows; they start with a count of 0.
            TableView_Initialize(&mTables[i], mStorage[i].data(), LAB_ITEM_ROW_BYTES, capacities[i], 0);
        }
    }
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    void Set(s32 list, const Rows& rows) {
        // Resetting the count drops the old rows; their bytes stay in the storage until
        // overwritten, which is why Get stops at the count.
        mTables[list].count = 0;
        for (const auto& [item, quantity] : rows) {
            const LabItemRow row = {static_cast<u8>(item), static_cast<u8>(quantity)};
            ByteMatrix_AppendRow(&mTables[list], &row);
        }
    }
    Rows Get(s32 list) const {
        Rows rows;
        for (s32 r = 0; r < mTables[list].count; r++) {
            // Reads the raw bytes, item first and then quantity, so row 1 is bytes 2 and 3.
            rows.emplace_back(mStorage[list][2 * r], mStorage[list][2 * r + 1]);
        }
        return rows;
    }
    void Init() {
        LabItem_InitOrganizeWindow(&mWin, 38, 81, mTables.data(), mDirty.data(), &mSlot);
        Open(mWin.window);
    }
    static void Open(Window& window) {
        window.animTimer = 6;
        Window_UpdateAnimation(&window);
    }
    s32 Press(u16 buttons) {
        // One update sees the button, which is then cleared; the result is what the update handed
        // back to its caller.
        mPad.buttonPressed = buttons;
        const s32 result = LabItem_UpdateOrganizeWindow(&mWin);
        mPad.buttonPressed = 0;
        return result;
    }
    // Chooses an operation, a source and (for move and exchange) a target, ending in the item pick.
    void Choose(s32 op, s32 source, s32 target = -1) {
        // A failed ASSERT in here leaves just this helper and not the test, so tests check the
        // state again after calling it.
        mWin.operationCursor.index = op;
        Press(kA);
        ASSERT_EQ(mWin.state, LAB_ORG_SOURCE);
        mWin.sourceBoxWindow.menu.cursor = source;
        Press(kA);
        // Reordering works inside one list, so there is no target to choose and the default of -1
        // is never used as a cursor.
        if (op == LAB_OP_REORDER) {
            return;
        }
        ASSERT_EQ(mWin.state, LAB_ORG_TARGET);
        mWin.targetBoxWindow.menu.cursor = target;
        Press(kA);
    }

    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    // Room for 102 rows of two bytes per list; the capacities given in SetUp must fit in it.
    std::array<std::array<u8, 2 * 102>, 3> mStorage{};
    std::array<ByteMatrix, 3> mTables{};
    std::array<s32, 3> mDirty{};
    // 0 gives the trainer a console box; -1 means there is none yet.
    s32 mSlot = 0;
    LabItemOrganizeWindow mWin{};
    Controller mPad{};
    Controller* mSaved = nullptr;
};

TEST_F(LabItemOrganizeWindowTest, MovingPartOfAStackMergesItAtTheInsertionPlace) {
    Set(LAB_LIST_BAG, {{20, 60}, {4, 1}});
    Set(LAB_LIST_PC, {{20, 90}, {7, 7}, {20, 40}});
    Init();
    Choose(LAB_OP_MOVE, LAB_LIST_BAG, LAB_LIST_PC);
    ASSERT_EQ(mWin.state, LAB_ORG_PICK);
    mWin.leftList.list.cursor = 0;
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_COUNT);
    // The limit is what one row can hold, while the maximum is what the picked row has.
    EXPECT_EQ(mWin.countSelector.limit, 99);
    EXPECT_EQ(mWin.countSelector.count.max, 60);
    mWin.countSelector.count.value = 50;
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_PLACE);
    mWin.rightList.list.cursor = 3; // after the last row
    Press(kA);
    // The PC's two stacks of item 20 and the 50 moved make 90 + 40 + 50 = 180, laid out again at
    // the insertion place as 99 and 81. The old first row is gone, so item 7 moves up.
    EXPECT_EQ(Get(LAB_LIST_PC), (Rows{{7, 7}, {20, 99}, {20, 81}}));
    EXPECT_EQ(Get(LAB_LIST_BAG), (Rows{{20, 10}, {4, 1}}));
    EXPECT_EQ(mWin.state, LAB_ORG_PICK);
    // Source and target are marked; the console list took no part.
    EXPECT_EQ(mDirty, (std::array<s32, 3>{1, 1, 0}));
}

// While an item is picked the footer shows the item's description, the text the table's console address leads to.
TEST_F(LabItemOrganizeWindowTest, FooterShowsTheDescriptionOfTheItemUnderTheCursor) {
    struct Restore {
        // A destructor does this so that the global table is put back even when an ASSERT leaves
        // the test early.
        ~Restore() { gLabItemDescriptions[20] = gLabItemDescriptions[4] = 0; }
    } restore;
    Fakes::LiftedBytes lifted;
    const std::string text = "HEALS\nA LITTLE";
    // One byte more than the text's size takes in the terminating zero.
    lifted.Add(0x80512340u, std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1));
    lifted.Install();
    gLabItemDescriptions[20] = 0x80512340u;
    gLabItemDescriptions[4] = 0x80700000u; // nothing lifted there
    Set(LAB_LIST_BAG, {{20, 60}, {4, 1}});
    Init();
    Choose(LAB_OP_MOVE, LAB_LIST_BAG, LAB_LIST_PC);
    ASSERT_EQ(mWin.state, LAB_ORG_PICK);
    const WindowFrame& footer = mWin.footerFrame;
    // The position is worked out from the footer's frame, so the check holds wherever the window
    // is placed.
    const std::string printed = "print " + std::to_string(footer.x + 96) + "," + std::to_string(footer.y + 4) + " ";
    UiTesting::ListCapture list;
    mWin.leftList.list.cursor = 0;
    LabItem_DrawHelpText(&mWin);
    EXPECT_TRUE(mServices.Has(printed + text));
    mServices.Clear();
    mWin.leftList.list.cursor = 1;
    LabItem_DrawHelpText(&mWin);
    EXPECT_TRUE(mServices.Has(printed)) << "an empty footer for an address nothing lifts";
}

TEST_F(LabItemOrganizeWindowTest, MovingTheLastItemGoesBackToTheButtons) {
    Set(LAB_LIST_BAG, {{5, 1}});
    Init();
    Choose(LAB_OP_MOVE, LAB_LIST_BAG, LAB_LIST_PC);
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_PLACE) << "a quantityless item skips the selector";
    Press(kA);
    EXPECT_EQ(Get(LAB_LIST_PC), (Rows{{5, 1}}));
    EXPECT_TRUE(Get(LAB_LIST_BAG).empty());
    // The bag is now empty, so there is nothing left to pick; with rows remaining, a move returns
    // to the pick instead.
    EXPECT_EQ(mWin.state, LAB_ORG_BUTTONS);
}

TEST_F(LabItemOrganizeWindowTest, QuantitylessItemsNeverEnterTheConsoleBox) {
    struct Case {
        const char* name;
        s32 op;
        s32 source;
        s32 target;
        Rows bag;
        Rows console;
        s32 refusedIn; // the state the refusal shows its message in
    };
    const Case cases[] = {
        {"Move", LAB_OP_MOVE, LAB_LIST_BAG, LAB_LIST_CONSOLE, {{5, 1}}, {}, LAB_ORG_MESSAGE_PICK},
        {"ExchangeIntoConsole",
         LAB_OP_EXCHANGE,
         LAB_LIST_BAG,
         LAB_LIST_CONSOLE,
         {{5, 1}},
         {{20, 3}},
         LAB_ORG_MESSAGE_PICK},
        {"ExchangeOutOfConsole",
         LAB_OP_EXCHANGE,
         LAB_LIST_CONSOLE,
         LAB_LIST_BAG,
         {{5, 1}},
         {{20, 3}},
         LAB_ORG_MESSAGE_PARTNER},
    };
    // Item 5 has no quantity and item 20 has. In the first two cases item 5 is the item picked, so
    // the pick refuses it. In the third it is the partner, so the refusal comes one state later.
    for (const Case& c : cases) {
        mServices.Clear();
        Set(LAB_LIST_BAG, c.bag);
        Set(LAB_LIST_CONSOLE, c.console);
        mDirty = {};
        Init();
        Choose(c.op, c.source, c.target);
        ASSERT_EQ(mWin.state, LAB_ORG_PICK) << c.name;
        Press(kA);
        // Reached in the third case alone: the first A picked item 20 from the console, and this
        // one offers item 5 for it.
        if (mWin.state == LAB_ORG_PARTNER) {
            Press(kA);
        }
        EXPECT_EQ(mWin.state, c.refusedIn) << c.name;
        // The presses inside Choose have played sounds too, so only the last one is compared.
        EXPECT_EQ(mServices.Sounds().back(), 8) << c.name;
        EXPECT_EQ(Get(LAB_LIST_BAG), c.bag) << c.name;
        EXPECT_EQ(Get(LAB_LIST_CONSOLE), c.console) << c.name;
        EXPECT_EQ(mDirty, (std::array<s32, 3>{})) << c.name;
        Press(kB);
        // B closes the message and returns to the state that raised it, not to the start.
        EXPECT_EQ(mWin.state, c.refusedIn == LAB_ORG_MESSAGE_PICK ? LAB_ORG_PICK : LAB_ORG_PARTNER) << c.name;
    }
}

TEST_F(LabItemOrganizeWindowTest, TheTargetMenuNeverOffersTheSource) {
    Set(LAB_LIST_PC, {{20, 1}});
    Init();
    mWin.operationCursor.index = LAB_OP_MOVE;
    Press(kA);
    mWin.sourceBoxWindow.menu.cursor = LAB_LIST_PC;
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_TARGET);
    EXPECT_NE(mWin.targetBoxWindow.itemFlags[LAB_LIST_PC] & LAB_ROW_DISABLED, 0);
    // The bag is empty here and still offered: a list without items can be a target, though not a
    // source.
    EXPECT_EQ(mWin.targetBoxWindow.menu.cursor, LAB_LIST_BAG) << "the first enabled row";
}

TEST_F(LabItemOrganizeWindowTest, EmptyListsAreRefusedWithAMessage) {
    Init();
    mWin.operationCursor.index = LAB_OP_MOVE;
    Press(kA);
    mWin.sourceBoxWindow.menu.cursor = LAB_LIST_PC;
    Press(kA);
    EXPECT_EQ(mWin.state, LAB_ORG_MESSAGE_SOURCE);
    EXPECT_EQ(mServices.Sounds().back(), 8);
    Press(kA);
    EXPECT_EQ(mWin.state, LAB_ORG_SOURCE);
}

TEST_F(LabItemOrganizeWindowTest, ConsoleBoxWithoutAPlaceIsHandedToTheScreen) {
    Set(LAB_LIST_BAG, {{20, 1}});
    mSlot = -1;
    Init();
    mWin.operationCursor.index = LAB_OP_MOVE;
    Press(kA);
    // Pressed step by step, because Choose drops the result of its last press and that result is
    // what is checked below.
    Press(kA);
    mWin.targetBoxWindow.menu.cursor = LAB_LIST_CONSOLE;
    EXPECT_EQ(Press(kA), 1);
}

TEST_F(LabItemOrganizeWindowTest, ReorderingTheMarkedRowWithItselfStillMarksTheListChanged) {
    Set(LAB_LIST_PC, {{1, 1}, {2, 2}, {3, 3}});
    Init();
    Choose(LAB_OP_REORDER, LAB_LIST_PC);
    ASSERT_EQ(mWin.state, LAB_ORG_PICK);
    EXPECT_EQ(mWin.rightBox, -1);
    mWin.leftList.list.cursor = 1;
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_REORDER);
    Press(kA);
    EXPECT_EQ(Get(LAB_LIST_PC), (Rows{{1, 1}, {2, 2}, {3, 3}}));
    // Swapping a row with itself leaves the rows alone but still sets the flag.
    EXPECT_EQ(mDirty[LAB_LIST_PC], 1);
    // The window is back at the pick, so these presses mark row 0 and swap it with row 2.
    mWin.leftList.list.cursor = 0;
    Press(kA);
    mWin.leftList.list.cursor = 2;
    Press(kA);
    EXPECT_EQ(Get(LAB_LIST_PC), (Rows{{3, 3}, {2, 2}, {1, 1}}));
    EXPECT_EQ(mWin.state, LAB_ORG_PICK);
}

TEST_F(LabItemOrganizeWindowTest, ExchangeSwapsWholeRowsWithoutMerging) {
    Set(LAB_LIST_BAG, {{20, 10}, {4, 4}});
    Set(LAB_LIST_PC, {{20, 90}});
    Init();
    Choose(LAB_OP_EXCHANGE, LAB_LIST_BAG, LAB_LIST_PC);
    mWin.leftList.list.cursor = 1;
    Press(kA);
    ASSERT_EQ(mWin.state, LAB_ORG_PARTNER);
    Press(kA);
    // Item 20 now fills two rows, 10 and 90; a merging move would have made them 99 and 1.
    EXPECT_EQ(Get(LAB_LIST_BAG), (Rows{{20, 10}, {20, 90}}));
    EXPECT_EQ(Get(LAB_LIST_PC), (Rows{{4, 4}}));
    EXPECT_EQ(mDirty, (std::array<s32, 3>{1, 1, 0}));
}

TEST_F(LabItemOrganizeWindowTest, AFullTargetWithoutRoomInItsStacksIsRefused) {
    Set(LAB_LIST_BAG, {{20, 5}});
    Rows full;
    for (int i = 0; i < LAB_ITEM_PC_ROWS; i++) {
        // The ids run from 30 to 79 and repeat, each with 99, so the PC has neither a free row nor
        // a stack of item 20 to add to.
        full.emplace_back(30 + i % 50, 99);
    }
    Set(LAB_LIST_PC, full);
    Init();
    Choose(LAB_OP_MOVE, LAB_LIST_BAG, LAB_LIST_PC);
    Press(kA);
    // Refused at the pick itself, before any quantity is asked for.
    EXPECT_EQ(mWin.state, LAB_ORG_MESSAGE_PICK);
    EXPECT_EQ(Get(LAB_LIST_BAG), (Rows{{20, 5}}));
}

} // namespace LabItemOrganizeTesting
