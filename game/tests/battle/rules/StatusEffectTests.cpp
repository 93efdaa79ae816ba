/*
 * Runs the handlers for status conditions, confusion and stat stages through the move effect
 * dispatcher, with scripted random bytes in place of chance. Side 0 acts and side 1 is the target;
 * Run carries out one move and gathers what it left into an Outcome, which a table row states in
 * full. Creatures, move records and turn records are shared by the rows of a table, so Reset comes
 * before a row's own changes, and those come before Run. The number of random bytes is part of the
 * expectation: an empty list marks a path decided without a roll.
 */
#include "game/battle/rules/move_effects_status.h"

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

// What a status or stat handler leaves: the target's status, the presentation flags, the outcome and the messages.
struct Outcome {
    u8 status;
    // Reset starts both at 1, so a handler that leaves early without touching them also reports 1.
    // A 1 here is not proof that a status was applied; read it together with the status and the
    // messages.
    u8 tookHold, showChange;
    s32 kind;
    SlotIds messages;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The u8 fields are cast to int
// because a stream would otherwise print them as characters.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "{status " << int{o.status} << ", took hold " << int{o.tookHold} << ", shown " << int{o.showChange}
        << ", kind " << o.kind << ", messages";
    for (const auto& [slot, id] : o.messages) {
        out << " (" << slot << ", " << id << ")";
    }
    return out << "}";
}

class StatusEffects : public RuleTest {
protected:
    void SetUp() override {
        RuleTest::SetUp();
        Reset();
    }
    // Gives a row two fresh creatures and a cleared turn. Anything a row sets on the target, the
    // scene or the flags has to be set after this call, or it is overwritten.
    void Reset(u8 targetSpecies = kSpeciesNormal, u8 targetStatus = 0) {
        mWorld->BringIn(0, {.nickname = "AL"});
        mWorld->BringIn(1, {.species = targetSpecies, .status = targetStatus, .nickname = "BO"});
        // Coming in can itself write messages, so the slots are emptied after both creatures are
        // in place; otherwise those messages would show up in the outcome.
        mWorld->ClearSlots();
        mWorld->Scene() = {};
        mWorld->Scene().mode = SCENE_MODE_TURN;
        gBattleRecords.battleTurnFlags = {};
        gBattleRecords.battleTurnFlags.effectiveness = 10;
        gBattleRecords.battleRuleState = {0, 1, 1};
    }

    // Side 0's move runs its effect's handler with these random bytes; what it leaves on the target.
    Outcome Run(u8 move, std::initializer_list<u8> rolls) {
        // The move goes into slot 0 of the runtime copy, and that slot is then the one chosen, so
        // a row can use a move the creature was not brought in with.
        mWorld->Rt(0).moves[0] = move;
        mWorld->Choose(0, 0);
        mWorld->Act(0);
        RuleWorld::Random(rolls);
        BattleEffect_ExecuteMoveEffect();
        // A handler that draws fewer bytes than the row lists fails here. This catches a check
        // that returns before its roll even when the visible result is the same.
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << "move " << int{move};
        // A failed EXPECT does not stop the test, so leftover bytes are dropped to keep them from
        // feeding the next row.
        sRandomScript.bytes.clear();
        return {Target().statusCondition, gBattleRecords.battleRuleState.statusTookHold,
                gBattleRecords.battleRuleState.showStatChange, mWorld->Scene().moveEffectKind, mWorld->SlotIds()};
    }

    BattleCrinRuntime& User() { return mWorld->Rt(0); }
    BattleCrinRuntime& Target() { return mWorld->Rt(1); }
};

TEST_F(StatusEffects, SleepMoves) {
    struct Case {
        const char* what;
        u8 status;
        bool recharging;
        bool otherAsleep;
        std::initializer_list<u8> rolls;
        Outcome outcome;
    };
    // The status value of a sleeper is its number of turns. In the first row 0 is the hit roll,
    // the next 0 is refused as a length and 2 becomes the status. A recharging target skips the
    // hit roll and the check for another status, so its single byte 1 is already the length. The
    // sleep limit is tested after the hit roll, which is why that row still uses one byte.
    const Case cases[] = {
        {"one to three turns, a draw of 0 drawn again", 0, false, false, {0, 0, 2}, {2, 1, 1, 22, {{0, 130}}}},
        {"already asleep", 3, false, false, {}, {3, 0, 1, 22, {{0, 128}}}},
        {"another status", CRIN_STATUS_POISONED, false, false, {}, {CRIN_STATUS_POISONED, 0, 1, 22, {{0, 129}}}},
        {"a miss", 0, false, false, {255}, {0, 0, 1, 22, {{0, 129}}}},
        {"a recharging creature cannot dodge: its poison is replaced",
         CRIN_STATUS_POISONED,
         true,
         false,
         {1},
         {1, 1, 1, 22, {{0, 130}}}},
        {"the sleep limit", 0, false, true, {0}, {0, 0, 1, 22, {{0, 129}}}},
        {"the sleep limit holds for a recharging creature too", 0, true, true, {}, {0, 0, 1, 22, {{0, 129}}}},
        {"a draw of 0 without end: one turn", 0, false, false, {0}, {1, 1, 1, 22, {{0, 130}}}},
    };
    for (const Case& c : cases) {
        Reset(kSpeciesNormal, c.status);
        if (c.recharging) {
            Target().volatileStatusFlags = VOLATILE_MUST_RECHARGE;
        }
        // The teammate is written in every row, awake or with two turns of sleep, so a sleeper
        // from one row cannot trigger the limit in the next.
        mWorld->PutCrin(1, 1, {.status = c.otherAsleep ? u8{2} : u8{0}});
        EXPECT_EQ(Run(kMoveSleepPowder, c.rolls), c.outcome) << c.what;
        // The recharge flag must be gone afterwards even when the sleep limit made the move fail.
        EXPECT_EQ(Target().volatileStatusFlags & VOLATILE_MUST_RECHARGE, 0) << c.what;
    }
}

TEST_F(StatusEffects, PoisonByStrengthAndTheStatusMove) {
    struct Case {
        const char* what;
        u8 move;
        u8 effect;
        // The rows for a Poison type use kSpeciesGrass, whose record has to carry that type for
        // them to hold.
        u8 targetSpecies;
        u8 targetVolatile;
        // A side effect that gets as far as its roll turns 9 into 0, whether or not it succeeds,
        // while one stopped by the target's type leaves 9. The value 24 is kept throughout, and
        // there the side effect's message goes to slot 10 instead of slot 6.
        s32 kindBefore;
        std::initializer_list<u8> rolls;
        Outcome outcome;
        u8 failed;
    };
    // The side effect succeeds when the byte is at or below its limit. The strong one takes 102
    // and refuses 103, which is 103 of 256 or about 40 %; the weak one takes 51 and refuses 52,
    // about 20 %. Type and substitute are checked before any roll, hence the empty lists.
    const Case cases[] = {
        {"the status move",
         kMovePoisonGas,
         kEffectPoison,
         kSpeciesNormal,
         0,
         0,
         {0},
         {CRIN_STATUS_POISONED, 1, 1, 22, {{0, 133}}},
         0},
        {"the status move misses",
         kMovePoisonGas,
         kEffectPoison,
         kSpeciesNormal,
         0,
         0,
         {255},
         {0, 1, 1, 22, {{0, 131}}},
         1},
        {"against a Poison type", kMovePoisonGas, kEffectPoison, kSpeciesGrass, 0, 0, {}, {0, 0, 1, 22, {{0, 134}}}, 1},
        {"behind a substitute",
         kMovePoisonGas,
         kEffectPoison,
         kSpeciesNormal,
         VOLATILE_SUBSTITUTE,
         0,
         {},
         {0, 0, 1, 22, {{0, 134}}},
         1},
        {"during a multi-hit move: only the message",
         kMovePoisonGas,
         kEffectPoison,
         kSpeciesGrass,
         0,
         24,
         {},
         {0, 1, 1, 24, {{0, 134}}},
         0},
        {"the strong side effect",
         kMoveTackle,
         kEffectPoisonHigh,
         kSpeciesNormal,
         0,
         9,
         {102},
         {CRIN_STATUS_POISONED, 1, 1, 0, {{6, 133}}},
         0},
        {"the strong side effect missing",
         kMoveTackle,
         kEffectPoisonHigh,
         kSpeciesNormal,
         0,
         9,
         {103},
         {0, 1, 1, 0, {}},
         0},
        {"the weak side effect",
         kMoveTackle,
         kEffectPoisonLow,
         kSpeciesNormal,
         0,
         9,
         {51},
         {CRIN_STATUS_POISONED, 1, 1, 0, {{6, 133}}},
         0},
        {"the weak side effect missing",
         kMoveTackle,
         kEffectPoisonLow,
         kSpeciesNormal,
         0,
         9,
         {52},
         {0, 1, 1, 0, {}},
         0},
        {"the second hit of a two-hit move",
         kMoveTackle,
         kEffectPoisonLow,
         kSpeciesNormal,
         0,
         24,
         {0},
         {CRIN_STATUS_POISONED, 1, 1, 24, {{10, 133}}},
         0},
        {"a side effect does nothing to a Poison type",
         kMoveTackle,
         kEffectPoisonLow,
         kSpeciesGrass,
         0,
         9,
         {},
         {0, 1, 1, 9, {}},
         0},
    };
    for (const Case& c : cases) {
        Reset(c.targetSpecies);
        // Move ids start at 1 and the table at 0, so the record of a move is at its id minus 1.
        // Swapping the effect lets one move stand in for several handlers.
        gMoveData[c.move - 1].effect = c.effect;
        Target().volatileStatusFlags = c.targetVolatile;
        mWorld->Scene().moveEffectKind = c.kindBefore;
        EXPECT_EQ(Run(c.move, c.rolls), c.outcome) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, c.failed) << c.what;
        // The table outlives the row, so both records are put back before the next one picks its
        // effect.
        gMoveData[kMovePoisonGas - 1].effect = kEffectPoison;
        gMoveData[kMoveTackle - 1].effect = 0;
    }
}

TEST_F(StatusEffects, BadPoisonStartsItsCounter) {
    // A stale count of 4 shows that the move restarts the counter. The status itself is ordinary
    // poison; the bad kind is told apart by the unique flag alone.
    Target().toxicCounter = 4;
    EXPECT_EQ(Run(kMoveToxic, {0}), (Outcome{CRIN_STATUS_POISONED, 1, 1, 22, {{0, 132}}}));
    EXPECT_EQ(Target().uniqueStatusFlags, UNIQUE_BADLY_POISONED);
    EXPECT_EQ(Target().toxicCounter, 0);
    EXPECT_EQ(mWorld->SlotText(0), "m132:BO");
}

TEST_F(StatusEffects, ParalysisMove) {
    struct Case {
        const char* what;
        u8 species, status, volatileFlags;
        std::initializer_list<u8> rolls;
        Outcome outcome;
        u16 speed;
    };
    // Speed 100 becomes 100 / 4 = 25 as soon as the status lands. Unlike the poison move, this one
    // goes through a substitute. An existing status or an immune type ends it before the hit roll,
    // and the two leave different messages, 191 and 190.
    const Case cases[] = {
        {"paralysed: speed quartered", kSpeciesNormal, 0, 0, {0}, {CRIN_STATUS_PARALYSED, 1, 1, 22, {{0, 189}}}, 25},
        {"through a substitute",
         kSpeciesNormal,
         0,
         VOLATILE_SUBSTITUTE,
         {0},
         {CRIN_STATUS_PARALYSED, 1, 1, 22, {{0, 189}}},
         25},
        {"another status", kSpeciesNormal, CRIN_STATUS_BURNED, 0, {}, {CRIN_STATUS_BURNED, 0, 1, 22, {{0, 191}}}, 100},
        {"a Ground type is immune to the Electric move", kSpeciesRock, 0, 0, {}, {0, 0, 1, 22, {{0, 190}}}, 100},
        {"a miss", kSpeciesNormal, 0, 0, {255}, {0, 0, 1, 22, {{0, 191}}}, 100},
    };
    for (const Case& c : cases) {
        Reset(c.species, c.status);
        Target().volatileStatusFlags = c.volatileFlags;
        EXPECT_EQ(Run(kMoveThunderWave, c.rolls), c.outcome) << c.what;
        EXPECT_EQ(Target().speed, c.speed) << c.what;
    }
}

TEST_F(StatusEffects, BurnFreezeAndParalysisSideEffects) {
    struct Case {
        const char* what;
        u8 move, effect;
        u8 species, status, volatileFlags;
        bool otherFrozen;
        std::initializer_list<u8> rolls;
        Outcome outcome;
    };
    // The low chance takes 25 and refuses 26, 26 of 256 or about 10 %; the high one still takes
    // 76. Move 59 carries the high freeze effect but is held to the low limit, so 26 fails. The
    // freeze limit is applied after the roll. A substitute, an existing status and a matching type
    // all decide without a roll, and the substitute comes first, since it also blocks the thaw.
    const Case cases[] = {
        {"a burn at the low chance",
         kMoveTackle,
         kEffectBurnLow,
         kSpeciesWater,
         0,
         0,
         false,
         {25},
         {CRIN_STATUS_BURNED, 1, 1, 0, {{6, 138}}}},
        {"no burn above it", kMoveTackle, kEffectBurnLow, kSpeciesWater, 0, 0, false, {26}, {0, 1, 1, 0, {}}},
        {"the high chance",
         kMoveTackle,
         kEffectBurnHigh,
         kSpeciesWater,
         0,
         0,
         false,
         {76},
         {CRIN_STATUS_BURNED, 1, 1, 0, {{6, 138}}}},
        {"move 59 freezes at the low chance only",
         kMoveBlizzard,
         kEffectFreezeHigh,
         kSpeciesWater,
         0,
         0,
         false,
         {26},
         {0, 1, 1, 0, {}}},
        {"move 59 at 25",
         kMoveBlizzard,
         kEffectFreezeHigh,
         kSpeciesWater,
         0,
         0,
         false,
         {25},
         {CRIN_STATUS_FROZEN, 1, 1, 0, {{6, 139}}}},
        {"the freeze limit", kMoveIceBeam, kEffectFreezeHigh, kSpeciesWater, 0, 0, true, {0}, {0, 1, 1, 0, {}}},
        {"paralysis",
         kMoveTackle,
         kEffectParalyseLow,
         kSpeciesWater,
         0,
         0,
         false,
         {0},
         {CRIN_STATUS_PARALYSED, 1, 1, 0, {{6, 140}}}},
        {"a Fire move thaws whatever the roll",
         kMoveEmber,
         kEffectBurnLow,
         kSpeciesWater,
         CRIN_STATUS_FROZEN,
         0,
         false,
         {},
         {0, 1, 1, 0, {{0, 137}}}},
        {"another status: nothing",
         kMoveEmber,
         kEffectBurnLow,
         kSpeciesWater,
         CRIN_STATUS_POISONED,
         0,
         false,
         {},
         {CRIN_STATUS_POISONED, 1, 1, 0, {}}},
        {"a move of the target's own type: nothing",
         kMoveEmber,
         kEffectBurnLow,
         kSpeciesFire,
         0,
         0,
         false,
         {},
         {0, 1, 1, 0, {}}},
        {"behind a substitute: nothing, not even a thaw",
         kMoveEmber,
         kEffectBurnLow,
         kSpeciesWater,
         CRIN_STATUS_FROZEN,
         VOLATILE_SUBSTITUTE,
         false,
         {},
         {CRIN_STATUS_FROZEN, 1, 1, 0, {}}},
    };
    for (const Case& c : cases) {
        Reset(c.species, c.status);
        gMoveData[c.move - 1].effect = c.effect;
        // Every target starts with the recharge flag, so the check after the run can show that a
        // freeze removes it.
        Target().volatileStatusFlags = c.volatileFlags | VOLATILE_MUST_RECHARGE;
        if (c.otherFrozen) {
            mWorld->PutCrin(1, 1, {.status = CRIN_STATUS_FROZEN});
        }
        EXPECT_EQ(Run(c.move, c.rolls), c.outcome) << c.what;
        // Message 139 appears in the row where the freeze succeeds, so it serves to pick out that
        // row.
        if (c.outcome.messages == SlotIds{{6, 139}}) {
            EXPECT_EQ(Target().volatileStatusFlags & VOLATILE_MUST_RECHARGE, 0) << c.what;
        }
        gMoveData[kMoveTackle - 1].effect = 0;
    }
    // The table does not look at stats, so one more burn is run for them: attack 100 is halved to
    // 50 when the status lands.
    Reset(kSpeciesWater);
    gMoveData[kMoveTackle - 1].effect = kEffectBurnLow;
    Run(kMoveTackle, {0});
    EXPECT_EQ(Target().modifiedAttack, 50) << "a burn halves the attack";
}

TEST_F(StatusEffects, Confusion) {
    struct Case {
        const char* what;
        u8 volatileFlags, immobilized, landed;
        std::initializer_list<u8> rolls;
        u8 tookHold;
        SlotIds messages;
    };
    // The first byte is the hit roll and the second sets the length. An existing confusion is
    // noticed after the hit roll, a substitute before it. With attackLanded set, a miss stays
    // silent, because the damage has already been reported.
    const Case cases[] = {
        {"confused for two to five turns", 0, 0, 0, {0, 3}, 1, {{0, 187}}},
        {"already confused", 0, IMMOBILIZED_CONFUSED, 0, {0}, 0, {{0, 188}}},
        {"behind a substitute", VOLATILE_SUBSTITUTE, 0, 0, {}, 0, {{0, 188}}},
        {"a miss after a damaging hit says nothing", 0, 0, 1, {255}, 0, {}},
    };
    for (const Case& c : cases) {
        Reset();
        Target().volatileStatusFlags = c.volatileFlags;
        Target().immobilizedReason = c.immobilized;
        gBattleRecords.battleTurnFlags.attackLanded = c.landed;
        const Outcome outcome = Run(kMoveConfuseRay, c.rolls);
        EXPECT_EQ(outcome.tookHold, c.tookHold) << c.what;
        EXPECT_EQ(outcome.kind, EFFECT_KIND_STATUS) << c.what;
        EXPECT_EQ(outcome.messages, c.messages) << c.what;
    }
    Reset();
    // A second byte of 3 gives the longest confusion, five turns.
    Run(kMoveConfuseRay, {0, 3});
    EXPECT_EQ(Target().confusionTurnsLeft, 5);
    EXPECT_EQ(Target().immobilizedReason, IMMOBILIZED_CONFUSED);

    struct ChanceCase {
        u8 volatileFlags, immobilized;
        std::initializer_list<u8> rolls;
        // The state after the move, which is also true for a creature that was confused
        // beforehand.
        bool confused;
    };
    // The side effect takes 25 and refuses 26. A substitute does not stop it here, though it stops
    // the move that only confuses. An already confused target still uses up the chance byte, but
    // no length is drawn.
    const ChanceCase chances[] = {{0, 0, {25, 0}, true},
                                  {0, 0, {26}, false},
                                  {VOLATILE_SUBSTITUTE, 0, {0, 1}, true},
                                  {0, IMMOBILIZED_CONFUSED, {0}, true}};
    for (const ChanceCase& c : chances) {
        Reset();
        gMoveData[kMoveTackle - 1].effect = kEffectConfuseChance;
        Target().volatileStatusFlags = c.volatileFlags;
        Target().immobilizedReason = c.immobilized;
        const Outcome outcome = Run(kMoveTackle, c.rolls);
        // Separates a new confusion from an old one. Just the new one clears showStatChange,
        // writes message 186 and changes the hit reaction.
        const bool took = c.immobilized == 0 && c.confused;
        EXPECT_EQ((Target().immobilizedReason & IMMOBILIZED_CONFUSED) != 0, c.confused);
        EXPECT_EQ(outcome.showChange, took ? 0 : 1);
        EXPECT_EQ(outcome.messages, took ? (SlotIds{{6, 186}}) : SlotIds{});
        EXPECT_EQ(mWorld->Scene().hitReactionKind, took ? HIT_REACTION_SIDE_EFFECT : HIT_REACTION_NORMAL);
    }
}

TEST_F(StatusEffects, RaisingAStatByItsStagesUpToThirteen) {
    struct Case {
        const char* what;
        u8 move, effect;
        u8 stage;
        u16 stat;
        u8 stageAfter;
        u16 statAfter;
        Outcome outcome;
    };
    // Stage s above 7 multiplies by (s - 5) / 2.
    const Case cases[] = {
        {"two stages", kMoveSwordsDance, kEffectAttackUp2, 7, 100, 9, 200, {0, 1, 1, 7, {{0, 141}}}},
        {"two stages from 12 stop at 13",
         kMoveSwordsDance,
         kEffectAttackUp2,
         12,
         100,
         13,
         400,
         {0, 1, 1, 7, {{0, 141}}}},
        {"no higher than 13", kMoveSwordsDance, kEffectAttackUp2, 13, 100, 13, 100, {0, 1, 0, 7, {{0, 153}}}},
        {"a stat at 999 keeps its raised stage",
         kMoveSwordsDance,
         kEffectAttackUp2,
         7,
         999,
         9,
         999,
         {0, 1, 0, 7, {{0, 153}}}},
        {"capped at 999", kMoveSwordsDance, kEffectAttackUp2, 12, 600, 13, 999, {0, 1, 1, 7, {{0, 141}}}},
        {"defense one stage", kMoveTackle, kEffectDefenseUp, 7, 100, 8, 150, {0, 1, 1, 7, {{0, 148}}}},
    };
    for (const Case& c : cases) {
        Reset();
        gMoveData[c.move - 1].effect = c.effect;
        // The two-stage effects count up from 50 and the one-stage effects from 10 in the order of
        // the stats, so subtracting the base gives the index into statStages.
        const s32 index = c.effect >= 50 ? c.effect - 50 : c.effect - 10;
        User().statStages[index] = c.stage;
        // A reference, so the same name sets the stat before the run and reads the result after
        // it.
        u16& stat = index == STAT_ATTACK ? User().modifiedAttack : User().modifiedDefense;
        stat = c.stat;
        (index == STAT_ATTACK ? User().unmodifiedAttack : User().unmodifiedDefense) = c.stat;
        EXPECT_EQ(Run(c.move, {}), c.outcome) << c.what;
        EXPECT_EQ(User().statStages[index], c.stageAfter) << c.what;
        EXPECT_EQ(stat, c.statAfter) << c.what;
        gMoveData[kMoveTackle - 1].effect = 0;
    }
    Reset();
    mWorld->ClearSlots();
    // Shrink raises evasion from 7 to 8 and also sets the resize mark on its user, a second result
    // that the table does not cover.
    Run(kMoveShrink, {});
    EXPECT_EQ(User().scaleResize, 1);
    EXPECT_EQ(User().statStages[STAT_EVASION], 8);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 152}}));
}

TEST_F(StatusEffects, RaisingSpeedKeepsAParalysedCreatureSlow) {
    mWorld->BringIn(0, {.speed = 100, .status = CRIN_STATUS_PARALYSED, .nickname = "AL"});
    gMoveData[kMoveTackle - 1].effect = kEffectSpeedUp;
    // The new stage makes the speed 100 x 3 / 2 = 150, and the paralysis cut has to be applied
    // again on top: 150 / 4 = 37, rounded down. Without that second step, raising speed would undo
    // the paralysis.
    Run(kMoveTackle, {});
    EXPECT_EQ(User().statStages[STAT_SPEED], 8);
    EXPECT_EQ(User().speed, 37) << "150 / 4";
}

TEST_F(StatusEffects, LoweringAStat) {
    struct Case {
        const char* what;
        u8 move, effect;
        u8 stage;
        u16 stat;
        u8 volatileFlags, immobilized, landed;
        std::initializer_list<u8> rolls;
        u8 stageAfter;
        u16 statAfter;
        Outcome outcome;
        u8 reaction;
    };
    // Stage s below 7 multiplies by 2 / (9 - s).
    const Case cases[] = {
        {"one stage", kMoveGrowl, kEffectAttackDown, 7, 100, 0, 0, 0, {0}, 6, 66, {0, 1, 1, 26, {{6, 160}}}, 0},
        {"two stages", kMoveScreech, kEffectAttackDown2, 7, 100, 0, 0, 0, {0}, 5, 50, {0, 1, 1, 26, {{6, 154}}}, 0},
        {"two stages from 2 stop at 1",
         kMoveScreech,
         kEffectAttackDown2,
         2,
         100,
         0,
         0,
         0,
         {0},
         1,
         25,
         {0, 1, 1, 26, {{6, 154}}},
         0},
        {"already at 1", kMoveGrowl, kEffectAttackDown, 1, 100, 0, 0, 0, {0}, 1, 100, {0, 0, 0, 26, {{6, 166}}}, 0},
        {"a stat at 1 keeps its lowered stage",
         kMoveGrowl,
         kEffectAttackDown,
         7,
         1,
         0,
         0,
         0,
         {0},
         6,
         1,
         {0, 0, 0, 26, {{6, 166}}},
         0},
        {"a miss", kMoveGrowl, kEffectAttackDown, 7, 100, 0, 0, 0, {255}, 7, 100, {0, 0, 0, 26, {{6, 167}}}, 0},
        {"a miss after a damaging hit says nothing",
         kMoveGrowl,
         kEffectAttackDown,
         7,
         100,
         0,
         0,
         1,
         {255},
         7,
         100,
         {0, 0, 0, 26, {}},
         0},
        {"behind a substitute",
         kMoveGrowl,
         kEffectAttackDown,
         7,
         100,
         VOLATILE_SUBSTITUTE,
         0,
         0,
         {},
         7,
         100,
         {0, 0, 0, 26, {{6, 167}}},
         0},
        {"a side effect",
         kMoveTackle,
         kEffectAttackDownSide,
         7,
         100,
         0,
         0,
         1,
         {84},
         6,
         66,
         {0, 1, 1, 9, {{6, 160}}},
         HIT_REACTION_SIDE_EFFECT},
        {"a side effect that does not come",
         kMoveTackle,
         kEffectAttackDownSide,
         7,
         100,
         0,
         0,
         1,
         {85},
         7,
         100,
         {0, 1, 0, 9, {}},
         HIT_REACTION_SIDE_EFFECT},
        {"a side effect behind a substitute",
         kMoveTackle,
         kEffectAttackDownSide,
         7,
         100,
         VOLATILE_SUBSTITUTE,
         0,
         1,
         {},
         7,
         100,
         {0, 1, 0, 9, {}},
         HIT_REACTION_SIDE_EFFECT},
    };
    for (const Case& c : cases) {
        Reset();
        gMoveData[c.move - 1].effect = c.effect;
        Target().statStages[STAT_ATTACK] = c.stage;
        Target().modifiedAttack = c.stat;
        Target().volatileStatusFlags = c.volatileFlags;
        Target().immobilizedReason = c.immobilized;
        gBattleRecords.battleTurnFlags.attackLanded = c.landed;
        // Starting from 9 tells the two kinds of move apart: a move that only lowers a stat
        // replaces it with 26, while a side effect leaves it alone.
        mWorld->Scene().moveEffectKind = 9;
        EXPECT_EQ(Run(c.move, c.rolls), c.outcome) << c.what;
        EXPECT_EQ(Target().statStages[STAT_ATTACK], c.stageAfter) << c.what;
        EXPECT_EQ(Target().modifiedAttack, c.statAfter) << c.what;
        EXPECT_EQ(mWorld->Scene().hitReactionKind, c.reaction) << c.what;
        gMoveData[kMoveTackle - 1].effect = 0;
    }
}

TEST_F(StatusEffects, AGuardFailsStatDropsOutsideTheDemos) {
    // The guard is checked before the hit roll, so no byte is used, and the result matches a miss:
    // message 167 and the stage still at 7. Reset has put the scene into turn mode, the mode this
    // expectation is stated for.
    Target().volatileStatusFlags = VOLATILE_GUARDED;
    EXPECT_EQ(Run(kMoveGrowl, {}), (Outcome{0, 0, 0, 26, {{6, 167}}}));
    EXPECT_EQ(Target().statStages[STAT_ATTACK], 7);
}

} // namespace
