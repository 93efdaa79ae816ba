/*
 * Builds six-slot teams by hand, runs them through the free battle entry check and compares the
 * returned entry state with the slot flags, cell flags, warning value and cursor it leaves. The
 * check works on the caller's team and on the fixture's cell array, so results of one call carry
 * into the next, and the duplicate test leans on that by alternating checks with the player's
 * choices. Other tests call the renting, marking and icon slot functions directly on the same kind
 * of data.
 */
#include "game/modes/free_battle/free_battle.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A working team of six usable creatures of these species and levels.
FreeBattleTeam EntryTeam(std::array<u8, 6> species, std::array<u8, 6> levels = {50, 50, 50, 50, 50, 50}) {
    // Value initialisation leaves the flags of each slot at 0, which the rules take as usable.
    // Tests set flags afterwards to make a slot empty, left out or ineligible.
    FreeBattleTeam team{};
    team.slotCount = 6;
    for (size_t k = 0; k < 6; k++) {
        team.slots[k].crin.species.id = species[k];
        team.slots[k].crin.level = levels[k];
    }
    return team;
}

class FreeBattleEntryRules : public ::testing::Test {
protected:
    // The returned check holds pointers to the caller's team and to mCells, so the team must
    // outlive it. A second call wipes the cells an earlier check still points to, so finish with
    // one check before making the next.
    FreeBattleEntryCheck Check(FreeBattleTeam& team, s32 rules, s32 teamFlags = 0) {
        mCells.fill(0);
        FreeBattleEntryCheck check{};
        check.team = &team;
        check.slotCellFlags = mCells.data();
        check.ruleCategory = rules;
        check.teamFlags = teamFlags;
        return check;
    }
    // The player keeps the slot under the cursor of the duplicate warning.
    void Keep(FreeBattleEntryCheck& check, s32 slot) {
        // The order matters: the rows disabled for the warning are released first, then the group
        // members that were not chosen become TEAM_SLOT_LEFT_OUT, and only then can that slot flag
        // be carried over to the cells.
        FreeBattle_EnableNonDuplicateRows(check.team->slots, check.slotCellFlags);
        FreeBattle_KeepChosenDuplicate(check.team->slots, slot);
        FreeBattle_MarkSlotsToReplace(check.team->slots, check.slotCellFlags);
    }

    std::array<u16, 6> mCells{};
};

TEST_F(FreeBattleEntryRules, DuplicateGroupsAreResolvedOneAfterAnotherThenTheShortageFollows) {
    constexpr u8 x = 10, y = 20, z = 30, w = 40;
    // Species x sits in slots 0 and 2 and y in slots 1 and 4, while z and w appear once, so two
    // separate rounds of choosing are needed.
    FreeBattleTeam team = EntryTeam({x, y, x, z, y, w});
    FreeBattleEntryCheck check = Check(team, FREE_BATTLE_RULES_LV50);

    ASSERT_EQ(FreeBattle_CheckEntryRules(&check), ENTRY_STATE_DUPLICATES);
    // The value matches the two creatures of the x group, and the cursor starts on the group's
    // first slot.
    EXPECT_EQ(check.warningValue, 2);
    EXPECT_EQ(check.slotCursor, 0);
    EXPECT_EQ(mCells, (std::array<u16, 6>{0, 1, 0, 1, 1, 1})); // only the x group can be chosen

    Keep(check, 2);
    EXPECT_EQ(team.slots[0].flags, TEAM_SLOT_LEFT_OUT);
    EXPECT_EQ(team.slots[2].flags, 0);
    EXPECT_EQ(mCells[0], ENTRY_CELL_LEFT_OUT);
    EXPECT_EQ(mCells[1], 0);

    // With slot 0 left out, x counts only once, so the same check now stops at the y group and
    // puts the cursor on slot 1.
    ASSERT_EQ(FreeBattle_CheckEntryRules(&check), ENTRY_STATE_DUPLICATES);
    EXPECT_EQ(check.warningValue, 2);
    EXPECT_EQ(check.slotCursor, 1);
    EXPECT_EQ(team.slots[4].flags, TEAM_SLOT_DUPLICATE_GROUP);

    Keep(check, 1);
    // No duplicates remain, but the slots given up in both rounds must be refilled. The cursor
    // goes to the first of them and replacing is switched on.
    ASSERT_EQ(FreeBattle_CheckEntryRules(&check), ENTRY_STATE_SHORTAGE);
    EXPECT_EQ(check.warningValue, 2); // slots 0 and 4 left out
    EXPECT_EQ(check.slotCursor, 0);
    EXPECT_EQ(check.replacing, 1);
}

// One species six times, levels of 100 and an empty slot would break the duplicate, level sum and
// shortage rules of the other rule sets. Here the answer is still the confirmation, and the flags
// of slot 0 show that no duplicate group was marked.
TEST_F(FreeBattleEntryRules, FreeRulesCheckNothing) {
    FreeBattleTeam team = EntryTeam({7, 7, 7, 7, 7, 7}, {100, 100, 100, 100, 100, 100});
    team.slots[5].flags = TEAM_SLOT_EMPTY;
    FreeBattleEntryCheck check = Check(team, FREE_BATTLE_RULES_FREE);
    EXPECT_EQ(FreeBattle_CheckEntryRules(&check), ENTRY_STATE_CONFIRM);
    EXPECT_EQ(team.slots[0].flags, 0);
}

// The same two gaps lead to different states. A team carrying FREE_BATTLE_ENTRY_BUILT skips the
// shortage warning and opens the rentals at its first empty slot, 4, while a team without the flag
// is told that two are missing.
TEST_F(FreeBattleEntryRules, RentalBuiltTeamWithGapsGoesStraightToTheRentalList) {
    FreeBattleTeam team = EntryTeam({1, 2, 3, 4, 5, 6});
    team.slots[4].flags = TEAM_SLOT_EMPTY;
    team.slots[5].flags = TEAM_SLOT_EMPTY;
    FreeBattleEntryCheck built = Check(team, FREE_BATTLE_RULES_LV50, FREE_BATTLE_ENTRY_BUILT);
    EXPECT_EQ(FreeBattle_CheckEntryRules(&built), ENTRY_STATE_RENTALS);
    EXPECT_EQ(built.replacing, 1);
    EXPECT_EQ(built.slotCursor, 4);

    FreeBattleEntryCheck read = Check(team, FREE_BATTLE_RULES_LV1_30);
    EXPECT_EQ(FreeBattle_CheckEntryRules(&read), ENTRY_STATE_SHORTAGE);
    EXPECT_EQ(read.warningValue, 2);
}

// A team passes when any three of its six creatures, wherever they sit, sum to 155 levels or less: those are the
// three the order select lets the player bring.
TEST_F(FreeBattleEntryRules, LevelSumAcceptsATeamWithAnyLightTrio) {
    struct Case {
        const char* name;
        std::array<u8, 6> levels;
        s32 teamFlags;
        s32 state;
    };
    // Slots 0, 2 and 4 of the second row give 50 + 52 + 53 = 155, just allowed, while three
    // creatures at 52 give 156, one too many. The last row repeats the levels of the one before
    // it, but its accepted flag lets the sum through, and the check then asks for a slot instead
    // of a confirmation.
    const Case cases[] = {
        {"LightTrioInSlots0And2And3", {50, 54, 52, 52, 52, 52}, 0, ENTRY_STATE_CONFIRM},
        {"LightTrioInSlots0And2And4", {50, 55, 52, 55, 53, 55}, 0, ENTRY_STATE_CONFIRM},
        {"LightTrioInTheFirstLastAndThirdSlots", {50, 55, 51, 55, 55, 54}, 0, ENTRY_STATE_CONFIRM},
        {"LightTrioInSlots0And3And5", {51, 55, 55, 52, 55, 52}, 0, ENTRY_STATE_CONFIRM},
        {"FirstTrioAt155", {50, 50, 55, 55, 55, 55}, 0, ENTRY_STATE_CONFIRM},
        {"LastTrioAt155", {55, 55, 55, 50, 50, 55}, 0, ENTRY_STATE_CONFIRM},
        {"AllAt51", {51, 51, 51, 51, 51, 51}, 0, ENTRY_STATE_CONFIRM},
        {"LightestTrioAt156", {52, 55, 52, 55, 52, 55}, 0, ENTRY_STATE_LEVEL_SUM},
        {"AllAt52", {52, 52, 52, 52, 52, 52}, 0, ENTRY_STATE_LEVEL_SUM},
        {"WarningAlreadyAccepted",
         {52, 52, 52, 52, 52, 52},
         FREE_BATTLE_ENTRY_LEVEL_SUM_ACCEPTED,
         ENTRY_STATE_PICK_SLOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six different species keep the duplicate rule from answering before the level sum is
        // reached.
        FreeBattleTeam team = EntryTeam({1, 2, 3, 4, 5, 6}, c.levels);
        FreeBattleEntryCheck check = Check(team, FREE_BATTLE_RULES_LV50, c.teamFlags);
        EXPECT_EQ(FreeBattle_CheckEntryRules(&check), c.state);
    }
    // The Lv 1-30 rules have no level sum.
    FreeBattleTeam heavy = EntryTeam({1, 2, 3, 4, 5, 6}, {30, 30, 30, 30, 30, 30});
    heavy.slots[0].crin.level = 200;
    FreeBattleEntryCheck cups = Check(heavy, FREE_BATTLE_RULES_LV1_30);
    EXPECT_EQ(FreeBattle_CheckEntryRules(&cups), ENTRY_STATE_CONFIRM);
}

TEST_F(FreeBattleEntryRules, RentingFillsTheSlotAndForgetsItsIcon) {
    FreeBattleTeam team = EntryTeam({1, 2, 3, 4, 5, 6});
    team.slots[2].flags = TEAM_SLOT_LEFT_OUT;
    FreeBattleEntryCheck check = Check(team, FREE_BATTLE_RULES_LV50);
    mCells[2] = ENTRY_CELL_LEFT_OUT;
    check.slotCursor = 2;
    BattleCrin rental{};
    rental.species.id = 99;
    rental.species.isRental = 1;
    // The 40 keys cover the 24 team-row icon slots and the 16 of the rental grid. Filling them
    // with 7 makes a single reset key stand out.
    std::array<s32, 40> keys{};
    keys.fill(7);
    FreeBattle_RentSelectedCrin(&check, &rental, 5, keys.data());
    EXPECT_EQ(team.slots[2].crin.species.id, 99);
    EXPECT_EQ(team.slots[2].flags, 0);
    EXPECT_EQ(mCells[2], 0);
    EXPECT_EQ(check.teamChanged, 1);
    EXPECT_EQ(check.teamFlags & FREE_BATTLE_ENTRY_BUILT, FREE_BATTLE_ENTRY_BUILT);
    // The team is in row 5 and the rented slot is 2, so its icon is cell 2 + 5 * 6 = 32, which
    // wraps to 32 % 24 = 8. Only key 8 becomes -1, which forces that icon to be rendered again;
    // resetting more would redraw icons that have not changed.
    for (size_t i = 0; i < keys.size(); i++) {
        EXPECT_EQ(keys[i], i == (2 + 5 * 6) % 24 ? -1 : 7) << i;
    }
}

TEST_F(FreeBattleEntryRules, RentalsOfUsableTeamSpeciesAreDisabledExceptTheOneBeingReplaced) {
    FreeBattleTeam team = EntryTeam({1, 2, 3, 4, 5, 6});
    team.slots[3].flags = TEAM_SLOT_LEFT_OUT; // species 4 does not count
    std::vector<BattleCrin> rentals(6);
    const u8 species[] = {1, 2, 4, 9, 2, 6};
    for (size_t i = 0; i < rentals.size(); i++) {
        rentals[i].species.id = species[i];
    }
    std::array<u16, 6> flags{};
    // The starting 0x8000 is gone from each result, which shows that the flags are rewritten and
    // not merely added to.
    flags.fill(0x8000);
    FreeBattle_MarkPickedRentals(rentals.data(), flags.data(), 6, team.slots, 6);
    constexpr u16 kPicked = ENTRY_CELL_DISABLED | ENTRY_CELL_IN_TEAM;
    // Rentals 0, 1 and 4 hold species 1 and 2, which the team uses. Species 9 is not in the team,
    // and species 6 stays free although slot 5 holds it, because the call passes 6 as the one
    // being replaced.
    EXPECT_EQ(flags, (std::array<u16, 6>{kPicked, kPicked, 0, 0, kPicked, 0}));
}

TEST_F(FreeBattleEntryRules, IneligibleSlotsGetTheirMarkButEmptyOnesDoNot) {
    FreeBattleTeam team = EntryTeam({1, 2, 3, 4, 5, 6});
    team.slots[0].flags = TEAM_SLOT_NOT_LV50;
    team.slots[1].flags = TEAM_SLOT_NOT_LV1_30;
    team.slots[2].flags = TEAM_SLOT_BAD_SPECIES;
    // The empty flag wins over an ineligible flag on the same slot, so this cell stays 0.
    team.slots[3].flags = TEAM_SLOT_EMPTY | TEAM_SLOT_NOT_LV50;
    team.slots[4].flags = TEAM_SLOT_LEFT_OUT;
    std::array<u16, 6> cells{};
    FreeBattle_MarkIneligibleSlots(team.slots, cells.data());
    constexpr u16 kBad = ENTRY_CELL_INELIGIBLE;
    EXPECT_EQ(cells, (std::array<u16, 6>{kBad, kBad, kBad, 0, 0, 0}));
}

// Three visible rows of six cells over the 24 team-row icon slots: the renders each scroll position asks for.
TEST(FreeBattleIconSlots, ScrollingByOneRowRendersOnlyTheSixCellsThatMovedIn) {
    std::array<s32, FREE_BATTLE_ICON_SLOTS> keys{};
    FreeBattle_ClearIndices(keys.data(), 0, FREE_BATTLE_ICON_SLOTS);
    // Claiming a slot reports through stale whether its icon must be rendered, and records the
    // cell as its new owner. That is why asking for the same rows twice costs nothing the second
    // time.
    auto renders = [&keys](s32 topRow) {
        s32 count = 0;
        for (s32 row = topRow; row < topRow + 3; row++) {
            const FreeBattleIconArgs args{keys.data(), 0, 24, row * 6};
            for (s32 cell = 0; cell < 6; cell++) {
                s32 stale = 0;
                const s32 slot = FreeBattle_ClaimIconSlot(&args, cell, &stale);
                EXPECT_GE(slot, 0);
                EXPECT_LT(slot, 24);
                count += stale;
            }
        }
        return count;
    };
    // Rows 0 to 2 take 18 of the 24 slots. Row 3 then fills the last six, so nothing is displaced
    // until row 4, whose cells 24 to 29 wrap onto slots 0 to 5.
    EXPECT_EQ(renders(0), 18);
    EXPECT_EQ(renders(0), 0);
    EXPECT_EQ(renders(1), 6);
    EXPECT_EQ(renders(0), 0); // row 0's slots were not reused
    EXPECT_EQ(renders(2), 6);
    EXPECT_EQ(renders(0), 6); // row 4 took row 0's slots
    // The rental grid's slots are apart from the rows'.
    const FreeBattleIconArgs grid{keys.data(), 24, 16, 0};
    s32 stale = 0;
    // The grid's 16 slots begin at 24, so cell 17 wraps to 24 + 17 % 16 = 25.
    EXPECT_EQ(FreeBattle_ClaimIconSlot(&grid, 17, &stale), 25);
    EXPECT_EQ(stale, 1);
}

} // namespace
