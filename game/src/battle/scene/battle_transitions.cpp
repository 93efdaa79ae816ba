/*
 * Steps the battle's camera transition forward by one tick per call, with transitionStep as the
 * position and transitionStage as the signal to the rest of the scene. transitionStyle picks one
 * of two machines, which share the helpers for waiting, covering, applying and finishing, and
 * differ in what covers the screen and how many steps they hold it. Step 0 is rest; a request
 * moves the step off 0, and the finished opening brings it back. The machines poll the overlay,
 * the strip wipe and the model swaps, so a step lasts until its condition holds.
 */
#include "game/battle/scene/battle_transitions.h"

#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_scene.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/participants.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/battle/stage/thumbnail.h"

namespace {

constexpr f32 kTransitionFieldOfView = 30.0f;
constexpr s32 kCategoryTwoCleanup = 2;

enum TransitionStageValue : u16 { kTransitionIdle = 0, kTransitionCovered = 1, kTransitionApply = 2 };

// The three choose modes count alike for the effect cleanup at the apply frame, whereas
// TransitionOpened reacts to SCENE_MODE_CHOOSE alone.
bool TransitionEntersChooseMode(const BattleScene* s) {
    const s32 next = s->modeAfterTransition;
    return next == SCENE_MODE_CHOOSE || next == SCENE_MODE_ATTRACT_CHOOSE || next == SCENE_MODE_DEMO_CHOOSE;
}

// Camera and scene hold the same field of view, so both are written together. The machines call
// this at the apply frame and again on each opening frame, so another value set in between does
// not last until the wipe is gone.
void TransitionSetFieldOfView(BattleScene* s, CameraNode* camera) {
    camera->perspective.verticalFieldOfView = kTransitionFieldOfView;
    s->verticalFieldOfView = kTransitionFieldOfView;
}

// Steps 1 and 2 of both machines: the thumbnails go first; the wipe waits until side 0's has slid off.
void TransitionWaitForThumbnails(BattleScene* s) {
    // Step 1 takes a frame of its own: the idle flags are cleared here and the thumbnail's
    // position is first tested on the next tick.
    if (s->transitionStep == 1) {
        if (s->modeAfterTransition == SCENE_MODE_TURN) {
            BattleThumbnail_ClearBothOwnerIdleFlags();
        }
        s->transitionStep = 2;
        return;
    }
    const ActiveVorplin* p0 = gBattleParticipants.activeVorplin[0];
    const CameraNode* thumbnail = p0 != nullptr ? p0->thumbnail.camera : nullptr;
    // Without a thumbnail camera there is nothing on screen to wait for.
    if (thumbnail == nullptr || thumbnail->viewport.x == THUMBNAIL_LEFT_HIDDEN_X) {
        s->transitionStep = 3;
    }
}

// Runs once per transition, on the tick that finds the screen covered: the increment moves either
// machine from step 4 to 5. The animation reset and effect cleanup wait until here because they
// would be seen on an open screen.
void TransitionCover(BattleScene* s) {
    BattleScene_ResetBothParticipantsAnimationState();
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            BattleScene_CleanupParticipantEffectMode(p);
        }
    }
    s->transitionStage = kTransitionCovered;
    s->transitionStep++;
}

// Once the participants' model swaps are done: the frame in which the new mode takes effect. False while waiting.
bool TransitionApplyWhenReady(BattleScene* s, CameraNode* camera) {
    // A nonzero result means a swap is still under way; the caller stays on its step and asks
    // again next tick, with transitionStage left at covered.
    if (BattleScene_AdvanceBothOwnerAnimations() != 0) {
        return false;
    }
    if (TransitionEntersChooseMode(s)) {
        BattleAnim_CleanupEffects(kCategoryTwoCleanup);
    }
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            BattleAnim_ClearMove106Texture(p);
        }
    }
    s->transitionStage = kTransitionApply;
    TransitionSetFieldOfView(s, camera);
    return true;
}

// Mirrors step 1: entering the turn mode clears the idle flags before the cover, and entering the
// plain choose mode sets them once the screen is open.
void TransitionOpened(BattleScene* s) {
    s->transitionStep = 0;
    if (s->modeAfterTransition == SCENE_MODE_CHOOSE) {
        BattleThumbnail_SetBothOwnerIdleFlags();
    }
}

bool TransitionOverlayDone(const CameraNode* camera) {
    return camera->overlay.stepIndex >= BATTLE_WIPE_STEPS;
}

} // namespace

extern "C" {

// The null checks for both machines are here; they use the scene and camera unchecked. The style
// must stay the same while a transition runs, since the step numbers differ: step 5 applies the
// new mode in the default machine but is a holding frame in the strip wipe.
void BattleScene_TickCameraSubstate(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr) {
        return;
    }
    if (gBattleSceneRecord.battleScene->transitionStyle != 0) {
        BattleScene_TickCameraSubstateStripWipe(camera);
    } else {
        BattleScene_TickCameraSubstateDefault(camera);
    }
}

void BattleScene_TickCameraSubstateDefault(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    switch (s->transitionStep) {
    case 0:
        s->transitionStage = kTransitionIdle;
        break;
    case 1:
    case 2:
        TransitionWaitForThumbnails(s);
        break;
    case 3:
        GeoCamera_SetBackground(camera, BATTLE_WIPE_CLOSING_MODE, BATTLE_WIPE_STEPS, 0, 0, 0);
        GeoCamera_SetBackgroundTexture(camera, BATTLE_WIPE_OPEN_SIZE, BATTLE_WIPE_CLOSED_SIZE);
        s->transitionStage = kTransitionIdle;
        s->transitionStep = 4;
        // Falls through to test the overlay on the frame it is set up, which relies on the set-up
        // starting stepIndex below 10.
        [[fallthrough]];
    case 4:
        if (TransitionOverlayDone(camera)) {
            TransitionCover(s);
        }
        break;
    case 5:
        if (TransitionApplyWhenReady(s, camera)) {
            GeoCamera_SetBackground(camera, BATTLE_WIPE_OPENING_MODE, BATTLE_WIPE_STEPS, 0, 0, 0);
            GeoCamera_SetBackgroundTexture(camera, BATTLE_WIPE_CLOSED_SIZE, BATTLE_WIPE_OPEN_SIZE);
            s->transitionStep = 6;
        }
        break;
    // Going back to idle at the top of this step is what limits the apply stage to one tick.
    case 6:
        BattleScene_ResetAnimationStep();
        TransitionSetFieldOfView(s, camera);
        s->transitionStage = kTransitionIdle;
        if (TransitionOverlayDone(camera)) {
            TransitionOpened(s);
        }
        break;
    default:
        break;
    }
}

void BattleScene_TickCameraSubstateStripWipe(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    switch (s->transitionStep) {
    case 0:
        s->transitionStage = kTransitionIdle;
        break;
    case 1:
    case 2:
        TransitionWaitForThumbnails(s);
        break;
    case 3:
        BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, BATTLE_STRIP_WIPE_SPEED);
        // With the fall-through into step 4 the strip wipe is updated twice on its first frame.
        BattleScene_UpdateStripWipe();
        s->transitionStage = kTransitionIdle;
        s->transitionStep = 4;
        [[fallthrough]];
    case 4:
        BattleScene_UpdateStripWipe();
        if (BattleScene_GetStripWipeState() == STRIP_WIPE_COVERED) {
            TransitionCover(s);
        }
        break;
    case 5:
    case 6:
    case 7:
        // Three frames longer under cover than the plain wipe.
        s->transitionStage = kTransitionCovered;
        s->transitionStep++;
        break;
    case 8:
        if (TransitionApplyWhenReady(s, camera)) {
            BattleScene_SetStripWipeState(STRIP_WIPE_OPENING, BATTLE_STRIP_WIPE_SPEED);
            BattleScene_UpdateStripWipe();
            s->transitionStep = 9;
        }
        break;
    case 9:
        BattleScene_ResetAnimationStep();
        TransitionSetFieldOfView(s, camera);
        s->transitionStage = kTransitionIdle;
        BattleScene_UpdateStripWipe();
        if (BattleScene_GetStripWipeState() == STRIP_WIPE_NONE) {
            TransitionOpened(s);
        }
        break;
    default:
        break;
    }
}

} // extern "C"
