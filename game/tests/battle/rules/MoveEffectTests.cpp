/*
 * Runs battle move effects against a fake two-sided battle and checks what they leave behind: the
 * creatures' runtime fields, the shared battle records, the scene's effect kind and the message
 * slots. The fixture rebuilds a known state, a test adjusts it and queues its random draws, and
 * the handler then runs through the dispatch table before the results are compared. Order matters,
 * because Reset brings both creatures in afresh and so has to come before a case's own settings,
 * while draws and move data have to be in place before the run. Reset leaves the global move data
 * and the handler table alone, so a row patched by a test stays patched for its later steps.
 */
#include "game/battle/rules/move_effects.h"

#include "fakes/BattleRuleTest.h"
#include "fakes/LogCapture.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BattleTesting;

// Side 0 uses the move and side 1 is its target. Tables that pair numbers as SlotIds hold a
// message slot and the message expected in it.
class MoveEffectHandlers : public RuleTest {
protected:
    void SetUp() override {
        // The base class has to go first, since Reset works through the mWorld it supplies.
        RuleTest::SetUp();
        Reset();
    }
    // Both creatures back as they came in, the slots and the outcome cleared.
    void Reset() {
        // The nicknames show up in the slot text, so a message such as "m200:BO" proves which
        // creature it names. Fields left out here take their defaults, and later tests count on
        // those for side 0: a maximum of 100 HP and level 50.
        mWorld->BringIn(0, {.moves = {kMoveTackle, kMoveEmber, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.moves = {kMoveTackle, kMoveGrowl, 0, 0}, .nickname = "BO"});
        mWorld->ClearSlots();
        mWorld->Scene() = {};
        // Has to follow the line that empties the whole scene, which would otherwise wipe the mode
        // again.
        mWorld->Scene().mode = SCENE_MODE_TURN;
        gBattleRecords.battleTurnFlags = {};
        gBattleRecords.battleRuleState = {0, 1, 1};
        gBattleRecords.battleDamage = 0;
        gMoveEffects.multihitCount = 0;
    }

    // Side 0's move `move` runs its effect's handler through the handler table.
    void Run(u8 move) {
        // Overwrites side 0's first move slot, so whatever a test put there before Run is lost.
        // Tests that need damage in place for the handler write these steps out themselves and set
        // it after Act.
        mWorld->Rt(0).moves[0] = move;
        mWorld->Choose(0, 0);
        mWorld->Act(0);
        BattleEffect_ExecuteMoveEffect();
    }

    BattleCrinRuntime& User() { return mWorld->Rt(0); }
    BattleCrinRuntime& Target() { return mWorld->Rt(1); }
    s32 Kind() { return mWorld->Scene().moveEffectKind; }
};

// Effect numbers start at 1 and table rows at 0, so effect n sits in row n - 1. A flag word that
// stays 0 shows the handler did not run, as a working one would set VOLATILE_FOCUSED.
TEST_F(MoveEffectHandlers, DispatchRunsOnlyHandlersTheGameKnows) {
    Fakes::LogCapture log;
    // An empty row does nothing.
    sMoveEffectHandlers[kEffectFocus - 1] = 0;
    Run(kMoveFocus);
    EXPECT_EQ(User().volatileStatusFlags, 0);
    // A row naming a routine that is no effect handler is logged and does nothing.
    sMoveEffectHandlers[kEffectFocus - 1] = 0x80123456;
    Run(kMoveFocus);
    EXPECT_EQ(User().volatileStatusFlags, 0);
    EXPECT_TRUE(log.Contains("names 0x80123456, no effect handler"));
    // Effects past the table are not dispatched.
    User().moveCache.effect = 200;
    // Called directly rather than through Run, so that the effect number written by hand is the
    // one dispatched. The call only has to return.
    BattleEffect_ExecuteMoveEffect();
    // Both 0 and 89 yield no handler. The Flinch lookup compares the function's address, so a row
    // leading to some other handler would fail too.
    EXPECT_EQ(BattleEffect_HandlerOf(0), nullptr);
    EXPECT_EQ(BattleEffect_HandlerOf(89), nullptr);
    EXPECT_EQ(BattleEffect_HandlerOf(kEffectFlinch), &Battle_Effect_Flinch);
}

TEST_F(MoveEffectHandlers, MultiHitCounts) {
    struct Case {
        const char* what;
        u8 move;
        // The draws handed out in order. The lists' backing arrays live as long as the cases
        // array, so reading them inside the loop is valid.
        std::initializer_list<u8> rolls;
        u8 hits;
        // Hits still to come after the first, hence one less than hits.
        s32 extra;
        u8 effectAfter;
    };
    // A first draw of 0 or 1 gives that number plus two. A first draw of 2 or 3 is thrown away and
    // the second one counts instead: {2, 3} gives 3 + 2 = 5 hits, where using the first draw would
    // give 4. Twineedle ends with a different cached effect, the poisoning one, while the other
    // moves keep theirs.
    const Case cases[] = {
        {"exactly two", kMoveDoubleKick, {}, 2, 1, kEffectTwoHits},
        {"two, the second poisoning", kMoveTwineedle, {}, 2, 1, kEffectPoisonLow},
        {"a draw of 0: two", kMoveFuryAttack, {0}, 2, 1, kEffectMultiHit},
        {"a draw of 1: three", kMoveFuryAttack, {1}, 3, 2, kEffectMultiHit},
        {"a draw of 2 is drawn again: 3 gives five", kMoveFuryAttack, {2, 3}, 5, 4, kEffectMultiHit},
        {"a draw of 3 is drawn again: 0 gives two", kMoveFuryAttack, {3, 0}, 2, 1, kEffectMultiHit},
    };
    for (const Case& c : cases) {
        Reset();
        RuleWorld::Random(c.rolls);
        Run(c.move);
        EXPECT_EQ(User().effectCounter, c.hits) << c.what;
        EXPECT_EQ(User().effectTurnsLeft, c.hits) << c.what;
        EXPECT_EQ(gMoveEffects.multihitCount, c.extra) << c.what;
        EXPECT_EQ(User().moveCache.effect, c.effectAfter) << c.what;
        EXPECT_EQ(Kind(), EFFECT_KIND_MULTI_HIT) << c.what;
        // No draw may be left over, which proves that the fixed two-hit moves draw nothing and
        // that a redraw happens exactly where the table says.
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    // A series under way is not started again.
    User().effectTurnsLeft = 1;
    Run(kMoveFuryAttack);
    EXPECT_EQ(User().effectTurnsLeft, 1);
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(MoveEffectHandlers, MultiTurnMoves) {
    // A draw of 1 makes the rampage last three turns. The cached effect is then cleared to 0, a
    // number that has no handler.
    RuleWorld::Random({1});
    Run(kMoveThrash);
    EXPECT_EQ(User().immobilizedReason, IMMOBILIZED_RAMPAGING);
    EXPECT_EQ(User().effectTurnsLeft, 3);
    EXPECT_EQ(User().moveCache.effect, 0);
    Reset();
    Target().volatileStatusFlags = VOLATILE_MUST_RECHARGE;
    // The first 3 is drawn again, as with multi-hit moves, and the second gives 4 turns. That is
    // one less than the five hits the same draws would give there.
    RuleWorld::Random({3, 3});
    Run(kMoveWrap);
    EXPECT_EQ(User().immobilizedReason, IMMOBILIZED_TRAPPING);
    EXPECT_EQ(User().effectTurnsLeft, 4);
    EXPECT_EQ(Target().volatileStatusFlags, 0) << "a held creature recharges no more";
    // The user still has IMMOBILIZED_TRAPPING from the run before. A second Wrap must therefore
    // leave the count at 1 instead of drawing a new length.
    User().effectTurnsLeft = 1;
    Run(kMoveWrap);
    EXPECT_EQ(User().effectTurnsLeft, 1) << "already holding";
    Reset();
    Run(kMoveHyperBeam);
    EXPECT_EQ(User().volatileStatusFlags, VOLATILE_MUST_RECHARGE);
    Reset();
    Run(kMoveRage);
    EXPECT_EQ(User().volatileStatusFlags, VOLATILE_RAGING);
    EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
}

TEST_F(MoveEffectHandlers, ChargingMovesAndWhereTheyGo) {
    struct Case {
        u8 move;
        u8 effect;
        s32 kind;
        u8 immobilized;
        SlotIds messages;
    };
    // Fly has an effect of its own, but Dig shares kEffectCharge with the three moves below it and
    // still goes out of reach. The kind and the message thus depend on the move number as well as
    // the effect. Tackle, given the same effect, charges without any message.
    const Case cases[] = {
        {kMoveFly,
         kEffectFlyingCharge,
         EFFECT_KIND_FLY_UP,
         IMMOBILIZED_CHARGING | IMMOBILIZED_OUT_OF_REACH,
         {{3, 179}}},
        {kMoveDig, kEffectCharge, EFFECT_KIND_DIG, IMMOBILIZED_CHARGING | IMMOBILIZED_OUT_OF_REACH, {{3, 180}}},
        {13, kEffectCharge, EFFECT_KIND_CHARGE, IMMOBILIZED_CHARGING, {{1, 175}}},
        {143, kEffectCharge, EFFECT_KIND_CHARGE, IMMOBILIZED_CHARGING, {{1, 178}}},
        {kMoveTackle, kEffectCharge, EFFECT_KIND_CHARGE, IMMOBILIZED_CHARGING, {}},
    };
    for (const Case& c : cases) {
        Reset();
        // Move numbers start at 1 and rows at 0. The patch has to come before Run, which picks up
        // the move's effect from this data.
        gMoveData[c.move - 1].effect = c.effect;
        Run(c.move);
        EXPECT_EQ(Kind(), c.kind) << int{c.move};
        EXPECT_EQ(User().immobilizedReason, c.immobilized) << int{c.move};
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << int{c.move};
    }
    // Checks the state left by the last case, Tackle, which has no charging text.
    EXPECT_EQ(mWorld->SlotText(1), "");
}

TEST_F(MoveEffectHandlers, OneHitKnockOutNeedsTheFasterCreature) {
    struct Case {
        u16 userSpeed, targetSpeed;
        u8 failed, critical;
        u16 damage;
    };
    // Equal speed is enough: 60 against 60 succeeds and only a slower user fails. Success sets the
    // damage to 0xFFFF, the largest value its 16 bits hold, and failure leaves it at 0.
    const Case cases[] = {{50, 60, 1, 255, 0}, {60, 60, 0, 2, 0xFFFF}, {70, 60, 0, 2, 0xFFFF}};
    for (const Case& c : cases) {
        Reset();
        User().speed = c.userSpeed;
        Target().speed = c.targetSpeed;
        Run(kMoveFissure);
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, c.failed) << c.userSpeed;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.criticalResult, c.critical) << c.userSpeed;
        EXPECT_EQ(gBattleRecords.battleDamage, c.damage) << c.userSpeed;
    }
}

TEST_F(MoveEffectHandlers, RecoilIsAQuarterOrHalfForMove165AndAtLeastOne) {
    struct Case {
        u8 move;
        u16 damage, hp;
        u16 pending;
    };
    // Tackle divides by four and Struggle by two, both rounding down. 3 / 4 is 0 and is raised to
    // 1, leaving 49; 9 / 2 is 4, leaving 46; 40 / 4 is 10, leaving 40. 400 / 4 is 100, more than
    // the 50 HP there are, so the result stops at 0 instead of wrapping round.
    const Case cases[] = {
        {kMoveTackle, 3, 50, 49}, {kMoveStruggle, 9, 50, 46}, {kMoveTackle, 40, 50, 40}, {kMoveTackle, 400, 50, 0}};
    for (const Case& c : cases) {
        Reset();
        // Only Tackle needs the patch; Struggle runs with the effect its own row already has.
        gMoveData[kMoveTackle - 1].effect = kEffectRecoil;
        User().hp = c.hp;
        Target().hp = 33;
        mWorld->Rt(0).moves[0] = c.move;
        mWorld->Choose(0, 0);
        mWorld->Act(0);
        // Set between Act and the handler, because the recoil is worked out from this value.
        gBattleRecords.battleDamage = c.damage;
        BattleEffect_ExecuteMoveEffect();
        EXPECT_EQ(User().pendingHp, c.pending) << c.damage;
        EXPECT_EQ(User().hp, c.hp) << "the loss is shown later";
        // The target's pending HP must match its current HP, so showing the recoil later does not
        // change the target's bar.
        EXPECT_EQ(Target().pendingHp, 33);
        EXPECT_EQ(Kind(), EFFECT_KIND_RECOIL);
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{14, 185}}));
    }
}

TEST_F(MoveEffectHandlers, DrainsHealHalfTheDamageUpToTheMaximum) {
    struct Case {
        u8 move;
        u16 damage, hp;
        u16 hpAfter;
        int message;
    };
    // Half of 20 adds 10, giving 60. Half of 1 rounds down to 0 and is raised to 1, giving 51.
    // Half of 90 would take 80 to 125, so it is held at the maximum of 100. Dream Eater has its
    // own message, and the text names the target rather than the healed user.
    const Case cases[] = {
        {kMoveAbsorb, 20, 50, 60, 136}, {kMoveDreamEater, 1, 50, 51, 135}, {kMoveAbsorb, 90, 80, 100, 136}};
    for (const Case& c : cases) {
        Reset();
        User().hp = c.hp;
        mWorld->Rt(0).moves[0] = c.move;
        mWorld->Choose(0, 0);
        mWorld->Act(0);
        gBattleRecords.battleDamage = c.damage;
        BattleEffect_ExecuteMoveEffect();
        EXPECT_EQ(User().hp, c.hpAfter);
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{6, c.message}}));
        EXPECT_EQ(mWorld->SlotText(6), "m" + std::to_string(c.message) + ":BO");
    }
}

TEST_F(MoveEffectHandlers, SelfDestructAndFlinch) {
    User().statusCondition = CRIN_STATUS_POISONED;
    User().volatileStatusFlags = VOLATILE_SEEDED | VOLATILE_FOCUSED;
    Run(kMoveSelfDestruct);
    EXPECT_EQ(User().hp, 0);
    EXPECT_EQ(User().statusCondition, 0);
    // Seeding ends with the faint but VOLATILE_FOCUSED stays, so the handler clears chosen bits
    // and not the whole word.
    EXPECT_EQ(User().volatileStatusFlags, VOLATILE_FOCUSED);
    EXPECT_EQ(Kind(), EFFECT_KIND_SELF_DESTRUCT);
    struct Case {
        u8 effect;
        u8 targetVolatile;
        std::initializer_list<u8> rolls;
        bool flinched;
    };
    // The pairs sit on either side of each limit: draws up to 25 flinch for the low chance and up
    // to 76 for the higher one. A substitute stops the effect before any draw is made.
    const Case cases[] = {{kEffectFlinchLow, 0, {25}, true},
                          {kEffectFlinchLow, 0, {26}, false},
                          {kEffectFlinch, 0, {76}, true},
                          {kEffectFlinch, 0, {77}, false},
                          {kEffectFlinch, VOLATILE_SUBSTITUTE, {}, false}};
    for (const Case& c : cases) {
        Reset();
        gMoveData[kMoveBite - 1].effect = c.effect;
        Target().volatileStatusFlags = c.targetVolatile | VOLATILE_MUST_RECHARGE;
        RuleWorld::Random(c.rolls);
        Run(kMoveBite);
        EXPECT_EQ((Target().immobilizedReason & IMMOBILIZED_FLINCHED) != 0, c.flinched) << int{c.effect};
        // The recharge is lifted even when the draw fails to cause a flinch, as with 26 for the
        // low chance. Only the substitute case keeps it, so the column for the target's flags also
        // serves as the expected result here.
        EXPECT_EQ((Target().volatileStatusFlags & VOLATILE_MUST_RECHARGE) != 0, c.targetVolatile != 0);
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(MoveEffectHandlers, GuardFocusAndScreensGoUpOnce) {
    struct Case {
        u8 move;
        u8 volatileBit, uniqueBit;
        int first, again;
    };
    // Guard and Focus set a volatile bit, the screens a unique one. Both words are compared whole,
    // so a bit set in the wrong word would show up.
    const Case cases[] = {{kMoveGuard, VOLATILE_GUARDED, 0, 182, 181},
                          {kMoveFocus, VOLATILE_FOCUSED, 0, 184, 183},
                          {kMoveLightScreen, 0, UNIQUE_SPECIAL_SCREEN, 209, 210},
                          {kMoveReflect, 0, UNIQUE_PHYSICAL_SCREEN, 211, 212}};
    for (const Case& c : cases) {
        Reset();
        Run(c.move);
        EXPECT_EQ(User().volatileStatusFlags, c.volatileBit) << int{c.move};
        EXPECT_EQ(User().uniqueStatusFlags, c.uniqueBit) << int{c.move};
        EXPECT_EQ(Kind(), EFFECT_KIND_FIELD);
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, c.first}})) << int{c.move};
        EXPECT_EQ(mWorld->SlotText(0), "m" + std::to_string(c.first) + ":AL");
        // Runs without a Reset, so the bit from the first use is still set and the refusal message
        // replaces the first one in slot 0.
        Run(c.move);
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, c.again}})) << int{c.move};
    }
    Reset();
    gMoveData[kMoveTackle - 1].effect = kEffectNothingHappens;
    Run(kMoveTackle);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 196}}));
    gMoveData[kMoveTackle - 1].effect = kEffectNoEffect;
    Run(kMoveTackle);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 199}}));
    // The handler is called directly here, so the last move it reads is filled in by hand. That
    // number picks the wording: 100 leads to message 173 and 46 to message 174, which names the
    // target.
    mWorld->Rt(0).moveCache.lastMove = 100;
    Battle_Effect_ForceSwitchOrFlee();
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 173}}));
    EXPECT_EQ(Kind(), EFFECT_KIND_NO_EFFECT);
    mWorld->Rt(0).moveCache.lastMove = 46;
    Battle_Effect_ForceSwitchOrFlee();
    EXPECT_EQ(mWorld->SlotText(0), "m174:BO");
}

TEST_F(MoveEffectHandlers, ASubstituteCostsAQuarterOfTheMaximumHp) {
    struct Case {
        u16 hp, maxHp;
        u8 volatileBefore;
        u16 hpAfter;
        u8 substituteHp;
        int message;
    };
    // The cost is a quarter of the maximum HP, not of the current HP: 100 / 4 = 25. Having exactly
    // 25 is accepted and leaves the user at 0, while 24 is refused with nothing changed. A
    // substitute already standing is refused with a message of its own.
    const Case cases[] = {{100, 100, 0, 75, 25, 215},
                          {25, 100, 0, 0, 25, 215},
                          {24, 100, 0, 24, 0, 214},
                          {100, 100, VOLATILE_SUBSTITUTE, 100, 0, 213}};
    for (const Case& c : cases) {
        Reset();
        User().hp = c.hp;
        User().maxHp = c.maxHp;
        User().volatileStatusFlags = c.volatileBefore;
        User().substituteHp = 0;
        // The flags are compared exactly below, so they start from 0. Only a successful substitute
        // sets them to 0x2800.
        mWorld->P(0).state.flags = 0;
        Run(kMoveSubstitute);
        EXPECT_EQ(User().hp, c.hpAfter) << c.hp;
        EXPECT_EQ(User().substituteHp, c.substituteHp) << c.hp;
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, c.message}})) << c.hp;
        EXPECT_EQ(mWorld->P(0).state.flags, c.message == 215 ? 0x2800 : 0) << c.hp;
        EXPECT_EQ(Kind(), EFFECT_KIND_SUBSTITUTE);
    }
}

TEST_F(MoveEffectHandlers, HealingAndTheHealingSleep) {
    struct Case {
        const char* what;
        u8 move;
        u16 hp;
        u8 status;
        u16 hpAfter;
        u8 statusAfter;
        s32 kind;
        SlotIds messages;
    };
    // Recover adds half the maximum, so 30 becomes 80, and 70 + 50 is held at 100. Rest stores 2
    // in the status, the number of turns to sleep, over any status already there. Its message
    // differs depending on whether a status was replaced.
    const Case cases[] = {
        {"at full HP it fails", kMoveRest, 100, 0, 100, 0, EFFECT_KIND_NOTHING, {{0, 206}}},
        {"half the maximum", kMoveRecover, 30, 0, 80, 0, EFFECT_KIND_HEAL, {{3, 205}}},
        {"no higher than the maximum", kMoveRecover, 70, 0, 100, 0, EFFECT_KIND_HEAL, {{3, 205}}},
        {"sleep for two turns and full HP", kMoveRest, 10, 0, 100, 2, EFFECT_KIND_HEAL, {{0, 204}, {3, 205}}},
        {"the poison replaced", kMoveRest, 10, CRIN_STATUS_POISONED, 100, 2, EFFECT_KIND_HEAL, {{0, 203}, {3, 205}}},
    };
    for (const Case& c : cases) {
        Reset();
        // The sleep count is read back from entry 0, which goes with this roster index.
        mWorld->P(0).state.rosterIndex = 0;
        User().hp = c.hp;
        User().statusCondition = c.status;
        User().restSleepTurns[0] = 0;
        Run(c.move);
        EXPECT_EQ(User().hp, c.hpAfter) << c.what;
        EXPECT_EQ(User().statusCondition, c.statusAfter) << c.what;
        // One column serves both checks: the sleep count equals the status after Rest takes hold,
        // and both are 0 in the other cases.
        EXPECT_EQ(User().restSleepTurns[0], c.statusAfter) << c.what;
        EXPECT_EQ(Kind(), c.kind) << c.what;
        EXPECT_EQ(gBattleRecords.battleTurnFlags.moveFailed, c.kind == EFFECT_KIND_NOTHING ? 1 : 0) << c.what;
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.what;
    }
}

TEST_F(MoveEffectHandlers, ResettingStagesCuresTheFoeButNotTheUser) {
    // Both sides get the same spoiled state, with one stage above the neutral 7 and one below, so
    // any difference afterwards comes from the handler treating user and foe differently.
    for (int side = 0; side < 2; side++) {
        BattleCrinRuntime& rt = mWorld->Rt(side);
        rt.statStages[STAT_ATTACK] = 10;
        rt.statStages[STAT_EVASION] = 2;
        rt.modifiedAttack = 250;
        rt.speed = 5;
        rt.disabledMove = kMoveTackle;
        rt.disabledMoveState = 0x12;
        rt.immobilizedReason = IMMOBILIZED_CONFUSED | IMMOBILIZED_TRAPPING;
        rt.volatileStatusFlags = 0xFF;
        rt.uniqueStatusFlags = 0x0F;
        rt.scaleResize = 1;
        rt.statusCondition = 2;
    }
    // Gives the foe a chosen action, so that its loss can be seen.
    Target().usedMove = kMoveTackle;
    Run(kMoveHaze);
    for (int side = 0; side < 2; side++) {
        const BattleCrinRuntime& rt = mWorld->Rt(side);
        EXPECT_EQ(rt.statStages[STAT_ATTACK], 7);
        EXPECT_EQ(rt.statStages[STAT_EVASION], 7);
        EXPECT_EQ(rt.modifiedAttack, rt.unmodifiedAttack);
        EXPECT_EQ(rt.speed, rt.unmodifiedSpeed);
        EXPECT_EQ(rt.disabledMove, 0);
        EXPECT_EQ(rt.disabledMoveState, 0);
        EXPECT_EQ(rt.immobilizedReason, IMMOBILIZED_TRAPPING);
        // From 0xFF only the bits in 0x87 are cleared and the other four survive. In the same way
        // confusion ends but trapping holds, and of the unique flags only the transformed one
        // remains.
        EXPECT_EQ(rt.volatileStatusFlags, 0x78);
        EXPECT_EQ(rt.uniqueStatusFlags, UNIQUE_TRANSFORMED);
        EXPECT_EQ(rt.scaleResize, 0);
    }
    EXPECT_EQ(User().statusCondition, 2);
    EXPECT_EQ(Target().statusCondition, 0);
    EXPECT_EQ(Target().usedMove, MOVE_NONE_THIS_TURN) << "a sleeping foe loses its action";
    EXPECT_EQ(Kind(), EFFECT_KIND_RESET);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 202}}));
}

TEST_F(MoveEffectHandlers, TypeCopyAndTransformation) {
    Target().type1 = TYPE_FIRE;
    Target().type2 = kTypeRock;
    // A target out of reach makes the copy fail, so the user keeps its Normal type until the flag
    // is cleared for the second run.
    Target().immobilizedReason = IMMOBILIZED_OUT_OF_REACH;
    Run(kMoveConversion);
    EXPECT_EQ(User().type1, TYPE_NORMAL);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 201}}));
    Target().immobilizedReason = 0;
    Run(kMoveConversion);
    EXPECT_EQ(User().type1, TYPE_FIRE);
    EXPECT_EQ(User().type2, kTypeRock);
    EXPECT_EQ(mWorld->SlotText(0), "m200:BO");

    Reset();
    // These values differ from the user's own, so a copied field can be told from a kept one.
    mWorld->BringIn(1, {.species = kSpeciesRock,
                        .level = 20,
                        .moves = {kMoveTackle, kMoveGrowl, kMoveEmber, 0},
                        .hp = 40,
                        .maxHp = 60,
                        .attack = 77,
                        .defense = 88,
                        .speed = 99,
                        .special = 111,
                        .nickname = "BO"});
    Target().statStages[STAT_SPEED] = 9;
    Target().genes = 0xABCD;
    User().hp = 71;
    Run(kMoveTransform);
    EXPECT_EQ(Kind(), EFFECT_KIND_TRANSFORM);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{3, 207}}));
    EXPECT_EQ(mWorld->SlotText(3), "m207:AL:BO");
    EXPECT_EQ(User().uniqueStatusFlags, UNIQUE_TRANSFORMED);
    EXPECT_EQ(mWorld->P(0).state.transformSpecies, kSpeciesRock);
    // The whole move list is replaced, including slot 0, where Run had put Transform itself. Each
    // filled slot gets 5 MP and the empty one 0.
    EXPECT_EQ(std::to_array(User().moves), (std::array<u8, 4>{kMoveTackle, kMoveGrowl, kMoveEmber, 0}));
    EXPECT_EQ(std::to_array(User().mp), (std::array<u8, 4>{5, 5, 5, 0}));
    EXPECT_EQ(User().type1, kTypeRock);
    EXPECT_EQ(User().genes, 0xABCD);
    EXPECT_EQ(User().modifiedDefense, 88);
    EXPECT_EQ(User().unmodifiedSpecial, 111);
    EXPECT_EQ(User().statStages[STAT_SPEED], 9);
    EXPECT_EQ(User().hp, 71) << "its own HP, maximum HP and level stay";
    EXPECT_EQ(User().maxHp, 100);
    EXPECT_EQ(User().level, 50);
    // A transformed foe passes on the species it shows.
    Reset();
    Target().uniqueStatusFlags = UNIQUE_TRANSFORMED;
    mWorld->P(1).state.transformSpecies = kSpeciesFast;
    Run(kMoveTransform);
    EXPECT_EQ(mWorld->P(0).state.transformSpecies, kSpeciesFast);
}

TEST_F(MoveEffectHandlers, MimicCopiesAFoesMoveIntoTheSelectedSlot) {
    mWorld->BringIn(1, {.moves = {kMoveThunder, 0, 0, 0}, .nickname = "BO"});
    // An unusual amount, so that a refill or a copied MP value would be noticed.
    User().mp[0] = 7;
    RuleWorld::Random({0});
    Run(kMoveMimic);
    EXPECT_EQ(User().moves[0], kMoveThunder);
    EXPECT_EQ(User().mp[0], 7) << "the slot's MP stays";
    EXPECT_EQ(mWorld->SlotText(0), "m192:AL:mv85");
    // A foe with no move at all has nothing to copy: the draw would never end.
    Reset();
    std::fill(std::begin(Target().moves), std::end(Target().moves), 0);
    RuleWorld::Random({0});
    Run(kMoveMimic);
    // Slot 0 still holds the move Run wrote there, and the message is the same one a miss gives.
    EXPECT_EQ(User().moves[0], kMoveMimic);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 193}}));
    // A miss copies nothing.
    Reset();
    RuleWorld::Random({255});
    Run(kMoveMimic);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 193}}));
}

TEST_F(MoveEffectHandlers, DisableTakesAFilledSlotForOneToEightTurns) {
    struct Case {
        const char* what;
        std::array<u8, 4> foeMoves;
        u8 alreadyDisabled;
        std::initializer_list<u8> rolls;
        u8 state;
        u8 move;
        s32 kind;
        SlotIds messages;
    };
    // The first draw decides the hit, further draws pick a slot until a filled one comes up, and
    // the last one plus 1 is the number of turns. In the first case 0 hits, slots 1 and 3 are
    // empty, slot 2 holds Ember and 7 gives eight turns. The state packs the slot into the high
    // four bits and the turns into the low four: 0x28. The refused cases still use up the hit
    // draw.
    const Case cases[] = {
        {"slot 2 drawn after two empty ones",
         {kMoveTackle, 0, kMoveEmber, 0},
         0,
         {0, 1, 3, 2, 7},
         0x28,
         kMoveEmber,
         EFFECT_KIND_DISABLE,
         {{0, 197}}},
        {"slot 0 for one turn",
         {kMoveTackle, 0, 0, 0},
         0,
         {0, 0, 0},
         0x01,
         kMoveTackle,
         EFFECT_KIND_DISABLE,
         {{0, 197}}},
        {"already disabled",
         {kMoveTackle, 0, 0, 0},
         kMoveTackle,
         {0},
         0x11,
         kMoveTackle,
         EFFECT_KIND_NO_EFFECT,
         {{0, 198}}},
        {"a miss", {kMoveTackle, 0, 0, 0}, 0, {255}, 0, 0, EFFECT_KIND_NO_EFFECT, {{0, 198}}},
        {"no move to disable", {0, 0, 0, 0}, 0, {0}, 0, 0, EFFECT_KIND_NO_EFFECT, {{0, 198}}},
    };
    for (const Case& c : cases) {
        Reset();
        std::copy(c.foeMoves.begin(), c.foeMoves.end(), Target().moves);
        Target().disabledMove = c.alreadyDisabled;
        // A new disable of slot 0 would leave the high four bits at 0, so 0x11 still being there
        // shows that the old state was kept.
        Target().disabledMoveState = c.alreadyDisabled != 0 ? 0x11 : 0;
        RuleWorld::Random(c.rolls);
        Run(kMoveDisable);
        EXPECT_EQ(Target().disabledMoveState, c.state) << c.what;
        EXPECT_EQ(Target().disabledMove, c.move) << c.what;
        EXPECT_EQ(Kind(), c.kind) << c.what;
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.what;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(MoveEffectHandlers, SeedsTakeOnlyOnAFoeThatIsNeitherGrassNorSeeded) {
    struct Case {
        const char* what;
        u8 species;
        u8 volatileFlags;
        u8 roll;
        // Whether the foe is seeded at the end, not whether this move did it: a foe seeded
        // beforehand counts as true although the move fails.
        bool seeded;
        int message;
    };
    const Case cases[] = {{"seeded", kSpeciesNormal, 0, 0, true, 194},
                          {"Grass", kSpeciesGrass, 0, 0, false, 195},
                          {"already seeded", kSpeciesNormal, VOLATILE_SEEDED, 0, true, 195},
                          {"a miss", kSpeciesNormal, 0, 255, false, 195}};
    for (const Case& c : cases) {
        Reset();
        // Brings the foe in again after Reset, since its species decides whether it is a Grass
        // type.
        mWorld->BringIn(1, {.species = c.species, .nickname = "BO"});
        Target().volatileStatusFlags = c.volatileFlags;
        RuleWorld::Random({c.roll});
        Run(kMoveLeechSeed);
        EXPECT_EQ((Target().volatileStatusFlags & VOLATILE_SEEDED) != 0, c.seeded) << c.what;
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, c.message}})) << c.what;
        EXPECT_EQ(mWorld->SlotText(0), "m" + std::to_string(c.message) + ":BO") << c.what;
        // Only a newly planted seed shows the field effect, so the foe must be seeded now and have
        // had no flags before.
        EXPECT_EQ(Kind(), c.seeded && c.volatileFlags == 0 ? EFFECT_KIND_FIELD : EFFECT_KIND_NO_EFFECT) << c.what;
    }
}

} // namespace
