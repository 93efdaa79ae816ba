// The effect phases that show a hit or a miss: the confusion self-hit, the crash damage, the miss, a status or stat
// drop inflicted on the target, disabling and draining.

#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/flow/phase_pieces.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/runtime_setup.h"

using namespace BattlePhasePieces;

namespace {

// The number RandomFraming returns when it draws the framing from below. Sharing it lets
// lastCameraShot hold the same value whether that framing was drawn or forced.
constexpr s32 kHitsFramingFromBelow = 2;
constexpr s32 kHitsDisableTransform = 16;

// The calling phase has already picked its switch case, so the new step first runs on the phase's
// next call, not later in the same one.
void HitsNextStep() {
    gBattleSceneRecord.battleScene->phaseStep++;
}

// The phase flag, counter, cursor and swap step reset, then the HP display transition.
void HitsEndWithHpDisplay() {
    ResetForTransition();
    BattleScene_StepPartyHpAndUpdateHpBar();
}

} // namespace

extern "C" {

// The user is both attacker and victim here, so the shots, the shake and the reaction all go to
// the acting participant. Steps 0, 2 and 3 each wait on a call's result, step 1 does the one-time
// setup, and step 4 hands over to the HP transition.
void BattleScene_PhaseConfusionSelfHit(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    switch (s->phaseStep) {
    case 0:
        // Polled on every call until it returns 0. Only then is the user put back at ground height
        // and the message shown, so both happen once.
        if (BattleScene_AdvanceOwnerAnimation98(user) == 0) {
            BattleScene_ReturnToGroundHeight(user);
            ShowSlot(1);
            HitsNextStep();
        }
        break;
    case 1:
        BattleScene_ResetAnimationStep();
        BattleScene_EnterStateRow(user, 15);
        gBattleActionSteps.lastCameraShot = RandomFraming(user, camera, 4);
        BattleCamera_CaptureModelOrbit(user, camera);
        BattleScene_SetDamageShakeAmplitude(user);
        BattleAnim_QueueEffectList6(8, user);
        HitsNextStep();
        break;
    case 2:
        // The displays start moving in this step and are stepped again in step 4. Step 3 leaves
        // them alone while the model reload is pending.
        StepBothHpDisplays();
        BattleScene_FrameReactingParticipant(camera, user);
        if (BattleScene_IsModelAnimationDone(user, 50)) {
            HitsNextStep();
        }
        break;
    case 3:
        if (BattleScene_ReloadModelForFlag1000(user) == 0) {
            HitsNextStep();
        }
        break;
    case 4:
        StepBothHpDisplays();
        // phaseStep is not raised here. Leaving the phase is up to the transition call, which is
        // repeated on any later call that still finds step 4 and a nonzero result.
        if (BattleScene_FrameReactingParticipant(camera, user) != 0) {
            BattleScene_ResetAnimationStep();
            BattleScene_StepPartyHpAndUpdateHpBar();
        }
        break;
    default:
        break;
    }
}

// The user is hurt by its own move, so it gets the hit cue and the shake. The order is: let its
// animation end, start the reaction, hold two message waits, finish the model reload, then settle
// the HP displays.
void BattleScene_PhaseCrashDamage(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    // Tested before the switch, so the call that moves step 0 on to 1 leaves the preset alone, and
    // the preset is set from the next call on.
    if (s->phaseStep != 0) {
        s->cameraPresetId = 1;
    }
    switch (s->phaseStep) {
    case 0:
        BattleScene_ResetAnimationStep();
        HitsNextStep();
        break;
    case 1:
        // While this is nonzero the whole setup below is put off. It then runs in one go, with the
        // idle reset ahead of the hit animation so that the reset cannot replace it.
        if (BattleScene_AdvanceOwnerAnimation98(user) != 0) {
            break;
        }
        CleanupCategoryOneEffects();
        Battle_ResetModelToIdleAnim(user);
        ShowSlot(0);
        BattleScene_FrameParticipantFrontAltThunk(camera, user);
        BattleCamera_CaptureModelOrbit(user, camera);
        BattleScene_SetDamageShakeAmplitude(user);
        BattleScene_ResetAnimationStep();
        BattleScene_StartBodyAnimation(user, BattleScene_GetCue(user, BATTLE_CUE_HIT)->id, 0);
        HitsNextStep();
        break;
    case 2:
    // Both steps run the same 40-frame wait. When it ends in step 2, slot 6 is shown and step 3
    // counts another 40 from 0, because After puts the counter back. When it ends in step 3, only
    // the cursor is cleared.
    case 3:
        BattleScene_FrameParticipantFrontAltThunk(camera, user);
        if (After(40)) {
            Battle_ClearMessageCursor();
            // Must be tested before HitsNextStep raises phaseStep, or the end of the first wait
            // would no longer read as step 2.
            if (s->phaseStep == 2) {
                ShowSlot(6);
            }
            HitsNextStep();
        }
        break;
    case 4:
        if (BattleScene_ReloadModelForFlag1000(user) == 0) {
            HitsNextStep();
        }
        break;
    case 5:
        StepBothHpDisplays();
        BattleScene_FrameParticipantFrontAltThunk(camera, user);
        // Any nonzero flag counts as settled here, while BothHpSettled accepts only 1.
        if (gBattleTurnActions.hpDisplaySettled[0] != 0 && gBattleTurnActions.hpDisplaySettled[1] != 0) {
            BattleScene_ResetAnimationStep();
            BattleScene_StepPartyHpAndUpdateHpBar();
        }
        break;
    default:
        break;
    }
}

// Step 0 frames the target and starts the user's state row, and step 1 holds the picture for 50
// frames before the HP transition. No HP display is stepped in this function itself.
void BattleScene_PhaseMoveMissed(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    s->cameraPresetId = 2;
    switch (s->phaseStep) {
    case 0:
        CleanupCategoryOneEffects();
        // A target out of reach in the air is always framed from below.
        if ((other->state.flags & VORPLIN_FLAG_AIRBORNE) != 0) {
            BattleScene_FrameParticipantFromBelowClamped(camera, other);
            gBattleActionSteps.lastCameraShot = kHitsFramingFromBelow;
        } else {
            // With a range of 2 the draw is 0 (high) or 1 (above), and 2 (below) comes only at the
            // generator's largest value.
            gBattleActionSteps.lastCameraShot = RandomFraming(other, camera, 2);
        }
        BattleScene_EnterStateRow(user, 12);
        ShowSlot(0);
        // Makes the 50 frames of step 1 count from 0, whatever the previous phase left in the
        // counter.
        BattleScene_ResetCameraFrameCounter();
        BattleScene_CleanupOpponentAnimationFlags(user);
        HitsNextStep();
        break;
    case 1:
        BattleScene_UseCameraPreset1AndIdleUser();
        if (After(50)) {
            BattleScene_CleanupParticipantEffectMode(user);
            HitsEndWithHpDisplay();
        }
        break;
    default:
        break;
    }
}

// The target's new status is committed partway through the wait, at frame 30 of 80, so the picture
// is already up when it takes effect.
void BattleScene_PhaseInflictStatus(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    s->cameraPresetId = 2;
    switch (s->phaseStep) {
    case 0:
        CleanupCategoryOneEffects();
        BattleCamera_PlayMoveTargetShot(camera);
        BattleCamera_CaptureModelOrbit(other, camera);
        ShowSlot(0);
        BattleScene_ResetCameraFrameCounter();
        BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 14);
        HitsNextStep();
        break;
    case 1: {
        BattleScene_FrameReactingParticipant(camera, other);
        // Called before CounterIs because it does this frame's count. On the 30th call the counter
        // reads 30 and the status is committed. On the 80th, After returns true and sets the
        // counter to 0. As the counter passes 30 once, the commit happens once.
        const bool done = After(80);
        if (CounterIs(30)) {
            ActiveVorplin_CommitPendingStatus(other);
        }
        if (done) {
            HitsEndWithHpDisplay();
        }
        break;
    }
    default:
        break;
    }
}

// Unlike the status phase, this one commits the pending status at once in step 0. It then holds
// for 110 frames with both HP displays stepping, and waits for the target's model reload before
// the transition.
void BattleScene_PhaseLowerStat(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    s->cameraPresetId = 2;
    switch (s->phaseStep) {
    case 0:
        CleanupCategoryOneEffects();
        BattleScene_ResetAnimationStep();
        BattleScene_ResetCameraFrameCounter();
        ActiveVorplin_CommitPendingStatus(other);
        BattleCamera_PlayMoveTargetShot(camera);
        BattleCamera_CaptureModelOrbit(other, camera);
        BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 11);
        ShowSlot(6);
        HitsNextStep();
        break;
    case 1:
        BattleScene_FrameReactingParticipant(camera, other);
        StepBothHpDisplays();
        if (After(110)) {
            Battle_ClearMessageCursor();
            HitsNextStep();
        }
        break;
    case 2:
        // Everything below waits for the reload to return 0, so the transition does not begin
        // while the target's model is still being replaced.
        if (BattleScene_ReloadModelForFlag1000(other) != 0) {
            break;
        }
        BattleScene_UseCameraPreset1AndIdleUser();
        StepBothHpDisplays();
        BattleScene_EaseCameraTargetToParticipant(camera, other);
        BattleScene_ResetAnimationStep();
        BattleScene_UpdateDisplayedHpAndTransition();
        break;
    default:
        break;
    }
}

// The move's end effect and the model transform are both applied to the target in step 0, so they
// start once, and step 1 only holds the view for 80 frames.
void BattleScene_PhaseMove050(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    s->cameraPresetId = 2;
    switch (s->phaseStep) {
    case 0:
        CleanupCategoryOneEffects();
        gBattleActionSteps.lastCameraShot = RandomFraming(other, camera, 4);
        ShowSlot(0);
        BattleScene_ResetCameraFrameCounter();
        BattleAnim_QueueMoveEffectEnd(user->state.runtime.usedMove, user, other,
                                      BattleScene_GetHitCueDefaultAnchor(other),
                                      BattleScene_GetHitCueAlternateAnchor(other));
        ActiveVorplin_SetModelTransform(other, kHitsDisableTransform, 0);
        HitsNextStep();
        break;
    case 1:
        BattleScene_UseCameraPreset1AndIdleUser();
        if (After(80)) {
            HitsEndWithHpDisplay();
        }
        break;
    default:
        break;
    }
}

// Shows the drain in two halves: the target's HP display runs down first, then the camera turns to
// the user and its display is stepped too. The HP flags change owner between the halves.
void BattleScene_PhaseDrainHp(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    BattleScene_ResetCameraFovTo30(camera);
    switch (s->phaseStep) {
    case 0:
        CleanupCategoryOneEffects();
        s->cameraPresetId = 2;
        BattleScene_EnterStateRow(user, 4);
        RandomFraming(other, camera, 4);
        ShowSlot(0);
        BattleScene_ResetCameraFrameCounter();
        BattleScene_SetDamageShakeAmplitude(other);
        HitsNextStep();
        break;
    case 1: {
        s->cameraPresetId = 2;
        gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(other);
        // Reached stays true from frame 150 on, so it can be combined with an HP display that
        // settles at another time. Settled at frame 100, the step still lasts to 150; settled at
        // 200, it ends at 200. The single true frame of After could be missed.
        const bool waited = Reached(150);
        // Reads the counter after Reached has counted this frame, so the cursor is cleared on the
        // 60th call only.
        if (CounterIs(60)) {
            Battle_ClearMessageCursor();
        }
        if (gBattleTurnActions.hpDisplaySettled[1] == 1 && waited) {
            RandomFraming(user, camera, 4);
            Audio_FadeAndClearStoredSounds();
            CleanupCategoryOneEffects();
            BattleAnim_QueueEffectList6Alt(4, user);
            // The counter stands at 150 or more here; the next wait counts from 0 so it can end.
            BattleScene_ResetCameraFrameCounter();
            HitsNextStep();
        }
        break;
    }
    case 2:
    case 3:
        gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(other);
        // The second flag now belongs to the user, where step 1 used it for the target. Both flags
        // are rewritten before BothHpSettled reads them, so step 1's value is not carried over.
        gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(user);
        if (s->phaseStep == 2) {
            // Step 2 lasts a fixed 90 frames even if both displays settle sooner. The end test
            // belongs to step 3.
            if (After(90)) {
                HitsNextStep();
            }
        } else if (BothHpSettled() && BattleScene_IsModelAnimationDone(user, 30)) {
            BattleScene_ClearPhaseFlag();
            BattleScene_ResetCameraFrameCounter();
            Battle_ClearMessageCursor();
            BattleScene_UseCameraPreset1AndIdleUser();
            BattleScene_UpdateDisplayedHpAndTransition();
        }
        break;
    default:
        break;
    }
}

} // extern "C"
