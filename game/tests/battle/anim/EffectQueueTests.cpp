#include "fakes/BattleEffects.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace BattleEffectTesting;

class EffectQueue : public ::testing::Test {
protected:
    EffectWorld mWorld;
    // Both participants stay zeroed because the tests tell them apart by address: the owner in a
    // record is compared as a pointer.
    ActiveVorplin mUser{};
    ActiveVorplin mOther{};
    // The zero ends a list, so these start effects 1 and 2, and 3 and 4. The tables hold pointers,
    // so a list has to outlive the update that runs it.
    const u8 mListA[3] = {1, 2, 0};
    const u8 mListB[3] = {3, 4, 0};

    // Keeps the order of the recorded calls and drops the other stages, so a test of owners and
    // anchors does not depend on the Setup and run calls in between.
    std::vector<EffectCall> Inits() const {
        std::vector<EffectCall> inits;
        for (const EffectCall& call : Calls()) {
            if (call.what == 'I') {
                inits.push_back(call);
            }
        }
        return inits;
    }
};

// The main channel holds one request. The second replaces list, anchor and owners together, so
// effects 1 and 2 do not start at all, and the first participant named, mOther, becomes both the
// current and the secondary owner.
TEST_F(EffectQueue, SecondMainRequestOfAFrameIsTheOneThatRuns) {
    sMoveAnimEffectScripts[10].startList = mListA;
    sMoveAnimEffectScripts[20].startList = mListB;
    BattleAnim_QueueMoveEffectScript(10, &mUser, &mOther, 4, BATTLE_ANIM_NO_ANCHOR);
    BattleAnim_QueueMoveEffectScript(20, &mOther, &mUser, 6, BATTLE_ANIM_NO_ANCHOR);
    EffectWorld::Update();
    EXPECT_EQ(Inits(), (std::vector<EffectCall>{{'I', 3, 6, &mOther}, {'I', 4, 6, &mOther}}));
    EXPECT_EQ(gBattleAnimQueue.battleAnimSecondaryOwner, &mOther);
    EXPECT_EQ(gBattleAnimQueue.battleAnimTertiaryOwner, &mUser);
}

// The current owner is one shared value that is set when a request is queued, not when its list
// runs. Main still runs first, but by then the status request has made mOther the owner; the
// anchor, 4, is left as main set it.
TEST_F(EffectQueue, StatusRequestAfterMainChangesTheOwnerTheMainListUses) {
    sMoveAnimEffectScripts[10].startList = mListA;
    sStatusEffectLists[2] = mListB;
    BattleAnim_QueueMoveEffectScript(10, &mUser, &mOther, 4, BATTLE_ANIM_NO_ANCHOR);
    BattleAnim_QueueEffectList(2, &mOther);
    EffectWorld::Update();
    EXPECT_EQ(Inits(), (std::vector<EffectCall>{
                           {'I', 1, 4, &mOther}, {'I', 2, 4, &mOther}, {'I', 3, 4, &mOther}, {'I', 4, 4, &mOther}}));
    // The status list ran last, so its kind, 4, is still the current one after the update.
    EXPECT_EQ(BattleAnim_GetCurrentEffectList(), 4);
}

// Queuing status list 3 changes the shared anchor before main has run, so main's first Initialize
// sees 7 in place of the 4 it was queued with.
TEST_F(EffectQueue, StatusListThreeMovesTheNextMainRunToAnchorSeven) {
    sMoveAnimEffectScripts[10].startList = mListA;
    BattleAnim_QueueMoveEffectScript(10, &mUser, &mOther, 4, BATTLE_ANIM_NO_ANCHOR);
    BattleAnim_QueueEffectList(3, &mUser);
    EffectWorld::Update();
    // Stops the test here if nothing ran, since indexing an empty vector is undefined.
    ASSERT_FALSE(Inits().empty());
    EXPECT_EQ(Inits()[0].anchor, 7);
}

// An end request takes the same two participants as a start request but gives the list to the
// second one, while the first stays the secondary owner.
TEST_F(EffectQueue, EndRequestMakesTheHitParticipantTheCurrentOwner) {
    sMoveAnimEffectScripts[10].endList = mListA;
    BattleAnim_QueueMoveEffectEnd(10, &mUser, &mOther, 5, 9);
    EffectWorld::Update();
    // End lists run Initialize once, on the default anchor, even with an alternate one.
    EXPECT_EQ(Inits(), (std::vector<EffectCall>{{'I', 1, 5, &mOther}, {'I', 2, 5, &mOther}}));
    EXPECT_EQ(gBattleAnimQueue.battleAnimSecondaryOwner, &mUser);
}

TEST_F(EffectQueue, AlternateExtraAndStatusChannelsRunAfterMainInOrder) {
    const u8 main[2] = {1, 0};
    const u8 alternate[2] = {2, 0};
    const u8 extra[2] = {3, 0};
    const u8 status[2] = {4, 0};
    sMoveAnimEffectScripts[7].startList = main;
    sEndEffectLists[1] = alternate;
    sExtraEffectLists[1] = extra;
    sStatusEffectLists[5] = status;
    // The requests are queued in the reverse of the order expected below, so the result can only
    // come from the fixed order of the channels: main, alternate, extra, status.
    BattleAnim_QueueEffectList(5, &mUser);
    BattleAnim_QueueEffectList9(1);
    BattleAnim_QueueEffectList6(1, &mOther);
    BattleAnim_QueueMoveEffectScript(7, &mUser, &mOther, 2, BATTLE_ANIM_NO_ANCHOR);
    EffectWorld::Update();
    std::vector<int> order;
    for (const EffectCall& call : Inits()) {
        order.push_back(call.id);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    // Nothing stays pending.
    Calls().clear();
    EffectWorld::Update();
    EXPECT_TRUE(Inits().empty());
}

// The game's reset ends a session: what was still queued then, its owners and the frame count are not the next
// session's.
TEST_F(EffectQueue, TheGamesResetDropsARequestStillQueued) {
    sMoveAnimEffectScripts[10].startList = mListA;
    sExtraEffectLists[1] = mListB;
    // Brings the frame count to 1 before the reset, so that a count carried over would show as 2
    // at the end.
    EffectWorld::Update();
    BattleAnim_QueueMoveEffectScript(10, &mUser, &mOther, 4, BATTLE_ANIM_NO_ANCHOR);
    BattleAnim_QueueEffectList9(1);

    Game::Reset();
    mWorld.Rejoin();
    EffectWorld::Update();
    EXPECT_TRUE(Inits().empty());
    EXPECT_EQ(gBattleAnimQueue.battleAnimSecondaryOwner, nullptr);
    EXPECT_EQ(gBattleAnimQueue.battleAnimTertiaryOwner, nullptr);
    // The one update since the reset makes this 1.
    EXPECT_EQ(gBattleAnimQueue.particleFrameCounter, 1);
}

TEST(EffectFrameCounters, AdvanceOncePerUpdate) {
    EffectWorld world;
    struct Row {
        s32 f, mod4, mod8, div4, div2;
    };
    // The first update gives frame 1, not 0. The remainders and quotients all follow from that
    // count: frame 5 is 1 modulo 4, 5 modulo 8, 1 when divided by 4 and 2 when divided by 2. Rows
    // must ascend, because the loop below only steps forward from the last one.
    const Row rows[] = {{1, 1, 1, 0, 0}, {2, 2, 2, 0, 1}, {3, 3, 3, 0, 1},  {4, 0, 4, 1, 2},
                        {5, 1, 5, 1, 2}, {8, 0, 0, 2, 4}, {16, 0, 0, 4, 8}, {17, 1, 1, 4, 8}};
    s32 done = 0;
    for (const Row& row : rows) {
        while (done < row.f) {
            EffectWorld::Update();
            done++;
        }
        EXPECT_EQ(gBattleAnimQueue.particleFrameCounter, row.f);
        EXPECT_EQ(gBattleAnimQueue.particleFrameMod4, row.mod4) << row.f;
        EXPECT_EQ(gBattleAnimQueue.particleFrameMod8, row.mod8) << row.f;
        EXPECT_EQ(gBattleAnimQueue.particleFrameMod16, row.f & 15) << row.f;
        EXPECT_EQ(gBattleAnimQueue.particleFrameDiv4, row.div4) << row.f;
        EXPECT_EQ(gBattleAnimQueue.particleFrameDiv2, row.div2) << row.f;
    }
}

TEST(EffectDispatch, StagesOtherThanInitUpdateAndRenderDoNothing) {
    EffectWorld world;
    const u8 list[2] = {1, 0};
    sExtraEffectLists[0] = list;
    // Something has to be waiting, or a stage that wrongly ran the queue would leave no trace.
    BattleAnim_QueueEffectList9(0);
    for (u32 stage : {1u, 3u, 4u, 6u}) {
        EXPECT_EQ(BattleAnim_DispatchPresentation(stage, nullptr), 0);
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(gBattleAnimQueue.particleFrameCounter, 0);
    // The request is neither run nor dropped: it still waits for a stage that handles it.
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraPending, BATTLE_ANIM_RUN_START);
}

// ---- The runner ----

class EffectRunner : public EffectQueue {};

TEST_F(EffectRunner, StartListCallsInitAndSetupAndFillsConsecutiveSlots) {
    const u8 list[4] = {5, 6, 7, 0};
    sSpecialEffectScripts[2].effectList = list;
    // An empty registration uses up slot 0, so the list has to continue from the current index:
    // effects 5, 6 and 7 land in slots 1, 2 and 3, and the index ends at 4.
    BattleAnim_RegisterEffectSlot(nullptr, nullptr);
    BattleAnim_QueueEffectList3(2, &mUser, &mOther, 3, BATTLE_ANIM_NO_ANCHOR);
    EffectWorld::Update();
    // Each effect gets its Initialize and Setup before the next one starts, and the first runs
    // follow in the same update once the whole list is set up. The empty slot 0 records nothing.
    EXPECT_EQ(Calls(), (std::vector<EffectCall>{{'I', 5, 3, &mUser},
                                                {'S', 5, 3, &mUser},
                                                {'I', 6, 3, &mUser},
                                                {'S', 6, 3, &mUser},
                                                {'I', 7, 3, &mUser},
                                                {'S', 7, 3, &mUser},
                                                {'R', 5, 3, &mUser},
                                                {'R', 6, 3, &mUser},
                                                {'R', 7, 3, &mUser}}));
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex, 4);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[1], &RecordRun<5>);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[3], &RecordDraw<7>);
}

// With an alternate anchor, Initialize is called once on the current anchor and once on the
// alternate. The current anchor is then left at 9, so only the very first call sees 4 and the
// later pairs get 9 twice.
TEST_F(EffectRunner, AlternateAnchorRunsEveryInitializeTwiceAndIsNotRestored) {
    const u8 list[4] = {1, 2, 3, 0};
    sMoveAnimEffectScripts[30].startList = list;
    BattleAnim_QueueMoveEffectScript(30, &mUser, &mOther, 4, 9);
    EffectWorld::Update();
    EXPECT_EQ(Inits(), (std::vector<EffectCall>{{'I', 1, 4, &mUser},
                                                {'I', 1, 9, &mUser},
                                                {'I', 2, 9, &mUser},
                                                {'I', 2, 9, &mUser},
                                                {'I', 3, 9, &mUser},
                                                {'I', 3, 9, &mUser}}));
}

// The game's reset ends a session: an effect still running then is not stepped or drawn in the next one.
TEST_F(EffectRunner, TheGamesResetEndsTheEffectsStillRunning) {
    BattleAnim_RegisterEffectSlot(&RecordRun<3>, &RecordDraw<3>);
    Game::Reset();
    mWorld.Rejoin();
    BattleAnim_RegisterEffectSlot(&RecordRun<4>, &RecordDraw<4>);
    BattleAnim_UpdateEffectCallbacks();
    BattleAnim_DrawEffectCallbacks();
    // Effect 3 was registered before the reset and is gone. No request was queued in this test,
    // hence no anchor and no owner in the records.
    EXPECT_EQ(Calls(), (std::vector<EffectCall>{{'R', 4, BATTLE_ANIM_NO_ANCHOR, nullptr},
                                                {'D', 4, BATTLE_ANIM_NO_ANCHOR, nullptr}}));
}

// The index may rest at 8, one past the last slot. The wrap to 0 happens at the next registration,
// which then leaves the index at 1.
TEST_F(EffectRunner, RegisteringWithTheIndexAtEightWritesSlotZero) {
    gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex = 8;
    BattleAnim_RegisterEffectSlot(&RecordRun<2>, &RecordDraw<2>);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[0], &RecordRun<2>);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex, 1);
}

// Registration does not look for a free slot. The ninth one wraps to slot 0 and replaces the
// effect there, so eight calls are recorded and the new effect comes first, because slots are
// stepped from 0 up.
TEST_F(EffectRunner, NinthRegistrationTakesTheOldestSlotEvenWhileItRuns) {
    for (int i = 0; i < 9; i++) {
        BattleAnim_RegisterEffectSlot(i == 8 ? &RecordRun<9> : &RecordRun<1>, nullptr);
    }
    EffectWorld::Update();
    ASSERT_EQ(Calls().size(), 8u);
    EXPECT_EQ(Calls()[0].id, 9);
}

TEST_F(EffectRunner, RunThatEndsAtOnceNeverDraws) {
    const u8 list[3] = {4, 5, 0};
    sExtraEffectLists[0] = list;
    // Makes the run of effect 4 report that it has ended, which empties its slot during the
    // update, before a draw can reach it.
    RunResults()[4] = -1;
    BattleAnim_QueueEffectList9(0);
    EffectWorld::Update();
    Calls().clear();
    BattleAnim_DrawEffectCallbacks();
    // The request names no owner or anchor, so the expected values are read back from the queue.
    // Effect 5 keeps its own slot and still draws.
    EXPECT_EQ(Calls(), (std::vector<EffectCall>{{'D', 5, gBattleAnimQueue.battleAnimCurrentAnchor,
                                                 gBattleAnimQueue.battleAnimCurrentOwner}}));
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[0], nullptr);
}

// A nonzero result from a run means the effect is finished, as the -1 above does, so these give up
// their slot on the first step.
TEST_F(EffectRunner, StockRunsCompleteImmediately) {
    EXPECT_NE(BattleAnim_DefaultStartEffect_CompleteImmediately(), 0);
    EXPECT_NE(BattleAnim_DefaultEndEffect_CompleteImmediately(), 0);
}

// ---- Rows the ROM data may get wrong ----

struct PastTable {
    s32 kind;
    s32 entry;
    s32 mode;
};

class EffectListPastItsTable : public EffectQueue, public ::testing::WithParamInterface<PastTable> {};

TEST_P(EffectListPastItsTable, RunsNothingAndLogsOnce) {
    Fakes::LogCapture log;
    const PastTable row = GetParam();
    // The entry comes before the kind here, the other way round from PastTable. The second,
    // identical call is there to prove that the fault is logged once.
    BattleAnim_RunEffectList(row.entry, row.kind, row.mode);
    BattleAnim_RunEffectList(row.entry, row.kind, row.mode);
    EXPECT_TRUE(Calls().empty());
    // No slot is taken, unlike for a bad id inside a valid list, which does use one up.
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectCallbackIndex, 0);
    EXPECT_EQ(log.Count("nothing runs"), 1u) << log.Text();
}

// The entry -1 checks the lower bound; the other rows lie past the end of the table for their
// kind.
INSTANTIATE_TEST_SUITE_P(EveryTable, EffectListPastItsTable,
                         ::testing::Values(PastTable{0, 166, 1}, PastTable{2, 166, 2}, PastTable{3, 15, 1},
                                           PastTable{4, 12, 1}, PastTable{6, 5, 2}, PastTable{9, 2, 1},
                                           PastTable{0, -1, 1}));

TEST_F(EffectRunner, IdPastTheInitializeRowsStillRunsItsSetup) {
    Fakes::LogCapture log;
    // Start Initialize has 143 rows, Setup 150: id 143 has a Setup row but no Initialize row.
    sMoveAnimEffectStartSetupFuncs[143] = RowAddress(1, 15);
    const u8 list[3] = {143, 2, 0};
    sExtraEffectLists[1] = list;
    BattleAnim_QueueEffectList9(1);
    EffectWorld::Update();
    // The Setup row of id 143 was pointed at recorder 15, so the call shows up as 15. It comes
    // first because 143 has no Initialize to record.
    EXPECT_EQ(Calls().front(),
              (EffectCall{'S', 15, gBattleAnimQueue.battleAnimCurrentAnchor, gBattleAnimQueue.battleAnimCurrentOwner}));
    // Effect 2, next in the list, still gets its Initialize: one missing row does not end the
    // list.
    EXPECT_EQ(Inits().size(), 1u);
    EXPECT_EQ(log.Count("past the 143 rows"), 1u) << log.Text();
}

// Id 200 has no routine at any stage, yet it uses up slot 0 with a null update. Slots therefore
// follow the position in the list, and effect 1 lands in slot 1.
TEST_F(EffectRunner, IdPastEveryRowTakesASlotThatDoesNothing) {
    const u8 list[3] = {200, 1, 0};
    sEndEffectLists[0] = list;
    BattleAnim_QueueEffectList6(0, &mUser);
    EffectWorld::Update();
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[0], nullptr);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[1], &RecordRun<1>);
}

TEST_F(EffectRunner, RowNamingNoKnownRoutineIsSkippedAndLoggedOnce) {
    Fakes::LogCapture log;
    sMoveAnimEffectStartInitFuncs[2] = 0x80FFFFF0u;
    // Effect 2 is listed twice so that a single log line proves the repeat is silent, and effect 3
    // shows that the list goes on afterwards.
    const u8 list[4] = {2, 2, 3, 0};
    sExtraEffectLists[0] = list;
    BattleAnim_QueueEffectList9(0);
    EffectWorld::Update();
    EXPECT_EQ(Inits(), (std::vector<EffectCall>{{'I', 3, gBattleAnimQueue.battleAnimCurrentAnchor, nullptr}}));
    EXPECT_EQ(log.Count("no known routine"), 1u) << log.Text();
}

} // namespace
