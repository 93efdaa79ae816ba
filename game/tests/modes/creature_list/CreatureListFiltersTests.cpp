/*
 * Checks how the creature list filters, sorts and navigates its rows by calling the LabPCList
 * functions on a screen built by hand. SetUp swaps in a test pad and four species records, and Add
 * places creatures in a box and appends them to the rows. A test then sets filter fields or
 * presses a button, runs the list's own function and reads the outcome through Shown, ShownLevels,
 * the screen's fields or the recorded sounds. The rows are pointers into the entry pools of
 * mScreen, so they are valid only while that screen lives. TearDown puts the changed globals back
 * for the tests that follow.
 */
#include "fakes/AudioServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/creature_list/creature_list_window.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureListFilterTesting {

constexpr u16 kA = 0x8000;
constexpr u8 kFire = 20;
constexpr u8 kWater = 21;
constexpr u8 kFlying = 2;
constexpr u8 kNormal = 0;
// Species of the tests: Fire and Flying, Fire alone, Water alone, Normal alone; 200 has no record.
constexpr u8 kFireFlying = 6;
constexpr u8 kFireOnly = 4;
constexpr u8 kWaterOnly = 7;
constexpr u8 kNormalOnly = 19;
constexpr u8 kNoSpecies = 200;

// Identifies a creature by where it is stored, which sorting and filtering do not change. The
// order is the index of its source (0 for the party), and the defaulted comparison needs all three
// numbers to match.
struct Place {
    s32 order;
    s32 box;
    s32 slot;
    bool operator==(const Place&) const = default;
};

// Lets a failed expectation print places as (1,3,0) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << "(" << p.order << "," << p.box << "," << p.slot << ")";
}

// Creatures in the three sources (party, 8 cartridge boxes, 4 console boxes), all shown, with the rows in storage
// order; the species table holds the few species above.
class CreatureListFilters : public ::testing::Test {
protected:
    void SetUp() override {
        // The global tables are saved before SetSpecies overwrites records in them; the other way
        // round, TearDown would restore the test's own values.
        std::memcpy(mSavedSpecies.data(), gSpeciesData, sizeof gSpeciesData);
        std::memcpy(mSavedInfo.data(), D_80064C5C, sizeof D_80064C5C);
        mSavedPad = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mSavedData = gLabPCListWindowData;
        SetSpecies(kFireFlying, kFire, kFlying, true);
        SetSpecies(kFireOnly, kFire, kFire, true);
        SetSpecies(kWaterOnly, kWater, kWater, false);
        SetSpecies(kNormalOnly, kNormal, kNormal, false);
        mScreen = std::make_unique<LabPCListScreen>();
        LabPCListScreen& s = *mScreen;
        const s32 kinds[3] = {0x20, 0x21, 0x11};
        for (s32 i = 0; i < 3; i++) {
            // The order equals the source's index, and Shown reports it as the first number of a
            // place.
            s.sources[i].deckKind = kinds[i];
            s.sources[i].order = i;
        }
        // The pointer list and the table view made below share rowBuffer, so sorting the pointers
        // also changes what the table shows. The filtered pair shares filteredRowBuffer in the
        // same way, which leaves the unfiltered rows untouched by a filter.
        PointerList_Initialize(&s.rows, s.rowBuffer, LAB_PC_LIST_ROWS, 0);
        PointerList_Initialize(&s.filteredRows, s.filteredRowBuffer, LAB_PC_LIST_ROWS, 0);
        TableView_Initialize(&s.rowTable, s.rowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
        TableView_Initialize(&s.filteredRowTable, s.filteredRowBuffer, sizeof(void*), LAB_PC_LIST_ROWS, 0);
        // The scroll list starts on the unfiltered table; applying filters can point list.items at
        // filteredRowTable instead.
        ScrollList_Init(&s.list, &s.rowTable, s.rowFlags, LAB_PC_VISIBLE_ROWS, LabPCList_DrawCrinRow, 552, 20);
        s.pageColumnStart = gLabPCListWindowData.pageColumnStart;
        s.columnWidths = gLabPCListWindowData.columnWidths;
        Window_SetRect(&s.listFrame, 44, 130, 552, 302);
        LabPCList_ResetFilterState(&s);
    }
    void TearDown() override {
        std::memcpy(gSpeciesData, mSavedSpecies.data(), sizeof gSpeciesData);
        std::memcpy(D_80064C5C, mSavedInfo.data(), sizeof D_80064C5C);
        // The global pointer must leave mPad before the fixture is destroyed, or it would dangle.
        gPlayer1Controller = mSavedPad;
        gLabPCListWindowData = mSavedData;
    }
    // Writes the record at species - 1, since ids start at 1: species 6 uses index 5. A species of
    // 0 would index before the table. A single-typed species is given the same type twice.
    static void SetSpecies(u8 species, u8 type1, u8 type2, bool cup) {
        gSpeciesData[species - 1].type1 = type1;
        gSpeciesData[species - 1].type2 = type2;
        gSpeciesInfoTable[species - 1].cupEligibilityFlags = cup ? SPECIES_ELIGIBLE_LV50 : 0;
    }
    // Picks the box for a source and links it back to that source and its index, which Shown later
    // follows from the entry. Calling it again for the same box writes the same links, so Add can
    // do so for each creature. The party has one box, so its box number must be 0.
    LabPCBox* Box(s32 order, s32 box) {
        LabPCListScreen& s = *mScreen;
        LabPCBox* b = order == 0 ? &s.partyBox[0] : order == 1 ? &s.tobikBoxes[box] : &s.cartBoxes[box];
        b->source = &s.sources[order];
        b->index = box;
        return b;
    }
    // Adds a creature at the end of a box and of the rows (callers add in storage order).
    LabPCEntry& Add(s32 order, s32 box, u8 species, u8 level, std::vector<u8> moves = {}, const char* nickname = "") {
        LabPCListScreen& s = *mScreen;
        LabPCEntry* pool = order == 0 ? s.partyEntries : order == 1 ? s.tobikEntries : s.cartEntries;
        const s32 capacity = order == 0 ? LAB_PC_PARTY_SLOTS : LAB_PC_BOX_SLOTS;
        // A reference, so that taking the slot below also advances the counter kept for this box.
        s32& used = mUsed[order][box];
        // Each source keeps its boxes one after another in a single pool: the first creature of
        // box 3 lands at 3 * capacity + 0. Callers must not add more than capacity creatures to a
        // box, or the index runs on into the next box's entries.
        LabPCEntry& e = pool[box * capacity + used];
        // Clears what an earlier use left in the entry, so moves that are not given stay 0.
        e = LabPCEntry{};
        e.box = Box(order, box);
        e.slot = used++;
        e.crin.species.id = species;
        e.crin.level = level;
        for (size_t i = 0; i < moves.size() && i < 4; i++) {
            e.crin.moves[i] = moves[i];
        }
        // Copies at most one byte less than the field holds; the last byte keeps the zero from the
        // clearing above, so even a long name stays terminated.
        std::strncpy(reinterpret_cast<char*>(e.crin.nickname), nickname, sizeof e.crin.nickname - 1);
        // This fills the unfiltered rows alone. Tests run one of the filter functions before they
        // read the list through Shown.
        s.rowBuffer[s.rows.count++] = &e;
        return e;
    }
    // The shown rows as places.
    std::vector<Place> Shown() const {
        std::vector<Place> places;
        // Reads through list.items rather than a fixed buffer, so the result follows whichever
        // table the scroll list is displaying.
        const ByteMatrix* items = mScreen->list.items;
        for (s32 i = 0; i < items->count; i++) {
            const auto* e = static_cast<const LabPCEntry*>(Menu_ItemAt(items, i, 0));
            places.push_back({e->box->source->order, e->box->index, e->slot});
        }
        return places;
    }
    std::vector<s32> ShownLevels() const {
        std::vector<s32> levels;
        for (s32 i = 0; i < mScreen->list.items->count; i++) {
            levels.push_back(static_cast<const LabPCEntry*>(Menu_ItemAt(mScreen->list.items, i, 0))->crin.level);
        }
        return levels;
    }
    // Sets the button as both newly pressed and held, so code reading either field sees it. It
    // stays set until Release; another update before that would take it as a fresh press.
    void Press(u16 buttons) {
        mPad.buttonPressed = buttons;
        mPad.buttonDown = buttons;
    }
    void Release() {
        mPad.buttonPressed = 0;
        mPad.buttonDown = 0;
    }

    // Declared before the three fakes because members are initialised in this order and each fake
    // is constructed with the log.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    std::unique_ptr<LabPCListScreen> mScreen;
    // Creatures added so far, by source and box; the value is the next free slot. The second
    // dimension fits the source with the most boxes.
    s32 mUsed[3][LAB_PC_TOBIK_BOXES] = {};
    Controller mPad{};
    Controller* mSavedPad = nullptr;
    LabPCListWindowData mSavedData{};
    std::array<u8, sizeof gSpeciesData> mSavedSpecies{};
    std::array<u8, sizeof D_80064C5C> mSavedInfo{};
};

// Each filter alone over the same creatures: which places it keeps.
TEST_F(CreatureListFilters, EachFilterKeepsTheCreaturesItsRuleNames) {
    // The setter is a plain function pointer, so its lambdas cannot capture and work only on the
    // screen passed to them.
    struct Case {
        const char* name;
        void (*set)(LabPCListScreen&);
        std::vector<Place> kept;
    };
    const Case cases[] = {
        {"Fire plus Flying: both types needed, single-typed Fire fails",
         [](LabPCListScreen& s) {
             s.typeFilter = {2, {kFire, kFlying}};
             s.activeFilters = LAB_PC_FILTER_TYPES;
         },
         {{0, 0, 0}}},
        {"Fire alone: either type slot",
         [](LabPCListScreen& s) {
             s.typeFilter = {1, {kFire}};
             s.activeFilters = LAB_PC_FILTER_TYPES;
         },
         {{0, 0, 0}, {0, 0, 1}}},
        {"two moves: both known; no moves fails",
         [](LabPCListScreen& s) {
             // Here the ids come first and the count second, the reverse of typeFilter. The
             // creature at (1,0,0) knows 45, 12 and 33, so neither the order of its moves nor an
             // extra one matters, while (0,0,0) knows 33 alone and fails.
             s.moveFilter = {{33, 45}, 2};
             s.activeFilters = LAB_PC_FILTER_MOVES;
         },
         {{1, 0, 0}, {2, 0, 0}}},
        {"same types of a single-typed Fire species: only single-typed Fire",
         [](LabPCListScreen& s) {
             // As the creature menu sets it: both type bytes, counted once.
             s.sameTypeFilterCount = 1;
             // With a count of 1 a creature must have Fire in both slots, so the Fire and Flying
             // one at (0,0,0) drops out, although the plain type filter for Fire keeps it.
             s.sameTypeFilterTypes[0] = kFire;
             s.sameTypeFilterTypes[1] = kFire;
             s.activeFilters = LAB_PC_FILTER_SAME_TYPES;
         },
         {{0, 0, 1}}},
        {"same types of a dual-typed species: that pair only",
         [](LabPCListScreen& s) {
             // The pair is entered as Flying, Fire while the species record holds Fire, Flying; it
             // still matches, so the order of the two types is irrelevant.
             s.sameTypeFilterCount = 2;
             s.sameTypeFilterTypes[0] = kFlying;
             s.sameTypeFilterTypes[1] = kFire;
             s.activeFilters = LAB_PC_FILTER_SAME_TYPES;
         },
         {{0, 0, 0}}},
        {"same species",
         [](LabPCListScreen& s) {
             s.speciesFilter = kWaterOnly;
             s.activeFilters = LAB_PC_FILTER_SPECIES;
         },
         {{1, 0, 0}, {1, 0, 1}}},
        {"cup-eligible species",
         [](LabPCListScreen& s) { s.activeFilters = LAB_PC_FILTER_CUP; },
         {{0, 0, 0}, {0, 0, 1}}},
        {"level range 10-30, bounds included",
         [](LabPCListScreen& s) {
             // Levels 5 and 31 fall just outside or below the range, 10 and 30 sit on its bounds
             // and 20 lies within, which gives the three places kept.
             s.levelFilterMin = 10;
             s.levelFilterMax = 30;
             s.activeFilters = LAB_PC_FILTER_LEVEL;
         },
         {{0, 0, 1}, {1, 0, 0}, {2, 0, 0}}},
        {"no flag keeps everything, the species without a record too",
         [](LabPCListScreen&) {},
         {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {2, 0, 0}}},
    };
    // The order of these calls fixes the places the cases expect: (0,0,0), (0,0,1), (1,0,0),
    // (1,0,1) and (2,0,0). A creature added in between would shift the slots after it in its box.
    Add(0, 0, kFireFlying, 5, {33});
    Add(0, 0, kFireOnly, 10, {45});
    Add(1, 0, kWaterOnly, 30, {45, 12, 33});
    Add(1, 0, kWaterOnly, 31, {});
    Add(2, 0, kNoSpecies, 20, {33, 45}); // knows both moves, but has no types, species or cup flag
    for (const Case& c : cases) {
        LabPCListScreen& s = *mScreen;
        // Resets the values and then the flags, so no case inherits a filter from the one before.
        // The last case sets nothing and depends on this.
        LabPCList_ResetFilterState(&s);
        s.activeFilters = 0;
        c.set(s);
        LabPCList_ApplyFiltersAndSort(&s);
        EXPECT_EQ(Shown(), c.kept) << c.name;
    }
}

// Several filters run one after the other over the previous result, then one sort of what is left.
TEST_F(CreatureListFilters, FiltersChainInTheirOrderAndTheSortRunsLast) {
    Add(0, 0, kFireFlying, 50, {33, 45});
    Add(0, 0, kFireOnly, 60, {33});
    Add(1, 3, kFireFlying, 70, {45, 33});
    Add(2, 1, kFireFlying, 90, {33, 45});
    LabPCListScreen& s = *mScreen;
    // The level range drops the creature at level 90, the Flying filter drops the Fire-only one at
    // 60, and move 45 and the cup flag keep the two left. Levels 70 and 50 then sort descending
    // into (1,3,0), (0,0,0).
    s.levelFilterMin = 40;
    s.levelFilterMax = 80;
    s.typeFilter = {1, {kFlying}};
    s.moveFilter = {{45}, 1};
    s.activeFilters = LAB_PC_FILTER_LEVEL | LAB_PC_FILTER_TYPES | LAB_PC_FILTER_MOVES | LAB_PC_FILTER_CUP;
    s.sortKey = LAB_PC_SORT_LEVEL_DESC;
    LabPCList_ApplyFiltersAndSort(&s);
    EXPECT_EQ(Shown(), (std::vector<Place>{{1, 3, 0}, {0, 0, 0}}));
    EXPECT_EQ(s.list.items, &s.filteredRowTable) << "the scroll list shows the filtered rows";
    EXPECT_EQ(s.rows.count, 4) << "the rows of the checked boxes are left whole";
}

// A range entered high first keeps the range, sorts by level descending and reopens as it was entered; equal
// levels keep storage order in both directions of the level sort.
TEST_F(CreatureListFilters, LevelRangeEnteredReversedKeepsItSortsDescendingAndReopensAsEntered) {
    // Levels 19 and 81 lie one step outside the range used below, 20 and 80 on its bounds. The
    // three creatures at 50 are in different boxes, so their order shows how ties are settled.
    Add(0, 0, kFireOnly, 20);
    Add(0, 0, kFireOnly, 80);
    Add(1, 0, kFireOnly, 19);
    Add(1, 2, kFireOnly, 50);
    Add(1, 2, kFireOnly, 81);
    Add(2, 0, kFireOnly, 50);
    Add(2, 3, kFireOnly, 50);
    LabPCListScreen& s = *mScreen;
    // The second argument says how the window was left: 1 applies the two levels that follow, 2,
    // used further down, clears the filter. The levels are stored sorted, as 20 and 80, and
    // levelRangeReversed remembers that they were entered as 80 and 20.
    LabPCList_ApplyLevelFilterResult(&s, 1, 80, 20);
    EXPECT_EQ(s.levelFilterMin, 20);
    EXPECT_EQ(s.levelFilterMax, 80);
    EXPECT_EQ(s.levelRangeReversed, 1);
    EXPECT_EQ(s.sortKey, LAB_PC_SORT_LEVEL_DESC);
    EXPECT_EQ(ShownLevels(), (std::vector<s32>{80, 50, 50, 50, 20}));
    EXPECT_EQ(Shown(), (std::vector<Place>{{0, 0, 1}, {1, 2, 0}, {2, 0, 0}, {2, 3, 0}, {0, 0, 0}}));

    // The level column's menu, entry 2: the window opens on 80 and 20, its clear button usable.
    static const char* const kEntries[3] = {"DOWN", "UP", "RANGE"};
    // Writes into the global window data, which TearDown restores as a whole.
    std::copy(kEntries, kEntries + 3, gLabPCListWindowData.columnMenus[12]);
    s.page = 2;
    LabPCList_ResetHeaderCursor(&s);
    // Asserted rather than expected, because the column under the header cursor decides which menu
    // opens and the steps below need the level column's.
    ASSERT_EQ(LabPCList_GetPositionColumn(&s, s.headerCursor.index), 10) << "the level column";
    LabPCList_OpenColumnMenu(&s);
    ASSERT_EQ(s.state, LAB_PC_COLUMN_MENU);
    s.popup.menu.cursor = 2;
    Press(kA);
    LabPCList_UpdateColumnMenu(&s);
    Release();
    EXPECT_EQ(s.state, LAB_PC_LEVEL_FILTER);
    // The stored minimum is 20, but the reversed flag makes the window show the pair in the order
    // it was entered.
    EXPECT_EQ(s.levelWindow.minLevel.value, 80);
    EXPECT_EQ(s.levelWindow.maxLevel.value, 20);
    EXPECT_EQ(s.levelWindow.clearButton.flags & UI_ITEM_DISABLED, 0);

    // Entered low first: ascending, and clearing keeps the key.
    LabPCList_ApplyLevelFilterResult(&s, 1, 20, 80);
    EXPECT_EQ(s.levelRangeReversed, 0);
    EXPECT_EQ(ShownLevels(), (std::vector<s32>{20, 50, 50, 50, 80}));
    // The first creature at level 50 is the same one as in the descending order, so reversing the
    // direction does not reverse ties.
    EXPECT_EQ(Shown()[1], (Place{1, 2, 0}));
    // The two zeros are not taken as a range here: the filter goes off and all seven levels come
    // back, 19 and 81 included, still ascending.
    LabPCList_ApplyLevelFilterResult(&s, 2, 0, 0);
    EXPECT_EQ(s.activeFilters, 0);
    EXPECT_EQ(s.sortKey, LAB_PC_SORT_LEVEL_ASC);
    EXPECT_EQ(ShownLevels(), (std::vector<s32>{19, 20, 50, 50, 50, 80, 81}));
}

// Every key orders by its value and then by storage order, whatever order the rows were in.
TEST_F(CreatureListFilters, EqualKeysKeepStorageOrderInBothDirections) {
    // A fixed seed gives the same creatures and shuffles on each run, so a failure can be
    // repeated.
    std::mt19937 random(70);
    for (s32 order = 0; order < 3; order++) {
        for (s32 box = 0; box < (order == 0 ? 1 : 3); box++) {
            for (s32 slot = 0; slot < (order == 0 ? 6 : 9); slot++) {
                // Three levels, two HP values and two ids spread over 60 creatures guarantee many
                // equal keys, and those ties are what the test is about.
                LabPCEntry& e = Add(order, box, kFireOnly, static_cast<u8>(40 + random() % 3));
                e.crin.maxHp = static_cast<u16>(100 + random() % 2);
                // 0xFFF0 has its top bit set: compared as a signed 16-bit number it would be
                // negative and sort before 7, which the check below would catch.
                e.crin.otId = static_cast<u16>(random() % 2 == 0 ? 7 : 0xFFF0);
            }
        }
    }
    LabPCListScreen& s = *mScreen;
    // The value function reads the key that a sort should use, and direction is 1 for ascending or
    // -1 for descending. Storage order uses a constant 0, so each pair of rows counts as a tie and
    // is checked by place.
    struct Case {
        s32 key;
        s32 (*value)(const BattleCrin&);
        int direction;
    };
    const Case cases[] = {
        {LAB_PC_SORT_LEVEL_ASC, [](const BattleCrin& c) { return static_cast<s32>(c.level); }, 1},
        {LAB_PC_SORT_LEVEL_DESC, [](const BattleCrin& c) { return static_cast<s32>(c.level); }, -1},
        {3, [](const BattleCrin& c) { return static_cast<s32>(c.maxHp); }, 1},
        {4, [](const BattleCrin& c) { return static_cast<s32>(c.maxHp); }, -1},
        {LAB_PC_SORT_ID, [](const BattleCrin& c) { return static_cast<s32>(c.otId); }, 1},
        {LAB_PC_SORT_STORAGE, [](const BattleCrin&) { return 0; }, 1},
    };
    for (const Case& c : cases) {
        // Shuffling the pointers before each key keeps the sort from profiting from the order the
        // previous case left behind.
        std::shuffle(s.rowBuffer, s.rowBuffer + s.rows.count, random);
        s.sortKey = c.key;
        LabPCList_ApplyFiltersAndSort(&s);
        const std::vector<Place> places = Shown();
        for (size_t i = 1; i < places.size(); i++) {
            // With no filter active the sorted rows are those in rowBuffer, so entry i here and
            // places[i] are the same creature.
            const auto* a = static_cast<const LabPCEntry*>(s.rowBuffer[i - 1]);
            const auto* b = static_cast<const LabPCEntry*>(s.rowBuffer[i]);
            // Multiplying by the direction lets one check serve both ways: levels 42 then 41 in a
            // descending sort give (41 - 42) * -1 = 1, which passes.
            const s32 d = (c.value(b->crin) - c.value(a->crin)) * c.direction;
            ASSERT_GE(d, 0) << "key " << c.key << " row " << i;
            if (d == 0) {
                const Place& p = places[i - 1];
                const Place& q = places[i];
                // std::tie compares source first, then box, then slot, so (0,0,5) comes before
                // (1,0,0). The comparison is strict, so a creature listed twice would fail too.
                EXPECT_TRUE(std::tie(p.order, p.box, p.slot) < std::tie(q.order, q.box, q.slot))
                    << "key " << c.key << ": " << p << " before " << q;
            }
        }
    }
}

// 366 creatures named in hiragana and katakana: the nickname order, each katakana name beside the hiragana name of
// the same reading, identical names in storage order.
TEST_F(CreatureListFilters, NicknameSortFoldsKatakanaBesideHiraganaOver366Creatures) {
    std::mt19937 random(366);
    // Builds names of one to four two-byte characters. The first byte picks the script, 0xA4 for
    // hiragana or 0xA5 for katakana, and the second picks the vowel: a draw of 2 gives 0xA6, u, in
    // either script. So few readings make names that differ only in script, or not at all, likely.
    auto kana = [&random]() {
        std::string name;
        const size_t length = 1 + random() % 4;
        for (size_t i = 0; i < length; i++) {
            name += static_cast<char>(random() % 2 == 0 ? 0xA4 : 0xA5);
            name += static_cast<char>(0xA2 + 2 * (random() % 5)); // a i u e o
        }
        return name;
    };
    // Six in the party, 8 * 30 = 240 in the second source and 4 * 30 = 120 in the third add up to
    // the 366 asserted below.
    for (s32 slot = 0; slot < 6; slot++) {
        Add(0, 0, kFireOnly, 5, {}, kana().c_str());
    }
    for (s32 order = 1; order < 3; order++) {
        for (s32 box = 0; box < (order == 1 ? 8 : 4); box++) {
            for (s32 slot = 0; slot < 30; slot++) {
                Add(order, box, kFireOnly, 5, {}, kana().c_str());
            }
        }
    }
    LabPCListScreen& s = *mScreen;
    ASSERT_EQ(s.rows.count, 366);
    s.sortKey = LAB_PC_SORT_NICKNAME;
    LabPCList_ApplyFiltersAndSort(&s);
    ASSERT_EQ(s.list.items->count, 366);
    for (s32 i = 1; i < 366; i++) {
        const auto* a = static_cast<const LabPCEntry*>(s.rowBuffer[i - 1]);
        const auto* b = static_cast<const LabPCEntry*>(s.rowBuffer[i]);
        // Both buffers are zeroed for each pair, so no codes of a longer name from the previous
        // round remain behind a shorter one.
        std::array<u16, 8> ca{};
        std::array<u16, 8> cb{};
        LabPCList_TextToGlyphCodes(a->crin.nickname, 13, ca.data());
        LabPCList_TextToGlyphCodes(b->crin.nickname, 13, cb.data());
        // The names are compared by the game's own glyph order, so this loop proves that the rows
        // agree with that comparison; the four fixed names below pin down what the order itself
        // must be.
        const s32 d = Text_CompareGlyphCodes(ca.data(), cb.data());
        ASSERT_LE(d, 0) << "row " << i;
        if (d == 0) {
            // Names that compare equal must fall back to storage order, which the pointer
            // comparison stands for here.
            EXPECT_LT(LabPCList_CompareByPointer(s.rowBuffer[i - 1], s.rowBuffer[i]), 0) << "row " << i;
        }
    }

    // The same readings in both scripts: a and i, each katakana beside its hiragana rather than after every
    // hiragana name.
    s.rows.count = 0;
    // Restarts the slot numbering along with the row count, so the four names below get slots 0 to
    // 3 and overwrite the earlier party entries.
    mUsed[0][0] = 0;
    Add(0, 0, kFireOnly, 5, {}, "\xA4\xA4"); // i
    Add(0, 0, kFireOnly, 5, {}, "\xA5\xA2"); // A
    Add(0, 0, kFireOnly, 5, {}, "\xA4\xA2"); // a
    Add(0, 0, kFireOnly, 5, {}, "\xA5\xA4"); // I
    LabPCList_ApplyFiltersAndSort(&s);
    EXPECT_EQ(Shown(), (std::vector<Place>{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 0}}));
}

// The sort menu's entry 3 switches every filter off and resets their values, but the order stays.
TEST_F(CreatureListFilters, ClearingAllFiltersKeepsTheSortKey) {
    Add(0, 0, kFireOnly, 30, {}, "\xA4\xA6");
    Add(1, 0, kWaterOnly, 40, {}, "\xA4\xA2");
    Add(2, 0, kFireOnly, 50, {}, "\xA4\xA4");
    static const char* const kSortMenu[5] = {"NAME", "NUMBER", "CUP", "CLEAR", "SOURCES"};
    std::copy(kSortMenu, kSortMenu + 5, gLabPCListWindowData.sortMenu);
    LabPCListScreen& s = *mScreen;
    // The species filter keeps levels 30 and 50, and the minimum of 45 then leaves the 50 from the
    // third source.
    s.speciesFilter = kFireOnly;
    s.levelFilterMin = 45;
    s.activeFilters = LAB_PC_FILTER_SPECIES | LAB_PC_FILTER_LEVEL;
    s.sortKey = LAB_PC_SORT_NICKNAME;
    LabPCList_ApplyFiltersAndSort(&s);
    ASSERT_EQ(Shown(), (std::vector<Place>{{2, 0, 0}}));

    LabPCList_InitSortMenu(&s);
    ASSERT_EQ(s.state, LAB_PC_SORT_MENU);
    // The entry's flag is set when the menu opens, so the filters must be in place before
    // LabPCList_InitSortMenu runs.
    EXPECT_EQ(s.popupItemFlags[0][3] & MENU_ITEM_DISABLED, 0) << "a filter is on";
    s.popup.menu.cursor = 3;
    Press(kA);
    LabPCList_UpdateSortMenu(&s);
    Release();
    EXPECT_EQ(s.state, LAB_PC_BROWSE);
    EXPECT_EQ(s.activeFilters, 0);
    // The range itself returns to 1 to 100, so the 45 set above does not come back when a level
    // filter is switched on later.
    EXPECT_EQ(s.levelFilterMin, 1);
    EXPECT_EQ(s.levelFilterMax, 100);
    EXPECT_EQ(s.sortKey, LAB_PC_SORT_NICKNAME);
    EXPECT_EQ(Shown(), (std::vector<Place>{{1, 0, 0}, {2, 0, 0}, {0, 0, 0}})) << "a, i, u";

    // With no filter on, entry 3 is refused.
    LabPCList_InitSortMenu(&s);
    EXPECT_NE(s.popupItemFlags[0][3] & MENU_ITEM_DISABLED, 0);
    s.popup.menu.cursor = 3;
    // Drops the sounds recorded so far, so the check below sees only what this press caused.
    mServices.Clear();
    Press(kA);
    LabPCList_UpdateSortMenu(&s);
    Release();
    // Sound 8 marks the refusal, and the menu stays open instead of returning to browsing.
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    EXPECT_EQ(s.state, LAB_PC_SORT_MENU);
}

// A species outside 1-151 and a move id of 166 or more show placeholders; A on such a row only buzzes.
TEST_F(CreatureListFilters, UnknownSpeciesAndMovesShowPlaceholdersAndOnlyBuzz) {
    gLabPCListWindowData.speciesPlaceholder = "SPECIES?";
    gLabPCListWindowData.movePlaceholder = "MOVE?";
    // 0xC8 is 200 and 0xFF is 255, both past the last known move. The other two moves stay 0, and
    // since exactly two placeholders are expected below, an empty move must not print one.
    LabPCEntry& e = Add(2, 0, kNoSpecies, 5, {0xC8, 0xFF});
    LabPCListScreen& s = *mScreen;
    LabPCList_ApplyFiltersAndSort(&s);
    // Drawing the row writes its commands at displayListHead, so the head is given a buffer with
    // room for 4096 of them.
    std::vector<Gfx> list(4096);
    s.page = 1;
    gGfxBuffer.displayListHead = list.data();
    mServices.Clear();
    LabPCList_DrawCrinRow(44, 152, &e, 0, 0x10, &s);
    const std::vector<std::string> prints = mServices.Starting("print ");
    // Counts the prints that end in the text, because each record begins with the word print and
    // its position. The length is checked first, as the subtraction would wrap round for a shorter
    // record.
    const auto printed = [&prints](const std::string& text) {
        return std::count_if(prints.begin(), prints.end(), [&text](const std::string& p) {
            return p.size() >= text.size() && p.compare(p.size() - text.size(), text.size(), text) == 0;
        });
    };
    EXPECT_EQ(printed("SPECIES?"), 1);
    EXPECT_EQ(printed("MOVE?"), 2) << "both unknown moves";

    // A on a row of a species outside 1 to 151 only buzzes.
    for (const u8 species : {u8{0}, u8{152}, kNoSpecies}) {
        // 0 and 152 are the nearest ids on either side of the valid range and 200 lies well beyond
        // it. The same entry is reused, so the row pointer stays valid.
        e.crin.species.id = species;
        s.state = LAB_PC_BROWSE;
        s.focus = LAB_PC_FOCUS_ROWS;
        mServices.Clear();
        Press(kA);
        // A return of 0 means the screen goes on; leaving it returns 1, as the last test checks.
        EXPECT_EQ(LabPCList_UpdateBrowse(&s), 0) << int(species);
        Release();
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{8}) << int(species);
        EXPECT_EQ(s.state, LAB_PC_BROWSE) << "no creature menu for species " << int(species);
    }
}

// C-left and C-right switch the column pages round; the header cursor goes back to the page's first column unless
// the focus is on the exit cell or the species header.
TEST_F(CreatureListFilters, ColumnPagesWrapAndTheHeaderCursorReturnsToTheFirstColumn) {
    constexpr u16 kCLeft = 0x0002;
    constexpr u16 kCRight = 0x0001;
    struct Case {
        s32 page;
        s32 focus;
        s32 cursor;
        u16 button;
        s32 page2;
        s32 cursor2;
        s32 positions; // header positions of the new page, the two fixed cells included
    };
    // From page 0, C-left wraps to page 2, and from page 2, C-right wraps to 0. Positions 0 and 1
    // are the fixed cells, so the first column is position 2: a cursor on 3 or 5 goes back to 2,
    // while with the header focus 0 and 1 stay as they are. Pages 0, 1 and 2 have 7, 3 and 8
    // positions.
    const Case cases[] = {
        {0, LAB_PC_FOCUS_ROWS, 3, kCLeft, 2, 2, 8},     {2, LAB_PC_FOCUS_COLUMNS, 5, kCRight, 0, 2, 7},
        {1, LAB_PC_FOCUS_COLUMNS, 2, kCRight, 2, 2, 8}, {0, LAB_PC_FOCUS_HEADER, 1, kCRight, 1, 1, 3},
        {2, LAB_PC_FOCUS_HEADER, 0, kCLeft, 1, 0, 3},
    };
    Add(0, 0, kFireOnly, 5);
    LabPCListScreen& s = *mScreen;
    LabPCList_ApplyFiltersAndSort(&s);
    for (const Case& c : cases) {
        s.page = c.page;
        s.focus = c.focus;
        // Comes before the case's cursor is written, since it places the index itself.
        LabPCList_ResetHeaderCursor(&s);
        s.headerCursor.index = c.cursor;
        mServices.Clear();
        Press(c.button);
        EXPECT_EQ(LabPCList_UpdateBrowse(&s), 0);
        Release();
        EXPECT_EQ(s.page, c.page2) << c.page << " " << c.button;
        EXPECT_EQ(s.headerCursor.index, c.cursor2) << c.page << " " << c.button;
        EXPECT_EQ(s.headerCursor.count, c.positions);
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{2});
    }
}

// Up on the first row takes the focus to the species header; down there gives it back to the rows with the row
// cursor already moving; A on the exit cell and B anywhere leave the screen.
TEST_F(CreatureListFilters, FocusMovesBetweenTheFirstRowAndTheHeaderAndTheExitCellLeaves) {
    // More than one row is needed, so that the cursor has somewhere to go when the focus comes
    // back down.
    Add(0, 0, kFireOnly, 5);
    Add(0, 0, kFireOnly, 6);
    Add(0, 0, kFireOnly, 7);
    LabPCListScreen& s = *mScreen;
    LabPCList_ApplyFiltersAndSort(&s);
    s.state = LAB_PC_BROWSE;
    s.focus = LAB_PC_FOCUS_ROWS;
    LabPCList_ResetHeaderCursor(&s);
    // The repeat state lives outside the fixture, so a direction held in an earlier test could
    // otherwise affect the first press here.
    Input_ResetRepeatState();

    Press(MENU_DPAD_UP);
    EXPECT_EQ(LabPCList_UpdateBrowse(&s), 0);
    Release();
    EXPECT_EQ(s.focus, LAB_PC_FOCUS_HEADER);
    EXPECT_EQ(s.headerCursor.index, 1) << "the species header";
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{1});

    Press(MENU_DPAD_DOWN);
    EXPECT_EQ(LabPCList_UpdateBrowse(&s), 0);
    Release();
    EXPECT_EQ(s.focus, LAB_PC_FOCUS_ROWS);
    // This second update has no button set, so the move it shows must come from the press that
    // returned the focus, not from a new one.
    EXPECT_EQ(LabPCList_UpdateBrowse(&s), 0) << "no button held";
    EXPECT_EQ(s.list.scrollFlags, SCROLL_MOVE_DOWN) << "the row cursor moves down at once";

    struct Case {
        s32 focus;
        s32 cursor;
        u16 button;
        s32 sound;
    };
    // The first case presses A on header position 0, the exit cell; the other two press B on the
    // rows and on a column. All three expect sound 3 and a return of 1.
    const Case cases[] = {
        {LAB_PC_FOCUS_HEADER, 0, kA, 3}, {LAB_PC_FOCUS_ROWS, 0, 0x4000, 3}, {LAB_PC_FOCUS_COLUMNS, 3, 0x4000, 3}};
    for (const Case& c : cases) {
        ScrollList_SetItems(&s.list, &s.rowTable, s.rowFlags); // at rest on the first row
        // Cancels the downward move started above, so each case begins with the list standing
        // still.
        s.list.scrollFlags = 0;
        s.focus = c.focus;
        s.headerCursor.index = c.cursor;
        mServices.Clear();
        Press(c.button);
        EXPECT_EQ(LabPCList_UpdateBrowse(&s), 1) << "focus " << c.focus;
        Release();
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{c.sound}) << "focus " << c.focus;
    }
}

} // namespace CreatureListFilterTesting
