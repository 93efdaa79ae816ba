/*
 * Tests the computer player's damage estimate as a whole and the judgements made beside it: HP
 * percentage, which moves a species can learn, the best damage a battler can threaten, and whether
 * a move is worth using now. Each test first builds a ComWorld, then adjusts creatures made by
 * ComWorld::Creature and the global tables in ComAiTables, gMoveData and gSpeciesData. Most
 * estimates can be followed by hand through base, added 2, same-type bonus and type chart, with
 * special adjustments after that. Some inputs arrive through gBattleAi instead of parameters: the
 * random state, and the two battlers that the usefulness check compares.
 */
#include "game/battle/ai/com_estimate.h"

#include "fakes/ComAiWorld.h"
#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ComTesting;

constexpr u8 kTypeFlying = 2;
constexpr u8 kMoveKnockOutLevel = 69;
constexpr u8 kMoveLevelDraw = 149;
constexpr u8 kMoveChargeUp = 13;

struct EstimateCase {
    const char* name;
    u8 attacker;
    u8 defender;
    u8 move;
    u16 defenderHp;
    // Status 2 is what the drain case uses for a sleeping defender; 0 means no status.
    u8 defenderStatus;
    u8 defenderScreens;
    s32 expected;
};

// Normal attacker at level 50, attack and special 100, against defense and special 100: Tackle's base is 17, 19
// with the 2 added, 28 with the same-type bonus.
TEST(ComEstimate, FollowsTheDamageStepsAndTheComputerPlayersOwnAdjustments) {
    ComWorld world;
    // Behind the less obvious results: the screen doubles defense to 200, so the base falls to 8,
    // then 10, then 15 with the bonus. Karate's 42 is 24 plus three quarters of it, and Double
    // Kick's 30 is 15 twice. The drain's 46 is a base of 44 plus 2, counted only against the
    // sleeper. At 1 HP the whole estimate for halving is 0, although the halving step on its own
    // leaves 1.
    const std::vector<EstimateCase> cases = {
        {"same-type move", kSpeciesNormal, kSpeciesNormal, kMoveTackle, 100, 0, 0, 28},
        {"move without power: 2, 3 with the bonus", kSpeciesNormal, kSpeciesNormal, kMoveGrowl, 100, 0, 0, 3},
        {"special move of another type", kSpeciesNormal, kSpeciesNormal, kMoveWaterGun, 100, 0, 0, 19},
        {"chart doubles it", kSpeciesNormal, kSpeciesFire, kMoveWaterGun, 100, 0, 0, 38},
        {"chart zero", kSpeciesNormal, kSpeciesRock, kMoveThunder, 100, 0, 0, 0},
        {"physical screen halves the base", kSpeciesNormal, kSpeciesNormal, kMoveTackle, 100, 0, 0x04, 15},
        {"fixed damage by level", kSpeciesNormal, kSpeciesNormal, kMoveKnockOutLevel, 100, 0, 0, 50},
        {"other fixed damage: level / 2 + level / 4", kSpeciesNormal, kSpeciesNormal, kMoveLevelDraw, 100, 0, 0, 37},
        {"halving", kSpeciesNormal, kSpeciesNormal, kMoveSuperFang, 100, 0, 0, 50},
        {"halving a defender at 1 HP", kSpeciesNormal, kSpeciesNormal, kMoveSuperFang, 1, 0, 0, 0},
        {"one and three quarters", kSpeciesNormal, kSpeciesNormal, kMoveKarate, 100, 0, 0, 42},
        {"doubled for its two hits", kSpeciesNormal, kSpeciesNormal, kMoveDoubleKick, 100, 0, 0, 30},
        {"a move that does no damage", kSpeciesNormal, kSpeciesNormal, kMoveLeechSeed, 100, 0, 0, 0},
        {"exploding moves count for nothing", kSpeciesNormal, kSpeciesNormal, kMoveSelfDestruct, 100, 0, 0, 0},
        {"drain of a creature awake", kSpeciesNormal, kSpeciesNormal, kMoveDreamEater, 100, 0, 0, 0},
        {"drain of a creature asleep", kSpeciesNormal, kSpeciesNormal, kMoveDreamEater, 100, 2, 0, 46},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BattleCrinRuntime attacker = ComWorld::Creature(c.attacker);
        BattleCrinRuntime defender = ComWorld::Creature(c.defender, c.defenderHp);
        defender.statusCondition = c.defenderStatus;
        defender.uniqueStatusFlags = c.defenderScreens;
        EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, c.move), c.expected);
    }
}

TEST(ComEstimate, LeavesTheRulesCriticalResultAsItFoundIt) {
    ComWorld world;
    // Set before the call to show two things: the estimate is still the ordinary 28, and the flag
    // that belongs to the real turn is not overwritten.
    gBattleRecords.battleTurnFlags.criticalResult = 1;
    const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
    const BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
    EXPECT_EQ(BattleCalc_EstimateDamage(&attacker, &defender, kMoveTackle), 28);
    EXPECT_EQ(gBattleRecords.battleTurnFlags.criticalResult, 1);
}

// The 3 is the powerless result, 2 plus half of it. Either condition alone lifts it to 10: a
// defender faster by one point, or Dig in one of its move slots.
TEST(ComEstimate, ChargingMovesCountTenAgainstAFasterOrDiggingDefender) {
    ComWorld world;
    BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
    BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, kMoveChargeUp), 3);
    defender.speed = 101;
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, kMoveChargeUp), 10);
    // At 100 the defender is no longer faster, so the second 10 is owed to Dig alone.
    defender.speed = 100;
    defender.moves[2] = kMoveDig;
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, kMoveChargeUp), 10);
    defender.moves[2] = 0;
    // Flying as the second type is enough to bring Fissure down to 0.
    defender.type2 = kTypeFlying;
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, kMoveFissure), 0);
}

TEST(ComEstimate, AnEvasiveDefenderTurnsMostEstimatesIntoOne) {
    ComWorld world;
    // Fixed starting values for the random state make the 400 draws the same on each run, so the
    // counts below cannot fail by chance.
    gBattleAi.comLcgState = 12345;
    gBattleAi.comShiftState = 6789;
    const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
    BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
    defender.statStages[STAT_EVASION] = STAT_STAGE_MAX;
    int ones = 0;
    for (int i = 0; i < 400; i++) {
        const s32 d = BattleAi_EstimateDamage(&attacker, &defender, kMoveTackle);
        // The roll swaps the whole estimate for 1 or leaves it at 28; nothing in between is
        // allowed.
        ASSERT_TRUE(d == 1 || d == 28) << d;
        ones += d == 1 ? 1 : 0;
    }
    // r >= 10 of 0-99: about 90 in 100.
    EXPECT_GT(ones, 330);
    // About 360 ones are expected, with a standard deviation of 6, so both bounds sit five
    // deviations away.
    EXPECT_LT(ones, 390);
    // Below 6 the estimate draws nothing.
    const u32 before = gBattleAi.comLcgState;
    // Growl's 3 is under the limit, and the unchanged random state proves that the roll was
    // skipped, not merely won.
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, kMoveGrowl), 3);
    EXPECT_EQ(gBattleAi.comLcgState, before);
}

TEST(ComEstimate, AMoveIdPastTheMoveTableIsLoggedAndDealsNoDamageOfItsOwn) {
    ComWorld world;
    Fakes::LogCapture log;
    const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
    const BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
    // The result matches Growl's: no power leaves the added 2, and the bonus makes it 3. The id
    // must be checked before the move table is indexed.
    EXPECT_EQ(BattleAi_EstimateDamage(&attacker, &defender, 200), 3);
    EXPECT_TRUE(log.Contains("move 200 has no move record")) << log.Text();
}

struct HpCase {
    u16 hp;
    u16 maxHp;
    s32 expected;
};

// Division rounds down, so 33 of 99 gives 33, but 1 of 200 is half a percent and is raised to 1: a
// living creature does not read as 0. No HP gives 0 even when the maximum is 0 as well, while 5 of
// 0 gives 100.
TEST(ComEstimate, HpPercentIsOneBelowOnePercentAndAZeroMaximumCountsAsUnhurt) {
    ComWorld world;
    Fakes::LogCapture log;
    const std::vector<HpCase> cases = {{0, 100, 0},     {1, 200, 1},  {2, 200, 1}, {50, 100, 50},
                                       {100, 100, 100}, {33, 99, 33}, {0, 0, 0},   {5, 0, 100}};
    for (const HpCase& c : cases) {
        ComBattler b{};
        b.crin.hp = c.hp;
        b.crin.maxHp = c.maxHp;
        EXPECT_EQ(BattleAi_GetHpPercent(&b), c.expected) << c.hp << "/" << c.maxHp;
    }
    EXPECT_TRUE(log.Contains("maximum of 0")) << log.Text();
}

TEST(ComEstimate, SpeciesLearnMovesByMachineBitsPatchesAndLearnWords) {
    ComWorld world;
    constexpr u8 kSpeciesPatched = 6;
    BattleWorld::SetSpecies(kSpeciesPatched, 78, 84, 78, 100, 85, TYPE_FIRE, kTypeFlying);
    // The table is indexed by move id and holds the machine number; machine numbers count from 1,
    // so machine 1 is the lowest bit of the first learnset byte.
    ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveTackle] = 1;       // machine 1: byte 0, bit 0
    ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveWaterGun] = 52;    // a machine the species' bytes leave out
    ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveThunderWave] = 70; // learn word bit 14
    ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveThunder] = 60;     // bit 36: past the word
    gSpeciesData[kSpeciesNormal - 1].discLearnset[0] = 0x01;
    // Learn words take four bytes per species and are indexed by the species number itself, unlike
    // gSpeciesData, which subtracts 1. Byte 2 of a big-endian word holds bits 8 to 15, so 0x40
    // there is bit 8 + 6 = 14.
    ComAiTables[COM_AI_LEARN_WORDS + 4 * kSpeciesNormal + 2] = 0x40; // bit 14 of the big-endian word
    ComAiTables[COM_AI_LEARN_WORDS + 4 * kSpeciesNormal + 0] = 0xFF; // bits 24-31, none of them asked for

    struct LearnCase {
        u8 species;
        u8 move;
        s32 expected;
    };
    // A yes is the move id itself and a no is 0. The patched species gets Water Gun although no
    // learnset bit was set for it here, and Growl fails because it was given no machine number.
    const std::vector<LearnCase> cases = {
        {kSpeciesNormal, kMoveTackle, kMoveTackle},
        {kSpeciesFire, kMoveTackle, 0},
        {kSpeciesNormal, kMoveWaterGun, 0},
        {kSpeciesPatched, kMoveWaterGun, kMoveWaterGun},
        {kSpeciesNormal, kMoveThunderWave, kMoveThunderWave},
        {kSpeciesFire, kMoveThunderWave, 0},
        {kSpeciesNormal, kMoveThunder, 0},
        {kSpeciesNormal, 0, 0},
        {kSpeciesNormal, kMoveGrowl, 0},
    };
    for (const LearnCase& c : cases) {
        ComBattler b{};
        b.crin.species = c.species;
        EXPECT_EQ(BattleAi_SpeciesCanLearnMove(&b, c.move), c.expected)
            << "species " << int{c.species} << " move " << int{c.move};
    }
}

// Credit for unseen moves needs a free slot and a roster that does not belong to the computer.
// Candidates then count if the species can learn them, so Water Gun brings 19 x 2 = 38.
TEST(ComEstimate, BestDamageUsesKnownMovesOrCreditsWhatTheSpeciesMayKnow) {
    ComWorld world;
    ComAiTables[COM_AI_CANDIDATE_MOVES + 0] = kMoveWaterGun;
    ComAiTables[COM_AI_CANDIDATE_MOVES + 1] = kMoveSelfDestruct;
    ComAiTables[COM_AI_CANDIDATE_MOVES + 2] = kMoveKarate;
    ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveWaterGun] = 1;
    gSpeciesData[kSpeciesNormal - 1].discLearnset[0] = 0x01;
    ComSide human{};
    // Zeroed, so isHuman is 0, and in this state the guessed moves are credited; the value 0x02
    // set further down marks a computer roster.
    TeamRoster humanRoster{};
    human.roster = &humanRoster;
    ComBattler attacker{};
    attacker.side = &human;
    attacker.crin = ComWorld::Creature(kSpeciesNormal, 100, {kMoveGrowl});
    ComBattler defender{};
    defender.crin = ComWorld::Creature(kSpeciesFire);
    // One known move and a free fourth slot: Water Gun (learnable, 38 against Fire) counts; Karate, which the
    // species cannot learn and it does not hold, does not.
    EXPECT_EQ(BattleAi_GetBestDamage(&attacker, &defender, 0), 38);
    // All four known: those alone.
    attacker.crin = ComWorld::Creature(kSpeciesNormal, 100, {kMoveGrowl, kMoveTackle, kMoveGrowl, kMoveGrowl});
    // Tackle's 28 wins over Growl's 3; with no free slot, Water Gun's higher 38 is no longer
    // considered.
    EXPECT_EQ(BattleAi_GetBestDamage(&attacker, &defender, 0), 28);
    // A computer roster's creature is judged on its moves even with a free slot.
    humanRoster.isHuman = 0x02;
    attacker.crin = ComWorld::Creature(kSpeciesNormal, 100, {kMoveGrowl});
    EXPECT_EQ(BattleAi_GetBestDamage(&attacker, &defender, 0), 3);
    // A move without MP is not counted.
    attacker.crin.mp[0] = 0;
    // Growl was the sole known move and no credit applies, so nothing is left to count and the
    // best damage is 0.
    EXPECT_EQ(BattleAi_GetBestDamage(&attacker, &defender, 0), 0);
}

struct UsefulCase {
    const char* name;
    u8 move;
    // Changes one detail of two otherwise plain battlers. A function pointer is enough because the
    // lambdas in the table capture nothing.
    void (*setUp)(ComBattler& self, ComBattler& foe);
    bool useful;
};

TEST(ComEstimate, MovesOfNoUseNowAreRefused) {
    ComWorld world;
    // The stage reset by the effect number the computer player knows it by.
    gMoveData[kMoveHaze - 1].effect = 25;
    // Most cases come in pairs, the plain situation and one that makes the move pointless: a stage
    // already at its limit, a guard, an existing status, an immune type or a screen already up.
    // Substitute is refused even with nothing changed.
    const std::vector<UsefulCase> cases = {
        {"attack up", kMoveSwordsDance, [](ComBattler&, ComBattler&) {}, true},
        {"attack up at the top stage", kMoveSwordsDance,
         [](ComBattler& self, ComBattler&) { self.crin.statStages[STAT_ATTACK] = STAT_STAGE_MAX; }, false},
        {"attack down", kMoveGrowl, [](ComBattler&, ComBattler&) {}, true},
        {"attack down at the bottom stage", kMoveGrowl,
         [](ComBattler&, ComBattler& foe) { foe.crin.statStages[STAT_ATTACK] = STAT_STAGE_MIN; }, false},
        {"attack down through a guard", kMoveGrowl,
         [](ComBattler&, ComBattler& foe) { foe.crin.volatileStatusFlags = VOLATILE_GUARDED; }, false},
        {"substitute", kMoveSubstitute, [](ComBattler&, ComBattler&) {}, false},
        {"poison", kMoveToxic, [](ComBattler&, ComBattler&) {}, true},
        {"poison a Poison type", kMoveToxic, [](ComBattler&, ComBattler& foe) { foe.crin.type2 = TYPE_POISON; }, false},
        {"poison a creature with a status", kMoveToxic,
         [](ComBattler&, ComBattler& foe) { foe.crin.statusCondition = CRIN_STATUS_BURNED; }, false},
        {"special screen twice", kMoveLightScreen,
         [](ComBattler& self, ComBattler&) { self.crin.uniqueStatusFlags = UNIQUE_SPECIAL_SCREEN; }, false},
        {"a damaging move the chart zeroes", kMoveThunder,
         [](ComBattler&, ComBattler& foe) { foe.crin.type2 = TYPE_GROUND; }, false},
        {"stage reset with nothing to reset", kMoveHaze, [](ComBattler&, ComBattler&) {}, false},
        {"stage reset of a raised stage", kMoveHaze,
         [](ComBattler&, ComBattler& foe) { foe.crin.statStages[STAT_SPEED] = 9; }, true},
    };
    for (const UsefulCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh battlers for each case, so that a stage or status set by one setUp does not decide
        // the next.
        ComBattler self{};
        ComBattler foe{};
        self.crin = ComWorld::Creature(kSpeciesNormal);
        foe.crin = ComWorld::Creature(kSpeciesNormal);
        c.setUp(self, foe);
        // BattleAi_IsMoveUseful takes only the move and finds both battlers through these globals,
        // so they must point at this pass's pair before the call.
        gBattleAi.comSelfBattler = &self;
        gBattleAi.comFoeBattler = &foe;
        EXPECT_EQ(BattleAi_IsMoveUseful(c.move) != 0, c.useful);
    }
}

} // namespace
