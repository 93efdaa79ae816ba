/*
 * Exercises the decision the computer makes each turn: a move slot from 0, or COM_ACTION_SWITCH
 * plus the index of the creature to bring in. A test calls Start to build both sides, then changes
 * either the battle records mSelf and mFoe or the computer's own model of its creatures, reached
 * through Own, and calls Decide. Afterwards BattleAi_RecordUsedMove feeds what happened back into
 * the model. Both sides and the generator live in the global gBattleAi, so changes have to be made
 * after Start, which overwrites them.
 */
#include "game/battle/ai/com_estimate.h"
#include "game/battle/ai/com_team.h"
#include "game/battle/ai/com_turn.h"

#include "fakes/ComAiWorld.h"
#include "fakes/LogCapture.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ComTesting;

// Three computer creatures against a Fire creature of the player's, the sides as team selection leaves them with
// the picks in roster order; the runtimes are the battle's records of the two creatures fighting.
class ComTurn : public ::testing::Test {
protected:
    // Tests call this again for each case to get the same starting point back. It does not write
    // the candidate move tables, so what FoeMayTackle put there stays in place for the rest of the
    // test.
    void Start(s32 mode, const std::array<ComWorld::CrinSpec, 3>& own) {
        for (int i = 0; i < 3; i++) {
            mWorld.Put(1, i, own[i]);
        }
        mWorld.Put(0, 0, {.species = kSpeciesFire});
        // The indices cross over: side 0 is the computer's and is built from roster 1, side 1 is
        // the player's and is built from roster 0.
        BattleAi_InitSide(&gBattleAi.comSides[0], &mWorld.Roster(1), mode);
        BattleAi_InitSide(&gBattleAi.comSides[1], &mWorld.Roster(0), mode);
        gBattleAi.comSelfSide = &gBattleAi.comSides[0];
        gBattleAi.comFoeSide = &gBattleAi.comSides[1];
        gBattleAi.comPickCount = 3;
        // One bit for each of the three creatures, 1 + 2 + 4, so the whole team is available for a
        // switch.
        gBattleAi.comSides[0].usableMask = 7;
        gBattleAi.comLastAction = COM_NO_ACTION;
        gBattleAi.comLcgState = 12345;
        gBattleAi.comShiftState = 6789;
        // These are separate records: changing mSelf after this point leaves the roster and Own(0)
        // as they are until a decision is made. They are taken last because they depend on the
        // creatures put in above.
        mSelf = ComWorld::RuntimeOf(mWorld.Roster(1).vorplinPicked[0]);
        mFoe = ComWorld::RuntimeOf(mWorld.Roster(0).vorplinPicked[0]);
    }
    // The Fire creature may know Tackle: the opponent can hurt the computer's creatures.
    static void FoeMayTackle() {
        ComAiTables[COM_AI_CANDIDATE_MOVES] = kMoveTackle;
        ComAiTables[COM_AI_MACHINE_NUMBERS + kMoveTackle] = 1;
        gSpeciesData[kSpeciesFire - 1].discLearnset[0] = 0x01;
    }
    ComBattler& Own(int i) { return gBattleAi.comSides[0].battlers[i]; }
    s32 Decide() { return BattleAi_ChooseTurnAction(&mSelf, &mFoe, 0, 0, &mWorld.Roster(0)); }

    ComWorld mWorld;
    BattleCrinRuntime mSelf{};
    BattleCrinRuntime mFoe{};
};

constexpr ComWorld::CrinSpec kTackler{.species = kSpeciesNormal, .moves = {kMoveTackle, 0, 0, 0}};
constexpr ComWorld::CrinSpec kSwimmer{.species = kSpeciesWater, .moves = {kMoveWaterGun, 0, 0, 0}};

TEST_F(ComTurn, TheSwitchScanEndsWhenNoCreatureCanFight) {
    // The failure guarded against is a scan that never ends, which no expectation could report;
    // the watchdog limits the wait to 20 seconds.
    Fakes::Watchdog watchdog("the computer's switch scan", std::chrono::seconds(20));
    Fakes::LogCapture log;
    Start(1, {kTackler, kTackler, kTackler});
    mSelf.hp = 0;
    Own(1).crin.hp = 0;
    Own(2).crin.hp = 0;
    // With nobody to send in, the answer must be a move slot, and slots lie below
    // COM_ACTION_SWITCH.
    EXPECT_LT(Decide(), COM_ACTION_SWITCH);
    EXPECT_TRUE(log.Contains("no creature that can fight")) << log.Text();
    // Of the mask 7 only bit 0, the creature in battle, is gone. The two fainted ones keep their
    // bits, so the mask alone does not tell who can still fight.
    EXPECT_EQ(gBattleAi.comSelfSide->usableMask, 6);
}

// The setup gets the battle record of the creature in battle and the models of the two on the
// bench, since a switch looks at the first for the reason to leave and at the others for a
// replacement.
struct TierCase {
    const char* name;
    std::function<void(BattleCrinRuntime& self, ComBattler& b1, ComBattler& b2)> setUp;
    s32 expected;
};

TEST_F(ComTurn, ACreatureThatMustLeaveTakesTheFirstTierThatFindsOne) {
    // The tiers are tried from strict to lenient. Where both benched creatures pass the same tier
    // the later one is taken, which is why the first row ends at index 2 and not 1.
    const std::vector<TierCase> cases = {
        {"frozen, none faster: the last healthy one passes tier 7",
         [](BattleCrinRuntime& self, ComBattler&, ComBattler&) { self.statusCondition = CRIN_STATUS_FROZEN; },
         COM_ACTION_SWITCH + 2},
        {"frozen, the faster one passes tier 6",
         [](BattleCrinRuntime& self, ComBattler& b1, ComBattler&) {
             self.statusCondition = CRIN_STATUS_FROZEN;
             b1.crin.speed = 150;
         },
         COM_ACTION_SWITCH + 1},
        {"badly poisoned, one at half HP and one asleep: the sleeper passes tier 7",
         [](BattleCrinRuntime& self, ComBattler& b1, ComBattler& b2) {
             self.uniqueStatusFlags = UNIQUE_BADLY_POISONED;
             // Half HP is too little for tier 7 while sleep is no obstacle to it, so the sleeper
             // goes in ahead of the creature that is awake.
             b1.crin.hp = 50;
             b2.crin.statusCondition = 3;
         },
         COM_ACTION_SWITCH + 2},
        {"frozen, one frozen and one fainted: tier 9 takes any with HP",
         [](BattleCrinRuntime& self, ComBattler& b1, ComBattler& b2) {
             self.statusCondition = CRIN_STATUS_FROZEN;
             // A frozen creature fails the stricter tiers, but it has HP left, and that is all the
             // last one asks for.
             b1.crin.statusCondition = CRIN_STATUS_FROZEN;
             b2.crin.hp = 0;
         },
         COM_ACTION_SWITCH + 1},
        {"fainted, one left standing",
         [](BattleCrinRuntime& self, ComBattler& b1, ComBattler&) {
             self.hp = 0;
             b1.crin.hp = 0;
         },
         COM_ACTION_SWITCH + 2},
        {"asleep at a high evasion stage stays in",
         [](BattleCrinRuntime& self, ComBattler&, ComBattler&) {
             self.statusCondition = 2;
             // Stage 10 is the lowest shown to keep a sleeper in; the next row has 9, one stage
             // less, and leaves.
             self.statStages[STAT_EVASION] = 10;
         },
         0},
        {"asleep just below that stage leaves",
         [](BattleCrinRuntime& self, ComBattler&, ComBattler&) {
             self.statusCondition = 2;
             self.statStages[STAT_EVASION] = 9;
         },
         COM_ACTION_SWITCH + 2},
    };
    for (const TierCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(1, {kTackler, kTackler, kTackler});
        // Must follow Start, which would otherwise overwrite the changes to the records and the
        // models.
        c.setUp(mSelf, Own(1), Own(2));
        EXPECT_EQ(Decide(), c.expected);
    }
}

TEST_F(ComTurn, AHealthyCreatureLeavesOnlyForAMuchBetterMatchup) {
    // Gives the foe some damage to deal, so that the matchup ratios compare blows in both
    // directions.
    FoeMayTackle();
    Start(1, {kTackler, kSwimmer, kTackler});
    EXPECT_EQ(Decide(), COM_ACTION_SWITCH + 1);
    // The switch itself raises the threshold from the 0.5 of mode 1 to 10, so a second voluntary
    // switch needs a far larger lead.
    EXPECT_FLOAT_EQ(gBattleAi.comSelfSide->switchThreshold, 10.0f);
    // The margin is the 0.5 in force when the decision was made, before the switch raised it.
    EXPECT_GT(Own(1).matchupRatio, Own(0).matchupRatio + 0.5f);
    // The creature that leaves is back at its roster stats.
    EXPECT_EQ(Own(0).crin.statStages[STAT_ATTACK], STAT_STAGE_NEUTRAL);
    // The hardest difficulties start with the threshold at 10: the same matchup keeps it in.
    Start(2, {kTackler, kSwimmer, kTackler});
    EXPECT_EQ(Decide(), 0);
}

TEST_F(ComTurn, ALowCreatureThatMustLeaveExplodesInsteadWhenItCan) {
    const ComWorld::CrinSpec bomber{.species = kSpeciesNormal, .moves = {kMoveTackle, kMoveSelfDestruct, 0, 0}};
    Start(1, {bomber, kTackler, kTackler});
    // Being frozen is what forces the creature out; the low HP then turns the switch into an
    // explosion, slot 1.
    mSelf.statusCondition = CRIN_STATUS_FROZEN;
    mSelf.hp = 30;
    EXPECT_EQ(Decide(), 1);
    Start(1, {bomber, kTackler, kTackler});
    mSelf.statusCondition = CRIN_STATUS_FROZEN;
    mSelf.hp = 34;
    EXPECT_EQ(Decide(), 1) << "34 % still explodes";
    // Above a third of its HP it switches.
    Start(1, {bomber, kTackler, kTackler});
    mSelf.statusCondition = CRIN_STATUS_FROZEN;
    // The two cases mark the limit: at 34 of 100 HP it still explodes, and at 35 it takes the
    // ordinary switch, to the later of two equal creatures.
    mSelf.hp = 35;
    EXPECT_EQ(Decide(), COM_ACTION_SWITCH + 2);
}

// The two readings of the strongest-move test that the chain asks as yes/no: healing is tried only when no move
// reaches the foe's HP percentage.
TEST_F(ComTurn, ItHealsWhenNoMoveHitsHardEnoughAndAttacksWhenOneDoes) {
    const ComWorld::CrinSpec healer{
        .species = kSpeciesNormal, .moves = {kMoveTackle, kMoveRecover, 0, 0}, .speed = 150};
    Start(1, {healer, kTackler, kTackler});
    mSelf.hp = 30;
    // The model's previous HP is set to the current value, so the creature does not appear to have
    // just lost the 70 points.
    Own(0).prevHp = 30;
    EXPECT_EQ(Decide(), 1);
    Start(1, {healer, kTackler, kTackler});
    mSelf.hp = 30;
    Own(0).prevHp = 30;
    // The single difference from the first half: at 10 HP Tackle is strong enough, so the same
    // wounded creature attacks with slot 0 and does not heal.
    mFoe.hp = 10;
    EXPECT_EQ(Decide(), 0);
}

// Two moves that both deal the creature's level: of equally strong moves the earlier slot is used.
TEST_F(ComTurn, OfTwoEquallyStrongMovesTheEarlierSlotIsUsed) {
    // Both arrangements are tried, so that a choice made by move number and not by slot would fail
    // one of them.
    for (const std::array<u8, 2> moves :
         {std::array<u8, 2>{kMoveSeismicToss, kMoveLevelToo}, std::array<u8, 2>{kMoveLevelToo, kMoveSeismicToss}}) {
        const ComWorld::CrinSpec levelDamage{.species = kSpeciesNormal, .moves = {moves[0], moves[1], 0, 0}};
        Start(1, {levelDamage, kTackler, kTackler});
        EXPECT_EQ(Decide(), 0) << "move " << int{moves[0]} << " first";
    }
}

TEST_F(ComTurn, UsedMovesTeachTheModelTheOpponentsMovesButNotASwitch) {
    Start(1, {kTackler, kTackler, kTackler});
    mFoe.usedMove = kMoveTackle;
    BattleAi_RecordUsedMove(0, 0, 0);
    EXPECT_EQ(gBattleAi.comSides[1].battlers[0].crin.moves[0], 0) << "nothing is learned before the first decision";
    // The decision ties the model to the creatures in battle; only after it does a recorded move
    // have a battler to be stored in.
    Decide();
    BattleAi_RecordUsedMove(0, 0, 0);
    // Held by reference, so the checks further down see what the later calls change.
    const BattleCrinRuntime& model = gBattleAi.comSides[1].battlers[0].crin;
    EXPECT_EQ(model.moves[0], kMoveTackle);
    // Its full MP with raises (35 + 21), less this use.
    EXPECT_EQ(model.mp[0], 55);
    // A known move is not learned a second time: it keeps its slot and only loses one more MP, 55
    // to 54.
    BattleAi_RecordUsedMove(0, 0, 1);
    EXPECT_EQ(model.mp[0], 54);
    // A turn without a move, such as a switch, must neither take up a new slot nor cost MP.
    mFoe.usedMove = MOVE_NONE_THIS_TURN;
    BattleAi_RecordUsedMove(0, 0, 2);
    EXPECT_EQ(model.moves[1], 0);
    EXPECT_EQ(model.mp[0], 54);
    // A move of 40 MP or more is counted with 21 for its raises: 40 + 21, less this use.
    mFoe.usedMove = kMoveGrowl;
    BattleAi_RecordUsedMove(0, 0, 0);
    EXPECT_EQ(model.moves[1], kMoveGrowl);
    EXPECT_EQ(model.mp[1], 60);
}

// An order of 0 means the computer's creature acted first, 1 that the foe did, and 2 teaches
// nothing. The two flags are the belief that the computer's creature is faster, before and after
// the turn.
struct SpeedCase {
    s32 order;
    u8 own;
    u8 foe;
    bool before;
    bool after;
};

TEST_F(ComTurn, TheOrderOfActionsTeachesWhoIsFaster) {
    // Acting first proves speed only if the moves do not explain it. Quick Attack before Tackle,
    // or Tackle before Counter, says nothing, so the belief stays. Two Quick Attacks compare speed
    // fairly, and a creature that comes first even with Counter must be the faster one.
    const std::vector<SpeedCase> cases = {
        {0, kMoveTackle, kMoveTackle, false, true},           {0, kMoveTackle, kMoveCounter, false, false},
        {0, kMoveCounter, kMoveTackle, false, true},          {0, kMoveQuickAttack, kMoveTackle, false, false},
        {0, kMoveQuickAttack, kMoveQuickAttack, false, true}, {1, kMoveTackle, kMoveTackle, true, false},
        {1, kMoveTackle, kMoveQuickAttack, true, true},       {1, kMoveCounter, kMoveTackle, true, true},
        {1, kMoveTackle, kMoveCounter, true, false},          {2, kMoveTackle, kMoveTackle, true, true},
    };
    for (const SpeedCase& c : cases) {
        Start(1, {kTackler, kTackler, kTackler});
        Decide();
        // Set after the decision, so that the belief recorded here is the one RecordUsedMove
        // starts from. Bit 0 stands for the foe's first creature.
        Own(0).outspedMask = c.before ? 1 : 0;
        mSelf.usedMove = c.own;
        mFoe.usedMove = c.foe;
        BattleAi_RecordUsedMove(0, 0, c.order);
        EXPECT_EQ((Own(0).outspedMask & 1) != 0, c.after)
            << "order " << c.order << " own " << int{c.own} << " foe " << int{c.foe};
    }
}

struct RandomCase {
    const char* name;
    std::array<u8, 4> moves;
    std::array<u8, 4> mp;
    u16 ownHp;
    s32 expected;
};

TEST_F(ComTurn, TheHardestDifficultyChoosesAtRandomWithItsBiasesAndLateTriesTakeAnything) {
    const std::vector<RandomCase> cases = {
        {"healing passed over at high HP", {kMoveRest, kMoveTackle, 0, 0}, {10, 10, 0, 0}, 100, 1},
        {"drain passed over while the foe is awake", {kMoveDreamEater, kMoveTackle, 0, 0}, {10, 10, 0, 0}, 100, 1},
        {"explosion passed over at high HP", {kMoveSelfDestruct, kMoveTackle, 0, 0}, {10, 10, 0, 0}, 100, 1},
        {"a move without MP is never chosen", {kMoveTackle, kMoveGrowl, 0, 0}, {0, 10, 0, 0}, 100, 1},
        {"the only usable move, an explosion, is taken on a late try",
         {kMoveTackle, kMoveSelfDestruct, 0, 0},
         {0, 10, 0, 0},
         100,
         1},
        {"no move with MP", {kMoveTackle, 0, 0, 0}, {0, 0, 0, 0}, 100, 0},
    };
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice is random, so a bias is tested over 16 starts; a move merely made less likely
        // would be expected to turn up in one of them.
        for (u32 seed = 0; seed < 16; seed++) {
            Start(3, {kTackler, kTackler, kTackler});
            // Alone on its side: the explosion waits for the late tries.
            mWorld.Roster(1).numberOfVorplinBrought = 1;
            ComBattler& self = Own(0);
            // The function is called directly and not through Decide, so the model and the two
            // current battlers, which it reads from gBattleAi, have to be filled in by hand.
            self.crin = mSelf;
            self.crin.hp = c.ownHp;
            std::copy(c.moves.begin(), c.moves.end(), self.crin.moves);
            std::copy(c.mp.begin(), c.mp.end(), self.crin.mp);
            gBattleAi.comSelfBattler = &self;
            gBattleAi.comFoeBattler = &gBattleAi.comSides[1].battlers[0];
            gBattleAi.comLcgState = 12345 + seed * 7919;
            // Early tries pass over an unsuitable move and draw again, while late ones accept it,
            // so a lone explosion is still found. With no MP anywhere the answer falls back to
            // slot 0.
            EXPECT_EQ(BattleAi_ChooseRandomMove(), c.expected) << "seed " << seed;
        }
    }
}

} // namespace

namespace {

using namespace ComTesting;

TEST_F(ComTurn, WithEveryMoveOutOfMpTheDecisionIsSlotZero) {
    Start(1, {kTackler, kTackler, kTackler});
    mSelf.moves[1] = kMoveGrowl;
    mSelf.mp[0] = 0;
    // The upper two bits of the byte count raises and the lower six hold the MP. 0x40 is thus one
    // raise and 0 MP, and a test for a nonzero byte would wrongly take this move as usable.
    mSelf.mp[1] = 0x40; // raises used, no MP left
    EXPECT_EQ(Decide(), 0);
}

TEST_F(ComTurn, TheHardestDifficultyChoosesAtRandomOnlyUntilTheFoeFallsBelow31Percent) {
    const ComWorld::CrinSpec mixed{.species = kSpeciesNormal, .moves = {kMoveGrowl, kMoveTackle, 0, 0}};
    bool growled = false;
    for (u32 seed = 0; seed < 16; seed++) {
        Start(3, {mixed, kTackler, kTackler});
        gBattleAi.comLcgState = 12345 + seed * 7919;
        mFoe.hp = 31;
        // Growl in slot 0 shows that the choice was random. Once it has been seen, the decision is
        // skipped for later seeds, which does no harm because Start follows.
        growled = growled || Decide() == 0;
        Start(3, {mixed, kTackler, kTackler});
        // The same generator state as in the first half, so the one point of HP alone makes the
        // difference: below 31 the choice is no longer random and Tackle is used for each seed.
        gBattleAi.comLcgState = 12345 + seed * 7919;
        mFoe.hp = 30;
        EXPECT_EQ(Decide(), 1) << "seed " << seed;
    }
    EXPECT_TRUE(growled);
}

} // namespace

namespace {

using namespace ComTesting;

// The beam would leave the foe 16 HP; Tackle's 32 is more, so a creature that acts first uses it and spares itself
// the recharge. One that acts second keeps the beam (only a first-striking move would count).
TEST_F(ComTurn, ABeamThatWouldNotFinishTheFoeGivesWayToAMoveThatWould) {
    struct BeamCase {
        u16 speed;
        s32 expected;
    };
    for (const BeamCase c : {BeamCase{150, 1}, BeamCase{50, 0}}) {
        const ComWorld::CrinSpec beamer{
            .species = kSpeciesNormal, .moves = {kMoveHyperBeam, kMoveTackle, 0, 0}, .speed = c.speed};
        Start(1, {beamer, kTackler, kTackler});
        // Of these 130 HP the beam takes 114, and the 16 left are within Tackle's 32. The two
        // speeds put the computer's creature before and after the foe, which decides whether that
        // counts.
        mFoe.hp = 130;
        mFoe.maxHp = 200;
        EXPECT_EQ(Decide(), c.expected) << "speed " << c.speed;
    }
}

} // namespace
