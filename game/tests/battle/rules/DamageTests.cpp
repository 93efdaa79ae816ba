/*
 * Checks the steps of a damaging move one by one, from loading stats and level through base
 * damage, type chart, random factor and hit test to the HP loss and its messages. Most steps pass
 * their results on in the shared gBattleRecords, so a test can set battleDamage by hand, call one
 * step and see its part alone. Use resets those fields and chooses side 0's move, so a test
 * changes the cached move data after it. Battle_InitParameters has to run before
 * Battle_CalcDamage, which works on the values it loaded.
 */
#include "game/battle/rules/damage.h"

#include "fakes/BattleRuleTest.h"
#include "fakes/LogCapture.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BattleTesting;

class DamageRules : public RuleTest {
protected:
    void SetUp() override {
        RuleTest::SetUp();
        mWorld->BringIn(0, {.nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
    }
    // Side 0 uses `move` against side 1, as the action's start leaves the per-action state.
    void Use(u8 move) {
        // The move in slot 0 is overwritten, so a case can switch moves without bringing the
        // creature in again. HP, stats and flags set by an earlier case stay, and the loops set
        // again those they depend on.
        mWorld->Rt(0).moves[0] = move;
        mWorld->Choose(0, 0);
        mWorld->Act(0);
        gBattleRecords.battleTurnFlags = {};
        // 10 means x1 in tenths. When no chart row matches, this starting value is what remains,
        // so it has to be in place before the type step.
        gBattleRecords.battleTurnFlags.effectiveness = 10;
        gBattleRecords.battleDamage = 0;
    }
};

// The base is (2 x level / 5 + 2) x power x attack / defense / 50, plus 2, with fractions dropped.
// At level 50 with power 100 that is 22 x 100 x 100 / 100 / 50 = 44, so 46. The self-destructing
// move halves the defense to 50: 88 + 2 = 90. The added 2 is also the floor, as the level 1 case
// against a defense of 999 shows.
TEST_F(DamageRules, BaseDamageIsCappedAndNeverBelowTwo) {
    struct Case {
        const char* what;
        u8 level;
        u8 power;
        u16 attack, defense;
        u16 damage;
        u8 move = kMoveTackle;
    };
    // 995 * 100 / 44 + 1 is 2262, which gives 22 x 100 x 2262 / 100 / 50 = 995 and with the added
    // 2 comes to 997, one below the top of 998. 300 against 300 is worked out as 75 against 75
    // with the same 46, while 300 against 200 is used as it stands: 66 + 2 = 68.
    const Case cases[] = {
        {"level 50, power 100, 100 against 100", 50, 100, 100, 100, 46},
        {"the self-destructing attack against half the defense", 50, 100, 100, 100, 90, kMoveSelfDestruct},
        {"a base of 2000 becomes 998", 50, 100, 2000, 44, 998},
        {"a base of 995 becomes 997", 50, 100, 995 * 100 / 44 + 1, 100, 997},
        {"a base of 0 becomes 2", 1, 1, 1, 999, 2},
        {"300 against 200 is not divided", 50, 100, 300, 200, 68},
        {"300 against 300 is divided by 4 on both sides", 50, 100, 300, 300, 46},
    };
    for (const Case& c : cases) {
        Use(c.move);
        BattleCrinRuntime& user = mWorld->Rt(0);
        // These values have to follow Use, which sets the move up anew, and precede
        // Battle_InitParameters, which loads stats and level for the calculation.
        user.level = c.level;
        user.moveCache.power = c.power;
        user.modifiedAttack = c.attack;
        mWorld->Rt(1).modifiedDefense = c.defense;
        Battle_InitParameters();
        ASSERT_EQ(Battle_CalcDamage(), 1) << c.what;
        EXPECT_EQ(gBattleRecords.battleDamage, c.damage) << c.what;
    }
}

// The modified and unmodified stats differ on purpose, so each result shows which one was loaded.
// The ordinary hit takes the attack of 50 and the defense of 150, doubled by the screen to 300.
TEST_F(DamageRules, ACriticalHitIgnoresTheScreenAndEveryStage) {
    Use(kMoveTackle);
    BattleCrinRuntime& target = mWorld->Rt(1);
    target.uniqueStatusFlags = UNIQUE_PHYSICAL_SCREEN;
    target.modifiedDefense = 150;
    target.unmodifiedDefense = 100;
    mWorld->Rt(0).modifiedAttack = 50;
    mWorld->Rt(0).unmodifiedAttack = 100;
    Battle_InitParameters();
    EXPECT_EQ(gBattleRecords.battleDefenseStat, 300) << "the screen doubles the working defense";
    EXPECT_EQ(gBattleRecords.battleAttackStat, 50);
    EXPECT_EQ(gBattleRecords.battleAttackerLevel, 50);
    gBattleRecords.battleTurnFlags.criticalResult = 1;
    // Nothing but the critical result has changed since the first call. Loading again now takes
    // the unmodified 100 and 100, leaves out the screen and doubles the level from 50 to 100.
    Battle_InitParameters();
    EXPECT_EQ(gBattleRecords.battleDefenseStat, 100);
    EXPECT_EQ(gBattleRecords.battleAttackStat, 100);
    EXPECT_EQ(gBattleRecords.battleAttackerLevel, 100);
}

TEST_F(DamageRules, ADefenseOfZeroFromARosterCountsAsOne) {
    Fakes::LogCapture log;
    Use(kMoveTackle);
    mWorld->Rt(1).modifiedDefense = 0;
    Battle_InitParameters();
    ASSERT_EQ(Battle_CalcDamage(), 1);
    // Dividing by 1 drives the base far past the limit, so the damage stops at 998.
    EXPECT_EQ(gBattleRecords.battleDamage, 998);
    EXPECT_TRUE(log.Contains("a defense of 0"));
}

// A roll is critical when it is strictly below the threshold, so most rows come in pairs, just
// inside and just outside. 36 x 8 = 288 is held at 255, which is why a roll of 255 stays an
// ordinary hit even for a high-critical move. For the Water species 43 / 2 gives 21, 21 x 8 gives
// 168, and with focus 43 / 8 gives 5.
TEST_F(DamageRules, CriticalChanceByBaseSpeedFocusAndHighCriticalMoves) {
    struct Case {
        const char* what;
        u8 species;
        u8 move;
        u8 volatileFlags;
        u8 roll;
        bool critical;
    };
    // The normal species has base speed 72: a threshold of 36, 9 when focused, 255 for a high-critical move. The
    // Water species' 43 loses its lowest bit first: 21 for an ordinary move, 168 for a high-critical one.
    const Case cases[] = {
        {"below the threshold", kSpeciesNormal, kMoveTackle, 0, 35, true},
        {"at the threshold", kSpeciesNormal, kMoveTackle, 0, 36, false},
        {"focus lowers the chance", kSpeciesNormal, kMoveTackle, VOLATILE_FOCUSED, 35, false},
        {"focused, below a quarter", kSpeciesNormal, kMoveTackle, VOLATILE_FOCUSED, 8, true},
        {"a high-critical move", kSpeciesNormal, kMoveKarate, 0, 254, true},
        {"a high-critical move misses only at 255", kSpeciesNormal, kMoveKarate, 0, 255, false},
        {"odd base speed, below the threshold", kSpeciesWater, kMoveTackle, 0, 20, true},
        {"odd base speed, at the threshold", kSpeciesWater, kMoveTackle, 0, 21, false},
        {"odd base speed, high-critical, below four times the even part", kSpeciesWater, kMoveKarate, 0, 167, true},
        {"odd base speed, high-critical, at four times the even part", kSpeciesWater, kMoveKarate, 0, 168, false},
        {"odd base speed, focused: a quarter of the whole", kSpeciesWater, kMoveTackle, VOLATILE_FOCUSED, 4, true},
        {"odd base speed, focused, at a quarter", kSpeciesWater, kMoveTackle, VOLATILE_FOCUSED, 5, false},
    };
    for (const Case& c : cases) {
        Use(c.move);
        mWorld->Rt(0).species = c.species;
        mWorld->Rt(0).volatileStatusFlags = c.volatileFlags;
        RuleWorld::Random({c.roll});
        EXPECT_EQ(Battle_CheckCriticalHit(), c.critical ? 1 : 0) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.criticalResult, c.critical ? 1 : 0) << c.what;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    Use(kMoveGrowl);
    EXPECT_EQ(Battle_CheckCriticalHit(), 0) << "a move without power draws nothing";
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
    Fakes::LogCapture log;
    Use(kMoveTackle);
    // A base speed of 0 makes the threshold 0, and not even a roll of 0 lies below it.
    mWorld->Rt(0).species = 0;
    RuleWorld::Random({0});
    EXPECT_EQ(Battle_CheckCriticalHit(), 0) << "no species record: base speed 0";
    EXPECT_TRUE(log.Contains("species 0 has no species record"));
}

// Every matching row multiplies the damage, but the recorded effectiveness is that of the last
// matching row, not the product. Fire against Water and Grass comes to 100 x 1/2 x 2 = 100 and
// still records 20. A defender with the same type twice is counted once: 150 x 2 = 300 for Fire
// and Fire, not 600.
TEST_F(DamageRules, SameTypeBonusAndEveryMatchingChartRow) {
    struct Case {
        const char* what;
        u8 userType, moveType, defender1, defender2;
        u16 damage;
        u8 effectiveness;
        u8 failed;
    };
    const Case cases[] = {
        {"Water against Fire and Rock: both rows, x4", TYPE_NORMAL, kTypeWater, TYPE_FIRE, kTypeRock, 400, 20, 0},
        {"same type: x1.5 and bit 7", kTypeWater, kTypeWater, TYPE_NORMAL, TYPE_NORMAL, 150, 0x80 | 10, 0},
        {"same type and super effective", kTypeWater, kTypeWater, TYPE_FIRE, TYPE_FIRE, 300, 0x80 | 20, 0},
        {"the last row matched is kept", TYPE_NORMAL, TYPE_FIRE, kTypeWater, TYPE_GRASS, 100, 20, 0},
        {"a chart product of 0 fails", TYPE_NORMAL, TYPE_ELECTRIC, TYPE_GROUND, kTypeRock, 0, 0, 1},
        {"no row: neutral", TYPE_NORMAL, TYPE_FIRE, TYPE_NORMAL, TYPE_NORMAL, 100, 10, 0},
    };
    for (const Case& c : cases) {
        Use(kMoveTackle);
        BattleCrinRuntime& user = mWorld->Rt(0);
        user.type1 = user.type2 = c.userType;
        user.moveCache.type = c.moveType;
        mWorld->Rt(1).type1 = c.defender1;
        mWorld->Rt(1).type2 = c.defender2;
        // Starting from 100 makes each expected damage read as a percentage of the damage before
        // the step.
        gBattleRecords.battleDamage = 100;
        Battle_ApplyTypeEffectAndSameTypeBonus();
        EXPECT_EQ(gBattleRecords.battleDamage, c.damage) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.effectiveness, c.effectiveness) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, c.failed) << c.what;
    }
}

TEST_F(DamageRules, AChartWithoutItsEndMarkIsReadNoFurtherThanTheConstants) {
    Fakes::LogCapture log;
    // With each byte of the chart set to 0x70, every row reads as type 0x70 against type 0x70 with
    // factor 0x70. No row looks like an end, and all of them match the types set below, so the end
    // of the constants has to stop the reading.
    for (int at = BATTLE_CONSTANTS_TYPE_CHART; at < BATTLE_CONSTANTS_SIZE; at++) {
        BattleConstants[at] = 0x70;
    }
    Use(kMoveTackle);
    mWorld->Rt(0).moveCache.type = 0x70;
    mWorld->Rt(1).type1 = 0x70;
    gBattleRecords.battleDamage = 100;
    Battle_ApplyTypeEffectAndSameTypeBonus();
    EXPECT_EQ(gBattleRecords.battleTurnFlags.effectiveness, 0x70);
    EXPECT_TRUE(log.Contains("the type chart has no end mark"));
}

// The factor is a roll of at least 217 out of 255, and smaller rolls are drawn again: 0, 100 and
// 216 are skipped, and 230 gives 100 x 230 / 255 = 90. Damage of 1 or 0 is left alone without a
// draw, so those scripts are empty.
TEST_F(DamageRules, RandomFactorDrawsUntil217AndLeavesOneAlone) {
    struct Case {
        u16 damage;
        std::initializer_list<u8> rolls;
        u16 after;
    };
    const Case cases[] = {
        {100, {217}, 85}, {100, {255}, 100}, {100, {0, 100, 216, 230}, 90}, {1, {}, 1}, {0, {}, 0},
    };
    for (const Case& c : cases) {
        RuleWorld::Random(c.rolls);
        gBattleRecords.battleDamage = c.damage;
        Battle_RandomizeDamage();
        EXPECT_EQ(gBattleRecords.battleDamage, c.after) << c.damage;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(DamageRules, ARandomFactorThatNeverComesIsBoundedAndLogged) {
    Fakes::LogCapture log;
    // One value, drawn again and again: the count stands still.
    RuleWorld::Random({12});
    gBattleRecords.battleDamage = 100;
    Battle_RandomizeDamage();
    // The factor used once the draws are given up still lies within the ordinary range: 217 / 255
    // of 100 is 85, and 255 / 255 is 100.
    EXPECT_GE(gBattleRecords.battleDamage, 85);
    EXPECT_LE(gBattleRecords.battleDamage, 100);
    // The scripted 12 is the first draw and the repeats count as extra, so together they make
    // exactly the bound.
    EXPECT_EQ(RuleWorld::ExtraDraws(), kBattleRandomDrawBound - 1);
    EXPECT_EQ(log.Count("random factor did not come"), 1u);
}

// The special cases come ahead of the accuracy roll, which is why their scripts are empty. Being
// out of reach beats even the sure-hit flag. The roll must be below the accuracy, so a move with
// accuracy 255 still misses at a roll of 255.
TEST_F(DamageRules, HitTestByEffectReachGuardAndAccuracy) {
    struct Case {
        const char* what;
        u8 move;
        u8 targetVolatile, targetImmobilized, targetStatus;
        u8 userVolatile;
        s32 mode;
        std::initializer_list<u8> rolls;
        s32 hit;
        u8 failed;
    };
    const Case cases[] = {
        {"accuracy 255 hits below 255", kMoveTackle, 0, 0, 0, 0, SCENE_MODE_TURN, {254}, 1, 0},
        {"accuracy 255 misses at 255", kMoveTackle, 0, 0, 0, 0, SCENE_MODE_TURN, {255}, 0, 1},
        {"the sleeping-target drain misses an awake target", kMoveDreamEater, 0, 0, 0, 0, SCENE_MODE_TURN, {}, 0, 1},
        {"it rolls against a sleeping one", kMoveDreamEater, 0, 0, 2, 0, SCENE_MODE_TURN, {3}, 1, 0},
        {"a drain misses a substitute", kMoveAbsorb, VOLATILE_SUBSTITUTE, 0, 0, 0, SCENE_MODE_TURN, {}, 0, 1},
        {"the never-missing move hits a substitute",
         kMoveSwift,
         VOLATILE_SUBSTITUTE,
         0,
         0,
         0,
         SCENE_MODE_TURN,
         {},
         1,
         0},
        {"out of reach", kMoveTackle, 0, IMMOBILIZED_OUT_OF_REACH, 0, VOLATILE_SURE_HIT, SCENE_MODE_TURN, {}, 0, 1},
        {"a guard stops a stat drop", kMoveGrowl, VOLATILE_GUARDED, 0, 0, 0, SCENE_MODE_TURN, {}, 0, 1},
        {"not in the attract demo", kMoveGrowl, VOLATILE_GUARDED, 0, 0, 0, SCENE_MODE_ATTRACT_TURN, {}, 1, 0},
        {"sure-hit skips the roll", kMoveTackle, 0, 0, 0, VOLATILE_SURE_HIT, SCENE_MODE_TURN, {}, 1, 0},
        {"a demo miss does not fail", kMoveTackle, 0, 0, 0, 0, SCENE_MODE_DEMO_TURN, {255}, 1, 0},
        {"unless out of reach", kMoveTackle, 0, IMMOBILIZED_OUT_OF_REACH, 0, 0, SCENE_MODE_DEMO_TURN, {}, 0, 1},
    };
    for (const Case& c : cases) {
        Use(c.move);
        mWorld->Scene().mode = c.mode;
        BattleCrinRuntime& target = mWorld->Rt(1);
        target.volatileStatusFlags = c.targetVolatile;
        target.immobilizedReason = c.targetImmobilized;
        target.statusCondition = c.targetStatus;
        mWorld->Rt(0).volatileStatusFlags = c.userVolatile;
        // The user starts out holding its foe, so that each row also shows whether a miss ends the
        // hold.
        mWorld->Rt(0).immobilizedReason = IMMOBILIZED_TRAPPING;
        gBattleRecords.battleDamage = 50;
        RuleWorld::Random(c.rolls);
        EXPECT_EQ(Battle_MoveHitTest(), c.hit) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, c.failed) << c.what;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
        // A missed roll in the demo turn returns 1 without the failed flag, so it cannot be told
        // from a hit by its result. There a battleDamage of 0 marks the miss, and the hold must be
        // gone as after a reported one.
        if (c.hit == 0 || (c.failed == 0 && gBattleRecords.battleDamage == 0)) {
            EXPECT_EQ(mWorld->Rt(0).immobilizedReason, 0) << c.what << ": a miss lets go";
        } else {
            EXPECT_EQ(gBattleRecords.battleDamage, 50) << c.what;
            EXPECT_EQ(mWorld->Rt(0).immobilizedReason, IMMOBILIZED_TRAPPING) << c.what;
        }
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// Evasion uses the same fractions mirrored around 7, as stage 14 - s. For accuracy 100 at stage 9
// against evasion 10 that is 100 x 4 / 2 = 200, then stage 4 with 200 x 2 / 5 = 80. Results are
// held between 1 and 255.
TEST_F(DamageRules, AccuracyTakesBothStagesAndNeverFallsToZero) {
    struct Case {
        u8 accuracy, accuracyStage, evasionStage;
        u8 chance;
    };
    // Stage s: 2 / (9 - s) below 7, (s - 5) / 2 above.
    const Case cases[] = {
        {255, 7, 7, 255}, {0, 7, 7, 1},     {200, 13, 7, 255}, {200, 1, 7, 50},
        {200, 7, 13, 50}, {200, 7, 1, 255}, {1, 1, 7, 1},      {100, 9, 10, 80},
    };
    for (const Case& c : cases) {
        Use(kMoveTackle);
        mWorld->Rt(0).moveCache.accuracy = c.accuracy;
        mWorld->Rt(0).statStages[STAT_ACCURACY] = c.accuracyStage;
        mWorld->Rt(1).statStages[STAT_EVASION] = c.evasionStage;
        // The chance is written back over the cached accuracy, so a second call would apply the
        // stages twice. Use and the lines above set all three values again for each case.
        Battle_CalcHitChance();
        EXPECT_EQ(mWorld->Rt(0).moveCache.accuracy, c.chance)
            << int{c.accuracy} << " at " << int{c.accuracyStage} << "/" << int{c.evasionStage};
    }
}

// The substitute has 10 HP. A hit of exactly 10 leaves it standing with 0, and 11 is needed to
// break it. The excess is lost: the creature behind it keeps its 40 HP either way.
TEST_F(DamageRules, ASubstituteTakesTheHitUntilItBreaks) {
    struct Case {
        u16 damage;
        u8 substituteAfter;
        bool standing;
        SlotIds messages;
    };
    const Case cases[] = {
        {10, 0, true, {{6, 43}}},
        {11, 10, false, {{6, 44}}},
        {3, 7, true, {{6, 43}}},
    };
    for (const Case& c : cases) {
        Use(kMoveEmber);
        mWorld->ClearSlots();
        // A broken substitute sets a bit in the side's flags, so they are cleared to let the next
        // case show its own result.
        mWorld->P(1).state.flags = 0;
        BattleCrinRuntime& target = mWorld->Rt(1);
        target.hp = 40;
        target.volatileStatusFlags = VOLATILE_SUBSTITUTE;
        target.substituteHp = 10;
        gBattleRecords.battleDamage = c.damage;
        Battle_ApplyDamage();
        EXPECT_EQ(target.hp, 40) << c.damage;
        EXPECT_EQ((target.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0, c.standing) << c.damage;
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.damage;
        EXPECT_EQ(mWorld->SlotText(6), c.standing ? "m43:BO" : "m44:BO");
        EXPECT_EQ(mWorld->Rt(0).moveCache.effect, c.standing ? kEffectBurnLow : 0) << "a broken one drops the effect";
        EXPECT_EQ(mWorld->P(1).state.flags, c.standing ? 0 : 0x1000);
        if (c.standing) {
            EXPECT_EQ(target.substituteHp, c.substituteAfter);
        }
    }
}

// The recorded damage is cut to the 30 HP that were there. Later rules take battleDamage as the
// damage really done, such as the payback of move 68 and the storing move.
TEST_F(DamageRules, DamageNeverReportsMoreThanTheHpLeft) {
    Use(kMoveTackle);
    mWorld->Rt(1).hp = 30;
    gBattleRecords.battleDamage = 45;
    Battle_ApplyDamage();
    EXPECT_EQ(mWorld->Rt(1).hp, 0);
    EXPECT_EQ(gBattleRecords.battleDamage, 30);
}

// The halving move rounds down but takes at least 1: 81 / 2 = 40 leaves 41, and 1 HP falls to 0.
// At level 10 the drawn damage must lie from 1 to 14, so 0, 15 and 200 are drawn again and 9 is
// taken. At level 1 the limit is 1, no value from 1 up lies below it, and the damage is 1 without
// a draw.
TEST_F(DamageRules, FixedAndHalvingDamageByMove) {
    struct Case {
        const char* what;
        u8 move;
        u8 level;
        u16 targetHp;
        std::initializer_list<u8> rolls;
        u16 hpAfter;
    };
    const Case cases[] = {
        {"the level", kMoveSeismicToss, 37, 100, {}, 63},
        {"the level, the other move", kMoveLevelToo, 37, 100, {}, 63},
        {"20 whatever the level", kMoveTwenty, 37, 100, {}, 80},
        {"40 whatever the level", kMoveForty, 37, 100, {}, 60},
        {"half the HP", kMoveSuperFang, 50, 81, {}, 41},
        {"half of 1 is at least 1", kMoveSuperFang, 50, 1, {}, 0},
        {"drawn below one and a half levels", kMovePsywave, 10, 100, {0, 15, 200, 9}, 91},
        {"level 1: no value qualifies, 1 without a draw", kMovePsywave, 1, 100, {}, 99},
    };
    for (const Case& c : cases) {
        Use(c.move);
        mWorld->Rt(0).level = c.level;
        mWorld->Rt(1).hp = c.targetHp;
        RuleWorld::Random(c.rolls);
        Battle_ApplyAttackToTarget();
        EXPECT_EQ(mWorld->Rt(1).hp, c.hpAfter) << c.what;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// An eighth of 80 is 10, so 60 HP become 50; 7 / 8 comes to 0 and is raised to 1. The kick hurts
// its own user, so the test also makes sure that the acting side and battleUser point to side 0
// again afterwards and that the foe keeps its 60 HP.
TEST_F(DamageRules, TheCrashingKickCostsItsUserAnEighthAndAtLeastOne) {
    struct Case {
        u16 damage;
        u16 userHpAfter;
    };
    // After a miss the damage is 0: the crash costs 1.
    const Case cases[] = {{0, 59}, {7, 59}, {80, 50}};
    for (const Case& c : cases) {
        Use(kMoveHighJumpKick);
        mWorld->ClearSlots();
        mWorld->Rt(0).hp = 60;
        mWorld->Rt(1).hp = 60;
        gBattleRecords.battleTurnFlags.moveFailed = 1;
        gBattleRecords.battleDamage = c.damage;
        Battle_PrintMoveFailureText();
        EXPECT_EQ(mWorld->Rt(0).hp, c.userHpAfter) << c.damage;
        EXPECT_EQ(mWorld->Rt(1).hp, 60) << c.damage;
        EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_CRASH);
        EXPECT_EQ(mWorld->Scene().actingSide, 0) << "the acting side is given back";
        EXPECT_EQ(gBattleRecords.battleUser, &mWorld->Rt(0));
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 26}, {6, 28}}));
        EXPECT_EQ(mWorld->SlotText(6), "m28:AL");
    }
}

// An effectiveness of 0x80 is the same-type bit with a chart factor of 0, so the move is reported
// as having no effect, not as missed. A critical result of 255 marks the failed one-hit knock-out.
// That text and the one for no effect name the target, while the miss names the user.
TEST_F(DamageRules, FailureAndEffectivenessMessages) {
    struct Case {
        const char* what;
        u8 effectiveness;
        u8 critical;
        bool failed;
        SlotIds messages;
        std::string text;
    };
    const Case cases[] = {
        {"immune", 0x80, 0, true, {{0, 27}}, "m27:BO"},
        {"a one-hit knock-out that failed", 10, 255, true, {{0, 25}}, "m25:BO"},
        {"a miss", 10, 0, true, {{0, 26}}, "m26:AL"},
        {"super effective", 0x80 | 20, 0, false, {{0, 41}}, "m41"},
        {"not very effective", 5, 0, false, {{0, 42}}, "m42"},
        {"neutral", 0x80 | 10, 0, false, {}, ""},
    };
    for (const Case& c : cases) {
        Use(kMoveEmber);
        mWorld->ClearSlots();
        gBattleRecords.battleTurnFlags.effectiveness = c.effectiveness;
        gBattleRecords.battleTurnFlags.criticalResult = c.critical;
        if (c.failed) {
            Battle_PrintMoveFailureText();
            // A failure also clears the critical result, so that the 255 is not left for a later
            // step.
            EXPECT_EQ(gBattleRecords.battleTurnFlags.criticalResult, 0) << c.what;
        } else {
            Battle_DisplayEffectiveness();
            // The same-type bit is masked off here: 0x80 | 20 is kept as 20.
            EXPECT_EQ(gBattleRecords.typeEffectiveness, c.effectiveness & 0x7Fu) << c.what;
        }
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.what;
        EXPECT_EQ(mWorld->SlotText(0), c.text) << c.what;
    }
}

// The form of the line depends on the move, from message 20 to 24. The two moves that hand over to
// another one write to slot 12, which keeps slot 1 free for the line of the move they bring up.
TEST_F(DamageRules, UsedMoveFormsAndSlots) {
    struct Case {
        u8 move;
        int slot, id;
    };
    const Case cases[] = {{kMoveTackle, 1, 20}, {kMoveEmber, 1, 21},      {kMoveWaterGun, 1, 22}, {kMoveThunder, 1, 23},
                          {kMoveGrowl, 1, 24},  {kMoveMetronome, 12, 24}, {kMoveMirror, 12, 24}};
    for (const Case& c : cases) {
        Use(c.move);
        mWorld->ClearSlots();
        mWorld->Rt(0).lastMove = 0;
        BattleMessage_PrintUsedMove();
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{c.slot, c.id}})) << int{c.move};
        EXPECT_EQ(mWorld->SlotText(c.slot), "m" + std::to_string(c.id) + ":AL:mv" + std::to_string(c.move));
        // Printing the line is also what records the last move, so the test clears it beforehand.
        // The mirror move later reads it from the foe.
        EXPECT_EQ(mWorld->Rt(0).lastMove, c.move);
    }
}

// The result is 1 for a critical hit and 2 for a one-hit knock-out. It is moved to the target's
// receivedCritFlag and then cleared, so the message appears once. With 0 there is no message and
// the reaction stays normal.
TEST_F(DamageRules, CriticalAndKnockOutTextsMarkTheTarget) {
    struct Case {
        u8 critical;
        SlotIds messages;
        u8 reaction;
    };
    const Case cases[] = {
        {1, {{3, 29}}, HIT_REACTION_CRITICAL}, {2, {{3, 30}}, HIT_REACTION_CRITICAL}, {0, {}, HIT_REACTION_NORMAL}};
    for (const Case& c : cases) {
        Use(kMoveTackle);
        mWorld->ClearSlots();
        mWorld->Scene().hitReactionKind = HIT_REACTION_NORMAL;
        gBattleRecords.battleTurnFlags.criticalResult = c.critical;
        Battle_PrintCriticalOHKOText();
        EXPECT_EQ(mWorld->SlotIds(), c.messages);
        EXPECT_EQ(mWorld->Rt(1).receivedCritFlag, c.critical);
        EXPECT_EQ(gBattleRecords.battleTurnFlags.criticalResult, 0);
        EXPECT_EQ(mWorld->Scene().hitReactionKind, c.reaction);
    }
}

// A raging target that is hit goes from attack stage 7 to 8, and 100 x 3 / 2 = 150 is worked out
// from the unmodified attack.
TEST_F(DamageRules, RageBuildsTheTargetsAttackUntilTheTopStage) {
    Use(kMoveTackle);
    BattleCrinRuntime& target = mWorld->Rt(1);
    target.volatileStatusFlags = VOLATILE_RAGING;
    target.unmodifiedAttack = 100;
    Battle_HandleBuildingRage();
    EXPECT_EQ(target.statStages[STAT_ATTACK], 8);
    EXPECT_EQ(target.modifiedAttack, 150);
    EXPECT_EQ(target.moveCache.lastMove, 99);
    EXPECT_EQ(target.moveCache.effect, 0);
    // The raise belongs to the target, but the action is still side 0's, so battleUser must point
    // to side 0 again when the call returns.
    EXPECT_EQ(gBattleRecords.battleUser, &mWorld->Rt(0));
    EXPECT_EQ(mWorld->Scene().rageFollowupPhase, 10);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{9, 147}, {11, 31}}));
    EXPECT_EQ(mWorld->SlotText(9), "m147:BO");
    mWorld->ClearSlots();
    // At the top stage there is nothing left to raise, and neither of the two messages may appear.
    target.statStages[STAT_ATTACK] = STAT_STAGE_MAX;
    Battle_HandleBuildingRage();
    EXPECT_EQ(mWorld->SlotIds(), SlotIds{});
}

TEST_F(DamageRules, TheRandomScaleOfZeroCountsAsOne) {
    Fakes::LogCapture log;
    BattleRandom::SetCountSourceForTesting([]() -> u32 { return 5577u * 3; });
    sBattleRandomDivisor = 0.0;
    sBattleRandomMultiplier = 2.0;
    gBattleRecords.battleRuleState.randomAccumulator = 250;
    EXPECT_EQ(Battle_Random(), 0);
    EXPECT_EQ(Battle_Random(), 6);
    EXPECT_EQ(log.Count("random divisor"), 1u);
}

} // namespace
