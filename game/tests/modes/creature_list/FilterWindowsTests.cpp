/*
 * Checks the list's three filter windows, for levels, types and moves, by feeding single button
 * presses to their update functions and reading the window's fields and the returned code. Each
 * window is set up from an existing filter, edited, and answers stay, gather, clear or cancel; for
 * types and moves a separate commit call then writes the chosen ids into a filter. Slots hold list
 * positions and filters hold ids, so much of the checking concerns the mapping between the two.
 * The pad pointer is global and is swapped for the length of each test.
 */
#include "fakes/AudioServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/creature_list/creature_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureFilterWindowTesting {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kRight = 0x0100;
constexpr u8 kTypeFire = 20;
constexpr u8 kTypeFlying = 2;

// The filter windows on player 1's pad; each press is one frame's newly pressed buttons.
class CreatureFilterWindows : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // One template serves all three windows, each with its own update function. The button is
    // cleared after the call so that it counts as a single press.
    template <typename Update, typename Window> s32 Press(Update update, Window* window, u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = update(window);
        mPad.buttonPressed = 0;
        return result;
    }
    s32 Level(u16 buttons) { return Press(LabPCList_UpdateLevelInput, mLevel.get(), buttons); }
    s32 Type(u16 buttons) { return Press(LabPCList_UpdateTypeFilter, mType.get(), buttons); }
    s32 Move(u16 buttons) { return Press(LabPCList_UpdateMoveFilter, mMove.get(), buttons); }

    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Controller mPad{};
    Controller* mSaved = nullptr;
    std::unique_ptr<LabLevelInputWindow> mLevel = std::make_unique<LabLevelInputWindow>();
    std::unique_ptr<LabTypeFilterWindow> mType = std::make_unique<LabTypeFilterWindow>();
    std::unique_ptr<LabMoveFilterWindow> mMove = std::make_unique<LabMoveFilterWindow>();
};

TEST_F(CreatureFilterWindows, TypeListPositionsSkipTheMissingTypes) {
    // The list has 15 rows: types 0 to 5, then 7 and 8, then 20 to 26. Position 6 is therefore
    // type 7 and position 8 is type 20, while 15 and -1 lie outside and give -1.
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {6, 7}, {7, 8}, {8, 20}, {14, 26}, {15, -1}, {-1, -1}};
    for (const auto& [position, type] : cases) {
        EXPECT_EQ(LabPCList_ListIndexToTypeId(position), type) << position;
        if (type >= 0) {
            EXPECT_EQ(LabPCList_TypeIdToListIndex(type), position) << type;
        }
    }
    // Ids inside the gaps, just past the last type and far beyond it all have no row.
    for (const int type : {6, 9, 19, 27, 255}) {
        EXPECT_EQ(LabPCList_TypeIdToListIndex(type), -1) << type;
    }
}

// Whatever digit is changed and however often, both numbers stay within 1 to 100.
TEST_F(CreatureFilterWindows, LevelNumbersStayWithinOneToHundred) {
    for (const auto& [first, second] : {std::pair{1, 100}, std::pair{95, 5}, std::pair{100, 1}}) {
        LabPCList_InitLevelInputWindow(mLevel.get(), 272, 245, nullptr, first, second, 0);
        // The window opens on the first number's ones, so two steps left reach its hundreds;
        // cursorDigit counts from the right, with 0 for the ones.
        Level(kLeft);
        Level(kLeft);
        ASSERT_EQ(mLevel->minLevel.cursorDigit, 2);
        // Six positions are the three digits of both numbers, visited from left to right.
        for (s32 position = 0; position < 6; position++) {
            for (const u16 direction : {kUp, kDown}) {
                // Twelve steps on a tens digit add up to 120, more than the whole range, so the
                // limits are met from any start. Both numbers are checked after every press, not
                // only the one being changed.
                for (s32 i = 0; i < 12; i++) {
                    Level(direction);
                    for (const DigitSelector* n : {&mLevel->minLevel, &mLevel->maxLevel}) {
                        ASSERT_GE(n->value, 1) << position;
                        ASSERT_LE(n->value, 100) << position;
                    }
                }
            }
            Level(kRight);
        }
    }
}

// The level window opened as 80 then 20: the digits move under the cursor and gather hands both numbers back as
// entered; clear is refused with a buzz unless the filter was on when the window opened.
TEST_F(CreatureFilterWindows, LevelWindowGathersAsEnteredAndClearsOnlyAnActiveFilter) {
    LabPCList_InitLevelInputWindow(mLevel.get(), 272, 245, nullptr, 80, 20, 0);
    EXPECT_EQ(mLevel->focus, 0);
    EXPECT_EQ(mLevel->selection.index, 2);
    Level(kLeft); // the first number's tens
    EXPECT_EQ(mLevel->minLevel.cursorDigit, 1);
    Level(kDown);
    EXPECT_EQ(mLevel->minLevel.value, 70);
    Level(kUp);
    // From the first number's tens: its ones, then the second number's hundreds, tens and ones,
    // and with the fifth step the buttons, which are focus 2.
    for (s32 i = 0; i < 5; i++) {
        Level(kRight);
    }
    EXPECT_EQ(mLevel->focus, 2);
    EXPECT_EQ(mLevel->cursor.index, 0);
    // Button 0 is gather and button 1 is clear.
    Level(kDown);
    mServices.Clear();
    EXPECT_EQ(Level(kA), LAB_FILTER_STAY) << "clear of a filter that is off";
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    Level(kUp);
    EXPECT_EQ(Level(kA), LAB_FILTER_GATHER);
    // The larger number stays first: the window does not sort the pair, so whoever takes the
    // values has to handle a reversed range.
    EXPECT_EQ(mLevel->minLevel.value, 80);
    EXPECT_EQ(mLevel->maxLevel.value, 20);
    EXPECT_EQ(Level(kB), LAB_FILTER_CANCEL);

    // The last argument says that the filter is already on, which is the only difference from the
    // first half and makes clear succeed.
    LabPCList_InitLevelInputWindow(mLevel.get(), 272, 245, nullptr, 80, 20, 1);
    Level(kLeft); // the first number's tens, then five to the right: the buttons
    for (s32 i = 0; i < 5; i++) {
        Level(kRight);
    }
    Level(kDown);
    EXPECT_EQ(Level(kA), LAB_FILTER_CLEAR);
}

// Fire already chosen cannot be chosen again; choosing Flying for its slot frees Fire's row, which slot 1 then
// takes; gather gives both types in slot order.
TEST_F(CreatureFilterWindows, TypeWindowRefusesATakenTypeAndFreesAReplacedOne) {
    const LabTypeFilter filter = {1, {kTypeFire, 0, 0, 0}};
    LabPCList_InitTypeFilter(mType.get(), 129, 148, &filter);
    // From here on these are list rows and not type ids: Fire is row 8 and Flying row 2. Slots,
    // typeFlags and the list cursor all use rows.
    const s32 fire = LabPCList_TypeIdToListIndex(kTypeFire);
    const s32 flying = LabPCList_TypeIdToListIndex(kTypeFlying);
    EXPECT_EQ(mType->slots[0].index, fire);
    EXPECT_EQ(mType->slots[1].index, -1) << "a one-type filter leaves slot 1 empty";
    EXPECT_EQ(mType->slots[1].button.label, gLabFilterWindowData.emptySlot);
    EXPECT_EQ(mType->clearButton.flags & UI_ITEM_DISABLED, 0);

    // A on a slot opens the type list, mode 1; an accepted choice returns to the slots, mode 0.
    Type(kA);
    ASSERT_EQ(mType->mode, 1);
    ScrollList_SetCursor(&mType->list, fire);
    mServices.Clear();
    Type(kA);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    EXPECT_EQ(mType->mode, 1);
    ScrollList_SetCursor(&mType->list, flying);
    Type(kA);
    EXPECT_EQ(mType->mode, 0);
    EXPECT_EQ(mType->slots[0].index, flying);
    EXPECT_EQ(mType->typeFlags[fire] & LAB_FILTER_ROW_CHOSEN, 0);
    EXPECT_EQ(mType->cursor.index, 1) << "the cursor goes on to the next slot";

    Type(kA);
    ScrollList_SetCursor(&mType->list, fire);
    Type(kA);
    EXPECT_EQ(mType->cursor.index, 2) << "after the last slot: gather";
    EXPECT_EQ(Type(kA), LAB_FILTER_GATHER);
    LabTypeFilter out = {};
    // Gather only returns a code. This call turns the slots' rows 2 and 8 back into the type ids 2
    // and 20.
    LabPCList_CommitTypeFilter(mType.get(), &out);
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.types[0], kTypeFlying);
    EXPECT_EQ(out.types[1], kTypeFire);
}

TEST_F(CreatureFilterWindows, EmptyFiltersGatherNothingAndCannotBeCleared) {
    const LabTypeFilter none = {};
    LabPCList_InitTypeFilter(mType.get(), 129, 148, &none);
    // Cursor positions are 0 and 1 for the slots, 2 for gather and 3 for clear.
    mType->cursor.index = 3;
    mServices.Clear();
    EXPECT_EQ(Type(kA), LAB_FILTER_STAY);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    mType->cursor.index = 2;
    EXPECT_EQ(Type(kA), LAB_FILTER_GATHER);
    // Starts with two types filled in, so a count of 0 shows that the commit overwrites what was
    // there.
    LabTypeFilter out = {2, {1, 2, 0, 0}};
    LabPCList_CommitTypeFilter(mType.get(), &out);
    EXPECT_EQ(out.count, 0);

    const LabMoveFilter noMoves = {};
    LabPCList_InitMoveFilter(mMove.get(), 129, 148, &noMoves);
    EXPECT_EQ(Move(kB), LAB_FILTER_CANCEL);
    // In this struct the ids come before the count, the other way round from LabTypeFilter.
    LabMoveFilter moves = {{5, 6, 0, 0}, 2};
    LabPCList_CommitMoveFilter(mMove.get(), &moves);
    EXPECT_EQ(moves.count, 0);
}

// Move ids reach the slots through the game's move order and come back as ids, whatever the order.
TEST_F(CreatureFilterWindows, MoveWindowMapsIdsThroughTheMoveOrder) {
    // The tables are global, so a copy is kept and put back at the end; the checks are all EXPECT,
    // so the last line is always reached.
    LabFilterWindowData saved = gLabFilterWindowData;
    for (s32 i = 0; i < LAB_FILTER_MOVE_COUNT; i++) {
        // A reversed order, with both tables filled to match: with 164 moves, id 1 is index 0 and
        // lands on row 163, and id 100 is index 99 and lands on row 64.
        gLabFilterWindowData.moveOrder[i] = static_cast<u8>(LAB_FILTER_MOVE_COUNT - 1 - i);
        gLabFilterWindowData.moveOrderInverse[LAB_FILTER_MOVE_COUNT - 1 - i] = static_cast<u8>(i);
    }
    gLabFilterWindowData.moveOrderLoaded = 1;
    const LabMoveFilter filter = {{1, 100, 0, 0}, 2};
    LabPCList_InitMoveFilter(mMove.get(), 129, 148, &filter);
    EXPECT_EQ(mMove->slots[0].index, 163);
    EXPECT_EQ(mMove->slots[1].index, 64);
    EXPECT_EQ(mMove->slots[2].index, -1);
    // Slot 2 takes the list's first row: move index 163, id 164.
    mMove->cursor.index = 2;
    Move(kA);
    ScrollList_SetCursor(&mMove->list, 0);
    Move(kA);
    EXPECT_EQ(mMove->cursor.index, 3);
    LabMoveFilter out = {};
    LabPCList_CommitMoveFilter(mMove.get(), &out);
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.moves[0], 1);
    EXPECT_EQ(out.moves[1], 100);
    // Row 0 gives index 163, and ids are one higher than indices, hence 164. The first two ids
    // come back unchanged after the way through rows 163 and 64.
    EXPECT_EQ(out.moves[2], 164);
    gLabFilterWindowData = saved;
}

} // namespace CreatureFilterWindowTesting
