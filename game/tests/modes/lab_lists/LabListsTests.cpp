/*
 * Checks the rules of the item lists: merging stacks, transfer limits, removing rows, reading
 * descriptions and choosing a count. ItemList builds a row table and a scroll list over its own
 * storage; tests act through the scroll list or the table and then compare the rows left in that
 * storage. The count selector is driven separately, through a controller swapped in for player one
 * and a log of the sounds played.
 */
#include "fakes/AudioServices.h"
#include "fakes/LiftedBytes.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/lab_lists/lab_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabListsTesting {

using Rows = std::vector<std::pair<int, int>>;

// An item list of `capacity` rows shown eight at a time, as the item screens set theirs up.
struct ItemList {
    // The scroll list works on this object's table, and the table on its storage, so an ItemList
    // must not be copied or moved after construction. The storage holds 100 rows of two bytes,
    // which is the upper bound for capacity.
    explicit ItemList(const Rows& rows, s32 capacity = 20, s32 cursor = 0) {
        TableView_Initialize(&table, storage.data(), LAB_ITEM_ROW_BYTES, capacity, 0);
        for (const auto& [item, quantity] : rows) {
            const LabItemRow row = {static_cast<u8>(item), static_cast<u8>(quantity)};
            ByteMatrix_AppendRow(&table, &row);
        }
        ScrollList_Init(&list, &table, flags.data(), 8, nullptr, 236, 28);
        ScrollList_SetCursor(&list, cursor);
    }
    // Reads the raw bytes, item at 2 * i and quantity right after it, so the row layout is checked
    // too.
    Rows Contents() const {
        Rows out;
        for (s32 i = 0; i < table.count; i++) {
            out.emplace_back(storage[2 * i], storage[2 * i + 1]);
        }
        return out;
    }
    std::array<u8, 2 * 100> storage{};
    std::array<u16, 100> flags{};
    ByteMatrix table{};
    ScrollList list{};
};

TEST(LabItemRules, InsertionMergesEveryStackOfTheItemAtTheCursor) {
    struct Case {
        const char* name;
        Rows rows;
        s32 cursor;
        int item;
        int quantity;
        Rows after;
        s32 cursorAfter;
    };
    // In the first case 90 + 40 + 50 = 180 items become stacks of 99 and 81. Both old stacks lay
    // above the cursor, so it drops from row 3 to row 1 and still marks the same place. In the
    // second case a stack below the cursor is merged as well: 10 + 3 = 13 at row 0. A cursor equal
    // to the row count, as in the third case, inserts after the last row.
    const Case cases[] = {
        {"FiftyIntoNinetyAndForty",
         {{20, 90}, {4, 5}, {20, 40}, {7, 1}},
         3,
         20,
         50,
         {{4, 5}, {20, 99}, {20, 81}, {7, 1}},
         1},
        {"StacksAfterTheCursorStayInPlace", {{4, 5}, {20, 10}}, 0, 20, 3, {{20, 13}, {4, 5}}, 0},
        {"AtTheInsertionPlaceAfterTheLastRow", {{4, 5}}, 1, 20, 150, {{4, 5}, {20, 99}, {20, 51}}, 1},
        {"ZeroInsertsNothingNew", {{4, 5}}, 0, 20, 0, {{4, 5}}, 0},
        {"IntoAnEmptyList", {}, 0, 20, 99, {{20, 99}}, 0},
    };
    for (const Case& c : cases) {
        ItemList list(c.rows, 20, c.cursor);
        EXPECT_EQ(LabItem_InsertItemStacks(&list.list, c.item, c.quantity), 0) << c.name;
        EXPECT_EQ(list.Contents(), c.after) << c.name;
        EXPECT_EQ(list.list.cursor, c.cursorAfter) << c.name;
    }
}

TEST(LabItemRules, MaximumTransferFollowsFreeRowsAndRoomInStacks) {
    struct Case {
        const char* name;
        Rows rows;
        s32 capacity;
        int item;
        int max;
    };
    // A free row allows a whole stack of 99. Without one, what counts is the room left in stacks
    // of the same item: 99 - 95 = 4. A quantityless item does not stack, so it allows 1 with a
    // free row and 0 otherwise, even when the list already holds it.
    const Case cases[] = {
        {"FreeRow", {{20, 99}}, 2, 20, 99},
        {"FullWithStacksOf99Only", {{20, 99}, {20, 99}}, 2, 20, 0},
        {"FullWithAStackOf95", {{20, 95}, {3, 10}}, 2, 20, 4},
        {"FullWithoutTheItem", {{3, 10}}, 1, 20, 0},
        {"QuantitylessIntoAFreeRow", {{3, 10}}, 2, 5, 1},
        {"QuantitylessIntoAFullList", {{5, 1}}, 1, 5, 0},
    };
    for (const Case& c : cases) {
        ItemList list(c.rows, c.capacity);
        EXPECT_EQ(LabItem_ComputeMaxTransferQuantity(c.item, &list.table), c.max) << c.name;
    }
    // All 20 rows are free here, yet the answer is 0: this function counts room inside existing
    // stacks, not free rows.
    ItemList empty({});
    EXPECT_EQ(LabItem_ComputeRemainingCapacity(20, &empty.table), 0);
}

TEST(LabItemRules, ExactlyTheTwentySixQuantitylessItems) {
    const std::vector<int> expected = {5,  6,  8,  9,  31, 41, 42, 43, 45,  48,  63,  64,  69,
                                       70, 71, 72, 73, 74, 76, 77, 78, 196, 197, 198, 199, 200};
    std::vector<int> found;
    // Runs from -1 to 299 so that ids below zero and above a byte's range are shown to be rejected
    // too. The second function must agree for each id.
    for (int item = -1; item < 300; item++) {
        if (LabItem_IsQuantitylessItem(item) != 0) {
            found.push_back(item);
        }
        EXPECT_EQ(LabItem_IsQuantitylessItemForOperation(item), LabItem_IsQuantitylessItem(item)) << item;
    }
    EXPECT_EQ(found, expected);
}

TEST(LabItemRules, RemovingTheLastRowMovesTheCursorUp) {
    // Starts on the last of three rows, so the removal leaves no row at index 2 and the cursor has
    // to step back to 1.
    ItemList list({{1, 1}, {2, 2}, {3, 3}}, 20, 2);
    LabList_RemoveSelectedEntry(&list.list);
    EXPECT_EQ(list.list.cursor, 1);
    EXPECT_EQ(list.Contents(), (Rows{{1, 1}, {2, 2}}));
    list.list.cursor = 0;
    LabList_RemoveSelectedEntry(&list.list);
    EXPECT_EQ(list.list.cursor, 0) << "a row below takes the cursor's place";
    LabList_RemoveSelectedEntry(&list.list);
    EXPECT_EQ(list.list.cursor, -1) << "an empty list has no cursor row";
    EXPECT_EQ(list.table.count, 0);
}

TEST(LabItemRules, DecreasingTakesFromTheRowOrRemovesIt) {
    // Taking 4 of 10 leaves 6 in place. Taking all 2 of the second row removes it, since no row of
    // quantity zero may stay, and the cursor moves from 1 to 0 as in a plain removal.
    ItemList list({{1, 10}, {2, 2}}, 20, 0);
    LabItem_DecreaseSelectedCount(&list.list, 4);
    EXPECT_EQ(list.Contents(), (Rows{{1, 6}, {2, 2}}));
    list.list.cursor = 1;
    LabItem_DecreaseSelectedCount(&list.list, 2);
    EXPECT_EQ(list.Contents(), (Rows{{1, 6}}));
    EXPECT_EQ(list.list.cursor, 0);
}

TEST(LabItemRules, InsertAtCursorRefusesAFullTable) {
    // With capacity for two rows, the first insertion returns 0 and pushes the old row down; the
    // second returns 1 and leaves the count at 2.
    ItemList list({{1, 1}}, 2, 0);
    const LabItemRow row = {9, 9};
    EXPECT_EQ(LabList_InsertRowAtCursor(&list.list, &row), 0);
    EXPECT_EQ(list.Contents(), (Rows{{9, 9}, {1, 1}}));
    EXPECT_EQ(LabList_InsertRowAtCursor(&list.list, &row), 1);
    EXPECT_EQ(list.table.count, 2);
}

// The table holds the texts' console addresses; each is read through the data lifting. Id 0, ids past the 256-entry
// table, an id without an address and an address nothing lifts read nothing, even with texts stored at the table's
// edges; a text cut off by the end of its storage stops there.
TEST(LabItemRules, DescriptionsAreTheLiftedTextsAtTheTablesAddresses) {
    // The description table is global, so it is zeroed on every way out of the test. Being
    // declared before the lifted bytes, this object is destroyed after them.
    struct Restore {
        ~Restore() { std::fill(std::begin(gLabItemDescriptions), std::end(gLabItemDescriptions), 0u); }
    } restore;
    Fakes::LiftedBytes lifted;
    // Stores the bytes at the address and hands the address back, so one statement fills both the
    // storage and the table entry. Without termination the text ends where its storage does.
    const auto text = [&](u32 address, const std::string& bytes, bool terminated = true) {
        std::vector<uint8_t> stored(bytes.begin(), bytes.end());
        if (terminated) {
            stored.push_back(0);
        }
        lifted.Add(address, std::move(stored));
        return address;
    };
    // A real text is stored for id 0, so the empty result expected below shows that the id itself
    // is refused, not that its entry is blank.
    gLabItemDescriptions[0] = text(0x80500000u, "zero");
    gLabItemDescriptions[1] = text(0x80500040u, "first\nline");
    gLabItemDescriptions[3] = 0x80600000u; // nothing lifted there
    gLabItemDescriptions[4] = text(0x80500080u, "UNENDED", false);
    gLabItemDescriptions[255] = text(0x805000C0u, "last");
    lifted.Install();
    struct Case {
        s32 item;
        std::string text;
    };
    const Case cases[] = {{0, ""},       {1, "first\nline"}, {2, ""},    {3, ""}, {4, "UNENDED"},
                          {255, "last"}, {256, ""},          {1000, ""}, {-1, ""}};
    for (const Case& c : cases) {
        // Filled with old text so that a lookup which finds nothing but leaves the buffer as it
        // was would be noticed.
        char buffer[64] = "stale";
        EXPECT_EQ(std::string(LabItem_GetItemDescription(c.item, buffer, sizeof buffer)), c.text) << c.item;
    }
    // Four bytes hold three characters and the terminator, so "first" is cut to "fir".
    char small[4];
    EXPECT_EQ(std::string(LabItem_GetItemDescription(1, small, sizeof small)), "fir");
}

class LabCountSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        // The player's controller pointer is global; it is saved here and put back in TearDown,
        // before mPad goes away.
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        gPlayer1Controller = mSaved;
        Game::Reset();
    }
    // Runs one update with the given buttons newly pressed, then clears them so the press does not
    // carry over into a later update.
    s32 Press(LabItemCountSelector& selector, u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 result = LabItem_UpdateCountSelector(&selector);
        mPad.buttonPressed = 0;
        return result;
    }
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Controller mPad{};
    Controller* mSaved = nullptr;
};

TEST_F(LabCountSelectorTest, MoreThanTheLimitShowsTheMessageThenTakesTheLimit) {
    LabItemCountSelector selector{};
    // The last argument, 4, is the limit. A count of 7 is set directly, so the first confirming
    // press finds more than may be taken.
    LabItem_InitCountSelector(&selector, 100, 100, 50, 4);
    selector.count.value = 7;
    EXPECT_EQ(Press(selector, 0x8000), 0);
    EXPECT_EQ(selector.state, 1);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    // This press dismisses the message and lowers the count from 7 to 4, but returns 0: the player
    // has to confirm the reduced count once more.
    EXPECT_EQ(Press(selector, 0x8000), 0);
    EXPECT_EQ(selector.state, 0);
    EXPECT_EQ(selector.count.value, 4);
    EXPECT_EQ(Press(selector, 0x8000), 1) << "exactly the limit is accepted";
    EXPECT_EQ(Press(selector, 0x4000), -1);
    // One sound per press, in order: 8 for the refusal, 2 for closing the message, 2 for accepting
    // and 3 for cancelling.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{8, 2, 2, 3}));
}

} // namespace LabListsTesting
