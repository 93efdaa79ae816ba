/*
 * Checks fixed-capacity tables of byte rows, 16-bit words and pointers, then the pointer sort and
 * the comparison of zero-terminated text codes. The tables work on arrays that the test owns, so a
 * test can look behind the count and see what a call left there. A refused or cut-short operation
 * returns 1, a completed one 0. The sort rearranges pointers and reads the values through a
 * compare function.
 */
#include "game/ui/table_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Four rows of three bytes, numbered 0 to 11, of which count are in use. matrix points into
// storage, so a Rows must not be copied: the copy's matrix would still refer to the first one's
// bytes.
struct Rows {
    std::array<u8, 4 * 3> storage{};
    ByteMatrix matrix{};
    explicit Rows(s32 count) {
        for (size_t i = 0; i < storage.size(); i++) {
            storage[i] = static_cast<u8>(i);
        }
        TableView_Initialize(&matrix, storage.data(), 3, 4, count);
    }
    // Reads storage whatever the count is. The length is explicit because rows have no terminator
    // and row 0 starts with a zero byte.
    std::string Row(s32 i) const { return {reinterpret_cast<const char*>(&storage[i * 3]), 3}; }
};

TEST(ByteMatrix, AppendToAFullTableIsRefusedAndChangesNothing) {
    Rows rows(4);
    const auto before = rows.storage;
    EXPECT_EQ(ByteMatrix_AppendRow(&rows.matrix, "xyz"), 1);
    EXPECT_EQ(rows.matrix.count, 4);
    EXPECT_EQ(rows.storage, before);
}

// Valid positions run from 0 to count inclusive. With two rows in use, position 3 would leave a
// gap, so it is refused although storage has room for four.
TEST(ByteMatrix, InsertAtCountAppendsAndPastCountIsRefused) {
    Rows rows(2);
    EXPECT_EQ(ByteMatrix_InsertRow(&rows.matrix, "abc", 3), 1);
    EXPECT_EQ(ByteMatrix_InsertRow(&rows.matrix, "abc", -1), 1);
    EXPECT_EQ(rows.matrix.count, 2);
    EXPECT_EQ(ByteMatrix_InsertRow(&rows.matrix, "abc", 2), 0);
    EXPECT_EQ(rows.matrix.count, 3);
    EXPECT_EQ(rows.Row(2), "abc");
}

// The later rows have to move without overwriting each other: copying row 1 up before row 2 has
// moved would lose row 2.
TEST(ByteMatrix, InsertMovesLaterRowsUpIntact) {
    Rows rows(3);
    const std::string row0 = rows.Row(0), row1 = rows.Row(1), row2 = rows.Row(2);
    EXPECT_EQ(ByteMatrix_InsertRow(&rows.matrix, "new", 1), 0);
    EXPECT_EQ(rows.Row(0), row0);
    EXPECT_EQ(rows.Row(1), "new");
    EXPECT_EQ(rows.Row(2), row1);
    EXPECT_EQ(rows.Row(3), row2);
    EXPECT_EQ(ByteMatrix_InsertRow(&rows.matrix, "one", 0), 1) << "full";
}

TEST(ByteMatrix, RemoveMovesLaterRowsDown) {
    Rows rows(3);
    const std::string row2 = rows.Row(2);
    EXPECT_EQ(ByteMatrix_RemoveRow(&rows.matrix, 1), 0);
    EXPECT_EQ(rows.matrix.count, 2);
    EXPECT_EQ(rows.Row(1), row2);
    // Index 2 was a valid row before the first removal; it is now equal to the count and refused.
    EXPECT_EQ(ByteMatrix_RemoveRow(&rows.matrix, 2), 1);

    Rows one(1);
    EXPECT_EQ(ByteMatrix_RemoveRow(&one.matrix, 0), 0);
    EXPECT_EQ(one.matrix.count, 0);
}

// The limit is the count of 2, not the four rows that storage holds.
TEST(ByteMatrix, CopyingOutAndInStaysWithinTheRowsInUse) {
    Rows rows(2);
    char out[3] = {};
    EXPECT_EQ(ByteMatrix_CopyRow(&rows.matrix, out, 2), 1);
    EXPECT_EQ(ByteMatrix_CopyRowAt(&rows.matrix, "zzz", 2), 1);
    EXPECT_EQ(ByteMatrix_CopyRowAt(&rows.matrix, "zzz", 1), 0);
    EXPECT_EQ(ByteMatrix_CopyRow(&rows.matrix, out, 1), 0);
    EXPECT_EQ(std::string(out, 3), "zzz");
}

// Index 4 equals the count, one past the last word. Removing index 0 leaves 20, 30, 40.
TEST(WordList, RemoveClosesTheGapAndRefusesPastTheEnd) {
    std::array<s16, 4> words{10, 20, 30, 40};
    WordList list{words.data(), 4, 4};
    EXPECT_EQ(WordList_Remove(&list, 4), 1);
    EXPECT_EQ(WordList_Remove(&list, 0), 0);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(words[0], 20);
    EXPECT_EQ(words[2], 40);
}

// list points into items and items into values, so this must not be copied either. Slots from
// count on stay null.
struct Pointers {
    std::array<int, 8> values{0, 1, 2, 3, 4, 5, 6, 7};
    std::array<void*, 4> items{};
    PointerList list{};
    explicit Pointers(s32 count) {
        for (s32 i = 0; i < count; i++) {
            items[i] = &values[i];
        }
        PointerList_Initialize(&list, items.data(), 4, count);
    }
    std::vector<int> Values() const {
        std::vector<int> out;
        for (s32 i = 0; i < list.count; i++) {
            out.push_back(*static_cast<int*>(items[i]));
        }
        return out;
    }
};

TEST(PointerList, InsertIntoAFullListIsRefused) {
    Pointers p(4);
    EXPECT_EQ(PointerList_Insert(&p.list, &p.values[7], 1), 1);
    EXPECT_EQ(p.list.count, 4);
    EXPECT_EQ(p.Values(), (std::vector<int>{0, 1, 2, 3}));
}

// Position 3 is refused at first and accepted later, because the insert at 1 raises the count from
// 2 to 3. The list goes from 0, 1 to 0, 7, 1 and then 0, 7, 1, 6.
TEST(PointerList, InsertOutsideTheListIsRefused) {
    Pointers p(2);
    EXPECT_EQ(PointerList_Insert(&p.list, &p.values[7], 3), 1);
    EXPECT_EQ(PointerList_Insert(&p.list, &p.values[7], -1), 1);
    EXPECT_EQ(PointerList_Insert(&p.list, &p.values[7], 1), 0);
    EXPECT_EQ(PointerList_Insert(&p.list, &p.values[6], 3), 0);
    EXPECT_EQ(p.Values(), (std::vector<int>{0, 7, 1, 6}));
}

TEST(PointerList, RemoveOutsideTheListIsRefused) {
    Pointers p(3);
    EXPECT_EQ(PointerList_Remove(&p.list, 3), 1);
    EXPECT_EQ(PointerList_Remove(&p.list, -1), 1);
    EXPECT_EQ(p.list.count, 3);
    EXPECT_EQ(PointerList_Remove(&p.list, 0), 0);
    EXPECT_EQ(p.Values(), (std::vector<int>{1, 2}));
}

s32 KeepEven(void* item, void* /*arg*/) {
    return *static_cast<int*>(item) % 2 == 0;
}

s32 KeepAll(void* /*item*/, void* /*arg*/) {
    return 1;
}

// Source and target may be one list because a kept item goes to its own slot or an earlier one:
// here 2 moves from slot 2 to slot 1.
TEST(PointerList, FilterKeepsOrderAndMayWorkInPlace) {
    Pointers p(4);
    EXPECT_EQ(PointerList_Filter(&p.list, &p.list, KeepEven, nullptr), 0);
    EXPECT_EQ(p.Values(), (std::vector<int>{0, 2}));
}

TEST(PointerList, FilterStopsAtTheCapacityOfItsTarget) {
    Pointers p(4);
    // Room for two; the slots after them stand for whatever the caller keeps next to the list.
    std::array<void*, 4> storage{};
    PointerList dst{storage.data(), 2, 0};
    EXPECT_EQ(PointerList_Filter(&p.list, &dst, KeepAll, nullptr), 1);
    EXPECT_EQ(dst.count, 2);
    EXPECT_EQ(storage[1], &p.values[1]);
    EXPECT_EQ(storage[2], nullptr);
    EXPECT_EQ(storage[3], nullptr);
}

// The difference supplies the sign the sort needs. It fits for values from 0 to 1000; operands
// such as INT_MAX and -1 would overflow.
s32 CompareInts(void* a, void* b) {
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}

// A global, since the compare function receives two items and no context. It has to be set to 0
// before a counted sort.
int gComparisons = 0;

s32 CountingCompare(void* a, void* b) {
    gComparisons++;
    return CompareInts(a, b);
}

// Takes a reference because the pointers refer into the caller's vector, which must outlive them
// and not be resized meanwhile.
std::vector<void*> PointersTo(std::vector<int>& values) {
    std::vector<void*> items;
    for (int& v : values) {
        items.push_back(&v);
    }
    return items;
}

TEST(Sort, SortsEverySizeAroundThePivotRules) {
    // 6 and below sort by insertion, 7 takes the middle pivot, 8 to 40 a median of three, above that the ninther.
    std::mt19937 random(34);
    for (int n : {0, 1, 2, 5, 6, 7, 8, 9, 39, 40, 41, 42, 100, 257}) {
        // A range of 3 forces many equal keys, 1000 spreads them out.
        for (int range : {3, 1000}) {
            std::vector<int> values(n);
            for (int& v : values) {
                // A plain modulo repeats the same input with every standard library, which the
                // standard distributions do not promise.
                v = static_cast<int>(random() % range);
            }
            auto items = PointersTo(values);
            Sort_QuickSort(items.data(), n, CompareInts);
            std::vector<int> sorted;
            for (void* item : items) {
                sorted.push_back(*static_cast<int*>(item));
            }
            // The sort moved the pointers alone, so values still holds the input and can be sorted
            // separately as the reference.
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected) << "n " << n << " range " << range;
            // A permutation of the same pointers, none lost or doubled.
            std::sort(items.begin(), items.end());
            // Sorting by address puts a doubled pointer next to its twin.
            EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end());
        }
    }
}

TEST(Sort, SortedAndReversedInputsSort) {
    for (bool reversed : {false, true}) {
        std::vector<int> values(1000);
        for (int i = 0; i < 1000; i++) {
            values[i] = reversed ? 1000 - i : i;
        }
        auto items = PointersTo(values);
        PointerList list{items.data(), 1000, 1000};
        PointerList_Sort(&list, CompareInts);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                   [](void* a, void* b) { return *static_cast<int*>(a) < *static_cast<int*>(b); }));
    }
}

// Items equal to the pivot must be left out of further partitions, since going over the other 999
// again would break the limit. Twelve is four medians of three at up to three comparisons each.
TEST(Sort, AllEqualItemsEndAfterOnePartition) {
    std::vector<int> values(1000, 5);
    auto items = PointersTo(values);
    gComparisons = 0;
    Sort_QuickSort(items.data(), 1000, CountingCompare);
    // One comparison per item in the partition, plus at most twelve to choose the pivot.
    EXPECT_LE(gComparisons, 1000 + 12);
}

// The sort is not stable: where equal items end depends on the pivot each size takes, and so the order in which
// equal names are listed. The expected orders were worked out from the pivot rules apart from this code.
TEST(Sort, EqualItemsEndWhereThePivotRulesPutThem) {
    // In the first case the ones keep their input order, 1, 3, 5, while the twos end as 6, 0, 4,
    // 2. A different pivot or swap order can change these lists even though the keys still come
    // out sorted.
    struct Case {
        std::vector<int> keys;
        std::vector<int> order; // indices of the input, as sorted
    };
    std::vector<int> fortyOne;
    for (int i = 0; i < 41; i++) {
        fortyOne.push_back(i % 4);
    }
    const Case cases[] = {
        // Seven items pivot on the middle one.
        {{2, 1, 2, 1, 2, 1, 2}, {1, 3, 5, 6, 0, 4, 2}},
        // More than forty take the median of three medians.
        {fortyOne, {20, 12, 36, 16, 4,  0,  32, 28, 8,  40, 24, 1,  5,  9, 13, 17, 21, 25, 29, 33, 37,
                    2,  6,  26, 34, 22, 14, 10, 18, 38, 30, 3,  23, 27, 7, 31, 39, 15, 35, 19, 11}},
    };
    for (const Case& c : cases) {
        std::vector<int> values = c.keys;
        auto items = PointersTo(values);
        Sort_QuickSort(items.data(), static_cast<s32>(items.size()), CompareInts);
        std::vector<int> order;
        for (void* item : items) {
            // The pointers refer into values, so the distance from its start is the input index,
            // which tells equal keys apart.
            order.push_back(static_cast<int>(static_cast<int*>(item) - values.data()));
        }
        EXPECT_EQ(order, c.order) << c.keys.size() << " items";
    }
}

// The result is a place in items, not a value, so ties have a definite answer: 1, 1, 2 gives place
// 0 and 2, 1, 1 gives place 2. Changing one can change where the sort puts equal items.
TEST(Sort, MedianOfThreePicksTheMiddleItem) {
    struct Case {
        std::array<int, 3> values;
        int median;
    };
    const Case cases[] = {{{1, 2, 3}, 1}, {{1, 3, 2}, 2}, {{2, 1, 3}, 0}, {{2, 3, 1}, 0}, {{3, 1, 2}, 2},
                          {{3, 2, 1}, 1}, {{1, 1, 2}, 0}, {{2, 1, 1}, 2}, {{1, 1, 1}, 0}, {{1, 2, 1}, 0}};
    for (const Case& c : cases) {
        std::array<int, 3> values = c.values;
        std::array<void*, 3> items{&values[0], &values[1], &values[2]};
        void** median = Sort_SelectMedianPointer(&items[0], &items[1], &items[2], CompareInts);
        EXPECT_EQ(median - items.data(), c.median) << c.values[0] << c.values[1] << c.values[2];
    }
}

// A text sorts before a longer one that begins with it, as its terminating 0 meets a nonzero code.
// 0x8000 against 0x10 shows that codes compare as unsigned; as signed 16-bit numbers their order
// would be reversed.
TEST(TextCompare, TerminatedCodesCompareByFirstDifference) {
    struct Case {
        std::vector<u16> a, b;
        int sign;
    };
    const Case cases[] = {{{1, 2, 0}, {1, 2, 0}, 0},
                          {{1, 2, 0}, {1, 3, 0}, -1},
                          {{1, 0}, {1, 2, 0}, -1},
                          {{0x8000, 0}, {0x10, 0}, 1},
                          {{0}, {0}, 0}};
    for (const Case& c : cases) {
        const s32 r = Text_CompareU16Terminated(c.a.data(), c.b.data());
        // Reduced to -1, 0 or 1, because the sign of the result is what counts here and not its
        // size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const s32 g = Text_CompareGlyphCodes(c.a.data(), c.b.data());
        EXPECT_EQ((g > 0) - (g < 0), c.sign) << "glyph codes without 0xA5 order as raw codes";
    }
}

// The lowered code, 0x01A5, falls between 0x01A0 and 0x01B0. The rule holds at later positions
// too: after an equal 0x0300 it sorts before 0x0200.
TEST(TextCompare, GlyphCodesEndingInA5SortAsTheCode0x100Lower) {
    struct Case {
        std::vector<u16> a, b;
        int sign;
    };
    const Case cases[] = {
        // 0x02A5 counts as 0x01A5: before 0x01B0 although its raw code is larger.
        {{0x02A5, 0}, {0x01B0, 0}, -1}, {{0x01B0, 0}, {0x02A5, 0}, 1},
        {{0x02A5, 0}, {0x01A0, 0}, 1},  {{0x0300, 0x02A5, 0}, {0x0300, 0x0200, 0}, -1},
        {{0x02A5, 0}, {0x02A5, 0}, 0},  {{0x02A5, 0}, {0x02A5, 0x0001, 0}, -1},
    };
    for (const Case& c : cases) {
        const s32 g = Text_CompareGlyphCodes(c.a.data(), c.b.data());
        EXPECT_EQ((g > 0) - (g < 0), c.sign) << std::hex << c.a[0] << " " << c.b[0];
    }
}

} // namespace
