// The damage estimate's four steps, each on its own: the terms, the base, the types and the fixed damage.

#include "game/battle/ai/com_estimate.h"

#include "fakes/ComAiWorld.h"

#include <gtest/gtest.h>

namespace {

using namespace ComTesting;

// The steps branch on these effect numbers first; the move id matters only within the fixed
// damage, where it selects the amount.
constexpr u8 kEffectExploding = 7;
constexpr u8 kEffectHalving = 40;
constexpr u8 kEffectFixed = 41;

// Terms a previous estimate left behind.
void LeaveTerms(u16 attack, u16 defense, u16 level) {
    gBattleRecords.battleAttackStat = attack;
    gBattleRecords.battleDefenseStat = defense;
    gBattleRecords.battleAttackerLevel = level;
}

struct TermsCase {
    const char* name;
    u8 move;
    u16 attack, special;     // the attacker's
    u16 defense, defSpecial; // the defender's
    // Bit 0x04 is the screen against physical moves and bit 0x02 the one against special moves.
    u8 screens;
    u16 wantAttack, wantDefense;
};

// The screen doubles the defending stat before the size check. With attack 400 and defense 130,
// the doubled 260 brings both stats above 255, so they become 100 and 65. Without a screen, 400
// against 200 stays as it is, because one large stat alone does not cause the division by 4.
TEST(ComEstimateSteps, TermsTakeThePhysicalOrSpecialStatsTheScreenAndTheQuarterOfLargeOnes) {
    ComWorld world;
    const TermsCase cases[] = {
        {"physical", kMoveTackle, 120, 90, 80, 70, 0, 120, 80},
        {"special", kMoveWaterGun, 120, 90, 80, 70, 0, 90, 70},
        {"physical screen doubles defense", kMoveTackle, 120, 90, 80, 70, 0x04, 120, 160},
        {"special screen doubles special", kMoveWaterGun, 120, 90, 80, 70, 0x02, 90, 140},
        {"the other screen does nothing", kMoveTackle, 120, 90, 80, 70, 0x02, 120, 80},
        {"both above 255: both quartered", kMoveTackle, 400, 90, 300, 70, 0, 100, 75},
        {"only one above 255: kept", kMoveTackle, 400, 90, 200, 70, 0, 400, 200},
        {"the screen pushes defense above 255", kMoveTackle, 400, 90, 130, 70, 0x04, 100, 65},
    };
    for (const TermsCase& c : cases) {
        SCOPED_TRACE(c.name);
        BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
        attacker.modifiedAttack = c.attack;
        attacker.modifiedSpecial = c.special;
        attacker.level = 42;
        BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
        defender.modifiedDefense = c.defense;
        defender.modifiedSpecial = c.defSpecial;
        defender.uniqueStatusFlags = c.screens;
        // A leftover damage of 77 shows that preparing the terms also clears the damage to 0.
        gBattleRecords.battleDamage = 77;
        BattleAi_PrepareDamageCalcState(&attacker, &defender, c.move);
        EXPECT_EQ(gBattleRecords.battleAttackStat, c.wantAttack);
        EXPECT_EQ(gBattleRecords.battleDefenseStat, c.wantDefense);
        EXPECT_EQ(gBattleRecords.battleAttackerLevel, 42);
        // Move ids start at 1, so the record of move n is at index n - 1.
        EXPECT_EQ(gBattleRecords.battleMovePower, gMoveData[c.move - 1].power);
        EXPECT_EQ(gBattleRecords.battleEstimateMove.lastMove, gMoveData[c.move - 1].moveId);
        EXPECT_EQ(gBattleRecords.battleEstimateMove.type, gMoveData[c.move - 1].type);
        EXPECT_EQ(gBattleRecords.battleDamage, 0);
    }
}

TEST(ComEstimateSteps, AMoveWithoutPowerKeepsTheTermsItFound) {
    ComWorld world;
    const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
    const BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal);
    // Odd small values that the creatures' own stats would not produce, so the checks can tell
    // kept terms from freshly written ones. The power and the damage are still rewritten.
    LeaveTerms(9, 8, 7);
    gBattleRecords.battleDamage = 77;
    BattleAi_PrepareDamageCalcState(&attacker, &defender, kMoveGrowl);
    EXPECT_EQ(gBattleRecords.battleMovePower, 0);
    EXPECT_EQ(gBattleRecords.battleAttackStat, 9);
    EXPECT_EQ(gBattleRecords.battleDefenseStat, 8);
    EXPECT_EQ(gBattleRecords.battleAttackerLevel, 7);
    EXPECT_EQ(gBattleRecords.battleDamage, 0);
}

struct BaseCase {
    const char* name;
    u8 effect;
    u16 attack, power, level, defense;
    // The step adds to this value instead of replacing it: 5 + 17 + 2 = 24.
    u16 damageBefore;
    u16 want;
};

// Halved defense gives 88000 / 50 / 50 = 35, then 37 with the 2. Defense 1 halves to 0 and is
// raised to 1, so 10 x 10 x 4 / 1 / 50 = 8 gives 10 without a division by zero. The capped case
// reaches 999 x 250 x 42 = 10489500 before dividing, which needs more than 16 bits; its 209790 is
// cut to 996, and the 2 comes after the cap: 998.
TEST(ComEstimateSteps, TheBaseDividesInOrderCapsAt996AndAddsTwo) {
    ComWorld world;
    const BaseCase cases[] = {
        // 100 x 40 x (100 / 5 + 2) / 100 / 50 = 17
        {"plain", 0, 100, 40, 50, 100, 0, 19},
        {"added to the damage there", 0, 100, 40, 50, 100, 5, 24},
        {"exploding halves defense", kEffectExploding, 100, 40, 50, 100, 0, 37},
        {"exploding keeps defense at least 1", kEffectExploding, 10, 10, 5, 1, 0, 10},
        {"defense 0 counts as 1", 0, 10, 10, 5, 0, 0, 10},
        {"no power: just the 2", 0, 100, 0, 50, 100, 0, 2},
        {"capped", 0, 999, 250, 100, 1, 0, 998},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole record so that the effect of the exploding cases does not reach the
        // cases after them.
        gBattleRecords.battleEstimateMove = {};
        gBattleRecords.battleEstimateMove.effect = c.effect;
        gBattleRecords.battleMovePower = c.power;
        LeaveTerms(c.attack, c.defense, c.level);
        gBattleRecords.battleDamage = c.damageBefore;
        BattleCalc_AddBaseDamage();
        EXPECT_EQ(gBattleRecords.battleDamage, c.want);
    }
}

struct TypesCase {
    const char* name;
    u8 attacker;
    u8 defender;
    u8 move;
    u16 damageBefore;
    u16 want;
};

// The bonus rounds down: 19 + 9 = 28. The order shows in the Water case: bonus first gives 28 x 2
// = 56, while the chart first would give 38 + 19 = 57.
TEST(ComEstimateSteps, SameTypeAddsAHalfThenEveryChartRowApplies) {
    ComWorld world;
    const TypesCase cases[] = {
        {"same type", kSpeciesNormal, kSpeciesNormal, kMoveTackle, 19, 28},
        {"neither", kSpeciesNormal, kSpeciesNormal, kMoveWaterGun, 19, 19},
        {"the chart doubles", kSpeciesNormal, kSpeciesFire, kMoveWaterGun, 19, 38},
        {"same type, then the chart", kSpeciesWater, kSpeciesFire, kMoveWaterGun, 19, 56},
        {"the chart cancels", kSpeciesNormal, kSpeciesRock, kMoveThunder, 19, 0},
    };
    for (const TypesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BattleCrinRuntime attacker = ComWorld::Creature(c.attacker);
        const BattleCrinRuntime defender = ComWorld::Creature(c.defender);
        gBattleRecords.battleEstimateMove = {};
        gBattleRecords.battleEstimateMove.type = gMoveData[c.move - 1].type;
        gBattleRecords.battleDamage = c.damageBefore;
        // Marker values in the turn flags: the step works out type matchups for an estimate and
        // must not write its findings into the flags of the real turn, even when the chart brings
        // the damage to 0.
        gBattleRecords.battleTurnFlags.effectiveness = 123;
        gBattleRecords.battleTurnFlags.moveFailed = 1;
        BattleCalc_ApplyTypeEffectAndSameTypeBonus(&attacker, &defender);
        EXPECT_EQ(gBattleRecords.battleDamage, c.want);
        EXPECT_EQ(gBattleRecords.battleTurnFlags.effectiveness, 123)
            << "the estimate leaves the rules' effectiveness alone";
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, 1);
    }
    // gBattleRecords is global, so the markers are taken out again once the loop is done.
    gBattleRecords.battleTurnFlags = {};
}

struct OverrideCase {
    const char* name;
    u8 effect;
    u8 move;
    u16 defenderHp;
    u16 want;
};

// The attacker's level is 50, so the default amount is 25 + 12 = 37, each division rounding down
// on its own. Halving works on the defender's HP: 100 gives 50, and 1 / 2 = 0 is raised to 1. Move
// 149 appears twice to show that without the fixed effect its id changes nothing.
TEST(ComEstimateSteps, FixedDamageAndHalvingReplaceTheDamage) {
    ComWorld world;
    const OverrideCase cases[] = {
        {"fixed, move 49", kEffectFixed, 49, 100, 20},
        {"fixed, move 69: the level", kEffectFixed, 69, 100, 50},
        {"fixed, move 101: the level", kEffectFixed, 101, 100, 50},
        {"fixed, move 82", kEffectFixed, 82, 100, 40},
        {"fixed, any other: level / 2 + level / 4", kEffectFixed, 149, 100, 37},
        {"halving", kEffectHalving, 162, 100, 50},
        {"halving 1 HP still deals 1", kEffectHalving, 162, 1, 1},
        {"other effects keep it", 0, 149, 100, 77},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BattleCrinRuntime attacker = ComWorld::Creature(kSpeciesNormal);
        const BattleCrinRuntime defender = ComWorld::Creature(kSpeciesNormal, c.defenderHp);
        gBattleRecords.battleEstimateMove = {};
        gBattleRecords.battleEstimateMove.effect = c.effect;
        // 77 is none of the replacement amounts, so it survives only where the step leaves the
        // damage alone.
        gBattleRecords.battleDamage = 77;
        BattleAi_ApplyMoveEffectDamageOverride(&attacker, &defender, c.move);
        EXPECT_EQ(gBattleRecords.battleDamage, c.want);
    }
}

} // namespace
