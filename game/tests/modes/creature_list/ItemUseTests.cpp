/*
 * Checks items used on a stored creature: item ids are classified, usable rows are gathered from
 * three decks and rated, then applied directly or through the pad-driven item window. Data runs
 * from deck rows through a gathered pointer list to the apply and teach calls, which change the
 * creature and update the item's deck. The fixture overwrites global tables and the pad pointer,
 * so it saves them first and restores them afterwards. A list reflects the decks at the time of
 * gathering, so new rows need another gathering. The window returns a result code and leaves
 * applying the item to its caller.
 */
#include "fakes/AudioServices.h"
#include "fakes/FrameArena.h"
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureItemUseTesting {

using Rows = std::vector<std::pair<int, int>>;

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
constexpr s32 kSpecies = 4;
constexpr s32 kTeachT01 = 0;  // disc T01
constexpr s32 kTeachF01 = 50; // disc F01
constexpr u8 kMoveT01 = 5;
constexpr u8 kMoveF01 = 57;
constexpr u8 kMoveBase35 = 10;
constexpr u8 kMoveBase40 = 11;
constexpr u8 kMoveBase10 = 12;
constexpr u8 kItemVitaminA = 35;
constexpr u8 kItemLevelCandy = 40;
constexpr u8 kItemMoveBoost = 79;
constexpr u8 kItemF01 = 196;
constexpr u8 kItemT01 = 201;

// Synthetic species, move and disc tables on a creature in its own box, with the three item decks over buffers of
// the screen's sizes. The tables are put back as they were afterwards.
class CreatureItemUse : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        std::memcpy(mSavedSpecies, gSpeciesData, sizeof mSavedSpecies);
        std::memcpy(mSavedMoves, gMoveData, sizeof mSavedMoves);
        std::memcpy(mSavedIndex, D_8006B8C4, sizeof mSavedIndex);
        std::memset(gSpeciesData, 0, sizeof mSavedSpecies);
        std::memset(gMoveData, 0, sizeof mSavedMoves);
        SpeciesData& s = gSpeciesData[kSpecies - 1];
        s = {kSpecies, 39, 52, 43, 65, 50, 20, 20, 45, 65, {}, 0, {}, 0};
        s.discLearnset[0] = 0x01; // T01 only
        // Records sit at id - 1. The default base MP of 20 is what a freshly taught move is later
        // expected to start with.
        for (s32 m = 1; m <= MOVE_COUNT; m++) {
            gMoveData[m - 1] = {static_cast<u8>(m), 0, 40, 0, 255, 20};
        }
        // Bases 35 and 40 take the fixed Move Boost step of 7, while base 10 takes 10 / 5 = 2.
        gMoveData[kMoveBase35 - 1].mp = 35;
        gMoveData[kMoveBase40 - 1].mp = 40;
        gMoveData[kMoveBase10 - 1].mp = 10;
        D_8006B8C4[kTeachT01] = kMoveT01;
        D_8006B8C4[kTeachF01] = kMoveF01;
        mSaved = gPlayer1Controller;
        gPlayer1Controller = &mPad;

        mBox.changed = 0;
        mEntry.box = &mBox;
        BattleCrin& c = mEntry.crin;
        c.species.id = kSpecies;
        c.genes = 0xFFFF;
        // The level is not set directly: the recalculation derives it from the experience, so the
        // experience has to be in place first.
        c.exp = Vorplin_ExpForLevel(kSpecies, 50);
        c.moves[0] = kMoveBase35;
        c.mp[0] = 35;
        Vorplin_RecalcStats(&c);
        // Filled after the recalculation, which sets the maximum but leaves the current HP alone.
        c.hp = c.maxHp;

        // Deck order is bag, cartridge storage, console box, and the indexes 0 to 2 used by the
        // tests follow it.
        static constexpr s32 kKinds[3] = {0x23, 0x22, 0x12};
        static constexpr s32 kCapacities[3] = {20, 50, 100};
        for (s32 d = 0; d < 3; d++) {
            mDecks[d].deckKind = static_cast<u8>(kKinds[d]);
            mDecks[d].present = 1;
            // Rows are two bytes, item id then quantity, so the largest deck needs 100 * 2 = 200
            // bytes, exactly one buffer.
            TableView_Initialize(&mDecks[d].items, mBuffers[d].data(), 2, kCapacities[d], 0);
        }
        PointerList_Initialize(&mList, mPointers, LAB_PC_USABLE_ITEMS, 0);
    }
    void TearDown() override {
        gPlayer1Controller = mSaved;
        std::memcpy(gSpeciesData, mSavedSpecies, sizeof mSavedSpecies);
        std::memcpy(gMoveData, mSavedMoves, sizeof mSavedMoves);
        std::memcpy(D_8006B8C4, mSavedIndex, sizeof mSavedIndex);
        Game::Reset();
    }

    // Replaces the rows of one deck and leaves its dirty mark and the gathered list as they were,
    // so a Gather must follow before items are read.
    void SetItems(s32 deck, const Rows& rows) {
        ByteMatrix& t = mDecks[deck].items;
        t.count = 0;
        for (const auto& [item, quantity] : rows) {
            const u8 row[2] = {static_cast<u8>(item), static_cast<u8>(quantity)};
            ByteMatrix_AppendRow(&t, row);
        }
    }
    Rows Items(s32 deck) const {
        Rows rows;
        const ByteMatrix& t = mDecks[deck].items;
        for (s32 r = 0; r < t.count; r++) {
            rows.emplace_back(t.rows[2 * r], t.rows[2 * r + 1]);
        }
        return rows;
    }
    // Gathers the decks' usable rows and rates them for the creature.
    void Gather() {
        // Building comes first because the rating works on the list's entries. Each call fills
        // mUsable again, so a reference from Item() should not be kept across a gathering.
        LabPCList_BuildUsableItemList(&mList, mUsable, mDecks, 3);
        LabPCList_UpdateItemUsability(&mList, &mEntry);
    }
    // The list stores untyped pointers, and i must be below mList.count.
    LabUsableItem& Item(s32 i) { return *static_cast<LabUsableItem*>(mList.items[i]); }
    // The rated flags of the only usable row of one item id.
    s32 FlagsOf(u8 id) {
        // Rewrites deck 0 alone, so the other decks must hold no usable rows. The item stays in
        // the deck and the list, which lets a test apply Item(0) straight afterwards. Without
        // exactly one row it returns -1 and Item(0) is not read.
        SetItems(0, {{id, 1}});
        Gather();
        EXPECT_EQ(mList.count, 1);
        return mList.count == 1 ? Item(0).flags : -1;
    }
    BattleCrin& C() { return mEntry.crin; }

    SpeciesData mSavedSpecies[SPECIES_COUNT];
    MoveData mSavedMoves[MOVE_COUNT];
    u8 mSavedIndex[TOBIK_INDEX_TABLE_SIZE];
    // Declared ahead of the fakes because members are constructed in declaration order and each
    // fake takes this log.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    Controller mPad{};
    Controller* mSaved = nullptr;
    LabPCBox mBox{};
    LabPCEntry mEntry{};
    std::array<std::array<u8, 200>, 3> mBuffers{};
    LabItemDeck mDecks[3]{};
    LabUsableItem mUsable[LAB_PC_USABLE_ITEMS]{};
    void* mPointers[LAB_PC_USABLE_ITEMS]{};
    PointerList mList{};
    LabItemResult mResult{};
};

TEST_F(CreatureItemUse, ItemIdsClassifyAsTheirUsageCodes) {
    // Ids 35 to 40 give id - 35, 79 gives 50, 201 to 250 give id - 101 and 196 to 200 give id + 4,
    // checked here at sample ids and range ends. The -1 cases include the neighbours just outside
    // those ranges.
    const std::pair<int, int> cases[] = {{35, 0},    {39, 4},  {40, 5},  {79, 50},  {196, 200}, {200, 204}, {201, 100},
                                         {250, 149}, {34, -1}, {41, -1}, {195, -1}, {251, -1},  {0, -1},    {255, -1}};
    for (const auto& [id, kind] : cases) {
        EXPECT_EQ(LabPCList_ClassifyItem(id), kind) << "item " << id;
    }
    // Codes from 100 subtract 100 and codes from 200 subtract 150, giving indexes 0 to 54. Item
    // 196, for example, has code 200 and so index 50, which is kTeachF01.
    EXPECT_EQ(LabPCList_GetTeachIndex(100), 0);
    EXPECT_EQ(LabPCList_GetTeachIndex(149), 49);
    EXPECT_EQ(LabPCList_GetTeachIndex(200), 50);
    EXPECT_EQ(LabPCList_GetTeachIndex(204), 54);
}

// The list holds every usable row of the present decks, by usage code and then bag, cartridge storage, console box.
TEST_F(CreatureItemUse, GatheringSortsByKindThenDeckAndKeepsEachDecksRow) {
    // Item 20 has no usage code and must be left out, so the eight rows yield seven entries. Three
    // vitamins of the same kind show the tie broken by deck.
    SetItems(0, {{kItemT01, 2}, {20, 5}, {kItemVitaminA, 3}});
    SetItems(1, {{kItemVitaminA, 1}, {kItemMoveBoost, 1}});
    SetItems(2, {{kItemLevelCandy, 9}, {kItemF01, 1}, {kItemVitaminA, 7}});
    Gather();
    std::vector<std::pair<int, int>> got;
    for (s32 i = 0; i < mList.count; i++) {
        got.emplace_back(Item(i).kind, Item(i).deckOrder);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {5, 2}, {50, 1}, {100, 0}, {200, 2}}));

    // The deck keeps its rows, so the drop from seven entries to four comes from the present flag
    // alone.
    mDecks[2].present = 0;
    Gather();
    EXPECT_EQ(mList.count, 4) << "an absent console item box offers nothing";
}

// Vitamin A adds 2560 stat experience up to 25600 and raises the maximum HP only; at 25600 it is refused.
TEST_F(CreatureItemUse, VitaminsRaiseStatExperienceToTheCapThenAreRefused) {
    struct Case {
        u8 id;
        u16 before;
        u16 after;
    };
    // 23040 + 2560 lands exactly on 25600, while 25000 + 2560 = 27560 is cut to 25600. The third
    // case uses the last of the five vitamins, whose stat is special.
    const Case cases[] = {{kItemVitaminA, 23040, 25600}, {kItemVitaminA, 25000, 25600}, {kItemVitaminA + 4, 0, 2560}};
    for (const Case& c : cases) {
        const s32 stat = c.id - kItemVitaminA;
        C().statExp[stat] = c.before;
        Vorplin_RecalcStats(&C());
        const u16 hp = C().hp;
        // This call also puts the vitamin in the bag and gathers it, which is why Item(0) can be
        // applied next.
        ASSERT_EQ(FlagsOf(c.id), 0) << c.before;
        LabPCList_ApplyVitaminItem(&mEntry, &Item(0), &mResult);
        EXPECT_EQ(C().statExp[stat], c.after);
        // Stat numbers start at 1 for HP while statExp starts at 0, hence stat + 1.
        const u16 recomputed = Vorplin_CalcStat(stat + 1, kSpecies, c.after, C().level, C().genes);
        EXPECT_EQ(stat == 0 ? C().maxHp : C().special, recomputed);
        EXPECT_EQ(mResult.kind, 0);
        EXPECT_EQ(mResult.right.number, recomputed);
        EXPECT_EQ(C().hp, hp) << "the current HP stays";
        EXPECT_EQ(Items(0), Rows{}) << "the only vitamin is used up";
        EXPECT_EQ(mBox.changed, 1);
        EXPECT_EQ(mDecks[0].dirty, 1);
    }
    C().statExp[0] = 25600;
    EXPECT_EQ(FlagsOf(kItemVitaminA), LAB_USE_STAT_EXP_FULL);
}

TEST_F(CreatureItemUse, LevelCandyTakesLevel99To100AndRaisesCurrentHpByTheGain) {
    C().exp = Vorplin_ExpForLevel(kSpecies, 99);
    Vorplin_RecalcStats(&C());
    ASSERT_EQ(C().level, 99);
    // Far below the maximum, so that adding the gain can be told apart from a full refill: a
    // maximum raised by 2 must give 12.
    C().hp = 10;
    const u16 oldMax = C().maxHp;
    SetItems(1, {{kItemLevelCandy, 3}});
    Gather();
    ASSERT_EQ(Item(0).flags, 0);
    LabPCList_ApplyVitaminItem(&mEntry, &Item(0), &mResult);
    EXPECT_EQ(C().level, 100);
    EXPECT_GT(C().maxHp, oldMax);
    EXPECT_EQ(C().hp, 10 + C().maxHp - oldMax);
    EXPECT_EQ(mResult.left.number, 99);
    EXPECT_EQ(mResult.right.number, 100);
    EXPECT_EQ(Items(1), (Rows{{kItemLevelCandy, 2}}));
    // Rating again without gathering is enough here, because two candies remain and the row is
    // still in place. Level 100 now refuses the item.
    LabPCList_UpdateItemUsability(&mList, &mEntry);
    EXPECT_EQ(Item(0).flags, LAB_USE_LEVEL_MAX);
}

// Move Boost adds 7 to a move of base 35 or 40 and base / 5 below that, one more boost and as much MP left.
TEST_F(CreatureItemUse, MoveBoostStepsByTheMovesBase) {
    struct Case {
        u8 move;
        u8 mpByte;
        s32 left;
        s32 right;
        u8 mpAfter;
    };
    // The top two bits of an MP byte count boosts and the low six hold the MP left. Base 40 with
    // one boost holds 40 + 7 = 47 and goes to 54 with a count of two. A step of 40 / 5 = 8 would
    // reach 64 after three boosts, one more than six bits can hold.
    const Case cases[] = {
        {kMoveBase35, 35, 35, 42, 0x40 | 42},
        {kMoveBase40, 0x40 | 47, 47, 54, 0x80 | 54},
        {kMoveBase10, 0x80 | 14, 14, 16, 0xC0 | 16},
    };
    for (const Case& c : cases) {
        C().moves[1] = c.move;
        C().mp[1] = c.mpByte;
        SetItems(0, {{kItemMoveBoost, 1}});
        Gather();
        LabPCList_ApplyMoveBoostItem(&mEntry, &Item(0), 1, &mResult);
        EXPECT_EQ(mResult.left.number, c.left) << int(c.move);
        EXPECT_EQ(mResult.right.number, c.right) << int(c.move);
        EXPECT_EQ(C().mp[1], c.mpAfter) << int(c.move);
        EXPECT_EQ(Items(0), Rows{});
    }
}

// A damaged record whose MP left already fills its six bits must not carry into the Move Boost count.
TEST_F(CreatureItemUse, MoveBoostNeverCarriesMpIntoTheBoostCount) {
    C().moves[0] = kMoveBase40;
    // 63 + 7 = 70 would spill into bit 6 and count a second boost. The MP must stay at 63 while
    // the count goes from 0 to 1.
    C().mp[0] = 0x3F;
    SetItems(0, {{kItemMoveBoost, 1}});
    Gather();
    LabPCList_ApplyMoveBoostItem(&mEntry, &Item(0), 0, &mResult);
    EXPECT_EQ(C().mp[0], 0x40 | 0x3F);
}

// Moves with three boosts, empty slots and move ids past the move table cannot take a Move Boost.
TEST_F(CreatureItemUse, MoveBoostIsRefusedWithoutABoostableMove) {
    C().moves[0] = kMoveBase35;
    // The other three slots are empty, so this fully boosted move decides the result.
    C().mp[0] = 0xC0 | 20;
    EXPECT_EQ(FlagsOf(kItemMoveBoost), LAB_USE_NO_BOOSTABLE_MOVE);
    C().moves[0] = 170;
    C().mp[0] = 0;
    EXPECT_EQ(FlagsOf(kItemMoveBoost), LAB_USE_NO_BOOSTABLE_MOVE) << "an unknown move has no record";
    // Applied in spite of the refusal, because the apply call has to check the slot itself and not
    // rely on the caller having read the flags.
    LabPCList_ApplyMoveBoostItem(&mEntry, &Item(0), 0, &mResult);
    EXPECT_EQ(C().mp[0], 0) << "nothing applied";
    EXPECT_EQ(Items(0), (Rows{{kItemMoveBoost, 1}})) << "nothing consumed";
    // Two boosts leave room for a third. One eligible slot is enough to allow the item, although
    // slot 0 still holds the unknown move.
    C().moves[1] = kMoveBase10;
    C().mp[1] = 0x80;
    EXPECT_EQ(FlagsOf(kItemMoveBoost), 0);
}

TEST_F(CreatureItemUse, DiscsAreRefusedWhenKnownOrOutsideTheLearnset) {
    struct Case {
        const char* name;
        u8 known;
        u8 learnset;
        s32 flags;
    };
    // The last case expects both flags together, so finding the move already known must not skip
    // the learnset check.
    const Case cases[] = {
        {"Learnable", kMoveBase35, 0x01, 0},
        {"Known", kMoveT01, 0x01, LAB_USE_MOVE_KNOWN},
        {"NotInLearnset", kMoveBase35, 0x00, LAB_USE_CANNOT_LEARN},
        {"Both", kMoveT01, 0x00, LAB_USE_MOVE_KNOWN | LAB_USE_CANNOT_LEARN},
    };
    for (const Case& c : cases) {
        C().moves[0] = c.known;
        gSpeciesData[kSpecies - 1].discLearnset[0] = c.learnset;
        EXPECT_EQ(FlagsOf(kItemT01), c.flags) << c.name;
    }
}

// A creature of a species outside 1-151 (a damaged save) reads no species record: it can learn nothing.
TEST_F(CreatureItemUse, ASpeciesOutsideTheTableLearnsNoDisc) {
    // These are the values on either side of the valid range and the largest a byte holds. Records
    // sit at species - 1, so 0 would read before the table.
    for (const u8 species : {0, 152, 255}) {
        C().species.id = species;
        EXPECT_EQ(FlagsOf(kItemT01), LAB_USE_CANNOT_LEARN) << int(species);
        // Game 7 is asked because it looks species up in a separate table, which must reject these
        // ids too.
        EXPECT_EQ(LabPCList_CanLearnMoveForGame(species, kTeachT01, 7), 0);
    }
    EXPECT_EQ(LabPCList_CanLearnMoveForGame(kSpecies, 55, 0), 0) << "past the 55 teaching indexes";
}

// The special edition (game code 7) teaches nine species from its own table; every other game from the species data.
TEST_F(CreatureItemUse, SpecialEditionLearnsetsOnlyForGameCode7) {
    // With these bytes zero, a 1 for species 6 or 151 can come only from the special table. Index
    // 54 falls in byte 54 / 8 = 6.
    gSpeciesData[6 - 1].discLearnset[0] = 0x00;
    gSpeciesData[151 - 1].discLearnset[6] = 0x00;
    // 6 and 8 surround the special code, so a range test in place of an exact match would fail.
    for (const s32 game : {0, 1, 6, 7, 8}) {
        const bool special = game == 7;
        // Species 6's special row: b5 43 ...: bit 0 set, bit 1 clear.
        EXPECT_EQ(LabPCList_CanLearnMoveForGame(6, 0, game), special ? 1 : 0) << game;
        EXPECT_EQ(LabPCList_CanLearnMoveForGame(6, 1, game), 0) << game;
        EXPECT_EQ(LabPCList_CanLearnMoveForGame(151, 54, game), special ? 1 : 0) << game;
        EXPECT_EQ(LabPCList_CanLearnMoveForGame(kSpecies, 0, game), 1) << "species 4 has no special row";
    }
}

TEST_F(CreatureItemUse, TeachingKeepsFDiscsAndUsesUpTDiscs) {
    C().moves[1] = 0;
    SetItems(0, {{kItemF01, 1}, {kItemT01, 1}});
    SetItems(1, {{kItemT01, 3}});
    gSpeciesData[kSpecies - 1].discLearnset[6] = 0x08; // F01: bit 50
    Gather();
    ASSERT_EQ(mList.count, 3);
    // Sorted by code and then deck, the list is the bag's T01, the storage's T01, then F01 with
    // code 200.
    LabUsableItem* f01 = &Item(2);
    ASSERT_EQ(f01->kind, 200);
    LabPCList_TeachDiscMove(&mEntry, f01, 1);
    EXPECT_EQ(C().moves[1], kMoveF01);
    EXPECT_EQ(C().mp[1], 20) << "the move's base MP, no boosts";
    EXPECT_EQ(Items(0), (Rows{{kItemF01, 1}, {kItemT01, 1}})) << "an F disc is kept";
    // The creature changed but the bag did not, so the box is marked and the deck is not.
    EXPECT_EQ(mDecks[0].dirty, 0);
    EXPECT_EQ(mBox.changed, 1);

    // The list is still the one gathered above. That works because no row is removed until the
    // last teaching, so the rows stay where the gathering found them.
    LabPCList_TeachDiscMove(&mEntry, &Item(1), 2); // T01 of the cartridge storage, 3 of them
    EXPECT_EQ(C().moves[2], kMoveT01);
    EXPECT_EQ(Items(1), (Rows{{kItemT01, 2}}));
    LabPCList_TeachDiscMove(&mEntry, &Item(0), 3); // T01 of the bag, the last one
    EXPECT_EQ(Items(0), (Rows{{kItemF01, 1}})) << "the row of the last T disc is removed";
}

// The item window, driven by the pad: a refused row buzzes, a vitamin is confirmed and handed back for applying.
TEST_F(CreatureItemUse, ItemWindowConfirmsAVitaminAndRefusesADisabledRow) {
    // Full stat experience disables the first vitamin, while the second raises another stat and
    // stays usable.
    C().statExp[0] = 25600;
    SetItems(0, {{kItemVitaminA, 1}, {kItemVitaminA + 1, 1}});
    Gather();
    u16 flags[LAB_PC_USABLE_ITEMS] = {};
    auto window = std::make_unique<LabItemWindow>();
    LabPCList_InitItemWindow(window.get(), 209, 85, &mList, flags, &mEntry);
    EXPECT_EQ(flags[0] & MENU_ITEM_DISABLED, MENU_ITEM_DISABLED);
    EXPECT_EQ(flags[1] & MENU_ITEM_DISABLED, 0);
    // The press lasts for one update and is then cleared, so each call acts as a separate button
    // press.
    auto press = [&](u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 r = LabPCList_UpdateItemWindow(window.get());
        mPad.buttonPressed = 0;
        return r;
    };
    // Dropping earlier calls leaves the refusal buzz, sound 8, as the only sound expected from the
    // press.
    mServices.Clear();
    EXPECT_EQ(press(kA), LAB_ITEM_STAY);
    EXPECT_EQ(window->mode, LAB_ITEM_CHOOSE);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    window->list.cursor = 1;
    EXPECT_EQ(press(kA), LAB_ITEM_STAY);
    EXPECT_EQ(window->mode, LAB_ITEM_CONFIRM);
    // B steps back from the confirmation to the choice, and only B in the choice closes the
    // window, as the last press shows. Two more A presses are therefore needed to confirm.
    EXPECT_EQ(press(kB), LAB_ITEM_STAY);
    EXPECT_EQ(window->mode, LAB_ITEM_CHOOSE);
    EXPECT_EQ(press(kA), LAB_ITEM_STAY);
    EXPECT_EQ(press(kA), LAB_ITEM_APPLY_VITAMIN);
    // Item 36 has code 36 - 35 = 1. The window names the item but has not applied it.
    EXPECT_EQ(LabPCList_GetItemWindowItem(window.get())->kind, 1);
    EXPECT_EQ(mServices.Sounds().back(), 34);
    EXPECT_EQ(press(kB), LAB_ITEM_CLOSED);
}

// With four moves a disc asks which to forget; an F-disc move cannot be forgotten. The 60-frame animation swaps the
// name at its middle, and only then A hands the slot back for teaching.
TEST_F(CreatureItemUse, DiscWithFourMovesForgetsAChosenMoveAfterTheAnimation) {
    // Every slot is filled, which forces the forget step, and T01's move is not among them, so the
    // disc stays usable.
    C().moves[0] = kMoveF01;
    C().moves[1] = kMoveBase35;
    C().moves[2] = kMoveBase40;
    C().moves[3] = kMoveBase10;
    SetItems(0, {{kItemT01, 1}});
    Gather();
    u16 flags[LAB_PC_USABLE_ITEMS] = {};
    auto window = std::make_unique<LabItemWindow>();
    LabPCList_InitItemWindow(window.get(), 209, 85, &mList, flags, &mEntry);
    auto press = [&](u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 r = LabPCList_UpdateItemWindow(window.get());
        mPad.buttonPressed = 0;
        return r;
    };
    // The first A picks the disc and the second confirms it.
    press(kA);
    press(kA);
    ASSERT_EQ(window->mode, LAB_ITEM_FORGET_MOVE);
    mServices.Clear();
    EXPECT_EQ(press(kA), LAB_ITEM_STAY) << "slot 0 holds the F-disc move";
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    window->moveSelect.menu.cursor = 2;
    press(kA);
    ASSERT_EQ(window->mode, LAB_ITEM_LEARN);
    Fakes::FrameArena arena(1 << 14);
    s32 finished = 0;
    s32 frames = 0;
    // The limit of 100 ends the test with a failure if the animation never reports its end.
    while (finished == 0 && frames < 100) {
        arena.Rewind();
        // A is pressed before every draw, the last one included, so no press inside the loop may
        // skip ahead or teach early.
        EXPECT_EQ(press(kA), LAB_ITEM_STAY) << "A waits for the animation, frame " << frames;
        finished = LabMoveSelect_DrawLearnAnimation(&window->moveSelect);
        frames++;
        if (frames == 30) {
            // The menu holds move ids less one: 11 - 1 = 10 here, and 5 - 1 = 4 for the new move
            // at the end.
            EXPECT_EQ(window->moveSelect.moves[2], kMoveBase40 - 1) << "the old name until the middle";
        }
    }
    EXPECT_EQ(frames, LAB_LEARN_FRAMES);
    EXPECT_EQ(window->moveSelect.moves[2], kMoveT01 - 1);
    EXPECT_EQ(press(kA), LAB_ITEM_TEACH);
    EXPECT_EQ(LabPCList_GetItemWindowMoveSlot(window.get()), 2);
}

// A move id past the move table is shown as a placeholder and never takes a Move Boost: A on it only buzzes.
TEST_F(CreatureItemUse, MoveBoostOnAnUnknownMoveOnlyBuzzes) {
    C().moves[0] = 170;
    C().mp[0] = 0;
    // Without this boostable move the item would be disabled and the window would not reach the
    // move choice.
    C().moves[1] = kMoveBase10;
    C().mp[1] = 10;
    SetItems(0, {{kItemMoveBoost, 1}});
    Gather();
    u16 flags[LAB_PC_USABLE_ITEMS] = {};
    auto window = std::make_unique<LabItemWindow>();
    LabPCList_InitItemWindow(window.get(), 209, 85, &mList, flags, &mEntry);
    auto press = [&](u16 buttons) {
        mPad.buttonPressed = buttons;
        const s32 r = LabPCList_UpdateItemWindow(window.get());
        mPad.buttonPressed = 0;
        return r;
    };
    press(kA);
    press(kA);
    ASSERT_EQ(window->mode, LAB_ITEM_BOOST_MOVE);
    EXPECT_EQ(window->moveSelect.moves[0], -2) << "the placeholder's index";
    mServices.Clear();
    EXPECT_EQ(press(kA), LAB_ITEM_STAY);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    window->moveSelect.menu.cursor = 1;
    EXPECT_EQ(press(kA), LAB_ITEM_APPLY_BOOST);
    LabPCList_ApplyMoveBoostItem(&mEntry, LabPCList_GetItemWindowItem(window.get()),
                                 LabPCList_GetItemWindowMoveSlot(window.get()), &mResult);
    // Base 10 gains 2, so 10 becomes 12 with one boost counted, and the unknown move's byte stays
    // 0.
    EXPECT_EQ(C().mp[1], 0x40 | 12);
    EXPECT_EQ(C().mp[0], 0);
}

} // namespace CreatureItemUseTesting
