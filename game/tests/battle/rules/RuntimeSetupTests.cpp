/*
 * Checks how a creature moves between its roster entry, which outlives a switch, and the runtime
 * copy that a battle works on. Initialisation fills the runtime copy from the roster, repairing
 * the move list in both, while MP, HP and status travel back through separate calls. Most tests
 * put deliberately wrong values into the runtime copy or the roster first, so that an expected
 * value can come from nowhere but the call under test. Tables, records and participants are shared
 * globals or world state, so a case sets up its creature before calling the rule.
 */
#include "game/battle/rules/runtime_setup.h"

#include "fakes/BattleRuleTest.h"
#include "fakes/LogCapture.h"
#include "game/audio/announcer.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace BattleTesting;

using RuntimeSetup = RuleTest;

// The first empty slot ends the move list. Tackle, 0, Ember, Thunder becomes Tackle, 0, 0, 0, and
// the roster is rewritten the same way, so slot numbers mean the same move in both copies.
TEST_F(RuntimeSetup, ComingInCopiesTheRosterCreatureAndMakesEmptySlotsTrailing) {
    struct Case {
        const char* what;
        std::array<u8, 4> rosterMoves;
        std::array<u8, 4> moves; // both copies after
        std::array<u8, 4> runtimeMp;
    };
    const Case cases[] = {
        {"a gap empties every later slot",
         {kMoveTackle, 0, kMoveEmber, kMoveThunder},
         {kMoveTackle, 0, 0, 0},
         {10, 0, 0, 0}},
        {"an id past the move table keeps its id but no MP",
         {kMoveTackle, 200, 0, 0},
         {kMoveTackle, 200, 0, 0},
         {10, 0, 0, 0}},
        {"four moves",
         {kMoveTackle, kMoveEmber, kMoveThunder, kMoveGrowl},
         {kMoveTackle, kMoveEmber, kMoveThunder, kMoveGrowl},
         {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        BattleCrin& crin = mWorld->PutCrin(0, 0, {.species = kSpeciesFire, .moves = c.rosterMoves});
        // Every slot gets 10 MP, even an empty one or one holding id 200. The zeros expected in
        // the runtime copy therefore come from the initialisation and not from a roster that had
        // no MP to give.
        for (int slot = 0; slot < 4; slot++) {
            crin.mp[slot] = 10;
        }
        ActiveVorplin& p = mWorld->P(0);
        // Eight stages are filled with a stale 3; the first and the last are checked below to show
        // that the whole row is reset.
        std::memset(p.state.runtime.statStages, 3, 8);
        Battle_InitVorplinRuntimeState(&p);
        const BattleCrinRuntime& rt = p.state.runtime;
        EXPECT_EQ(std::to_array(rt.moves), c.moves) << c.what;
        EXPECT_EQ(std::to_array(crin.moves), c.moves) << c.what;
        EXPECT_EQ(std::to_array(rt.mp), c.runtimeMp) << c.what;
        EXPECT_EQ(rt.species, kSpeciesFire) << c.what;
        EXPECT_EQ(rt.baseHp, 39) << c.what;
        EXPECT_EQ(rt.statStages[0], STAT_STAGE_NEUTRAL) << c.what;
        EXPECT_EQ(rt.statStages[7], STAT_STAGE_NEUTRAL) << c.what;
    }
}

TEST_F(RuntimeSetup, ParalysisAndBurnCutTheWorkingStatsButNotTheUnmodifiedOnes) {
    struct Case {
        u8 status;
        u16 speed, attack;
        u16 fightingSpeed, fightingAttack;
    };
    // Paralysis divides speed by 4 and a burn divides attack by 2, both rounding down but never
    // below 1: speed 3 gives 0 and is lifted to 1, 9 gives 2; attack 1 stays 1, 7 gives 3. Poison
    // changes neither.
    const Case cases[] = {
        {CRIN_STATUS_PARALYSED, 3, 100, 1, 100}, {CRIN_STATUS_PARALYSED, 4, 100, 1, 100},
        {CRIN_STATUS_PARALYSED, 9, 100, 2, 100}, {CRIN_STATUS_BURNED, 9, 1, 9, 1},
        {CRIN_STATUS_BURNED, 9, 7, 9, 3},        {CRIN_STATUS_POISONED, 9, 7, 9, 7},
    };
    for (const Case& c : cases) {
        mWorld->BringIn(1, {.attack = c.attack, .speed = c.speed, .status = c.status});
        const BattleCrinRuntime& rt = mWorld->Rt(1);
        EXPECT_EQ(rt.speed, c.fightingSpeed) << int{c.status} << " speed " << c.speed;
        EXPECT_EQ(rt.modifiedAttack, c.fightingAttack) << int{c.status} << " attack " << c.attack;
        // The unmodified values keep the full stat even when the working one has been cut.
        EXPECT_EQ(rt.unmodifiedSpeed, c.speed);
        EXPECT_EQ(rt.unmodifiedAttack, c.attack);
    }
}

TEST_F(RuntimeSetup, ASpeciesOutsideTheTableHasNoBaseHp) {
    Fakes::LogCapture log;
    for (const u8 species : {u8{0}, u8{152}, u8{255}}) {
        BattleCrin& crin = mWorld->PutCrin(0, 0, {});
        // The id is overwritten in the roster entry itself, so the initialisation meets it just as
        // it would meet a bad stored creature. The id is still copied; only the base HP falls back
        // to 0.
        crin.species.id = species;
        Battle_InitVorplinRuntimeState(&mWorld->P(0));
        EXPECT_EQ(mWorld->Rt(0).species, species);
        EXPECT_EQ(mWorld->Rt(0).baseHp, 0) << int{species};
    }
    // Three bad ids go through, yet the message is expected once in total, not once per creature.
    EXPECT_EQ(log.Count("has no species record"), 1u);
}

TEST_F(RuntimeSetup, ComingInTellsTheAnnouncerTheRosterHp) {
    mWorld->BringIn(1, {.hp = 61, .maxHp = 90});
    EXPECT_EQ(Announcer_GetHp(1), 61);
    EXPECT_EQ(Announcer_GetMaxHp(1), 90);
}

TEST_F(RuntimeSetup, MpIsSpentInBothCopiesUnlessTheMoveCostsNone) {
    struct Case {
        const char* what;
        u8 immobilized, volatileFlags, unique;
        u8 move;
        u8 runtimeMp, rosterMp;
    };
    // Both copies start at 10, so 9 means spent and 10 means free. A transformed creature pays
    // from the runtime copy alone, because its borrowed moves are not the ones in the roster.
    const Case cases[] = {
        {"an ordinary move", 0, 0, 0, kMoveEmber, 9, 9},
        {"transformed: only the runtime copy", 0, 0, UNIQUE_TRANSFORMED, kMoveEmber, 9, 10},
        {"move 165", 0, 0, 0, kMoveStruggle, 10, 10},
        {"storing", IMMOBILIZED_STORING, 0, 0, kMoveEmber, 10, 10},
        {"rampaging", IMMOBILIZED_RAMPAGING, 0, 0, kMoveEmber, 10, 10},
        {"a multi-hit move going on", IMMOBILIZED_MULTI_HIT, 0, 0, kMoveEmber, 10, 10},
        {"raging", 0, VOLATILE_RAGING, 0, kMoveEmber, 10, 10},
    };
    for (const Case& c : cases) {
        mWorld->BringIn(0, {.moves = {kMoveTackle, c.move, 0, 0}});
        BattleCrinRuntime& rt = mWorld->Rt(0);
        rt.immobilizedReason = c.immobilized;
        rt.volatileStatusFlags = c.volatileFlags;
        rt.uniqueStatusFlags = c.unique;
        mWorld->Choose(0, 1);
        Battle_DecrementMp(0);
        EXPECT_EQ(rt.mp[1], c.runtimeMp) << c.what;
        EXPECT_EQ(mWorld->Roster(0).vorplinPicked[0].mp[1], c.rosterMp) << c.what;
        // The unchosen slot keeps its 10, so the cost lands on the selected slot alone.
        EXPECT_EQ(rt.mp[0], 10) << c.what;
    }
}

TEST_F(RuntimeSetup, MpNeverRunsIntoTheMoveBoostBits) {
    mWorld->BringIn(0, {.moves = {kMoveTackle, kMoveEmber, 0, 0}});
    BattleCrin& crin = mWorld->Roster(0).vorplinPicked[0];
    BattleCrinRuntime& rt = mWorld->Rt(0);
    // One Move Boost used (bit 6) and no MP left; the other slot 63 MP with none.
    rt.mp[1] = crin.mp[1] = 0x40;
    rt.mp[0] = crin.mp[0] = 0x3F;
    mWorld->Choose(0, 1);
    // A plain subtraction would turn 0x40 into 0x3F: the used boost would vanish and 63 MP appear.
    // With the low six bits at 0, the byte has to stay as it is.
    Battle_DecrementMp(0);
    EXPECT_EQ(rt.mp[1], 0x40);
    EXPECT_EQ(crin.mp[1], 0x40);
    mWorld->Choose(0, 0);
    mWorld->Act(0);
    // The opposite edge: adding 1 to 0x3F would carry into bit 6 and give 0x40, one boost and no
    // MP. The refund takes no side as an argument, hence the Act call before it.
    Battle_RefundSelectedMoveMp();
    EXPECT_EQ(rt.mp[0], 0x3F);
    EXPECT_EQ(crin.mp[0], 0x3F);
}

TEST_F(RuntimeSetup, RefundGivesBackWhatTheMoveTook) {
    mWorld->BringIn(1, {.moves = {kMoveTackle, kMoveMirror, 0, 0}});
    mWorld->Choose(1, 1);
    mWorld->Act(1);
    Battle_DecrementMp(1);
    EXPECT_EQ(mWorld->Rt(1).mp[1], 9);
    Battle_RefundSelectedMoveMp();
    EXPECT_EQ(mWorld->Rt(1).mp[1], 10);
    EXPECT_EQ(mWorld->Roster(1).vorplinPicked[0].mp[1], 10);
}

TEST_F(RuntimeSetup, ASelectedSlotPastTheFourChangesNoMp) {
    Fakes::LogCapture log;
    mWorld->BringIn(0, {});
    const BattleCrin before = mWorld->Roster(0).vorplinPicked[0];
    // Valid slots are 0 to 3, so 4 is the first index past the end. It is written straight into
    // the state together with a used move.
    mWorld->P(0).state.selectedMoveIndex = 4;
    mWorld->Rt(0).usedMove = kMoveTackle;
    Battle_DecrementMp(0);
    // The whole roster creature is compared, so a write that strays past the MP bytes into a
    // neighbouring field also fails the test.
    EXPECT_EQ(std::memcmp(&before, &mWorld->Roster(0).vorplinPicked[0], sizeof before), 0);
    EXPECT_TRUE(log.Contains("selected move slot 4 is no slot"));
}

TEST_F(RuntimeSetup, HpFlowsBackToTheRosterOnePointAFrame) {
    mWorld->BringIn(0, {.hp = 10});
    ActiveVorplin& p = mWorld->P(0);
    p.state.runtime.hp = 7;
    gBattleParticipants.otherVorplin = &mWorld->P(1);
    std::vector<std::pair<u16, s32>> frames;
    for (int frame = 0; frame < 5; frame++) {
        // Each call moves the roster HP one point towards the runtime HP: 10 goes to 9, 8, then 7.
        // The result turns 1 in the very call that reaches 7 and stays 1 afterwards, with no
        // overshoot.
        const s32 settled = Battle_StepPartyHpToDisplay(&p);
        frames.emplace_back(mWorld->Roster(0).vorplinPicked[0].hp, settled);
    }
    EXPECT_EQ(frames, (std::vector<std::pair<u16, s32>>{{9, 0}, {8, 0}, {7, 1}, {7, 1}, {7, 1}}));
    p.state.runtime.hp = 40;
    // Unlike the stepping call, this one copies the HP at once, from 7 straight to 40.
    Battle_SyncHpToRoster(&p);
    EXPECT_EQ(mWorld->Roster(0).vorplinPicked[0].hp, 40);
    p.state.runtime.statusCondition = CRIN_STATUS_BURNED;
    ActiveVorplin_CommitPendingStatus(&p);
    EXPECT_EQ(mWorld->Roster(0).vorplinPicked[0].statusCondition, CRIN_STATUS_BURNED);
}

TEST_F(RuntimeSetup, AMoveIdOutsideTheTableLoadsAMoveOfNothing) {
    Fakes::LogCapture log;
    mWorld->BringIn(0, {});
    for (const u8 move : {u8{0}, u8{166}, u8{254}}) {
        BattleCrinRuntime& rt = mWorld->Rt(0);
        rt.usedMove = move;
        // The cache starts with nonzero values, so the zeros below prove that a bad id overwrites
        // it instead of leaving the previous move's data behind.
        rt.moveCache = {1, 2, 3, 4, 5, 6};
        gBattleRecords.battleUser = &rt;
        Battle_LoadMoveCache();
        EXPECT_EQ(rt.moveCache.effect, 0) << int{move};
        EXPECT_EQ(rt.moveCache.power, 0) << int{move};
    }
    EXPECT_EQ(log.Count("has no move record"), 1u);
    mWorld->Rt(0).usedMove = kMoveEmber;
    // The loader finds its creature through battleUser, which still points at side 0 from the
    // loop.
    Battle_LoadMoveCache();
    EXPECT_EQ(mWorld->Rt(0).moveCache.effect, kEffectBurnLow);
    EXPECT_EQ(mWorld->Rt(0).moveCache.power, 40);
}

TEST_F(RuntimeSetup, ACreatureComingInStartsCleanAndItsFoeLetsGo) {
    mWorld->BringIn(0, {.nickname = "AL"});
    mWorld->BringIn(1, {.hp = 60, .maxHp = 100, .nickname = "BO"});
    BattleCrinRuntime& foe = mWorld->Rt(1);
    // Two reasons are set together to show that just the trapping bit is dropped; the foe's
    // confusion survives the switch.
    foe.immobilizedReason = IMMOBILIZED_TRAPPING | IMMOBILIZED_CONFUSED;
    foe.lastMove = kMoveWrap;
    BattleCrinRuntime& old = mWorld->Rt(0);
    old.volatileStatusFlags = VOLATILE_SUBSTITUTE | VOLATILE_SEEDED;
    old.uniqueStatusFlags = UNIQUE_TRANSFORMED;
    old.disabledMove = kMoveTackle;
    old.disabledMoveState = 0x13;
    old.confusionTurnsLeft = 3;
    mWorld->PutCrin(0, 1, {.species = kSpeciesWater, .hp = 80, .nickname = "CY"});
    ActiveVorplin& p = mWorld->P(0);
    // The roster index must point at the new creature before the call, since that is the entry the
    // runtime copy is filled from.
    p.state.rosterIndex = 1;
    p.state.foeHpBeforeMove = 100;
    p.modelTransform.translation = {1, 2, 3};
    ActiveVorplin_BeginBattle(&p);
    const BattleCrinRuntime& rt = mWorld->Rt(0);
    EXPECT_EQ(rt.species, kSpeciesWater);
    EXPECT_EQ(rt.hp, 80);
    EXPECT_EQ(rt.volatileStatusFlags, 0);
    EXPECT_EQ(rt.uniqueStatusFlags, 0);
    EXPECT_EQ(rt.disabledMove, 0);
    EXPECT_EQ(rt.disabledMoveState, 0);
    EXPECT_EQ(rt.confusionTurnsLeft, 3) << "counters stay; the cleared bits make them meaningless";
    EXPECT_EQ(foe.immobilizedReason, IMMOBILIZED_CONFUSED);
    EXPECT_EQ(foe.lastMove, 0);
    EXPECT_EQ(p.modelTransform.translation.x, 0.0f);
    EXPECT_EQ(rt.pendingHp, 0xFFFF);
    EXPECT_EQ(p.state.foeHpBeforeMove, 60) << "noted for the next damage comment";
    // The leaving creature took 40 of 100: lost = 40 x 25 / 25 = 40 (message 39); the foe stands at 60 % (34).
    EXPECT_EQ(mWorld->SlotIds(), (std::vector<std::pair<int, int>>{{0, 34}, {5, 39}}));
    EXPECT_EQ(mWorld->SlotText(0), "m34:CY");
}

} // namespace
