/*
 * Runs the state rows' callbacks through two tables of cases, one for tick callbacks and one for
 * enter callbacks. Every case gets a fresh battle and a row holding just its callback, arranges
 * its inputs, enters the row and then checks the participants and the effect queue. Tick cases are
 * also ticked until their slot is free, and the tick on which that happens is part of the result.
 * The lambdas look participants and cues up through the fixture when they run, so the tables can
 * be built before the battles they are used on.
 */
#include "RowCallbackTesting.h"
#include "game/battle/demo_state.h"
#include "game/battle/move_anim/state_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace MoveAnimTesting;

// Each tick waits for its frame, acts once and frees its slot; the row is entered with both timers at 0, so tick n
// runs at timer n.
TEST_F(RowCallbacks, TicksActOnTheirFrameAndFreeTheirSlot) {
    // One tick callback with its inputs and results. The arrange step runs after the row is set up
    // and before it is entered; the check runs once after the ticking ends, even when the slot was
    // never freed.
    struct Case {
        const char* what;
        StateFn tick;
        std::function<void()> arrange;
        int actsOnTick; // the tick on which the slot is freed, 0 for none in 60
        std::function<void()> check;
    };
    // Expects list kind 3 with the row's own entry, 7, as given to SetRow in the loop below. The
    // owner was null after Fresh, so finding participant 0 there shows that the request set it.
    const auto rowList = [&] {
        EXPECT_EQ(Main(), std::make_pair(3, kRowEntry));
        EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(0));
    };
    // The pair still holds the -1 markers written by NothingQueued. Zero would not do as a marker,
    // because list kind 0 is a real request, the start list below.
    const auto noMain = [&] { EXPECT_EQ(Main(), std::make_pair(kNoRequest, kNoRequest)); };
    // The id is captured by value because it is a parameter of the outer lambda and is gone by the
    // time the check runs. The other helpers that return a lambda copy their parameters for the
    // same reason.
    const auto transform = [&](s32 id) { return [&, id] { EXPECT_EQ(P(0).modelTransformId, id); }; };
    // A move's list names both participants, the user as current owner and the other as tertiary
    // owner. An id of 0 means that the user's model takes no transform.
    const auto startList = [&](s32 kind, s32 move, s32 id) {
        return [&, kind, move, id] {
            EXPECT_EQ(Main(), std::make_pair(kind, move));
            EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(0));
            EXPECT_EQ(gBattleAnimQueue.battleAnimTertiaryOwner, &P(1));
            EXPECT_EQ(P(0).modelTransformId, id);
        };
    };
    // Mind the two ways of counting in the expected ticks. A cue's frame acts one tick later, so
    // frame 6 gives tick 7 and a cue left at 0 gives tick 1. The viewer's frame settings act on
    // the tick of the same number, so 6 gives 6.
    const Case cases[] = {
        {"row list on the first frame", &BattleScene_TickQueueRowEffectList3OnFirstFrame, [] {}, 1, rowList},
        {"row list at the row cue's frame", &BattleScene_TickQueueRowEffectList3AtAnimEnd,
         [&] { Cue(0, kRowCue).animationDuration = 6; }, 7, rowList},
        {"a floating model has no row list", &BattleScene_TickQueueRowEffectList3AtAnimEnd,
         [&] {
             // With this frame a grounded model would act on tick 7, as in the case above. Being
             // freed on tick 1 shows that a floating model does not wait for it.
             Cue(0, kRowCue).animationDuration = 6;
             sSpeciesModelDimensions[25].groundY = 12.0f;
         },
         1, noMain},
        {"move 106 gets its texture back 31 frames after its stat frame", &BattleScene_TickMoveUseEnd,
         [&] {
             // The stat frame of 4 plus 31 gives the expected tick, 35.
             P(0).state.runtime.usedMove = 106;
             MoveCue(0, 106).statUpEffectFrame = 4;
         },
         35, [&] { EXPECT_EQ(P(0).displayObject.textureMode, 1); }},
        {"a raising move shows the rise", &Battle_HandleStatBoostingMoveAnimation,
         [&] {
             // The rise needs two things, a move that raises a stat and a stat that can still
             // change. The next two cases each take one away, and all three free the slot on tick
             // 4, so the wait does not depend on whether anything is shown.
             P(0).state.runtime.usedMove = 159;
             MoveCue(0, 159).statUpEffectFrame = 3;
             gMoveAnimRows.statCanBeChangedFurther = 1;
         },
         4, [&] { EXPECT_EQ(Alternate(), std::make_pair(6, 3)); }},
        {"no rise when the stat can change no further", &Battle_HandleStatBoostingMoveAnimation,
         [&] {
             P(0).state.runtime.usedMove = 14;
             MoveCue(0, 14).statUpEffectFrame = 3;
         },
         4, [&] { EXPECT_EQ(Alternate(), std::make_pair(kNoRequest, kNoRequest)); }},
        {"no rise for another move", &Battle_HandleStatBoostingMoveAnimation,
         [&] {
             MoveCue(0).statUpEffectFrame = 3;
             gMoveAnimRows.statCanBeChangedFurther = 1;
         },
         4, [&] { EXPECT_EQ(Alternate(), std::make_pair(kNoRequest, kNoRequest)); }},
        {"a repeated hit starts the list with the cue's transform", &BattleScene_TickRepeatHitStartEffect,
         [&] {
             // Frame 2 gives tick 3, and the cue's flags1 of 7 is the transform expected on the
             // user. The cases for moves 69 and 57 leave the cue alone and get their transform
             // from the last move.
             MoveCue(0).animationDuration = 2;
             MoveCue(0).flags1 = 7;
         },
         3, startList(0, kRowMove, 7)},
        {"a repeated hit after move 69: transform 8", &BattleScene_TickRepeatHitStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 69; }, 1, startList(0, kRowMove, 8)},
        {"a repeated hit after move 57: transform 10", &BattleScene_TickRepeatHitStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 57; }, 1, startList(0, kRowMove, 10)},
        {"a repeated hit that the user took itself shows nothing", &BattleScene_TickRepeatHitStartEffect,
         [&] { mWorld->Scene().moveEffectKind = EFFECT_KIND_SELF_HIT; }, 1,
         [&] {
             // The slot is still given up on tick 1, so a hit on the user itself ends the callback
             // without a list and without a transform.
             noMain();
             EXPECT_EQ(P(0).modelTransformId, 0);
         }},
        {"move use after move 96: transform 13", &BattleScene_TickMoveUseStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 96; }, 1, startList(0, kRowMove, 13)},
        {"move use after move 107: transform 9", &BattleScene_TickMoveUseStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 107; }, 1, startList(0, kRowMove, 9)},
        {"move use after move 110: transform 12", &BattleScene_TickMoveUseStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 110; }, 1, startList(0, kRowMove, 12)},
        {"move use after move 127: transform 14", &BattleScene_TickMoveUseStartEffect,
         [&] { P(0).state.runtime.moveCache.lastMove = 127; }, 1, startList(0, kRowMove, 14)},
        {"move 91 on model 51 shows nothing more", &BattleScene_TickMoveUseStartEffect,
         [&] {
             P(0).state.runtime.moveCache.lastMove = 91;
             P(0).displayObject.objectType = 51;
         },
         1, noMain},
        {"move 110 on model 91 shows nothing more", &BattleScene_TickMoveUseStartEffect,
         [&] {
             P(0).state.runtime.moveCache.lastMove = 110;
             // After the same move 110 another model gets transform 12 and the start list, as an
             // earlier case shows. The model alone makes the difference here.
             P(0).displayObject.objectType = 91;
         },
         1, noMain},
        {"move 65 on model 145 is let go at once", &BattleScene_TickMoveUseStartEffect,
         [&] {
             // The cue's frame of 5 would mean tick 6. The expected tick 1 shows that this pair of
             // move and model skips the wait as well as the list.
             P(0).state.runtime.usedMove = 65;
             P(0).displayObject.objectType = 145;
             MoveCue(0, 65).animationDuration = 5;
         },
         1, noMain},
        {"the charge turn's list at the charge cue's frame", &BattleScene_TickRow8PlayMoveEffectScriptB,
         [&] { Cue(0, kChargeCue).animationDuration = 4; }, 5, startList(1, kRowMove, 0)},
        {"flying up: transform 3", &BattleScene_TickRow8PlayMoveEffectScriptB,
         [&] {
             P(0).state.runtime.usedMove = 19;
             // The charge table is indexed by the move less one, so move 19 uses entry 18 and move
             // 91 below uses entry 90. Fresh fills the row move's entry only, so a case with
             // another charging move fills its own.
             sChargeMoveCues[18] = kChargeCue;
         },
         1, startList(1, 19, 3)},
        {"digging: transform 5 and status list 4", &BattleScene_TickRow8PlayMoveEffectScriptB,
         [&] {
             P(0).state.runtime.usedMove = 91;
             sChargeMoveCues[90] = kChargeCue;
         },
         1,
         [&] {
             // Digging shows itself in two places, the user's transform and the status list id,
             // which is a separate request from the main channel's.
             EXPECT_EQ(P(0).modelTransformId, 5);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 4);
         }},
        {"model 50 digs without either", &BattleScene_TickRow8PlayMoveEffectScriptB,
         [&] {
             P(0).state.runtime.usedMove = 91;
             sChargeMoveCues[90] = kChargeCue;
             // Same move and same charge cue as the case above; only the model differs, and both
             // effects are gone.
             P(0).displayObject.objectType = 50;
         },
         1,
         [&] {
             EXPECT_EQ(P(0).modelTransformId, 0);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 0);
         }},
        {"a status hit's end list at the one hit's end frame", &BattleScene_TickStatusHitEnd,
         [&] { MoveCue(1).endFrame = 3; }, 4,
         [&] {
             // The end list belongs to the one hit, so both the end frame and the owner come from
             // side 1. The cast is there because kRowMove is a u8: it makes the pair the same type
             // as the one Main returns.
             EXPECT_EQ(Main(), std::make_pair(2, static_cast<s32>(kRowMove)));
             EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(1));
         }},
        {"a lowered stat shows on the other at its frame", &BattleScene_TickStatDownPlayEffect,
         [&] {
             // The frame is read from side 1's copy of the cue, so setting side 0's would not
             // delay anything here. Frame 2 gives tick 3.
             MoveCue(1).statDownEffectFrame = 2;
             gMoveAnimRows.statCanBeChangedFurther = 1;
         },
         3,
         [&] {
             // Falls and rises share list kind 6 on the alternate channel and differ by entry: 1
             // for a fall, 3 for the rise above.
             EXPECT_EQ(Alternate(), std::make_pair(6, 1));
             EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(1));
         }},
        {"a stat that cannot fall further shows nothing", &BattleScene_TickStatDownPlayEffect,
         [&] { MoveCue(1).statDownEffectFrame = 2; }, 3,
         [&] { EXPECT_EQ(Alternate(), std::make_pair(kNoRequest, kNoRequest)); }},
        {"the loaded model goes on show", &BattleScene_TickRegisterModelAndQueueRowEffects,
         [&] {
             // Neither value is the default, so the check can tell that the side record was filled
             // from the participant: the model from its species, the creature from its roster
             // index.
             P(0).state.runtime.species = 40;
             P(0).state.rosterIndex = 1;
             P(0).animationTimer = 0;
         },
         1,
         [&] {
             EXPECT_EQ(P(0).side->displayModel, 40);
             // The addresses are compared, so the side must point at the roster record itself and
             // not at a copy of it.
             EXPECT_EQ(P(0).side->displayCrin, &mWorld->Roster(0).vorplinPicked[1]);
             EXPECT_EQ(P(0).animationTimer, 0);
             rowList();
         }},
        {"the row cue's track is held", &BattleScene_TickStartRowAnimRecord,
         [&] { Cue(0, kRowCue).eventTrack = kRowTrack; }, 1,
         [&] {
             // A row cue's track is held, whereas the hit cue's in the next case is replaceable.
             // The enter table shows the effect: confusion does not replace a held track.
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_HELD);
             EXPECT_EQ(P(0).animationTimer, 0);
         }},
        {"the hit cue's track, and the rock flag on both", &BattleScene_StartHitCueAnimation,
         [&] {
             Cue(0, BATTLE_CUE_HIT).eventTrack = kRowTrack;
             // Move 157 brings in the rock flag, which is looked for on participant 1, though
             // participant 0 is the one that entered the row.
             P(0).state.runtime.usedMove = 157;
         },
         1,
         [&] {
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
             EXPECT_EQ(P(1).displayObject.node.renderFlags & VORPLIN_RENDER_ROCK, VORPLIN_RENDER_ROCK);
         }},
        {"the viewer's charging move takes its charge cue's transform", &BattleScene_TickRow5StartMoveAnimation,
         [&] {
             // With the charging switch on, the transform comes from the charge cue, 170, and not
             // from the move's own cue.
             sDebugViewerCharging = 1;
             Cue(0, kChargeCue).flags1 = 6;
         },
         1, transform(6)},
        {"the viewer's start list at its frame", &BattleScene_TickRow5PlayMoveEffectScript,
         [&] {
             sDebugViewerEffectFrame = 6;
             MoveCue(0).flags1 = 11;
         },
         6, startList(0, kRowMove, 11)},
        {"the viewer's charging list", &BattleScene_TickRow5PlayMoveEffectScript,
         [&] {
             // The same callback as above asks for list kind 1 in place of 0 when the viewer is
             // charging. It acts on tick 2, the viewer's frame.
             sDebugViewerEffectFrame = 2;
             sDebugViewerCharging = 1;
         },
         2, [&] { EXPECT_EQ(Main(), std::make_pair(1, static_cast<s32>(kRowMove))); }},
        {"the viewer's end list", &BattleScene_TickRow6PlayMoveEffectEnd, [&] { sDebugViewerEffectFrame = 3; }, 3,
         [&] {
             EXPECT_EQ(Main(), std::make_pair(2, static_cast<s32>(kRowMove)));
             EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &P(1));
         }},
        {"the viewer's list 6 at its frame", &BattleScene_TickRow5QueueEffectList6, [&] { sDebugViewerListFrame = 5; },
         5, [&] { EXPECT_EQ(Alternate(), std::make_pair(6, 1)); }},
        {"no viewer list 6 at frame 0", &BattleScene_TickRow6QueueEffectList6, [] {}, 1,
         [&] { EXPECT_EQ(Alternate(), std::make_pair(kNoRequest, kNoRequest)); }},
        {"the viewer's row list at its frame", &BattleScene_TickRow7PlayRowSound, [&] { sDebugViewerEffectFrame = 4; },
         4, rowList},
        {"no viewer row list for a floating model", &BattleScene_TickRow7PlayRowSound,
         [&] {
             // The viewer's frame of 4 is ignored: a floating model frees the slot on tick 1 and
             // asks for nothing.
             sDebugViewerEffectFrame = 4;
             sSpeciesModelDimensions[25].groundY = 12.0f;
         },
         1, noMain},
        {"model 142 floats and still lands", &BattleScene_TickRow7PlayRowSound,
         [&] {
             sDebugViewerEffectFrame = 4;
             P(0).displayObject.objectType = 142;
             // The height goes into entry 142, that of the model now on show, and not into entry
             // 25. It is the same height that stops model 25 above, so the exception lies in the
             // model number.
             sSpeciesModelDimensions[142].groundY = 12.0f;
         },
         4, rowList},
        {"a floating model makes no landing at its faint", &BattleScene_TickFaintRowPlayLandingSound,
         [&] {
             // There is nothing to read back for a landing, so the tick carries the result: tick 1
             // means that the wait was skipped, while the cue's frame of 8 would give tick 9, as
             // for model 22 below.
             Cue(0, BATTLE_CUE_FAINT).animationDuration = 8;
             sSpeciesModelDimensions[25].groundY = 12.0f;
         },
         1, [] {}},
        {"model 22 lands at its faint cue's frame", &BattleScene_TickFaintRowPlayLandingSound,
         [&] {
             Cue(0, BATTLE_CUE_FAINT).animationDuration = 8;
             P(0).displayObject.objectType = 22;
             sSpeciesModelDimensions[22].groundY = 12.0f;
         },
         9, [] {}},
        // The sounds themselves are the audio's; their frames are the rows'.
        {"the species sound at cue 0's frame", &BattleScene_TickRow22PlaySpeciesSound,
         [&] { Cue(0, 0).animationDuration = 3; }, 4, [] {}},
        {"the move sound at the move cue's frame", &BattleScene_TickMoveUsePlaySound,
         [&] { MoveCue(0).animationDuration = 5; }, 6, [] {}},
        {"a repeated hit's sound likewise", &BattleScene_TickRepeatHitPlaySound,
         [&] { MoveCue(0).animationDuration = 5; }, 6, [] {}},
        {"the hit sound at the one hit's end frame", &BattleScene_TickHitReactionPlaySound,
         [&] { MoveCue(1).endFrame = 3; }, 4, [] {}},
        {"the stat-down sound likewise", &BattleScene_TickStatDownPlaySound, [&] { MoveCue(1).endFrame = 3; }, 4,
         [] {}},
        {"the miss sound likewise", &BattleScene_EnterMissRowPlaySound, [&] { MoveCue(1).endFrame = 3; }, 4, [] {}},
        {"the viewer's move sounds at its frame", &BattleScene_TickRow6PlayMoveSound,
         [] { sDebugViewerEffectFrame = 3; }, 3, [] {}},
        {"the viewer's landing at its frame", &BattleScene_TickRow7PlayLandingSound,
         [] { sDebugViewerLandingFrame = 5; }, 5, [] {}},
        // The cries wait for timer 1 (never, from a row entered at timer 5) unless there is nothing to cry for.
        {"a cry waits for timer 1", &BattleScene_TickRow1PlayOwnerCry, [&] { P(0).animationTimer = 5; }, 0, [] {}},
        {"no cry under ground", &BattleScene_TickRow1PlayOwnerCry,
         [&] {
             // Starting at 5, the timer cannot come to the 1 that a cry waits for. Being freed on
             // tick 1 therefore proves that the cry was dropped, not played.
             P(0).animationTimer = 5;
             P(0).state.flags = VORPLIN_FLAG_UNDERGROUND;
         },
         1, [] {}},
        {"no cry asleep", &BattleScene_TickRow16PlayCry,
         [&] {
             P(0).animationTimer = 5;
             mWorld->Roster(0).vorplinPicked[0].statusCondition = 2;
         },
         1, [] {}},
        {"a paralysed creature is still sent out with its cry", &BattleScene_TickSendOutRowPlayCry,
         [&] {
             // An expected tick of 0 means that the slot is still taken after 60 ticks: the cry is
             // still due, so paralysis has not cancelled it.
             P(0).animationTimer = 5;
             mWorld->Roster(0).vorplinPicked[0].statusCondition = CRIN_STATUS_PARALYSED;
         },
         0, [] {}},
        {"a frozen creature is sent out without one", &BattleScene_TickSendOutRowPlayCry,
         [&] {
             P(0).animationTimer = 5;
             mWorld->Roster(0).vorplinPicked[0].statusCondition = CRIN_STATUS_FROZEN;
         },
         1, [] {}},
        {"the demo cut's move animation starts with its track", &BattleScene_TickRow20StartCueAnimation,
         [&] {
             gDemoModes.battleDemoCut = 2;
             // The cut number picks the entry of the showcase moves, and that move's cue supplies
             // the track. The participant's used move plays no part in this arrangement.
             sShowcaseMoves[2] = 40;
             MoveCue(0, 40).eventTrack = kRowTrack;
             // A timer other than 0 is needed for the restart to show in the check.
             P(0).animationTimer = 5;
         },
         1,
         [&] {
             EXPECT_EQ(P(0).animationTimer, 0);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
         }},
        {"the demo's fifth cut starts its move's list at the move's frame", &BattleScene_TickRow20PlayCueEffectScript,
         [&] {
             gDemoModes.battleDemoCut = 5;
             sShowcaseMoves[5] = 40;
             // Frame 3 gives tick 4. The list is expected for move 40, the cut's move, while the
             // participant's used move is still the row move.
             MoveCue(0, 40).animationDuration = 3;
         },
         4, startList(0, 40, 0)},
        {"other demo cuts start none", &BattleScene_TickRow20PlayCueEffectScript,
         [&] {
             // This cut has a move of its own too, so it is the cut number that rules the list out
             // and not an empty entry.
             gDemoModes.battleDemoCut = 4;
             sShowcaseMoves[4] = 40;
         },
         1, noMain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters. Fresh replaces the world, so the row has to be set afterwards, and
        // the arrangement comes last so that it can overwrite the defaults and is in place when
        // the row is entered.
        Fresh();
        // The row has no enter callback and a single tick callback, so any change seen is that
        // callback's work and just one slot is taken.
        mWorld->SetRow(3, {}, {c.tick}, kRowCue, kRowEntry);
        c.arrange();
        BattleScene_EnterStateRow(&P(0), 3);
        int freedOn = 0;
        // Sixty ticks leave room for the longest case, which takes 35. If the slot is never freed,
        // freedOn stays 0, and that is what the waiting cries expect.
        for (int tick = 1; tick <= 60 && freedOn == 0; tick++) {
            BattleScene_TickStateCallbacks();
            // All slots being free again is the sign that the callback has finished, as nothing
            // else was put into them.
            if (MoveAnimWorld::FreeSlots() == BATTLE_STATE_TICK_SLOTS) {
                freedOn = tick;
            }
        }
        EXPECT_EQ(freedOn, c.actsOnTick);
        c.check();
    }
}

// Enter callbacks act at once, on the participant entering (or, for the reaction rows, on the one hit).
TEST_F(RowCallbacks, EnterCallbacksSetTimersTracksAndFlags) {
    // There is no tick count here: the row is entered once, nothing is ticked, and the check
    // follows straight away.
    struct Case {
        const char* what;
        StateFn enter;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    const auto track = [&](int side, u16 state) {
        return [&, side, state] { EXPECT_EQ(P(side).state.modelEventTrackState, state); };
    };
    // Model 51 under ground with a raised height and one more flag; coming up leaves that flag alone, and lit.
    const auto underground51 = [&](u16 other) {
        // Builds the state to come up from: two flags that must go and a third, given by the case,
        // that must survive.
        return [&, other] {
            P(0).displayObject.objectType = 51;
            P(0).state.flags = VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_HEIGHT_CHANGED | other;
        };
    };
    const auto litWith = [&](u16 flags) {
        return [&, flags] {
            // The whole flag word is compared, so this also proves that the underground and height
            // flags are gone and that no new flag was added.
            EXPECT_EQ(P(0).state.flags, flags);
            EXPECT_EQ(P(0).displayObject.node.renderFlags & VORPLIN_RENDER_LIT, VORPLIN_RENDER_LIT);
        };
    };
    const Case cases[] = {
        {"a repeated hit restarts at the cue's frame, track and rock flag with it", &BattleScene_EnterRepeatHitRow,
         [&] {
             // Move 88 has the rock flag as well. The next case repeats this arrangement under
             // ground, where the timer is still set but track and flag are not.
             P(0).state.runtime.usedMove = 88;
             MoveCue(0, 88).currentFrame = 12;
             MoveCue(0, 88).eventTrack = kRowTrack;
         },
         [&] {
             EXPECT_EQ(P(0).animationTimer, 12);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
             // The track's frame is one behind the timer: cue frame 12 gives timer 12 and track
             // frame 11.
             EXPECT_EQ(P(0).displayObject.eventTrack.frame, 11) << "the track from frame 12";
             EXPECT_EQ(P(1).displayObject.node.renderFlags & VORPLIN_RENDER_ROCK, VORPLIN_RENDER_ROCK);
         }},
        {"underground, a repeated hit only sets the timer", &BattleScene_EnterRepeatHitRow,
         [&] {
             P(0).state.runtime.usedMove = 88;
             MoveCue(0, 88).currentFrame = 12;
             MoveCue(0, 88).eventTrack = kRowTrack;
             P(0).state.flags = VORPLIN_FLAG_UNDERGROUND;
         },
         [&] {
             EXPECT_EQ(P(0).animationTimer, 12);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_NONE);
             EXPECT_EQ(P(1).displayObject.node.renderFlags & VORPLIN_RENDER_ROCK, 0);
         }},
        {"frozen, a repeated hit does nothing", &BattleScene_EnterRepeatHitRow,
         [&] {
             // Without the freeze this frame would set the timer to 12. The expected 99 is the
             // value the loop wrote before entry, so the callback has left it alone.
             MoveCue(0).currentFrame = 12;
             P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN;
         },
         [&] { EXPECT_EQ(P(0).animationTimer, 99); }},
        {"confusion plays cue 4's track", &BattleScene_EnterConfusedRow, [&] { Cue(0, 4).eventTrack = kRowTrack; },
         [&] {
             EXPECT_EQ(P(0).animationTimer, 0);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
         }},
        {"confusion keeps a held track", &BattleScene_EnterConfusedRow,
         [&] {
             Cue(0, 4).eventTrack = kRowTrack;
             // The track is marked held before the row is entered, so cue 4's track, which would
             // otherwise start as replaceable, must not take its place.
             P(0).state.modelEventTrackState = EVENT_TRACK_HELD;
         },
         track(0, EVENT_TRACK_HELD)},
        {"model 51 comes up from under ground lit, confused", &BattleScene_EnterConfusedRow,
         underground51(VORPLIN_FLAG_KEEP_UNLIT), litWith(VORPLIN_FLAG_KEEP_UNLIT)},
        {"model 51 comes up from under ground lit, using a move", &BattleScene_EnterMoveUseRow,
         underground51(VORPLIN_FLAG_AIRBORNE), litWith(VORPLIN_FLAG_AIRBORNE)},
        {"another model stays under ground", &BattleScene_EnterMoveUseRow,
         [&] { P(0).state.flags = VORPLIN_FLAG_UNDERGROUND; },
         [&] { EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_UNDERGROUND); }},
        {"a status that took hold plays the hit track on the one hit", &BattleScene_EnterStatusHitRow,
         [&] {
             Cue(1, BATTLE_CUE_HIT).eventTrack = kRowTrack;
             gBattleRecords.battleRuleState.statusTookHold = 1;
             // The timer that restarts is that of the one hit. The loop gives its 99 to
             // participant 0 only, so participant 1 needs its own value for the return to 0 to
             // show.
             P(1).animationTimer = 30;
         },
         [&] {
             EXPECT_EQ(P(1).animationTimer, 0);
             EXPECT_EQ(P(1).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
         }},
        {"a status that did not take hold: the reaction, no track", &BattleScene_EnterStatusHitRow,
         [&] { Cue(1, BATTLE_CUE_HIT).eventTrack = kRowTrack; }, track(1, EVENT_TRACK_NONE)},
        {"a charge turn plays its charge cue's track", &BattleScene_EnterChargeTurnRow,
         [&] { Cue(0, kChargeCue).eventTrack = kRowTrack; },
         [&] {
             EXPECT_EQ(P(0).animationTimer, 0);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_REPLACEABLE);
         }},
        {"unable to move plays the idle track", &BattleScene_EnterCannotMoveRow,
         [&] { Cue(0, BATTLE_CUE_IDLE).eventTrack = kRowTrack; }, track(0, EVENT_TRACK_REPLACEABLE)},
        {"unable to move while frozen: the timer only", &BattleScene_EnterCannotMoveRow,
         [&] {
             Cue(0, BATTLE_CUE_IDLE).eventTrack = kRowTrack;
             P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN;
         },
         [&] {
             // Unlike a repeated hit while frozen, which leaves even the timer alone, this row
             // still restarts it from 99 to 0 and skips just the track.
             EXPECT_EQ(P(0).animationTimer, 0);
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_NONE);
         }},
        {"held by the other's wrap: list 6 entry 2 and transform 16", &BattleScene_EnterRow9QueueEffectList6,
         [&] {
             // The reason and the move are both set on the other participant, the one doing the
             // holding, while the transform lands on the one held. The next case keeps the reason
             // but leaves the row move in place, and nothing happens.
             P(1).state.runtime.immobilizedReason = IMMOBILIZED_TRAPPING;
             P(1).state.runtime.usedMove = 35;
         },
         [&] {
             EXPECT_EQ(Alternate(), std::make_pair(6, 2));
             EXPECT_EQ(P(0).modelTransformId, 16);
         }},
        {"held by another move: nothing", &BattleScene_EnterRow9QueueEffectList6,
         [&] { P(1).state.runtime.immobilizedReason = IMMOBILIZED_TRAPPING; },
         [&] {
             EXPECT_EQ(Alternate(), std::make_pair(kNoRequest, kNoRequest));
             EXPECT_EQ(P(0).modelTransformId, 0);
         }},
        {"the viewer's move", &BattleScene_EnterRowSetQueuedMove, [] { sDebugViewerMove = 77; },
         [&] { EXPECT_EQ(P(0).state.runtime.usedMove, 77); }},
        {"the demo cut's move", &BattleScene_EnterRow20SetCueMove,
         [] {
             gDemoModes.battleDemoCut = 3;
             // The move is looked up by cut number: cut 3 reads entry 3, and its move, 40,
             // replaces the row move as the participant's used move.
             sShowcaseMoves[3] = 40;
         },
         [&] { EXPECT_EQ(P(0).state.runtime.usedMove, 40); }},
        {"cue 166's track on the participant itself", &BattleScene_SetOpponentEventTrackA6,
         [&] { Cue(0, BATTLE_CUE_SECOND_IDLE).eventTrack = kRowTrack; }, track(0, EVENT_TRACK_REPLACEABLE)},
        {"no track while the model loads", &BattleScene_SetOpponentEventTrackA6,
         [&] {
             Cue(0, BATTLE_CUE_SECOND_IDLE).eventTrack = kRowTrack;
             // The cue has the same track as in the case above, so this bit in the side's model
             // flags is the one thing that keeps it from starting.
             P(0).side->modelFlags = 0x40;
         },
         track(0, EVENT_TRACK_NONE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        mWorld->SetRow(3, {c.enter}, {});
        // 99 matches none of the expected results, 0 and 12, so a timer that was not touched is
        // easy to tell from one that was set. It is written before the arrangement, which may then
        // overwrite it.
        P(0).animationTimer = 99;
        c.arrange();
        BattleScene_EnterStateRow(&P(0), 3);
        c.check();
    }
}

} // namespace
