/*
 * Checks how the computer's side chooses its battle roster, how its AI difficulty is looked up and
 * how a partial pick order is completed. The fixture zeroes a session, points both sides at their
 * trainer slots and hands it to the battle stage globals. Tests then fill the rosters, mark side 1
 * as computer or human, run the selection and read back side 1's slot or the AI mode. The pick
 * order tests need no session and work on a plain array.
 */
#include "fakes/BattleData.h"

#include "game/battle/ai/com_ai.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/com_roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using BattleTesting::BattleWorld;

class ComRosterPick : public ::testing::Test {
protected:
    // Side 1 gets this list in order and side 0 gets it backwards, so the two teams differ slot by
    // slot.
    static constexpr std::array<u8, 6> kTeam = {BattleTesting::kSpeciesFire,   BattleTesting::kSpeciesWater,
                                                BattleTesting::kSpeciesGrass,  BattleTesting::kSpeciesRock,
                                                BattleTesting::kSpeciesNormal, BattleTesting::kSpeciesFast};

    void SetUp() override {
        BattleStageEntry::Reset();
        ComRoster::Reset();
        // Clearing comes before the wiring below, because it would wipe the teamMember and
        // rosterInfo pointers.
        std::memset(&mSession, 0, sizeof mSession);
        for (int side = 0; side < 2; side++) {
            mSession.battleSides[side].tagTeamSize = 1;
            mSession.battleSides[side].teamMember[0] = &mSession.trainerSlots[side];
            mSession.trainerSlots[side].rosterInfo = &mSession.rosterInfo[side];
        }
        // The globals point into this fixture's own members, so TearDown has to reset them before
        // the fixture is destroyed.
        gBattleStageEntry.session = &mSession;
        gBattleStageEntry.battleSides = mSession.battleSides;
    }
    void TearDown() override {
        BattleStageEntry::Reset();
        ComRoster::Reset();
    }

    // The computer's whole team in its roster info, `brought` creatures on the player's side.
    void Fill(int canPick, int brought) {
        ExtendedRosterInfo& info = mSession.rosterInfo[1];
        info.numberOfVorplinCanBePicked = static_cast<u8>(canPick);
        for (int i = 0; i < 6; i++) {
            BattleCrin& crin = info.battleCrin[i];
            crin.species.id = kTeam[i];
            crin.level = 50;
            crin.moves[0] = BattleTesting::kMoveTackle;
            crin.mp[0] = 10;
            // The letter tags the source slot, 'A' for slot 0 up to 'F' for slot 5, and
            // PickedSlots turns it back into a number.
            crin.nickname[0] = static_cast<u8>('A' + i);
        }
        TeamRoster& player = mSession.trainerSlots[0];
        player.numberOfVorplinBrought = static_cast<u8>(brought);
        for (int i = 0; i < 6; i++) {
            player.vorplinPicked[i].species.id = kTeam[5 - i];
            player.vorplinPicked[i].level = 50;
        }
    }
    TeamRoster& Com() { return mSession.trainerSlots[1]; }
    // Which roster-info slot each picked entry came from (by its nickname's letter).
    std::vector<int> PickedSlots() {
        std::vector<int> slots;
        // Walks the whole array, not just the brought entries, so the unpicked creatures behind
        // them are checked too.
        for (const BattleCrin& crin : Com().vorplinPicked) {
            slots.push_back(crin.nickname[0] - 'A');
        }
        return slots;
    }

    BattleWorld mWorld;
    SessionContext mSession{};
};

// Which three are picked is left open; the test fixes the count, that no slot is lost or doubled,
// and the order of the rest.
TEST_F(ComRosterPick, PicksAsManyAsThePlayerBroughtAndTheRestFollowInSlotOrder) {
    Fill(6, 3);
    Com().isHuman = 0x02;
    Battle_SelectComRoster();
    EXPECT_EQ(Com().numberOfVorplinBrought, 3);
    const std::vector<int> slots = PickedSlots();
    std::vector<int> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "every creature once";
    // The offset 3 is the brought count given to Fill; the entries from there on are the unpicked
    // ones.
    std::vector<int> rest(slots.begin() + 3, slots.end());
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end())) << "the unpicked in ascending slot order";
    EXPECT_EQ(Com().vorplinPicked[0].species.id, kTeam[static_cast<size_t>(slots[0])]) << "whole records copied";
}

TEST_F(ComRosterPick, LeavesAHumanRosterAlone) {
    Fill(6, 3);
    Com().isHuman = 0x01;
    // 4 differs from the 3 the player brought, so a selection that ran by mistake would show.
    Com().numberOfVorplinBrought = 4;
    Com().vorplinPicked[0].species.id = 99;
    Battle_SelectComRoster();
    EXPECT_EQ(Com().numberOfVorplinBrought, 4);
    EXPECT_EQ(Com().vorplinPicked[0].species.id, 99);
}

// A session byte past the six places copied nine records into six: the roster's own fields after them went.
TEST_F(ComRosterPick, ACountPastSixPlacesCopiesSixAndKeepsTheRosterWhole) {
    Fill(9, 9);
    Com().isHuman = 0x02;
    // A nonzero pattern is needed because the session starts zeroed, and zeros written over zeros
    // would go unnoticed.
    std::memset(Com().unk200, 0x5A, sizeof Com().unk200);
    ExtendedRosterInfo* info = Com().rosterInfo;
    Battle_SelectComRoster();
    EXPECT_EQ(Com().numberOfVorplinBrought, 6);
    EXPECT_EQ(Com().rosterInfo, info);
    EXPECT_EQ(Com().unk200[0], 0x5A);
    EXPECT_EQ(Com().unk200[3], 0x5A);
}

struct DifficultyCase {
    s8 mode;
    s8 ruleCategory;
    s8 modeSelection;
    u8 expected;
};

// Inherits the roster fixture, so each table row starts from a freshly reset session and
// ComRoster.
class ComRosterDifficulty : public ComRosterPick, public ::testing::WithParamInterface<DifficultyCase> {};

TEST_P(ComRosterDifficulty, ComesFromTheModesTableWithinItsBounds) {
    const DifficultyCase& c = GetParam();
    // Three different nonzero values show which table and index were read, and keep a real lookup
    // apart from the fallback 0.
    gComRoster.comDifficultyByRuleCategory[1] = 2;
    gComRoster.comDifficultyByRuleCategory[3] = 1;
    gComRoster.comDifficultyByModeSelection[2] = 3;
    mSession.mode = c.mode;
    mSession.ruleCategory = c.ruleCategory;
    mSession.modeSelection = c.modeSelection;
    Fill(6, 3);
    Com().isHuman = 0x02;
    Battle_SelectComRoster();
    EXPECT_EQ(gBattleAi.comSides[0].mode, c.expected);
}

// Mode 0 reads by ruleCategory and mode 2 by modeSelection: {0, 1, 2} gives 2 from rule entry 1,
// while {2, 1, 2} gives 3 from selection entry 2. Mode 1 gives 0, as do the negative and too large
// indices.
INSTANTIATE_TEST_SUITE_P(Table, ComRosterDifficulty,
                         ::testing::Values(DifficultyCase{0, 1, 2, 2}, DifficultyCase{0, 3, 0, 1},
                                           DifficultyCase{2, 1, 2, 3}, DifficultyCase{1, 1, 2, 0},
                                           DifficultyCase{0, -3, 2, 0}, DifficultyCase{0, 100, 2, 0},
                                           DifficultyCase{2, 1, -128, 0}, DifficultyCase{2, 1, 4, 0}));

struct OrderCase {
    std::vector<u8> picked;
    std::vector<u8> expected;
};

class CompleteRosterOrder : public ::testing::TestWithParam<OrderCase> {};

// The picks go in at the front with their count, and the function fills the remaining places in
// the same array.
TEST_P(CompleteRosterOrder, KeepsThePicksAndAppendsTheRestAscending) {
    std::array<u8, 8> order{};
    std::copy(GetParam().picked.begin(), GetParam().picked.end(), order.begin());
    Battle_CompleteRosterOrder(order.data(), static_cast<s32>(GetParam().picked.size()));
    EXPECT_EQ(std::vector<u8>(order.begin(), order.begin() + 6), GetParam().expected);
}

// With {3, 1} the count is 2, so 0, 2, 4 and 5 follow. An empty pick gives plain slot order, and a
// full one of six stays unchanged.
INSTANTIATE_TEST_SUITE_P(Table, CompleteRosterOrder,
                         ::testing::Values(OrderCase{{}, {0, 1, 2, 3, 4, 5}}, OrderCase{{3, 1}, {3, 1, 0, 2, 4, 5}},
                                           OrderCase{{5, 4, 3}, {5, 4, 3, 0, 1, 2}},
                                           OrderCase{{2, 0, 5, 1, 4, 3}, {2, 0, 5, 1, 4, 3}}));

} // namespace
