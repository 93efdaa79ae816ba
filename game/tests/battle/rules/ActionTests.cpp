/*
 * Runs creatures' battle actions, mostly whole ones through Battle_ResolveCrinAction, and compares
 * what they leave behind: HP, MP, status flags, faint state and numbered message slots. The
 * fixture brings in one creature per side; a test then adjusts the runtime records, scripts the
 * random bytes with RuleWorld::Random and calls Resolve. The bytes must stand in the order the
 * rules draw them: for an ordinary attack critical hit, random factor, hit test, then a draw of
 * the effect. RandomLeft and ExtraDraws tell whether fewer or more were drawn. State carries over
 * between Resolve calls, which the multi-turn tests rely on.
 */
#include "game/battle/rules/action.h"

#include "fakes/BattleRuleTest.h"
#include "fakes/LogCapture.h"
#include "game/battle/rules/faint.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BattleTesting;

// Rolls of an ordinary hit: no critical hit, the random factor at its top, the hit test passed.
constexpr u8 kNoCritical = 255;
// Critical hits and hit tests succeed when the roll is below a threshold, so 255 is no critical
// hit and 0 passes the hit test. The factor is a fraction of 255, so 255 leaves the damage whole.
constexpr u8 kFullDamage = 255;
constexpr u8 kHits = 0;

// The expected numbers rest on the defaults of BringIn: level 50, 100 HP, attack and defense 100,
// 10 MP, and a type that gives Tackle the same-type bonus. Tackle then does 19 + 19 / 2 = 28 and
// leaves 72.
class Actions : public RuleTest {
protected:
    // The base class goes first because mWorld is used right after it. A test that needs another
    // species, move or HP brings its side in again.
    void SetUp() override {
        RuleTest::SetUp();
        mWorld->BringIn(0, {.nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
    }
    // Side `side` resolves its action with the move in `slot`.
    void Resolve(int side, int slot = 0) {
        mWorld->Choose(side, slot);
        mWorld->Scene().actingSide = static_cast<u16>(side);
        // Messages of an earlier action would still stand in their slots. Clearing them here lets
        // a test compare SlotIds with this action alone, also when it resolves several in a row.
        mWorld->ClearSlots();
        Battle_ResolveCrinAction();
    }
};

// The result is 0 when the first argument moves first and 1 when the second does. Moves 98 and 68
// are settled ahead of speed, so move 98 at speed 10 beats a speed of 90; when both use 98, the
// speeds decide again. Equal speeds cost one random byte, of which the top bit decides.
TEST_F(Actions, MoveOrderBySpecialMovesThenSpeedThenARandomBit) {
    struct Case {
        const char* what;
        u8 moveA, moveB;
        u16 speedA, speedB;
        std::initializer_list<u8> rolls;
        u16 first;
    };
    const Case cases[] = {
        {"the faster first", kMoveTackle, kMoveTackle, 90, 80, {}, 0},
        {"move 98 goes first whatever the speed", kMoveTackle, kMoveQuickAttack, 90, 10, {}, 1},
        {"move 68 goes last", kMoveCounter, kMoveTackle, 90, 10, {}, 1},
        {"both move 98: speed decides", kMoveQuickAttack, kMoveQuickAttack, 10, 90, {}, 1},
        {"equal speed: bit 7 clear, a first", kMoveTackle, kMoveTackle, 50, 50, {0x7F}, 0},
        {"equal speed: bit 7 set, b first", kMoveTackle, kMoveTackle, 50, 50, {0x80}, 1},
    };
    for (const Case& c : cases) {
        mWorld->Rt(0).usedMove = c.moveA;
        mWorld->Rt(1).usedMove = c.moveB;
        mWorld->Rt(0).speed = c.speedA;
        mWorld->Rt(1).speed = c.speedB;
        RuleWorld::Random(c.rolls);
        EXPECT_EQ(Battle_DetermineMoveOrder(&mWorld->P(0), &mWorld->P(1)), c.first) << c.what;
        // A byte left over would mean that a tie was settled without its draw. The ExtraDraws
        // check after the loop covers the reverse, a draw where speed or move had already decided.
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(Actions, ADamagingMoveWithTheChartTheRandomFactorAndItsMessages) {
    mWorld->BringIn(0, {.species = kSpeciesWater, .moves = {kMoveWaterGun, 0, 0, 0}, .nickname = "AL"});
    mWorld->BringIn(1, {.species = kSpeciesFire, .nickname = "BO"});
    // Base 17 + 2, the same-type bonus 28, Water against Fire 56, the random factor 217: 47.
    RuleWorld::Random({kNoCritical, 217, kHits});
    Resolve(0);
    // Fractions are dropped at each step: 19 + 9 = 28, doubled to 56, and 56 x 217 / 255 = 47, so
    // 100 - 47 leaves 53.
    EXPECT_EQ(mWorld->Rt(1).hp, 53);
    EXPECT_EQ(gBattleRecords.battleTurnFlags.attackLanded, 1);
    // Bit 7 marks the same-type bonus; the lower seven bits hold the chart factor in tenths, so 20
    // means x2.
    EXPECT_EQ(gBattleRecords.battleTurnFlags.effectiveness, 0x80 | 20);
    EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_NONE);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 41}, {1, 22}}));
    EXPECT_EQ(mWorld->SlotText(1), "m22:AL:mv55");
    EXPECT_EQ(mWorld->Rt(0).mp[0], 9);
    EXPECT_EQ(mWorld->Rt(0).lastMove, kMoveWaterGun);
    EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// The roster record is filled with recognisable values, then a whole action and both write-backs
// run over it. Comparing raw bytes instead of chosen fields also catches a write that strays into
// a neighbouring field.
TEST_F(Actions, AnActionKeepsEveryRosterByteTheBattleDoesNotOwn) {
    BattleCrin& crin = mWorld->Roster(1).vorplinPicked[0];
    crin.otId = 0xBEEF;
    crin.exp = 123456;
    crin.statExp[2] = 777;
    crin.genes = 0x1234;
    std::memcpy(crin.otName, "TRAINERNAME12", 13);
    std::memcpy(crin.tobikOtNameHead, "\x01\x02\x03", 3);
    crin.faintBatch = 0;
    // The copy has to be taken after the fields are filled. Later on only side 0 is brought in
    // again, so BO's record stays the one that was copied.
    const BattleCrin before = crin;
    mWorld->BringIn(0, {.moves = {kMoveEmber, 0, 0, 0}, .nickname = "AL"});
    // The fourth byte is Ember's draw for a burn: 0 burns, while the 200 in the mirror test does
    // not.
    RuleWorld::Random({kNoCritical, kFullDamage, kHits, 0});
    Resolve(0);
    ActiveVorplin_CommitPendingStatus(&mWorld->P(1));
    Battle_SyncHpToRoster(&mWorld->P(1));
    // Without these two checks the comparison below would also pass for an action that changed
    // nothing.
    ASSERT_EQ(crin.statusCondition, CRIN_STATUS_BURNED);
    ASSERT_LT(crin.hp, before.hp);
    BattleCrin expected = before;
    expected.hp = crin.hp;
    expected.statusCondition = crin.statusCondition;
    EXPECT_EQ(std::memcmp(&expected, &crin, sizeof crin), 0);
}

// Each row but the last sets one obstacle; the last shows a paralysed creature getting its move
// through. Apart from paralysis the obstacles take no random byte, so their scripts are empty.
// Sleep is a turn count in the status: 2 falls to 1 with message 5, and 1 falls to 0 with message
// 6, yet the waking creature still loses that turn. Paralysis costs the turn at a roll of 62 and
// lets it act at 63.
TEST_F(Actions, WhatKeepsACreatureFromActing) {
    struct Case {
        const char* what;
        u8 status;
        u8 immobilized, volatileFlags, foeImmobilized;
        u8 disabledMove;
        std::initializer_list<u8> rolls;
        SlotIds messages;
        s32 kind;
        u8 statusAfter;
    };
    const Case cases[] = {
        {"asleep", 2, 0, 0, 0, 0, {}, {{0, 5}}, EFFECT_KIND_CANNOT_ACT, 1},
        {"waking up", 1, 0, 0, 0, 0, {}, {{0, 6}}, EFFECT_KIND_CANNOT_ACT, 0},
        {"frozen", CRIN_STATUS_FROZEN, 0, 0, 0, 0, {}, {{0, 7}}, EFFECT_KIND_CANNOT_ACT, CRIN_STATUS_FROZEN},
        {"held by the foe", 0, 0, 0, IMMOBILIZED_TRAPPING, 0, {}, {{0, 8}}, EFFECT_KIND_CANNOT_ACT, 0},
        {"flinched", 0, IMMOBILIZED_FLINCHED, 0, 0, 0, {}, {{0, 9}}, EFFECT_KIND_NOTHING, 0},
        {"recharging", 0, 0, VOLATILE_MUST_RECHARGE, 0, 0, {}, {{0, 10}}, EFFECT_KIND_CANNOT_ACT, 0},
        {"its move disabled", 0, 0, 0, 0, kMoveTackle, {}, {{0, 15}}, EFFECT_KIND_CANNOT_ACT, 0},
        {"fully paralysed",
         CRIN_STATUS_PARALYSED,
         0,
         0,
         0,
         0,
         {62},
         {{0, 16}},
         EFFECT_KIND_FULLY_PARALYSED,
         CRIN_STATUS_PARALYSED},
        {"paralysed but acting",
         CRIN_STATUS_PARALYSED,
         0,
         0,
         0,
         0,
         {63, kNoCritical, kFullDamage, kHits},
         {{1, 20}},
         EFFECT_KIND_NONE,
         CRIN_STATUS_PARALYSED},
    };
    for (const Case& c : cases) {
        mWorld->BringIn(0, {.status = c.status, .nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
        BattleCrinRuntime& user = mWorld->Rt(0);
        user.immobilizedReason = c.immobilized;
        user.volatileStatusFlags = c.volatileFlags;
        user.disabledMove = c.disabledMove;
        user.disabledMoveState = c.disabledMove != 0 ? 0x03 : 0;
        user.lastMove = kMoveGrowl;
        // The trapping flag sits on the creature that holds, not on the one held, so this row has
        // to set it on the foe.
        mWorld->Rt(1).immobilizedReason = c.foeImmobilized;
        RuleWorld::Random(c.rolls);
        Resolve(0);
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.what;
        EXPECT_EQ(mWorld->Scene().moveEffectKind, c.kind) << c.what;
        EXPECT_EQ(user.statusCondition, c.statusAfter) << c.what;
        // Flinching and recharging are used up by one action, so both flags must be gone after
        // every row, whether or not the row set them.
        EXPECT_EQ(user.immobilizedReason & IMMOBILIZED_FLINCHED, 0) << c.what;
        EXPECT_EQ(user.volatileStatusFlags & VOLATILE_MUST_RECHARGE, 0) << c.what;
        // Tackle with the same-type bonus: 28.
        EXPECT_EQ(mWorld->Rt(1).hp, c.kind == EFFECT_KIND_NONE ? 72 : 100) << c.what;
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << c.what;
    }
    // The last row acts, so slot 0, where the refusals were written, must be empty again.
    EXPECT_EQ(mWorld->SlotText(0), "");
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// A confused creature first counts its confusion down. If that ends it, the creature acts;
// otherwise one random byte decides, and 128 makes it hit itself while 127 lets it act. The three
// actions below share one world, so the counter runs from 3 to 2 to 1 before it is set by hand.
TEST_F(Actions, ConfusionMakesItHitItselfWithAPlainPhysicalBlow) {
    BattleCrinRuntime& user = mWorld->Rt(0);
    user.immobilizedReason = IMMOBILIZED_CONFUSED | IMMOBILIZED_TRAPPING;
    user.confusionTurnsLeft = 3;
    user.modifiedDefense = 200;
    // 50 doubled by the physical screen is 100, so the Tackle that gets through further down does
    // its usual 28 and leaves 72.
    mWorld->Rt(1).modifiedDefense = 50;
    mWorld->Rt(1).uniqueStatusFlags = UNIQUE_PHYSICAL_SCREEN;
    RuleWorld::Random({128});
    Resolve(0);
    // Power 40 against its own defense, doubled by the foe's screen: 100 x 40 x 22 / 400 / 50 + 2 = 6.
    EXPECT_EQ(user.hp, 94);
    EXPECT_EQ(mWorld->Rt(1).hp, 100) << "the chosen move is not used";
    // The blow was worked out with the user's defense of 200, and none of that may stay behind in
    // the foe's record.
    EXPECT_EQ(mWorld->Rt(1).modifiedDefense, 50);
    EXPECT_EQ(user.moveCache.effect, 0);
    EXPECT_EQ(user.confusionTurnsLeft, 2);
    // Hitting itself also makes the creature let go of the foe it was trapping: that flag is gone
    // while the confusion stays.
    EXPECT_EQ(user.immobilizedReason, IMMOBILIZED_CONFUSED);
    EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_SELF_HIT);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{3, 14}, {4, 13}}));
    // A roll of 127 lets it act all the same.
    RuleWorld::Random({127, kNoCritical, kFullDamage, kHits});
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(1).hp, 72);
    EXPECT_EQ(user.confusionTurnsLeft, 1);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 20}, {4, 13}}));
    // The last turn of confusion ends it, and the creature acts.
    user.confusionTurnsLeft = 1;
    // No byte for the confusion roll is scripted: the count runs out first, so the first byte
    // drawn is already the one for the critical hit.
    RuleWorld::Random({kNoCritical, kFullDamage, kHits});
    Resolve(0);
    EXPECT_EQ(user.immobilizedReason & IMMOBILIZED_CONFUSED, 0);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 20}, {4, 12}}));
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// With 15 taken on each of two turns the store is 30, and the release doubles it to 60, which
// brings BO from 100 to 40. With nothing stored the release does no harm and adds the miss message
// 26 to its own message 17.
TEST_F(Actions, StoredEnergyIsReleasedDoubledAndFailsWhenNothingWasTaken) {
    struct Case {
        u16 taken;
        u16 foeHpAfter;
        SlotIds release;
    };
    const Case cases[] = {{0, 100, {{0, 26}, {1, 17}}}, {15, 40, {{1, 17}}}};
    for (const Case& c : cases) {
        mWorld->BringIn(0, {.moves = {kMoveBide, 0, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
        // The one byte sets the length: 0 gives 2 turns. The script is not renewed for the later
        // turns, so a critical hit, factor or hit roll at the release would show up in ExtraDraws.
        RuleWorld::Random({0});
        Resolve(0);
        EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_STORING);
        EXPECT_EQ(mWorld->Rt(0).effectTurnsLeft, 2);
        // Two more turns, each adding the damage it took last: one still storing, then the release.
        for (int turn = 0; turn < 2; turn++) {
            // The rule finds the last damage done in battleDamage, so writing it before each turn
            // stands for an attack by the foe.
            gBattleRecords.battleDamage = c.taken;
            Resolve(0);
        }
        EXPECT_EQ(mWorld->Rt(1).hp, 100 - (c.taken == 0 ? 0 : 60)) << c.taken;
        EXPECT_EQ(mWorld->SlotIds(), c.release) << c.taken;
        EXPECT_EQ(mWorld->Rt(0).immobilizedReason & IMMOBILIZED_STORING, 0);
        EXPECT_EQ(mWorld->Rt(0).mp[0], 9) << "only the first turn spends MP";
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// The last turn of a rampage confuses its creature for 2 + (the random byte mod 4) turns.
TEST_F(Actions, ARampageEndsInTwoToFiveTurnsOfConfusion) {
    struct Case {
        u8 roll;
        u8 turns;
    };
    for (const Case c : {Case{0, 2}, Case{7, 5}}) {
        mWorld->BringIn(0, {.moves = {kMoveThrash, 0, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
        BattleCrinRuntime& user = mWorld->Rt(0);
        // The creature is placed straight into the last turn of its rampage, so the move data has
        // to be put into its cache by hand. Moves are numbered from 1, hence the table index one
        // lower.
        user.immobilizedReason = IMMOBILIZED_RAMPAGING;
        user.effectTurnsLeft = 1;
        user.moveCache = *reinterpret_cast<const CachedMoveData*>(&gMoveData[kMoveThrash - 1]);
        // The byte for the confusion comes ahead of the attack's three: the rampage is ended
        // first, and its last blow still lands. For the roll of 7, 7 mod 4 is 3, and 2 + 3 gives 5
        // turns.
        RuleWorld::Random({c.roll, kNoCritical, kFullDamage, kHits});
        Resolve(0);
        EXPECT_EQ(user.immobilizedReason & (IMMOBILIZED_RAMPAGING | IMMOBILIZED_CONFUSED), IMMOBILIZED_CONFUSED)
            << int(c.roll);
        EXPECT_EQ(user.confusionTurnsLeft, c.turns) << int(c.roll);
        EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 18}})) << int(c.roll);
        EXPECT_LT(mWorld->Rt(1).hp, 100) << int(c.roll);
        EXPECT_EQ(RuleWorld::RandomLeft(), 0u) << int(c.roll);
    }
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

TEST_F(Actions, AMultiHitMoveHitsAgainAndCountsItsHits) {
    mWorld->BringIn(0, {.moves = {kMoveFuryAttack, 0, 0, 0}, .nickname = "AL"});
    // 8 damage with the same-type bonus 12, twice: the multi-hit draw of 0 gives two hits.
    RuleWorld::Random({kNoCritical, kFullDamage, kHits, 0});
    Resolve(0);
    // Two hits of 8 + 4 = 12 take 24. One critical roll, one factor and one hit test serve both,
    // since the script holds no second set.
    EXPECT_EQ(mWorld->Rt(1).hp, 76);
    // The counter left behind stands one below the number of hits that slot 13 reports: 1 against
    // "x2".
    EXPECT_EQ(gMoveEffects.multihitCount, 1);
    EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_MULTI_HIT);
    EXPECT_EQ(mWorld->Scene().hitReactionKind, HIT_REACTION_MULTI_HIT_END);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 24}, {13, 4}}));
    EXPECT_EQ(mWorld->SlotText(13), "m4:x2");
    // The repeats all happen inside one action, unlike those of a trapping move, so the flag and
    // the counter must both be cleared by its end.
    EXPECT_EQ(mWorld->Rt(0).immobilizedReason & IMMOBILIZED_MULTI_HIT, 0);
    EXPECT_EQ(mWorld->Rt(0).effectCounter, 0);
}

// One integer conversion is taken from the format, with its width and zero padding, and other
// conversions give no text. In "%s%n[%3d]%x" the %s and %n vanish, the brackets are copied, %3d
// pads the 2 to three places and %x is dropped. A lone % gives an empty text.
TEST_F(Actions, TheHitCountTakesOnlyANumberFromTheBattleTextsFormat) {
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {{"%d hits", "2 hits"}, {"%s%n[%3d]%x", "[  2]"}, {"%05u", "00002"}, {"%", ""}};
    for (const Case& c : cases) {
        // Zeroing the rest of the block first supplies the 0 that ends the format, because the
        // copy below takes the characters without one. It also removes what a longer format of an
        // earlier case left.
        std::memset(&gBattleTextBlock[BATTLE_TEXT_NUMBER_FORMAT], 0,
                    BATTLE_TEXT_BLOCK_SIZE - BATTLE_TEXT_NUMBER_FORMAT);
        std::memcpy(&gBattleTextBlock[BATTLE_TEXT_NUMBER_FORMAT], c.format, std::strlen(c.format));
        mWorld->BringIn(0, {.moves = {kMoveDoubleKick, 0, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
        RuleWorld::Random({kNoCritical, kFullDamage, kHits});
        Resolve(0);
        EXPECT_EQ(mWorld->SlotText(13), std::string("m4:") + c.text) << c.format;
    }
    // A format that fills the rest of the block without its 0 is read no further.
    std::memset(&gBattleTextBlock[BATTLE_TEXT_NUMBER_FORMAT], '7', BATTLE_TEXT_BLOCK_SIZE - BATTLE_TEXT_NUMBER_FORMAT);
    mWorld->BringIn(0, {.moves = {kMoveDoubleKick, 0, 0, 0}, .nickname = "AL"});
    RuleWorld::Random({kNoCritical, kFullDamage, kHits});
    Resolve(0);
    EXPECT_EQ(mWorld->SlotText(13), "m4:777777777777777");
}

// 12 HP is exactly the damage of the first hit. The hit count is still drawn, so RandomLeft must
// be 0, but no second hit follows and the count's slot 13 stays empty, which SlotId reports as -1.
TEST_F(Actions, AMultiHitMoveThatKnocksOutStopsWithoutItsCount) {
    mWorld->BringIn(0, {.moves = {kMoveFuryAttack, 0, 0, 0}, .nickname = "AL"});
    mWorld->BringIn(1, {.hp = 12, .nickname = "BO"});
    // The hit count is drawn after the first hit, which already knocks out.
    RuleWorld::Random({kNoCritical, kFullDamage, kHits, 0});
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(1).hp, 0);
    EXPECT_EQ(mWorld->SlotId(13), -1);
    EXPECT_EQ(mWorld->P(1).state.faintState, FAINT_SIDE_DEFEATED) << "its only creature";
    EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
}

// The spare creature is what separates this from a lost side: the state becomes
// FAINT_IN_THIS_ACTION instead of FAINT_SIDE_DEFEATED. Of the fainted creature's flags the seed
// stays and the focus goes, and the foe's effect counter drops from 3 to 0.
TEST_F(Actions, AKnockOutWithCreaturesLeftRecordsTheFaint) {
    mWorld->PutCrin(1, 1, {.hp = 50, .nickname = "SPARE"});
    mWorld->BringIn(1, {.hp = 10, .nickname = "BO"});
    mWorld->Rt(0).effectCounter = 3;
    mWorld->Rt(1).volatileStatusFlags = VOLATILE_SEEDED | VOLATILE_FOCUSED;
    RuleWorld::Random({kNoCritical, kFullDamage, kHits});
    Resolve(0);
    const ActiveVorplin& fainted = mWorld->P(1);
    EXPECT_EQ(fainted.state.faintState, FAINT_IN_THIS_ACTION);
    EXPECT_EQ(fainted.state.runtime.volatileStatusFlags, VOLATILE_SEEDED);
    EXPECT_EQ(mWorld->Rt(0).effectCounter, 0);
    EXPECT_EQ(mWorld->SlotId(16), 3);
    EXPECT_EQ(mWorld->SlotText(16), "m3:BO");
    EXPECT_EQ(mWorld->SlotId(5), 38) << "the fainted creature did its foe no harm: a negative loss";
}

// The HP after poison or burn and the HP after the seed are worked out within the action, while hp
// itself stays as it was. The second value starts from the first, so a poisoned creature without a
// seed has 90 in both. A loss is a sixteenth of the maximum, 160 / 16 = 10, and at least 1: 10 /
// 16 comes to 0, yet 5 HP become 4.
TEST_F(Actions, ResidualLossesAreComputedAheadOfTheirPresentation) {
    struct Case {
        const char* what;
        // A toxic count of 2 rises to 3 before it multiplies the loss: 3 x 10 = 30 leaves 70 of
        // 100.
        u8 status, unique, volatileFlags, toxic;
        u16 hp, maxHp;
        // The loop compares afterPoison only in rows with a status and seederAfterSeed only in
        // seeded rows; elsewhere the 0 is a filler.
        u16 afterPoison, afterSeed, seederAfterSeed;
        SlotIds messages;
        u8 faint;
        // A drain of 10 lifts the seeder from 50 to 60, and from 95 no higher than its maximum of
        // 100. Where the drain of 96 / 16 = 6 meets a creature with 3 HP, the seeder stays at 50.
        u16 seederHp = 50;
    };
    const Case cases[] = {
        {"poisoned: a sixteenth", CRIN_STATUS_POISONED, 0, 0, 0, 100, 160, 90, 90, 0, {{7, 0}}, 0},
        {"burned", CRIN_STATUS_BURNED, 0, 0, 0, 100, 160, 90, 90, 0, {{7, 1}}, 0},
        {"badly poisoned escalates",
         CRIN_STATUS_POISONED,
         UNIQUE_BADLY_POISONED,
         0,
         2,
         100,
         160,
         70,
         70,
         0,
         {{7, 0}},
         0},
        {"seeded: the seeder gains the drain", 0, 0, VOLATILE_SEEDED, 0, 100, 160, 0, 90, 60, {{8, 2}}, 0},
        {"seeded: the seeder gains no more than its maximum",
         0,
         0,
         VOLATILE_SEEDED,
         0,
         100,
         160,
         0,
         90,
         100,
         {{8, 2}},
         0,
         95},
        {"seeded with 3 HP and a drain of 6", 0, 0, VOLATILE_SEEDED, 0, 3, 96, 0, 0, 50, {{8, 2}}, FAINT_SIDE_DEFEATED},
        {"poisoned to 0", CRIN_STATUS_POISONED, 0, 0, 0, 5, 160, 0, 0, 0, {{7, 0}}, FAINT_SIDE_DEFEATED},
        {"a maximum below 16 still loses 1", CRIN_STATUS_POISONED, 0, 0, 0, 5, 10, 4, 4, 0, {{7, 0}}, 0},
    };
    for (const Case& c : cases) {
        mWorld->BringIn(
            0, {.moves = {kMoveGrowl, 0, 0, 0}, .hp = c.hp, .maxHp = c.maxHp, .status = c.status, .nickname = "AL"});
        mWorld->BringIn(1, {.hp = c.seederHp, .maxHp = 100, .nickname = "BO"});
        BattleCrinRuntime& user = mWorld->Rt(0);
        user.uniqueStatusFlags = c.unique;
        user.volatileStatusFlags = c.volatileFlags;
        user.toxicCounter = c.toxic;
        // Some rows end with the side defeated; the state is cleared so that each row shows its
        // own result.
        mWorld->P(0).state.faintState = 0;
        // Growl has no power and so needs no critical or factor byte, just the hit test. It also
        // leaves both creatures' HP to the residual losses.
        RuleWorld::Random({kHits});
        Resolve(0);
        if (c.status != 0) {
            EXPECT_EQ(user.hpAfterPoisonBurn, c.afterPoison) << c.what;
        }
        EXPECT_EQ(user.hpAfterMove073, c.afterSeed) << c.what;
        if (c.volatileFlags != 0) {
            EXPECT_EQ(mWorld->Rt(1).hpAfterMove073, c.seederAfterSeed) << c.what;
        }
        EXPECT_EQ(user.hp, c.hp) << c.what << ": the HP changes when it is shown";
        SlotIds residual;
        // Growl's own messages land in other slots and are left out here: slot 7 carries poison
        // and burn, slot 8 the seed's drain.
        for (const auto& [slot, id] : mWorld->SlotIds()) {
            if (slot == 7 || slot == 8) {
                residual.emplace_back(slot, id);
            }
        }
        EXPECT_EQ(residual, c.messages) << c.what;
        EXPECT_EQ(mWorld->P(0).state.faintState, c.faint) << c.what;
    }
}

// A poisoned creature that blows itself up meets several ways to lose HP in one action: the blow,
// the poison and its own knock-out. In this mode the HP, both precomputed values and the roster
// still read 900 and neither side faints, while the scene gets the self-destruct effect to show.
TEST_F(Actions, TheAttractDemoHoldsBothAt900Hp) {
    mWorld->Scene().mode = SCENE_MODE_ATTRACT_TURN;
    mWorld->BringIn(0, {.moves = {kMoveSelfDestruct, 0, 0, 0}, .status = CRIN_STATUS_POISONED, .nickname = "AL"});
    RuleWorld::Random({kNoCritical, kFullDamage, kHits});
    Resolve(0);
    for (int side = 0; side < 2; side++) {
        const BattleCrinRuntime& rt = mWorld->Rt(side);
        EXPECT_EQ(rt.hp, 900) << side;
        EXPECT_EQ(rt.hpAfterPoisonBurn, 900) << side;
        EXPECT_EQ(rt.hpAfterMove073, 900) << side;
        EXPECT_EQ(mWorld->Roster(side).vorplinPicked[0].hp, 900) << side;
        EXPECT_EQ(mWorld->P(side).state.faintState, 0) << side;
    }
    EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_SELF_DESTRUCT);
}

// The payback is twice the damage taken: 30 becomes 60 and leaves 40, 10 becomes 20 and leaves 80.
// It depends on the foe's move, which must be Normal or Fighting and not move 68 itself. A failure
// still prints the line for the used move, message 24, next to the miss.
TEST_F(Actions, MoveSixtyEightPaysBackNormalAndFightingDamageTwice) {
    struct Case {
        const char* what;
        u8 foeMove;
        u16 taken;
        u16 foeHpAfter;
        SlotIds messages;
    };
    const Case cases[] = {
        {"a Normal attack that did 30", kMoveTackle, 30, 40, {{1, 24}}},
        {"a Fighting attack that did 10", kMoveKarate, 10, 80, {{1, 24}}},
        {"a Psychic attack", kMoveDreamEater, 30, 100, {{0, 26}, {1, 24}}},
        {"a Flying attack", kMoveFly, 30, 100, {{0, 26}, {1, 24}}},
        {"nothing taken", kMoveTackle, 0, 100, {{0, 26}, {1, 24}}},
        {"the foe also used it", kMoveCounter, 30, 100, {{0, 26}, {1, 24}}},
    };
    for (const Case& c : cases) {
        mWorld->BringIn(0, {.moves = {kMoveCounter, 0, 0, 0}, .nickname = "AL"});
        mWorld->BringIn(1, {.nickname = "BO"});
        mWorld->Rt(1).usedMove = c.foeMove;
        // The foe's move number alone is not enough: its data is put into the cache as well, so
        // that number and type agree.
        mWorld->Rt(1).moveCache = *reinterpret_cast<const CachedMoveData*>(&gMoveData[c.foeMove - 1]);
        gBattleRecords.battleDamage = c.taken;
        // There is no byte for a random factor, since the payback is exactly twice the damage
        // taken.
        RuleWorld::Random({kNoCritical, kHits});
        Resolve(0);
        EXPECT_EQ(mWorld->Rt(1).hp, c.foeHpAfter) << c.what;
        EXPECT_EQ(mWorld->SlotIds(), c.messages) << c.what;
        // Rows that fail early may leave bytes unread, so the rest of the script is thrown away
        // before the next row.
        sRandomScript = {};
    }
}

// With no last move to copy the mirror fails, yet its MP goes from 10 to 9. The second use hands
// over to Ember, whose line goes to slot 1 while the mirror's own line stays in slot 12. AL gets
// no same-type bonus for Ember, so the damage is the plain 19.
TEST_F(Actions, TheMirrorCopiesTheFoesLastMoveAtNoExtraMp) {
    mWorld->BringIn(0, {.moves = {kMoveTackle, kMoveMirror, 0, 0}, .nickname = "AL"});
    mWorld->Rt(1).lastMove = 0;
    Resolve(0, 1);
    EXPECT_EQ(mWorld->Scene().moveEffectKind, EFFECT_KIND_NOTHING);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 32}, {12, 24}}));
    EXPECT_EQ(mWorld->Rt(0).mp[1], 9);
    mWorld->Rt(1).lastMove = kMoveEmber;
    // Ember: no critical hit, full damage, a hit, no burn.
    RuleWorld::Random({kNoCritical, kFullDamage, kHits, 200});
    Resolve(0, 1);
    EXPECT_EQ(mWorld->Rt(0).usedMove, kMoveEmber);
    EXPECT_EQ(mWorld->Rt(1).hp, 100 - 19);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 21}, {12, 24}}));
    EXPECT_EQ(mWorld->Rt(0).mp[1], 8) << "the mirror's own MP only";
    EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
}

TEST_F(Actions, ARandomMoveIsDrawnUntilAnotherMoveComes) {
    mWorld->BringIn(0, {.moves = {kMoveMetronome, 0, 0, 0}, .nickname = "AL"});
    // 0, the drawing move itself and 200 are turned down, and the fourth byte, Tackle, is taken.
    // The three bytes after it serve Tackle's attack, which is resolved within the same action.
    RuleWorld::Random({0, kMoveMetronome, 200, kMoveTackle, kNoCritical, kFullDamage, kHits});
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(0).usedMove, kMoveTackle);
    EXPECT_EQ(mWorld->Rt(1).hp, 72);
    EXPECT_EQ(mWorld->Rt(0).mp[0], 9) << "the drawn move costs nothing";
    EXPECT_EQ(RuleWorld::RandomLeft(), 0u);
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// That Resolve returns at all is part of both checks. A script that has run out repeats its last
// value, so a single 0 offers the random move nothing but 0.
TEST_F(Actions, DrawsAndHandOversThatWouldNeverEndAreBounded) {
    Fakes::LogCapture log;
    // The count stands still at 0: the random move never comes; the draw gives up and takes move 1.
    mWorld->BringIn(0, {.moves = {kMoveMetronome, 0, 0, 0}, .nickname = "AL"});
    RuleWorld::Random({0});
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(0).usedMove, 1);
    EXPECT_TRUE(log.Contains("the random move did not come"));
    // A mirrored move that is itself a mirror hands over again and again.
    gMoveData[kMoveTackle - 1].effect = kEffectMirror;
    mWorld->BringIn(0, {.moves = {kMoveMirror, 0, 0, 0}, .nickname = "AL"});
    mWorld->Rt(1).lastMove = kMoveTackle;
    Resolve(0);
    EXPECT_TRUE(log.Contains("keeps handing over to another move"));
}

TEST_F(Actions, TrappingHoldsTheFoeAndHitsAgainEachTurn) {
    mWorld->BringIn(0, {.moves = {kMoveWrap, 0, 0, 0}, .nickname = "AL"});
    // Hit for 12 (8 and the same-type bonus), then held for 2 turns (a draw of 1).
    RuleWorld::Random({kNoCritical, kFullDamage, kHits, 1});
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(1).hp, 88);
    EXPECT_EQ(mWorld->Rt(0).effectTurnsLeft, 2);
    // With an empty script any draw counts as an extra one. The check at the end thus shows that
    // the held turn and the repeated hits take no random byte.
    RuleWorld::Random({});
    Resolve(1);
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{0, 8}}));
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(1).hp, 76) << "the same damage again, without a hit test";
    EXPECT_EQ(mWorld->SlotIds(), (SlotIds{{1, 19}}));
    // The 2 turns are used up by the two repeats, and the second one releases the foe within the
    // same action.
    Resolve(0);
    EXPECT_EQ(mWorld->Rt(0).immobilizedReason & IMMOBILIZED_TRAPPING, 0) << "released when its turns ran out";
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// Resolve would choose a slot and with it a move, so the marker is set and the action run by hand.
TEST_F(Actions, NoMoveThisTurnSkipsTheMovePart) {
    mWorld->Rt(0).usedMove = MOVE_NONE_THIS_TURN;
    mWorld->Scene().actingSide = 0;
    Battle_ResolveCrinAction();
    EXPECT_EQ(mWorld->SlotIds(), SlotIds{});
    EXPECT_EQ(mWorld->Rt(1).hp, 100);
    EXPECT_EQ(RuleWorld::ExtraDraws(), 0);
}

// BO sleeps, but its entry in restSleepTurns is not 0, so its sleep does not count towards the
// limit. SPARE has no such entry and does count once it is asleep. The freeze limit looks for a
// frozen creature and is not set off by sleepers.
TEST_F(Actions, TheSleepClauseSkipsCreaturesAsleepFromTheirOwnHealingSleep) {
    mWorld->PutCrin(1, 1, {.nickname = "SPARE"});
    mWorld->BringIn(1, {.status = 2, .nickname = "BO"});
    ActiveVorplin& target = mWorld->P(1);
    target.state.runtime.restSleepTurns[0] = 2;
    EXPECT_EQ(Battle_SleepLimitInEffect(&target), 0);
    mWorld->Roster(1).vorplinPicked[1].statusCondition = 3;
    EXPECT_EQ(Battle_SleepLimitInEffect(&target), 1);
    EXPECT_EQ(Battle_FreezeLimitInEffect(&target), 0);
    mWorld->Roster(1).vorplinPicked[1].statusCondition = CRIN_STATUS_FROZEN;
    EXPECT_EQ(Battle_FreezeLimitInEffect(&target), 1);
}

TEST_F(Actions, SleepCountersPastTheSixAreNotReadOrWritten) {
    Fakes::LogCapture log;
    ActiveVorplin& p = mWorld->P(1);
    mWorld->Side(1).tagTeamSize = 2;
    for (int i = 0; i < 6; i++) {
        mWorld->PutCrin(1, i, {.status = i == 5 ? u8{3} : u8{0}}, 1);
    }
    p.state.teamMemberIndex = 1;
    p.teamRoster = &mWorld->Roster(1, 1);
    // None of the six counters is 0. A lookup that wrapped round into them would take the sixth
    // creature for one in its own healing sleep, and the limit would come out as 0 instead of 1.
    const std::array<u8, 6> counters = {1, 2, 3, 4, 5, 6};
    std::memcpy(p.state.runtime.restSleepTurns, counters.data(), 6);
    EXPECT_EQ(Battle_SleepLimitInEffect(&p), 1) << "the sixth creature's counter would lie at 8";
    // Its own sleep counts down where it lies in the six, and nowhere past them.
    p.state.rosterIndex = 5;
    mWorld->Rt(1).statusCondition = 2;
    mWorld->Rt(1).usedMove = kMoveTackle;
    mWorld->Scene().actingSide = 1;
    mWorld->ClearSlots();
    Battle_ResolveCrinAction();
    // The action counts the sleep in the status down, but the counter that would belong to it lies
    // outside the array. The whole array is compared because a stray write could hit any of the
    // six.
    EXPECT_EQ(std::to_array(p.state.runtime.restSleepTurns), counters);
    EXPECT_EQ(log.Count("lies past the six"), 1u);
}

// The percent is HP x 25 divided by a quarter of the maximum. With a maximum of 3 the quarter is 0
// and counts as 1, so 3 HP give 75 and message 33, while 1 of 1 gives 25 and message 35.
TEST_F(Actions, CommentsByPercentOfAQuarterOfTheMaximumHpNeverZero) {
    Fakes::LogCapture log;
    struct Case {
        u16 hp, maxHp;
        int id;
    };
    // Out of 100 the percent is the HP itself: 70 and up healthy, 40 hurt, 10 weak, below that nearly down.
    const Case cases[] = {{3, 3, 33},    {1, 1, 35},    {0, 0, 33},    {1, 100, 36},  {30, 100, 35}, {60, 100, 34},
                          {70, 100, 33}, {69, 100, 34}, {40, 100, 34}, {39, 100, 35}, {10, 100, 35}, {9, 100, 36}};
    for (const Case& c : cases) {
        mWorld->Rt(1).hp = c.hp;
        mWorld->Rt(1).maxHp = c.maxHp;
        mWorld->ClearSlots();
        BattleMessage_ShowDamage(0, 1);
        EXPECT_EQ(mWorld->SlotId(0), c.id) << c.hp << "/" << c.maxHp;
    }
    struct LossCase {
        u16 before, hp;
        int id;
    };
    // Out of 100 the loss is in percent: none, up to 29 (or a gain) little, 30 to 69 good, 70 and up great.
    const LossCase losses[] = {{50, 50, 37}, {50, 49, 38}, {50, 21, 38}, {50, 20, 39},
                               {80, 11, 39}, {80, 10, 40}, {100, 0, 40}, {40, 45, 38}};
    for (const LossCase& c : losses) {
        // The HP before the move is kept with the attacking side, while the HP after it is read
        // from the foe. 50 to 21 is a loss of 29, still little; 50 to 20 is 30, already good.
        mWorld->P(0).state.foeHpBeforeMove = c.before;
        mWorld->Rt(1).hp = c.hp;
        mWorld->Rt(1).maxHp = 100;
        mWorld->ClearSlots();
        Battle_FormatDamageComment(&mWorld->P(0));
        EXPECT_EQ(mWorld->SlotId(5), c.id) << c.before << " to " << c.hp;
    }
    // A loss of 2 with a quarter counted as 1 is 2 x 25 = 50 percent, which falls in the 30 to 69
    // range.
    mWorld->P(0).state.foeHpBeforeMove = 3;
    mWorld->Rt(1).hp = 1;
    mWorld->Rt(1).maxHp = 3;
    Battle_FormatDamageComment(&mWorld->P(0));
    EXPECT_EQ(mWorld->SlotId(5), 39);
    EXPECT_EQ(log.Count("makes no quarter"), 1u);
    // While a side waits for its replacement, the faint text takes the place of the comment on the
    // loss in slot 5.
    mWorld->P(0).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
    Battle_FormatDamageComment(&mWorld->P(0));
    EXPECT_EQ(mWorld->SlotId(5), 0);
    EXPECT_EQ(mWorld->SlotText(5), "faint");
}

} // namespace
