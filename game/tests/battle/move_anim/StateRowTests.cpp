#include "game/battle/move_anim/state_rows.h"

#include "fakes/LogCapture.h"
#include "fakes/MoveAnimWorld.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MoveAnimTesting;

constexpr u8 kStateRowMove = BattleTesting::kMoveTackle;

class StateRows : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<MoveAnimWorld>();
        // Idle animation 1; the move's animation 2.
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->Cue(side, BATTLE_CUE_IDLE).id = 1;
            mWorld->Cue(side, kStateRowMove - 1).id = 2;
        }
    }
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }
    ActiveVorplin& P(int side) { return mWorld->P(side); }

    std::unique_ptr<MoveAnimWorld> mWorld;
};

// "At cue frame f" is the tick at which the timer is f + 1: the move's effect starts then, and only then.
TEST_F(StateRows, MoveEffectStartsOnTheTickAfterItsCueFrame) {
    for (u8 frame : {0, 1, 5, 30}) {
        SCOPED_TRACE(static_cast<int>(frame));
        MovePresentationCue& cue = mWorld->Cue(0, kStateRowMove - 1);
        cue.animationDuration = frame;
        cue.flags1 = 7;
        mWorld->SetRow(3, {&BattleScene_EnterMoveUseRow}, {&BattleScene_TickMoveUseStartEffect});
        BattleScene_ClearStateTickCallbacks();
        P(0).modelTransformId = 0;
        P(0).animationTimer = 99;
        BattleScene_SetMoveAndEnterRow3(&P(0), kStateRowMove);
        EXPECT_EQ(P(0).animationTimer, 0) << "the move row counts from its entry";
        EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS - 1);
        s32 actedAt = -1;
        for (int tick = 0; tick < frame + 5; tick++) {
            BattleScene_TickStateCallbacks();
            if (actedAt < 0 && P(0).modelTransformId == 7) {
                actedAt = P(0).animationTimer;
            }
        }
        EXPECT_EQ(actedAt, frame + 1);
        EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS) << "the tick freed its slot";
    }
}

// Both timers grow before any slot runs, side 0 first, so a tick of either participant sees its own new value.
TEST_F(StateRows, TickAddsOneToBothTimersBeforeTheSlotsRun) {
    mWorld->SetRow(1, {}, {&RecordTick<0>});
    BattleScene_EnterStateRow(&P(1), 1);
    P(0).animationTimer = 10;
    P(1).animationTimer = 20;
    BattleScene_TickStateCallbacks();
    EXPECT_EQ(P(0).animationTimer, 11);
    ASSERT_EQ(TickCalls().size(), 1u);
    EXPECT_EQ(TickCalls()[0], (TickCall{0, &P(1), 21}));
    EXPECT_EQ(P(1).animationState, 1);
}

// Seven slots: a row's ticks beyond them are lost, and entering a row frees nothing of the rows before it.
TEST_F(StateRows, SurplusTicksAreDroppedAndOldRowsKeepTheirSlots) {
    mWorld->SetRow(1, {}, {&RecordTick<0>, &RecordTick<1>, &RecordTick<2>, &RecordTick<3>});
    mWorld->SetRow(2, {}, {&RecordTick<4>, &RecordTick<5>, &RecordTick<6>, &RecordTick<7>});
    BattleScene_EnterStateRow(&P(0), 1);
    BattleScene_EnterStateRow(&P(1), 2);
    EXPECT_EQ(MoveAnimWorld::FreeSlots(), 0);
    BattleScene_TickStateCallbacks();
    std::vector<int> ids;
    for (const TickCall& call : TickCalls()) {
        ids.push_back(call.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6})) << "slot order; tick 7 found no slot";

    TickCalls().clear();
    BattleScene_EnterStateRow(&P(1), 1);
    BattleScene_TickStateCallbacks();
    EXPECT_EQ(TickCalls().size(), 7u) << "the full slots took nothing of the new row";
    EXPECT_EQ(P(1).animationState, 1);

    BattleScene_ClearStateTickCallbacks();
    TickCalls().clear();
    BattleScene_TickStateCallbacks();
    EXPECT_TRUE(TickCalls().empty());
}

// The viewer's rows start clean: every slot freed before row 5 or 6 registers its ticks.
TEST_F(StateRows, ViewerRowsFreeEverySlotFirst) {
    const std::pair<void (*)(ActiveVorplin*), s32> cases[] = {{&BattleScene_ResetAndEnterRow5, 5},
                                                              {&BattleScene_ResetAndEnterRow6, 6}};
    for (const auto& [enter, row] : cases) {
        SCOPED_TRACE(row);
        mWorld->SetRow(1, {}, {&RecordTick<0>, &RecordTick<1>, &RecordTick<2>, &RecordTick<3>});
        mWorld->SetRow(2, {}, {&RecordTick<4>, &RecordTick<5>, &RecordTick<6>});
        mWorld->SetRow(row, {}, {&RecordTick<7>});
        BattleScene_EnterStateRow(&P(0), 1);
        BattleScene_EnterStateRow(&P(1), 2);
        enter(&P(0));
        EXPECT_EQ(P(0).animationState, row);
        EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS - 1);
        TickCalls().clear();
        BattleScene_TickStateCallbacks();
        ASSERT_EQ(TickCalls().size(), 1u);
        EXPECT_EQ(TickCalls()[0].id, 7);
        BattleScene_ClearStateTickCallbacks();
    }
}

// A tick that enters a row: the new tick in a lower slot first runs on the next frame, one in a higher slot at once.
TEST_F(StateRows, TicksRegisteredDuringTheTickRunByTheirSlot) {
    mWorld->SetRow(1, {}, {&EnterRowOnce, &RecordTick<1>});
    mWorld->SetRow(2, {}, {&RecordTick<2>, &RecordTick<3>});
    RowToEnter() = 2;
    BattleScene_EnterStateRow(&P(0), 1);
    BattleScene_TickStateCallbacks();
    std::vector<int> ids;
    for (const TickCall& call : TickCalls()) {
        ids.push_back(call.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{100, 1, 3}));
    TickCalls().clear();
    ids.clear();
    BattleScene_TickStateCallbacks();
    for (const TickCall& call : TickCalls()) {
        ids.push_back(call.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 3}));
}

// A tick whose exact frame passes while its side loads never acts, and keeps its slot; a tick that waits for the load
// itself acts once it ends.
TEST_F(StateRows, ExactFrameMissedWhileLoadingNeverActs) {
    mWorld->Cue(0, kStateRowMove - 1).animationDuration = 3;
    mWorld->Cue(0, kStateRowMove - 1).flags1 = 7;
    mWorld->SetRow(3, {&BattleScene_EnterMoveUseRow}, {&BattleScene_TickMoveUseStartEffect});
    mWorld->SetRow(1, {}, {&BattleScene_TickClearAnimRecordIfLoaded});
    BattleScene_SetMoveAndEnterRow3(&P(0), kStateRowMove);
    BattleScene_EnterStateRow(&P(1), 1);
    P(0).side->backgroundLoadFlags = 0x40;
    P(1).side->backgroundLoadFlags = 0x40;
    for (int tick = 0; tick < 6; tick++) {
        BattleScene_TickStateCallbacks();
    }
    EXPECT_EQ(P(1).animationTimer, 6) << "the load-waiting tick waits";
    P(0).side->backgroundLoadFlags = 0;
    P(1).side->backgroundLoadFlags = 0;
    for (int tick = 0; tick < 20; tick++) {
        BattleScene_TickStateCallbacks();
    }
    EXPECT_EQ(P(1).animationTimer, 19) << "it acted on the first tick after the load";
    EXPECT_EQ(P(0).modelTransformId, 0) << "frame 4 was missed while loading";
    EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS - 1) << "the missed tick keeps its slot";
}

// A frozen participant's move row starts no animation, but its ticks still act at their frames.
TEST_F(StateRows, FrozenUserStartsNoAnimationButItsTicksRun) {
    mWorld->Cue(0, kStateRowMove - 1).animationDuration = 2;
    mWorld->Cue(0, kStateRowMove - 1).flags1 = 9;
    mWorld->SetRow(3, {&BattleScene_EnterMoveUseRow}, {&BattleScene_TickMoveUseStartEffect});
    P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN;
    P(0).animationTimer = 0;
    BattleScene_SetMoveAndEnterRow3(&P(0), kStateRowMove);
    EXPECT_EQ(P(0).displayObject.transformAnim.animationId, -1);
    for (int tick = 0; tick < 3; tick++) {
        BattleScene_TickStateCallbacks();
    }
    EXPECT_EQ(P(0).modelTransformId, 9);
}

// Rows and indexes from the ROM or the session are checked: a row past the table enters nothing, a cue past the
// record reads as an empty one, each logged once.
TEST_F(StateRows, RowsAndCuesOutsideTheirTablesAreRefusedAndLoggedOnce) {
    Fakes::LogCapture log;
    P(0).animationState = 4;
    BattleScene_EnterStateRow(&P(0), 23);
    BattleScene_EnterStateRow(&P(0), -1);
    EXPECT_EQ(P(0).animationState, 4);
    EXPECT_EQ(log.Count("state row"), 1u);

    for (s32 index : {-1, 184, 400}) {
        const MovePresentationCue* cue = BattleScene_GetCue(&P(0), index);
        EXPECT_EQ(cue->eventTrack, BATTLE_CUE_NO_TRACK);
        EXPECT_EQ(cue->frameCounter, BATTLE_CUE_WAIT_FOR_MODEL);
    }
    P(0).state.runtime.usedMove = 255;
    BattleScene_GetMoveCue(&P(0));
    EXPECT_EQ(log.Count("cues; an empty cue"), 1u);
    EXPECT_EQ(BattleScene_GetChargeCueIndex(166), 0);
    EXPECT_EQ(BattleScene_GetChargeCueIndex(0), 0);
}

// The move-animation wait on a frame count is true on that one frame: before it and after it, 0. Polled after the
// frame, it says once in the log that the wait can no longer end.
TEST_F(StateRows, MoveAnimationDoneOnlyWhileTheTimerIsFrameCounter) {
    Fakes::LogCapture log;
    mWorld->Cue(0, kStateRowMove - 1).frameCounter = 40;
    P(0).state.runtime.usedMove = kStateRowMove;
    P(0).displayObject.transformAnim.animationId = 2;
    std::vector<s32> doneAt;
    for (s32 timer = 0; timer <= 45; timer++) {
        P(0).animationTimer = timer;
        if (BattleScene_IsMoveAnimationDone(&P(0), 10) == 1) {
            doneAt.push_back(timer);
        }
    }
    EXPECT_EQ(doneAt, (std::vector<s32>{40}));
    EXPECT_EQ(log.Count("can no longer end"), 1u);
    EXPECT_EQ(mWorld->Scene().stepFrameTimer, 46) << "the step timer grows on every poll";
}

// Held (frozen here) or waiting on the idle animation, the queries count the scene's frames to their limit instead.
TEST_F(StateRows, HeldParticipantsCountFramesToTheLimit) {
    P(0).state.runtime.usedMove = kStateRowMove;
    P(0).displayObject.transformAnim.animationId = 2;
    struct Case {
        const char* what;
        u16 flags;
        bool idleCue;
    };
    const Case cases[] = {{"frozen", VORPLIN_FLAG_FROZEN_SHOWN, false},
                          {"underground", VORPLIN_FLAG_UNDERGROUND, false},
                          {"in the air", VORPLIN_FLAG_AIRBORNE, false},
                          {"the idle animation waiting on the model", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        P(0).state.flags = c.flags;
        mWorld->Cue(0, kStateRowMove - 1).id = c.idleCue ? 1 : 2;
        mWorld->Cue(0, kStateRowMove - 1).frameCounter = c.idleCue ? 255 : 40;
        mWorld->Scene().stepFrameTimer = 0;
        P(0).animationTimer = 40;
        std::vector<s32> results;
        for (int poll = 0; poll < 4; poll++) {
            results.push_back(BattleScene_IsMoveAnimationDone(&P(0), 3));
        }
        EXPECT_EQ(results, (std::vector<s32>{0, 0, 1, 0}));
    }
}

// Model 51 has three idle tracks; picking one leaves the track state as it was, where others set it to 1.
TEST_F(StateRows, IdleTrackOfModel51KeepsTheTrackState) {
    mWorld->Cue(0, BATTLE_CUE_IDLE).eventTrack = 4;
    for (s16 model : {51, 25}) {
        SCOPED_TRACE(model);
        P(0).displayObject.objectType = model;
        P(0).state.modelEventTrackState = EVENT_TRACK_NONE;
        BattleAnim_SetModelEventTrackFromRow(&P(0), BATTLE_CUE_IDLE);
        EXPECT_EQ(P(0).state.modelEventTrackState, model == 51 ? EVENT_TRACK_NONE : EVENT_TRACK_REPLACEABLE);
    }
    P(0).state.modelEventTrackState = EVENT_TRACK_HELD;
    P(0).displayObject.objectType = 25;
    BattleAnim_SetModelEventTrackFromRow(&P(0), BATTLE_CUE_IDLE);
    EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_HELD) << "a held track is not replaced";
    P(0).state.modelEventTrackState = EVENT_TRACK_NONE;
    P(0).side->modelFlags = 0x40;
    BattleAnim_SetModelEventTrackFromRow(&P(0), BATTLE_CUE_IDLE);
    EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_NONE) << "a busy model starts no track";
}

} // namespace

namespace {

// The reaction row acts on the one hit: a hit that lands plays the hit cue and its track; one that does little, or
// misses, the idle reaction without a track; a frozen or dug-in target only has its timer reset.
TEST_F(StateRows, HitReactionDependsOnTheHitsEffect) {
    struct Case {
        const char* what;
        u32 effectiveness;
        u8 moveFailed;
        u16 targetFlags;
        u16 expectedTrackState;
    };
    const Case cases[] = {
        {"a normal hit plays the hit track", 10, 0, 0, EVENT_TRACK_REPLACEABLE},
        {"not very effective: the reaction cue", 5, 0, 0, EVENT_TRACK_NONE},
        {"missed: the reaction cue", 20, 1, 0, EVENT_TRACK_NONE},
        {"asleep: no track", 20, 0, VORPLIN_FLAG_SLEEP_SHOWN, EVENT_TRACK_NONE},
        {"frozen: nothing", 20, 0, VORPLIN_FLAG_FROZEN_SHOWN, EVENT_TRACK_NONE},
    };
    mWorld->Cue(1, BATTLE_CUE_HIT).eventTrack = 9;
    mWorld->SetRow(4, {&BattleScene_EnterHitReactionRow}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gBattleRecords.typeEffectiveness = c.effectiveness;
        gBattleRecords.battleTurnFlags.moveFailed = c.moveFailed;
        P(1).state.flags = c.targetFlags;
        P(1).state.modelEventTrackState = EVENT_TRACK_NONE;
        P(1).animationTimer = 12;
        P(0).state.runtime.moveCache.lastMove = 23;
        P(1).modelTransformId = 0;
        BattleScene_SetMoveAndEnterRow4(&P(0), kStateRowMove);
        EXPECT_EQ(P(1).animationTimer, 0);
        EXPECT_EQ(P(1).state.modelEventTrackState, c.expectedTrackState);
        EXPECT_EQ(P(1).modelTransformId, (c.targetFlags & VORPLIN_FLAG_FROZEN_SHOWN) != 0 ? 0 : 15)
            << "move 23 shakes the one hit";
    }
    gBattleRecords.typeEffectiveness = 0;
    gBattleRecords.battleTurnFlags.moveFailed = 0;
}

// The hit's end list is queued when the one hit's timer reaches its move cue's end frame + 1, owned by the one hit.
TEST_F(StateRows, HitEndQueuedAtTheTargetsEndFrame) {
    mWorld->Cue(1, kStateRowMove - 1).endFrame = 4;
    mWorld->SetRow(4, {&BattleScene_EnterHitReactionRow}, {&BattleScene_TickHitReactionEnd});
    gBattleRecords.typeEffectiveness = 10;
    gBattleAnimQueue.battleAnimQueuedMoveId = 0;
    BattleScene_SetMoveAndEnterRow4(&P(0), kStateRowMove);
    s32 queuedAt = -1;
    for (int tick = 0; tick < 10; tick++) {
        BattleScene_TickStateCallbacks();
        if (queuedAt < 0 && gBattleAnimQueue.battleAnimQueuedMoveId == kStateRowMove) {
            queuedAt = P(1).animationTimer;
        }
    }
    EXPECT_EQ(queuedAt, 5);
    EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(1));
    EXPECT_EQ(gBattleAnimQueue.battleAnimSecondaryOwner, &P(0));
    gBattleRecords.typeEffectiveness = 0;
}

} // namespace

namespace {

// The swap rows ask for the model at their frame and go on to row 18 only once that load has ended, not on the
// model that was loaded before.
TEST_F(StateRows, SwapRowWaitsForTheModelItRequested) {
    struct Case {
        s32 row;
        StateFn tick;
        int asksAt;
    };
    const Case cases[] = {{10, &BattleScene_TickRow10CleanupAndEnterState18, 20},
                          {21, &BattleScene_TickRow21CleanupAndEnterState18, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        mWorld->SetRow(c.row, {}, {c.tick});
        mWorld->SetRow(18, {}, {&RecordTickOnce<18>});
        P(0).side->modelFlags = 0x10;
        BattleScene_EnterStateRow(&P(0), c.row);
        P(0).animationTimer = 0;
        for (int tick = 1; tick < c.asksAt; tick++) {
            BattleScene_TickStateCallbacks();
        }
        EXPECT_EQ(P(0).side->modelFlags, 0x10) << "nothing asked before the frame";
        BattleScene_TickStateCallbacks();
        EXPECT_EQ(P(0).side->modelFlags, 0x90) << "asked at timer " << c.asksAt;
        EXPECT_EQ(P(0).animationState, c.row);
        P(0).side->modelFlags = 0x40;
        BattleScene_TickStateCallbacks();
        EXPECT_EQ(P(0).animationState, c.row) << "still loading";
        P(0).side->modelFlags = 0x10;
        BattleScene_TickStateCallbacks();
        EXPECT_EQ(P(0).animationState, 18);
        EXPECT_EQ(P(0).side->modelFlags, 0);
        BattleScene_TickStateCallbacks();
        EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS);
    }
}

} // namespace

namespace {

// The two collapse ticks read their cue's bytes 9 (s) and 10 (n): with s 1 the collapse comes n - cut frames into the
// row and uses special entry 2, else n frames in and entry 12. A short collapse is queued at once, a long one when
// the timer reaches it less the lead.
TEST_F(StateRows, CollapseTicksQueueTheirEntryAtTheirFrame) {
    struct Case {
        const char* what;
        StateFn tick;
        s32 cue;
        u8 s, n;
        s32 actsAt, entry;
    };
    const StateFn faint = &BattleScene_TickFaintRowQueueCollapseEffect;
    const StateFn other = &BattleScene_TickQueueList3Selector2OrCFromB10;
    const Case cases[] = {
        {"faint, cut by 27: 73 - 49", faint, BATTLE_CUE_FAINT, 1, 100, 24, 2},
        {"faint, uncut: 100 - 49", faint, BATTLE_CUE_FAINT, 0, 100, 51, 12},
        {"faint, 49 is short", faint, BATTLE_CUE_FAINT, 1, 76, 1, 2},
        {"faint, 40 is short", faint, BATTLE_CUE_FAINT, 0, 40, 1, 12},
        {"cue 177, cut by 41: 59 - 35", other, BATTLE_CUE_COLLAPSE, 1, 100, 24, 2},
        {"cue 177, uncut: 100 - 35", other, BATTLE_CUE_COLLAPSE, 0, 100, 65, 12},
        {"cue 177, 35 is short", other, BATTLE_CUE_COLLAPSE, 0, 35, 1, 12},
        {"cue 177, 30 is short", other, BATTLE_CUE_COLLAPSE, 1, 71, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovePresentationCue& cue = mWorld->Cue(0, c.cue);
        cue.statUpEffectFrame = c.s;
        cue.frameCounter = c.n;
        mWorld->SetRow(17, {}, {c.tick});
        BattleScene_ClearStateTickCallbacks();
        P(0).animationTimer = 0;
        BattleScene_EnterStateRow(&P(0), 17);
        gBattleAnimQueue.battleAnimQueuedMoveId = -1;
        gBattleAnimQueue.battleAnimQueuedEffectList = 0;
        s32 actedAt = -1;
        for (int tick = 0; tick < 120 && actedAt < 0; tick++) {
            BattleScene_TickStateCallbacks();
            if (gBattleAnimQueue.battleAnimQueuedMoveId != -1) {
                actedAt = P(0).animationTimer;
            }
        }
        EXPECT_EQ(actedAt, c.actsAt);
        EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedMoveId, c.entry);
        EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedEffectList, 3);
        EXPECT_EQ(MoveAnimWorld::FreeSlots(), BATTLE_STATE_TICK_SLOTS);
    }
}

} // namespace
