/*
 * Checks the calls the battle flow makes outside the move rows: waiting for animations, resetting
 * participants, opening the camera, handling portraits and starting effects. The larger tests are
 * tables whose entries arrange a state on a fresh world, make the call and compare the result.
 * Participant 0 is mostly the acting user and participant 1 the other. Effect starts are read back
 * from the global gBattleAnimQueue, which records the list asked for, its owners and its anchors.
 */
#include "RowCallbackTesting.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/records/session_context.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace {

using namespace MoveAnimTesting;

// The services the battle flow calls around the rows: its waits, resets, set-up and effect starts.
using MoveAnimServices = RowCallbacks;

// The battle flow's waits: a held participant counts the scene's frames to the limit (3 here), the others follow
// their cue or the model. What holds differs between the waits.
TEST_F(MoveAnimServices, WaitsCountFramesWhileHeldAndFollowTheirCueOtherwise) {
    using Query = s32 (*)(ActiveVorplin*, s32);
    // Polling the same query several times shows the counting, which a single answer could not.
    struct Case {
        const char* what;
        Query query;
        std::function<void()> arrange;
        // The expected answers in call order; the length of the list also sets how many times the
        // query is polled.
        std::vector<s32> polls;
    };
    // The charge cue lasts 6 frames, the move cue 7.
    const auto chargeWaitAt = [&](s32 timer) {
        // The timer is captured by value because the returned function runs long after
        // chargeWaitAt has returned; a reference to the parameter would dangle by then.
        return [&, timer] {
            P(0).displayObject.transformAnim.animationId = 2;
            // The cue id matches the running animation, and the two cues last 6 and 7 frames. A
            // timer of 6 is done and one of 7 is not, which shows that the charge cue's length is
            // the one compared.
            Cue(0, kChargeCue).id = 2;
            Cue(0, kChargeCue).frameCounter = 6;
            MoveCue(0).frameCounter = 7;
            P(0).animationTimer = timer;
        };
    };
    // With the limit of 3, the third poll answers 1 and the fourth 0 again. The caller therefore
    // gets the finished answer for one poll only and must act on it then.
    const std::vector<s32> counted = {0, 0, 1, 0};
    const std::vector<s32> done = {1, 1, 1, 1};
    // Holding depends on the wait: sleep holds the model wait but not the reaction wait, and being
    // under ground holds the row wait but not the reaction wait. Being in the air holds the model
    // wait only until the action flag joins it. A cue of 11 frames makes the row wait answer 1 on
    // its 12th poll, whatever limit was passed.
    const Case cases[] = {
        {"model wait, frozen", &BattleScene_IsModelAnimationDone, [&] { P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN; },
         counted},
        {"model wait, asleep", &BattleScene_IsModelAnimationDone,
         [&] { mWorld->Roster(0).vorplinPicked[0].statusCondition = 3; }, counted},
        {"model wait, in the air before the action", &BattleScene_IsModelAnimationDone,
         [&] { P(0).state.flags = VORPLIN_FLAG_AIRBORNE; }, counted},
        {"model wait, in the air in the action", &BattleScene_IsModelAnimationDone,
         [&] { P(0).state.flags = VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_AIRBORNE_ACTION; }, done},
        {"row wait, cue 166 lasting 4: counts to 5", &BattleScene_IsRowWaitCompleteWithEventCount,
         [&] { Cue(0, BATTLE_CUE_SECOND_IDLE).frameCounter = 4; }, done},
        {"row wait, cue 166 lasting 11: counts to 12",
         &BattleScene_IsRowWaitCompleteWithEventCount,
         [&] { Cue(0, BATTLE_CUE_SECOND_IDLE).frameCounter = 11; },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
        {"row wait, cue 166 of 254",
         &BattleScene_IsRowWaitCompleteWithEventCount,
         [&] { Cue(0, BATTLE_CUE_SECOND_IDLE).frameCounter = 254; },
         {0, 0, 0, 0}},
        {"row wait, held", &BattleScene_IsRowWaitCompleteWithEventCount,
         [&] {
             // Without the hold this cue would take 12 polls. The third poll answering 1 shows
             // that a held participant uses the passed limit and ignores the cue.
             Cue(0, BATTLE_CUE_SECOND_IDLE).frameCounter = 11;
             P(0).state.flags = VORPLIN_FLAG_UNDERGROUND;
         },
         counted},
        {"charge wait on the charge cue's frame", &BattleScene_IsMoveKeyedRowWaitComplete, chargeWaitAt(6), {1, 1}},
        {"charge wait, not the move cue's frame", &BattleScene_IsMoveKeyedRowWaitComplete, chargeWaitAt(7), {0, 0}},
        {"reaction wait, frozen", &BattleScene_IsRowAnimWaitComplete,
         [&] { P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN; }, counted},
        {"reaction wait, in the air", &BattleScene_IsRowAnimWaitComplete,
         [&] { P(0).state.flags = VORPLIN_FLAG_AIRBORNE; }, counted},
        {"reaction wait: under ground is not held", &BattleScene_IsRowAnimWaitComplete,
         [&] { P(0).state.flags = VORPLIN_FLAG_UNDERGROUND; }, done},
        {"reaction wait: asleep is not held", &BattleScene_IsRowAnimWaitComplete,
         [&] { mWorld->Roster(0).vorplinPicked[0].statusCondition = 3; }, done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comes before arrange, so a count or flag left by the previous case cannot shift this
        // one's answers.
        Fresh();
        c.arrange();
        // The answers are collected first and compared as a whole, so a failure prints the full
        // sequence and shows at which poll it went wrong.
        std::vector<s32> results;
        for (size_t poll = 0; poll < c.polls.size(); poll++) {
            results.push_back(c.query(&P(0), 3));
        }
        EXPECT_EQ(results, c.polls);
    }
}

// The battle flow's resets and setters at the points their names give, as flags, heights and status lists.
TEST_F(MoveAnimServices, ResetsPutHeightsFlagsAndStatusListsBack) {
    // The three steps run in order on a fresh world: arrange sets the state, act makes the call
    // under test, check compares what is left.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<void()> check;
    };
    // Builds a check for cases where the flags are the whole result. Side and value are captured
    // by value, since the check runs after this call has returned.
    const auto flags = [&](int side, u16 expected) {
        return [&, side, expected] { EXPECT_EQ(P(side).state.flags, expected); };
    };
    // Gives the masked bit, not a bool, so the checks compare it with 0.
    const auto lit = [&](int side) { return P(side).displayObject.node.renderFlags & VORPLIN_RENDER_LIT; };
    const Case cases[] = {
        {"raised participants go up to 200 and into the air",
         [&] {
             // The sleep flag goes along to show that only the raised flag is exchanged and the
             // other flags stay.
             P(0).state.flags = VORPLIN_FLAG_RAISED | VORPLIN_FLAG_SLEEP_SHOWN;
             // Already in the air but not raised: this participant must keep both its height and
             // its flags.
             P(1).state.flags = VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_SLEEP_SHOWN;
         },
         [] { BattleScene_ResetBothParticipantsAnimationState(); },
         [&] {
             EXPECT_EQ(P(0).displayObject.position.y, 200.0f);
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_SLEEP_SHOWN);
             EXPECT_EQ(P(1).displayObject.position.y, 0.0f) << "only a raised one";
             EXPECT_EQ(P(1).state.flags, VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_SLEEP_SHOWN);
         }},
        {"action start: the other goes up, the user in the air acts from there",
         [&] {
             // The call below is given participant 0, but the raised participant it has to lift is
             // the other one.
             P(1).state.flags = VORPLIN_FLAG_RAISED;
             P(0).state.flags = VORPLIN_FLAG_AIRBORNE;
         },
         [&] { BattleScene_ResetSideFlagsAtActionStart(&P(0)); },
         [&] {
             EXPECT_EQ(P(1).displayObject.position.y, 200.0f);
             EXPECT_EQ(P(1).state.flags, VORPLIN_FLAG_AIRBORNE);
             // The airborne flag stays and the action flag joins it, the pair with which the model
             // wait above no longer holds the participant.
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_AIRBORNE_ACTION);
         }},
        {"action start: the other's move 106 texture is cleared",
         [&] {
             // Both values are needed for the case: the texture mode is what gets cleared, and
             // move 106 is the reason for it.
             P(1).state.runtime.usedMove = 106;
             P(1).displayObject.textureMode = 1;
         },
         [&] { BattleScene_ResetSideFlagsAtActionStart(&P(0)); },
         [&] { EXPECT_EQ(P(1).displayObject.textureMode, 0); }},
        {"action start: status list 2 ends once the other lets go",
         [&] { P(0).state.flags = VORPLIN_FLAG_STATUS2_RUNNING; },
         [&] { BattleScene_ResetSideFlagsAtActionStart(&P(0)); }, flags(0, 0)},
        {"action start: status list 2 runs on while the other holds on",
         [&] {
             P(0).state.flags = VORPLIN_FLAG_STATUS2_RUNNING;
             // The hold is recorded on the participant doing the trapping, while the running list
             // is flagged on the user. The reset has to look at one side to decide about the
             // other.
             P(1).state.runtime.immobilizedReason = IMMOBILIZED_TRAPPING;
         },
         [&] { BattleScene_ResetSideFlagsAtActionStart(&P(0)); }, flags(0, VORPLIN_FLAG_STATUS2_RUNNING)},
        {"after travel the user stands on its ground again",
         [&] {
             // Different from 0, so the check can tell a return to the ground height from a plain
             // reset.
             sSpeciesModelDimensions[25].groundY = 14.0f;
             P(0).displayObject.position.y = 90.0f;
             // The three flags that belong to the travel must go; the sleep flag has nothing to do
             // with it and must survive.
             P(0).state.flags = VORPLIN_FLAG_HEIGHT_CHANGED | VORPLIN_FLAG_AIRBORNE | VORPLIN_FLAG_AIRBORNE_ACTION |
                                VORPLIN_FLAG_SLEEP_SHOWN;
         },
         [&] { BattleScene_RestoreUserAfterTravel(&P(0)); },
         [&] {
             EXPECT_EQ(P(0).displayObject.position.y, 14.0f);
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_SLEEP_SHOWN);
         }},
        {"the other comes up from under ground, lit and shown",
         [&] {
             // This cleanup ends only the under-ground state. The changed height and its flag
             // stay, so -40 is still there afterwards.
             P(1).state.flags = VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_HEIGHT_CHANGED;
             P(1).displayObject.position.y = -40.0f;
         },
         [&] { BattleScene_CleanupOpponentSpecialAnimFlag(&P(0)); },
         [&] {
             EXPECT_EQ(P(1).state.flags, VORPLIN_FLAG_HEIGHT_CHANGED);
             EXPECT_NE(lit(1), 0);
             EXPECT_EQ(P(1).displayObject.node.flags & 0x01, 0x01);
             EXPECT_EQ(P(1).displayObject.position.y, -40.0f) << "the height is the other cleanup's";
         }},
        {"the other comes up and stands on its ground",
         [&] {
             // Nearly the same start as the case before, but this cleanup goes further: it clears
             // the height and airborne flags as well, puts the model on its ground and ends the
             // user's status list 2.
             P(1).state.flags = VORPLIN_FLAG_UNDERGROUND | VORPLIN_FLAG_HEIGHT_CHANGED | VORPLIN_FLAG_AIRBORNE;
             P(1).displayObject.position.y = -40.0f;
             P(0).state.flags = VORPLIN_FLAG_STATUS2_RUNNING;
         },
         [&] { BattleScene_CleanupOpponentAnimationFlags(&P(0)); },
         [&] {
             EXPECT_EQ(P(1).state.flags, 0);
             EXPECT_EQ(P(1).displayObject.position.y, 0.0f);
             EXPECT_NE(lit(1), 0);
             EXPECT_EQ(P(0).state.flags, 0) << "status list 2 ends too";
         }},
        {"a requested status list 2 starts",
         [&] { P(0).state.flags = VORPLIN_FLAG_STATUS2_REQUESTED | VORPLIN_FLAG_SLEEP_SHOWN; },
         [&] { BattleAnim_StartQueuedCategory2Effect(&P(0)); },
         [&] {
             // The request turns into the running flag, so a second call would find no request and
             // start nothing.
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_STATUS2_RUNNING | VORPLIN_FLAG_SLEEP_SHOWN);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 2);
         }},
        {"no status list 2 unasked", [] {}, [&] { BattleAnim_StartQueuedCategory2Effect(&P(0)); },
         [&] { EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 0); }},
        {"a frozen creature shows the freeze",
         [&] {
             mWorld->Roster(0).vorplinPicked[0].statusCondition = CRIN_STATUS_FROZEN;
             // Lit beforehand, so the check that a frozen creature is drawn unlit has a bit to see
             // cleared.
             P(0).displayObject.node.renderFlags = VORPLIN_RENDER_LIT;
         },
         [&] { BattleAnim_StartFreezeEffectIfFrozen(&P(0)); },
         [&] {
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_FROZEN_SHOWN);
             EXPECT_EQ(lit(0), 0);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 1);
         }},
        {"a freeze shown already is not started again",
         [&] {
             // The creature is still frozen here, so the flag alone has to keep the list from
             // starting again. The next case drops the flag and expects the start.
             mWorld->Roster(0).vorplinPicked[0].statusCondition = CRIN_STATUS_FROZEN;
             P(0).state.flags = VORPLIN_FLAG_FROZEN_SHOWN;
         },
         [&] { BattleAnim_ResetFreezeStatusAndRestoreAnimation(&P(0)); },
         [&] { EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 0); }},
        {"a freeze not shown yet is started",
         [&] { mWorld->Roster(0).vorplinPicked[0].statusCondition = CRIN_STATUS_FROZEN; },
         [&] { BattleAnim_ResetFreezeStatusAndRestoreAnimation(&P(0)); },
         [&] {
             EXPECT_EQ(P(0).state.flags, VORPLIN_FLAG_FROZEN_SHOWN);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 1);
         }},
        {"falling asleep holds the sleep track and starts list 3, without the flag",
         [&] {
             mWorld->Roster(0).vorplinPicked[0].statusCondition = 2;
             // The sleep cue needs a track of its own: a cue without one leaves the track state
             // unchanged, as the last test of this file shows.
             Cue(0, BATTLE_CUE_SLEEP_IDLE).eventTrack = kRowTrack;
         },
         [&] { BattleAnim_TriggerStatusAfflictionCry(&P(0)); },
         [&] {
             EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_HELD);
             EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedResourceListId, 3);
             // The list is queued without the sleep flag being set, so code that reads the flag
             // cannot take this call as a sign that the sleep is shown.
             EXPECT_EQ(P(0).state.flags, 0);
         }},
        {"rock moves flag both models", [&] { P(1).state.runtime.usedMove = 70; },
         [&] { BattleAnim_SetFlagForRockThrowingMoves(&P(1)); },
         [&] {
             // Only the mover is passed in, yet both models must carry the flag.
             EXPECT_EQ(P(0).displayObject.node.renderFlags, VORPLIN_RENDER_ROCK);
             EXPECT_EQ(P(1).displayObject.node.renderFlags, VORPLIN_RENDER_ROCK);
         }},
        {"other moves flag none", [] {}, [&] { BattleAnim_SetFlagForRockThrowingMoves(&P(1)); },
         [&] { EXPECT_EQ(P(0).displayObject.node.renderFlags, 0); }},
        {"the rock flag clears on both",
         [&] {
             // The lit bit is set on one model to show that clearing takes away the rock bit
             // alone.
             P(0).displayObject.node.renderFlags = VORPLIN_RENDER_ROCK | VORPLIN_RENDER_LIT;
             P(1).displayObject.node.renderFlags = VORPLIN_RENDER_ROCK;
         },
         [] { BattleAnim_ClearRockThrowingMoveFlag(); },
         [&] {
             EXPECT_EQ(P(0).displayObject.node.renderFlags, VORPLIN_RENDER_LIT);
             EXPECT_EQ(P(1).displayObject.node.renderFlags, 0);
         }},
        {"move 106's texture is cleared only for move 106",
         [&] {
             // Both textures are on but only participant 1 used move 106, so participant 0's must
             // survive its own call.
             P(0).displayObject.textureMode = 1;
             P(1).displayObject.textureMode = 1;
             P(1).state.runtime.usedMove = 106;
         },
         [&] {
             BattleAnim_ClearMove106Texture(&P(0));
             BattleAnim_ClearMove106Texture(&P(1));
         },
         [&] {
             EXPECT_EQ(P(0).displayObject.textureMode, 1);
             EXPECT_EQ(P(1).displayObject.textureMode, 0);
         }},
        {"the decoy doll is asked for, and the kept model back", [&] { P(1).state.model = 40; },
         [&] {
             BattleAnim_SwapToMove164Model(&P(0));
             BattleAnim_RestoreDisplayModel(&P(1));
         },
         [&] {
             // Only the request is checked here: the wanted model in displayModel and the 0x80 in
             // modelFlags. Neither call is expected to have changed the shown model yet.
             EXPECT_EQ(P(0).side->displayModel, MODEL_DECOY_DOLL);
             EXPECT_EQ(P(0).side->modelFlags, 0x80);
             EXPECT_EQ(P(1).side->displayModel, 40);
             EXPECT_EQ(P(1).side->modelFlags, 0x80);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on a fresh world, so a list queued by one case cannot satisfy the next.
        Fresh();
        c.arrange();
        c.act();
        c.check();
    }
}

// A session's mode picks the camera mode and step the battle opens with; modes past 6 leave the camera alone.
TEST_F(MoveAnimServices, SessionModeOpensTheBattleCamera) {
    // Each row holds the session mode, then the expected scene mode and step. The last row repeats
    // the 66 and 77 written before each call, so it passes only if the camera was left alone.
    const std::array<std::array<s32, 3>, 8> cases = {
        {{0, 8, 0}, {1, 4, 0}, {2, 4, 0}, {3, 5, 50}, {4, 7, 0}, {5, 11, 0}, {6, 9, 50}, {7, 66, 77}}};
    // These pointers are global and shared with the fixture, so they are kept here and put back at
    // the end of the test.
    const std::array<ActiveVorplin*, BATTLE_SIDES> kept = {gBattleParticipants.activeVorplin[0],
                                                           gBattleParticipants.activeVorplin[1]};
    gBattleParticipants.activeVorplin[0] = gBattleParticipants.activeVorplin[1] =
        nullptr; // the camera alone, no models
    for (const auto& [session, mode, step] : cases) {
        SCOPED_TRACE(session);
        gSessionContext.mode = static_cast<u8>(session);
        // Written again for each row; otherwise the result of the row before could pass for this
        // one's.
        mWorld->Scene().mode = 66;
        mWorld->Scene().phaseStep = 77;
        BattleScene_InitializePresentation();
        EXPECT_EQ(mWorld->Scene().mode, mode);
        EXPECT_EQ(mWorld->Scene().phaseStep, step);
    }
    gBattleParticipants.activeVorplin[0] = kept[0];
    gBattleParticipants.activeVorplin[1] = kept[1];
    // The session mode is global too and would otherwise carry over into later tests.
    gSessionContext.mode = 0;
}

// The portraits: participant 0 takes record 0 of the side settings, the other record 1; showing them and running
// their idle animation flags the portrait's camera to draw.
TEST_F(MoveAnimServices, ThumbnailsTakeTheirSidesFramingAndShowTogether) {
    // The two records differ in every number, so a field read from the wrong record cannot go
    // unnoticed.
    sSideThumbnailSettings[0] = {10, 20, 30, {}, 40.0f, 5.0f, 500.0f, 1, {}};
    sSideThumbnailSettings[1] = {110, 120, 130, {}, 41.0f, 6.0f, 600.0f, 0, {}};
    CameraNode cameras[BATTLE_SIDES]{};
    for (int side = 0; side < BATTLE_SIDES; side++) {
        // The camera has to be attached before the settings are loaded, because the load writes
        // the viewport and perspective into it.
        P(side).thumbnail.camera = &cameras[side];
        BattleThumbnail_LoadOwnerCameraFramingConstants(&P(side));
    }
    EXPECT_EQ(cameras[0].viewport.x, 10);
    EXPECT_EQ(cameras[0].viewport.width, 30);
    EXPECT_EQ(cameras[0].perspective.farPlane, 500.0f);
    // This value is the one stored in the record, 1 in record 0 and 0 in record 1, and not the
    // participant's own index.
    EXPECT_EQ(P(0).thumbnail.side, 1);
    EXPECT_EQ(cameras[1].viewport.y, 120);
    EXPECT_EQ(cameras[1].perspective.verticalFieldOfView, 41.0f);
    EXPECT_EQ(cameras[1].perspective.nearPlane, 6.0f);
    EXPECT_EQ(P(1).thumbnail.side, 0);

    BattleThumbnail_SetBothOwnerIdleFlags();
    EXPECT_EQ(P(0).thumbnail.showing + P(1).thumbnail.showing, 2);
    BattleThumbnail_ClearBothOwnerIdleFlags();
    EXPECT_EQ(P(0).thumbnail.showing + P(1).thumbnail.showing, 0);
    BattleThumbnail_TriggerOwnerModelAnimation(&P(1));
    EXPECT_EQ(cameras[1].node.flags & 0x10, 0x10);
    // Triggering one portrait must leave the other's camera unflagged.
    EXPECT_EQ(cameras[0].node.flags & 0x10, 0);
    // The settings are global, so they are emptied again for the tests that follow.
    sSideThumbnailSettings[0] = sSideThumbnailSettings[1] = {};
}

// While a side chooses, a shown, lit, idle model at its idle cue's frame queues the idle cue's entry half the time,
// at the idle cue's anchor; any one condition missing queues nothing.
TEST_F(MoveAnimServices, IdleCueEntryOnlyForAShownIdleModelAtItsFrame) {
    struct Case {
        const char* what;
        // Undoes one condition of an otherwise complete set-up, so a failing case points at
        // exactly that condition.
        std::function<void()> spoil;
        bool queues;
    };
    const Case cases[] = {
        {"all met", [] {}, true},
        {"also while the attract mode chooses", [&] { mWorld->Scene().mode = SCENE_MODE_ATTRACT_CHOOSE; }, true},
        {"the model loads", [&] { P(0).side->modelFlags = 0x10; }, false},
        {"no animation", [&] { P(0).displayObject.transformAnim.animationId = -1; }, false},
        {"hidden", [&] { P(0).displayObject.node.flags = 0; }, false},
        {"unlit", [&] { P(0).displayObject.node.renderFlags = 0; }, false},
        {"not choosing", [&] { mWorld->Scene().mode = SCENE_MODE_TURN; }, false},
        {"a demo", [&] { mWorld->Scene().mode = SCENE_MODE_DEMO_CHOOSE; }, false},
        {"another animation", [&] { P(0).displayObject.transformAnim.animationId = 3; }, false},
        {"another frame", [&] { P(0).displayObject.transformAnim.frameFixed = 5 << 16; }, false},
        {"no entry", [&] { Cue(0, BATTLE_CUE_IDLE).flags1 = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        MovePresentationCue& idle = Cue(0, BATTLE_CUE_IDLE);
        idle.id = 2;
        idle.animationDuration = 4;
        idle.flags1 = 21;
        idle.defaultAnchor = 6;
        // Differs from the default anchor on purpose: the checks below expect 6 for both anchors,
        // so the 8 must never reach the queue.
        idle.alternateAnchor = 8;
        P(0).displayObject.transformAnim.animationId = 2;
        // The frame is stored with 16 fraction bits, so 4 << 16 is frame 4, equal to the cue's
        // duration. The case with 5 << 16 is one frame past it.
        P(0).displayObject.transformAnim.frameFixed = 4 << 16;
        P(0).displayObject.node.flags = 0x01;
        P(0).displayObject.node.renderFlags = VORPLIN_RENDER_LIT;
        mWorld->Scene().mode = SCENE_MODE_CHOOSE;
        // Has to come after the full set-up, which would otherwise overwrite the spoiled value.
        c.spoil();
        int queued = 0;
        // The entry is queued by chance, so one call proves nothing. Forty calls average 20
        // entries, and the bounds allow 6 to 34; with independent even draws a run falls outside
        // them about once in a million.
        for (int frame = 0; frame < 40; frame++) {
            // Empties the queue before each try, so that an entry from an earlier frame is not
            // counted again.
            NothingQueued();
            BattleScene_TryQueueIdleCueEffect(&P(0));
            // The pair is the kind of list, 3 for the idle cue, and its entry, the 21 put into
            // flags1 above.
            if (Main() == std::make_pair(3, 21)) {
                queued++;
                EXPECT_EQ(gBattleAnimQueue.battleAnimDefaultAnchor, 6);
                EXPECT_EQ(gBattleAnimQueue.battleAnimAlternateAnchor, 6);
            }
        }
        if (c.queues) {
            EXPECT_GT(queued, 5);
            EXPECT_LT(queued, 35) << "one frame in two";
        } else {
            EXPECT_EQ(queued, 0);
        }
    }
}

// The move's lists start with the user's move-cue anchors and the other as the third owner; the end list with the
// one hit as owner and its hit-cue anchors.
TEST_F(MoveAnimServices, EffectStartsNameTheirOwnersAndAnchors) {
    // Four different anchors, so the comparison shows both whose cue was read and which of its two
    // anchors went where.
    MoveCue(0).defaultAnchor = 3;
    MoveCue(0).alternateAnchor = 4;
    Cue(1, BATTLE_CUE_HIT).defaultAnchor = 11;
    Cue(1, BATTLE_CUE_HIT).alternateAnchor = 12;
    struct Case {
        const char* what;
        std::function<void()> start;
        // The kind of list, then the move: 0 for the start, 1 for charging and 2 for the end.
        std::pair<s32, s32> list;
        // The secondary owner is participant 0 in all three cases. Only the current owner changes,
        // from the user to the one hit, when the end list starts.
        const ActiveVorplin *current, *secondary, *tertiary;
        s16 defaultAnchor, alternateAnchor;
    };
    const Case cases[] = {
        {"start", [&] { BattleAnim_PlayMoveEffectScript(&P(0), kRowMove); }, {0, kRowMove}, &P(0), &P(0), &P(1), 3, 4},
        {"charging",
         [&] { BattleAnim_PlayChargingMoveEffectScript(&P(0), kRowMove); },
         {1, kRowMove},
         &P(0),
         &P(0),
         &P(1),
         3,
         4},
        {"end", [&] { BattleAnim_PlayMoveEffectEnd(&P(1), kRowMove); }, {2, kRowMove}, &P(1), &P(0), &P(1), 11, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the list left by the case before could pass for one that this start failed
        // to queue.
        NothingQueued();
        c.start();
        EXPECT_EQ(Main(), c.list);
        EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, c.current);
        EXPECT_EQ(gBattleAnimQueue.battleAnimSecondaryOwner, c.secondary);
        EXPECT_EQ(gBattleAnimQueue.battleAnimTertiaryOwner, c.tertiary);
        EXPECT_EQ(gBattleAnimQueue.battleAnimDefaultAnchor, c.defaultAnchor);
        EXPECT_EQ(gBattleAnimQueue.battleAnimAlternateAnchor, c.alternateAnchor);
    }
}

// Jumping a cue's track to its end answers 0 while it waits on the model and when it started the track, 1 when the
// cue has none.
TEST_F(MoveAnimServices, JumpingATrackToItsEndSaysWhenThereIsNone) {
    // Only this cue gets a track. The one after it, kRowCue + 1, stays without and serves as the
    // counterpart below.
    Cue(0, kRowCue).eventTrack = kRowTrack;
    EXPECT_EQ(BattleAnim_TrySetModelEventTrackFromRow(&P(0), kRowCue, EVENT_TRACK_HELD), 0);
    EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_HELD);
    // The answer 1 lets the caller go on at once, as there is no track to wait for. A different
    // state is asked for, so the unchanged held state proves that nothing was written.
    EXPECT_EQ(BattleAnim_TrySetModelEventTrackFromRow(&P(0), kRowCue + 1, EVENT_TRACK_REPLACEABLE), 1);
    EXPECT_EQ(P(0).state.modelEventTrackState, EVENT_TRACK_HELD) << "no track, no state";
    // The 0x80 is the same flag a model request sets. The cue that just answered 1 now answers 0,
    // so the wait for the model is tested before the missing track.
    P(0).side->modelFlags = 0x80;
    EXPECT_EQ(BattleAnim_TrySetModelEventTrackFromRow(&P(0), kRowCue + 1, EVENT_TRACK_REPLACEABLE), 0);
}

} // namespace
