// The effect phases that present a move's effect on its user: self effects, heals, transforming, the substitute,
// storing, the stat reset, flying up and digging under, charging, failures and the explosion.

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_math.h"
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
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/runtime_setup.h"
#include "game/battle/stage/thumbnail.h"

using namespace BattlePhasePieces;

namespace {

// A display model number, compared with the side's `displayModel` to tell that the decoy is
// showing and not the participant's own species.
constexpr s32 kEffectDecoyDoll = 152;
// Set by the transforming phase to ask for the model now named in `displayModel`. That phase then
// waits for the loaded bit below and clears the two together.
constexpr u8 kEffectModelReload = 0x80;
constexpr u8 kEffectModelLoaded = 0x10;
// Tested in `state.flags`. The transforming phase tests `volatileStatusFlags` for its substitute
// instead, so the two checks are not interchangeable.
constexpr u16 kEffectSubstituteFlag = 0x0800;
constexpr f32 kEffectFlyUpHeight = 800.0f;
// Multiplied by the participant's height to give a depth below zero: a height of 40 means sinking
// to -100.
constexpr f32 kEffectDigDepthFactor = -2.5f;

// Adds one to the current step. The phases below do nothing for a step number without a case, so
// going one past the last case stalls the phase.
void EffectNextStep() {
    gBattleSceneRecord.battleScene->phaseStep++;
}

f32 EffectHeightAboveGround(const ActiveVorplin* p) {
    // Without model dimensions the ground counts as 0. With a `groundY` of 20, a participant at
    // 820 is 800 above ground.
    const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
    return p->displayObject.position.y - (dims != nullptr ? dims->groundY : 0.0f);
}

// The model the transforming user takes: the target's own transformed species, else what the target shows (its
// species behind the decoy doll).
s16 EffectTransformModel(const ActiveVorplin* target) {
    if ((target->state.runtime.uniqueStatusFlags & UNIQUE_TRANSFORMED) != 0) {
        return target->state.transformSpecies;
    }
    // A target without a side gives model 0.
    const s16 shown = target->side != nullptr ? target->side->displayModel : 0;
    return shown == kEffectDecoyDoll ? static_cast<s16>(target->state.runtime.species) : shown;
}

} // namespace

extern "C" {

// Opens on the user once its model animation is done, shows slot 0 after a delay, then waits for
// the move animation and closes. The two camera eases are repeated in each step after the first,
// since they move only a little per call.
void BattleScene_PhaseSelfEffect(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 5)) {
            Opening(camera);
            EffectNextStep();
        }
        break;
    case 1:
        BattleScene_EaseCameraTargetUnlessTransformed(camera, user);
        EaseFieldOfView(camera);
        if (After(35)) {
            ShowSlot(0);
            EffectNextStep();
        }
        break;
    case 2:
        BattleScene_EaseCameraTargetUnlessTransformed(camera, user);
        EaseFieldOfView(camera);
        // The cursor test stands before the step change and uses a smaller number than the wait
        // below, which gives the message time to go before the step ends.
        if (OnFrame(55)) {
            Battle_ClearMessageCursor();
        }
        if (BattleScene_IsMoveAnimationDone(user, 60)) {
            EffectNextStep();
        }
        break;
    case 3:
        // Closing is called on each frame spent here, with the camera still easing.
        BattleScene_EaseCameraTargetUnlessTransformed(camera, user);
        EaseFieldOfView(camera);
        Closing();
        break;
    default:
        break;
    }
}

void BattleScene_PhaseHeal(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    // The step is read before the switch, so the frame that opens the phase and sets the camera
    // does not ease it as well. Easing starts on the next frame.
    if (s->phaseStep != 0) {
        BattleScene_EaseCameraTargetUnlessTransformed(camera, user);
        EaseFieldOfView(camera);
    }
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            Opening(camera, {.captureOrbit = true, .resetSubstepCounter = false});
            EffectNextStep();
        }
        break;
    case 1:
        // An animation that ends early skips the remaining messages.
        if (BattleScene_IsMoveAnimationDone(user, 100)) {
            // Steps here are set by number because there are several routes: 1, 2, 3, 4 with the
            // sleep flag, 1, 3, 4 without it, and straight to 4 when the animation is done. Adding
            // a step means correcting these numbers.
            s->phaseStep = 4;
        } else if (Reached(30)) {
            Battle_ClearMessageCursor();
            // A user shown asleep gets slot 0 first and slot 3 later from step 2. Otherwise slot 3
            // comes at once and step 2 is passed over.
            if ((user->state.flags & VORPLIN_FLAG_SLEEP_SHOWN) != 0) {
                ShowSlot(0);
                s->phaseStep = 2;
            } else {
                ShowSlot(3);
                s->phaseStep = 3;
            }
        }
        break;
    case 2:
        if (BattleScene_IsMoveAnimationDone(user, 100)) {
            s->phaseStep = 4;
        } else if (Reached(60)) {
            ShowSlot(3);
            // Goes from 2 to 3 and so joins the route of a user who is not asleep.
            EffectNextStep();
        }
        break;
    case 3:
        // The displays are stepped only after slot 3 has been shown, so the numbers do not move
        // ahead of the message.
        StepBothHpDisplays();
        if (BattleScene_IsMoveAnimationDone(user, 100)) {
            Battle_ClearMessageCursor();
            EffectNextStep();
        }
        break;
    case 4:
        Closing();
        break;
    default:
        break;
    }
}

// Gives the user another model in stages: name the model and request it, wait for it to load,
// rebuild what is drawn from it, then play the sound and animation with the new model in place.
void BattleScene_PhaseMove144(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    BattleSide* side = user->side;
    switch (s->phaseStep) {
    case 0:
        if (After(20)) {
            ShowSlot(1);
            BattleCamera_PlayMoveUserShot(camera);
            EffectNextStep();
        }
        break;
    case 1:
        if (After(25)) {
            ShowSlot(3);
            BattleScene_RecenterCameraOnOwner(camera, user);
            // Chosen on the frame the request is made and then kept in the side, so later steps
            // read `displayModel` and do not work the model out again.
            const s16 model = EffectTransformModel(gBattleParticipants.otherVorplin);
            if (side != nullptr) {
                side->displayModel = model;
                // The model number is written before the request bit, so the request does not
                // stand for the old model.
                side->modelFlags |= kEffectModelReload;
            }
            // With a substitute up, `state.model` is changed as well; without one it is left alone
            // here.
            if ((user->state.runtime.volatileStatusFlags & VOLATILE_SUBSTITUTE) != 0) {
                user->state.model = model;
            }
            EffectNextStep();
        }
        break;
    case 2:
        // Nothing in this phase sets the loaded bit. The step waits for it to appear, and the old
        // model stays in use until then.
        if (side == nullptr || (side->modelFlags & kEffectModelLoaded) == 0) {
            break;
        }
        // Clears both bits and keeps the rest: 0x91 becomes 0x01. Leaving the loaded bit set would
        // let a later change of model pass this wait before its own load.
        side->modelFlags &= static_cast<u8>(~(kEffectModelLoaded | kEffectModelReload));
        // The display model is reloaded first, then the thumbnail and afterimages are set up again
        // for the same model.
        Battle_ReloadDisplayModel(user);
        BattleScene_ReinitParticipantThumbnailModel(user);
        BattleScene_ReinitParticipantAfterimages(user, side->displayModel);
        BattleThumbnail_TickOwnerCameraFraming(user);
        BattleAnim_PlayMoveEffectScript(user, user->state.runtime.usedMove);
        EffectNextStep();
        break;
    case 3:
        // The sound is chosen by the display model, which by now is the new one.
        Audio_PlayMoveSound(user->state.runtime.usedMove, static_cast<u32>(ActiveVorplin_GetDisplayModel(user)), 0);
        BattleScene_EnterStateRow(user, 18);
        BattleScene_RecenterCameraOnOwner(camera, user);
        EffectNextStep();
        break;
    case 4:
        // These three calls repeat on each frame until the animation is done.
        ActiveVorplin_ShowThumbnail(user);
        BattleThumbnail_TriggerOwnerModelAnimation(user);
        BattleScene_RecenterCameraOnOwner(camera, user);
        if (BattleScene_IsModelAnimationDone(user, 50)) {
            // The last step does not raise `phaseStep`; it ends through these calls, and so do the
            // last steps of several phases below.
            BattleScene_ResetAnimationStep();
            BattleScene_StepPartyHpAndUpdateHpBar();
        }
        break;
    default:
        break;
    }
}

// Has two forms by the 0x0800 flag. With it set the phase swaps the user's model, puts the owner's
// back and clears the flag; without it only the effect, messages and HP displays are played.
void BattleScene_PhaseMove164(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    switch (s->phaseStep) {
    case 0:
        if (After(20)) {
            BattleScene_SaveCameraFovAndClipMask(camera);
            BattleAnim_PlayMoveEffectScript(user, user->state.runtime.usedMove);
            ShowSlot(1);
            BattleCamera_PlayMoveUserShot(camera);
            if ((user->state.flags & kEffectSubstituteFlag) != 0) {
                // Comes after the user shot has been set, and only for a user whose flag is
                // already on.
                BattleAnim_SwapToMove164Model(user);
            }
            EffectNextStep();
        }
        break;
    case 1:
        EaseFieldOfView(camera);
        // The flag is still set while the model is busy, so the reset is asked for again each
        // frame until it can take effect.
        if ((user->state.flags & kEffectSubstituteFlag) != 0) {
            BattleScene_ResetOwnerModelIfLoaded(user);
        }
        if (BattleAnim_IsModelBusy(user) != 0) {
            break;
        }
        // Cleared only once the model is no longer busy. Doing it earlier would stop the reset
        // above from being repeated.
        Battle_ClearRuntimeFlags(user, kEffectSubstituteFlag);
        BattleScene_ResetCameraFrameCounter();
        ShowSlot(0);
        EffectNextStep();
        break;
    // Both steps do the same easing and HP work. Step 2 holds for its delay, and step 3 then
    // closes with the argument false, unlike the plain closings elsewhere.
    case 2:
    case 3:
        EaseFieldOfView(camera);
        BattleScene_RecenterCameraOnOwner(camera, user);
        StepBothHpDisplays();
        if (s->phaseStep == 2) {
            if (After(70)) {
                EffectNextStep();
            }
        } else {
            Closing(false);
        }
        break;
    default:
        break;
    }
}

// Waits for the user's model animation, then does its messages, camera and status in one frame.
// What follows is a delay that ends by clearing the cursor, and the closing.
void BattleScene_PhaseMove117(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            BattleScene_SaveCameraFovAndClipMask(camera);
            Announcer_CommentOnSideMessage(46);
            ShowSlot(1);
            BattleCamera_PlayMoveUserShot(camera);
            // Sits inside the step change, so the pending status is committed once and not on each
            // frame of the wait.
            ActiveVorplin_CommitPendingStatus(user);
            BattleScene_ResetCameraFrameCounter();
            EffectNextStep();
        }
        break;
    case 1:
        EaseFieldOfView(camera);
        if (After(50)) {
            Battle_ClearMessageCursor();
            EffectNextStep();
        }
        break;
    case 2:
        EaseFieldOfView(camera);
        Closing();
        break;
    default:
        break;
    }
}

// Presents the user's animation first and touches the other participant only when that has
// finished.
void BattleScene_PhaseMove114(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 5)) {
            BattleCamera_PlayMoveUserShot(camera);
            BattleScene_SaveCameraFovAndClipMask(camera);
            ShowSlot(1);
            // The state row is entered before the status is committed, and both counters are reset
            // afterwards, as the last things before the step changes.
            BattleScene_EnterStateRow(user, 3);
            ActiveVorplin_CommitPendingStatus(user);
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ResetCameraSubstepCounter();
            EffectNextStep();
        }
        break;
    case 1:
        EaseFieldOfView(camera);
        if (After(35)) {
            ShowSlot(0);
            EffectNextStep();
        }
        break;
    case 2:
        EaseFieldOfView(camera);
        if (OnFrame(55)) {
            Battle_ClearMessageCursor();
        }
        if (BattleScene_IsMoveAnimationDone(user, 60)) {
            // The one call here that acts on the other participant. It shares a frame with the
            // step change, so it runs once and not before the move animation is over.
            BattleScene_Move114ClearStatusEffects(gBattleParticipants.otherVorplin);
            EffectNextStep();
        }
        break;
    case 3:
        EaseFieldOfView(camera);
        Closing();
        break;
    default:
        break;
    }
}

// Follows the user upwards until it is high enough, puts the camera back where it was, then waits
// for the HP displays. The user gets one state flag on leaving the screen and the other when the
// phase ends.
void BattleScene_PhaseMove019Up(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            ShowSlot(1);
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ClearCameraOffsetVectors();
            BattleScene_ClearPhaseFlag();
            Battle_ClearMessageCursor();
            BattleScene_EnterStateRow(user, 8);
            // The follow rate starts at 0.5 and is eased towards 0 in the next step, so the camera
            // keeps up at first and falls behind as the user climbs.
            s->easeRates.y = 0.5f;
            // Target and eye are saved before the climb begins to move them; step 2 copies both
            // back.
            s->savedCameraAt = camera->view.targetPosition;
            s->savedCameraEye = camera->view.eyePosition;
            EffectNextStep();
        }
        break;
    case 1:
        BattleAnim_ApproachF(&s->easeRates.y, 0.0f, 0.06f);
        BattleScene_EaseCameraToFrontView(camera, user, s->easeRates.y);
        // Measured from the model's own ground height, so a model with a raised origin does not
        // reach the 800 sooner than others.
        if (EffectHeightAboveGround(user) >= kEffectFlyUpHeight) {
            ShowSlot(3);
            EffectNextStep();
        }
        break;
    case 2:
        // Set one frame after the height is reached, together with the return of the camera.
        ActiveVorplin_SetStateFlags(user, VORPLIN_FLAG_AIRBORNE);
        camera->view.targetPosition = s->savedCameraAt;
        camera->view.eyePosition = s->savedCameraEye;
        EffectNextStep();
        break;
    case 3: {
        StepBothHpDisplays();
        // Evaluated on its own line so that it runs every frame. Inside the condition below, the
        // short circuit would skip it while the HP displays are still moving.
        const bool waited = Reached(40);
        if (BothHpSettled() && waited) {
            // Waits for both the delay and the settled displays, so this second flag comes after
            // the first by some frames.
            ActiveVorplin_SetStateFlags(user, VORPLIN_FLAG_RAISED);
            BattleAnim_ClearEffectState();
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ResetAnimationStep();
            BattleScene_StepPartyHpAndUpdateHpBar();
        }
        break;
    }
    default:
        break;
    }
}

// Takes the user below ground, marks it as underground once it is deep enough, and then finishes
// the HP displays with the camera easing to its height.
void BattleScene_PhaseMove091Under(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            BattleScene_SaveCameraFovAndClipMask(camera);
            ShowSlot(1);
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ClearPhaseFlag();
            BattleCamera_CaptureModelOrbit(user, camera);
            Battle_ClearMessageCursor();
            BattleScene_EnterStateRow(user, 8);
            EffectNextStep();
        }
        break;
    case 1: {
        // The camera follows the sinking only while the transform timer is at 2; before that it
        // holds the captured orbit.
        if (user->modelTransformTimer == 2) {
            BattleScene_EaseCameraTargetHeight(camera, user);
        }
        const s16 model = ActiveVorplin_GetDisplayModel(user);
        // These two models are judged by their animation alone, not by depth. The others must have
        // finished loading and sunk to at least 2.5 times their height.
        if (model == 50 || model == 51) {
            if (!BattleScene_IsModelAnimationDone(user, 30)) {
                break;
            }
        } else if (BattleAnim_IsAssetLoadBusy(user) != 0 ||
                   user->displayObject.position.y > kEffectDigDepthFactor * BattleScene_GetParticipantHeight(user)) {
            break;
        }
        ShowSlot(3);
        // Set only after the user is down, and lighting is turned off on the same frame, so
        // neither changes while it is still seen sinking.
        ActiveVorplin_SetStateFlags(user, VORPLIN_FLAG_UNDERGROUND);
        user->displayObject.node.renderFlags &= static_cast<u8>(~VORPLIN_RENDER_LIT);
        EffectNextStep();
        break;
    }
    case 2:
        BattleScene_EaseCameraTargetHeight(camera, user);
        if (After(35)) {
            Battle_ClearMessageCursor();
            EffectNextStep();
        }
        break;
    case 3:
        BattleScene_EaseCameraTargetHeight(camera, user);
        StepBothHpDisplays();
        BattleScene_ResetAnimationStep();
        // Called on each frame of this step, after the displays have been stepped for that frame.
        BattleScene_UpdateHpBarWhenHpSettled();
        break;
    default:
        break;
    }
}

// Has only two steps: the second clears the cursor, steps the HP displays and ends the phase, with
// no separate closing step.
void BattleScene_PhaseChargeUp(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        // Played again on each frame of the wait, ahead of the test, so the shot is in place when
        // the camera values are saved.
        BattleCamera_PlayUserShot(camera, 3);
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            BattleScene_SaveCameraFovAndClipMask(camera);
            ShowSlot(1);
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ResetCameraSubstepCounter();
            BattleScene_EnterStateRow(user, 8);
            // Committed after the user enters its row, on the one frame that leaves this step.
            ActiveVorplin_CommitPendingStatus(user);
            EffectNextStep();
        }
        break;
    case 1:
        // Separate from the row wait below: the message can go while the row is still running, and
        // a row that ends first does not wait for it.
        if (BattleScene_AdvanceCameraSubstepCounter(40)) {
            Battle_ClearMessageCursor();
        }
        StepBothHpDisplays();
        if (BattleScene_IsMoveKeyedRowWaitComplete(user, 30)) {
            BattleScene_ResetAnimationStep();
            BattleScene_UpdateHpBarWhenHpSettled();
        }
        break;
    default:
        break;
    }
}

// Shows slot 1 and slot 0 on the same frame, around the shot on the user. The full paralysis phase
// below spreads the same messages over two steps.
void BattleScene_PhaseCannotMove(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        if (After(20)) {
            BattleScene_SaveCameraFovAndClipMask(camera);
            ShowSlot(1);
            BattleCamera_PlayMoveUserShot(camera);
            ShowSlot(0);
            ActiveVorplin_CommitPendingStatus(user);
            BattleScene_EnterStateRow(user, 9);
            ActiveVorplin_CommitPendingStatus(user);
            EffectNextStep();
        }
        break;
    case 1:
        EaseFieldOfView(camera);
        // Stepped during the delay as well as in the last step, so the displays are often settled
        // by the time the bar is updated.
        StepBothHpDisplays();
        if (After(60)) {
            EffectNextStep();
        }
        break;
    case 2:
        EaseFieldOfView(camera);
        StepBothHpDisplays();
        BattleScene_ResetAnimationStep();
        BattleScene_UpdateHpBarWhenHpSettled();
        break;
    default:
        break;
    }
}

void BattleScene_PhaseFullParalysis(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        // This step has no condition and lasts a single frame, so the save and the first message
        // happen once.
        BattleScene_SaveCameraFovAndClipMask(camera);
        ShowSlot(1);
        // Brings the user back to ground height before the shot on it is played.
        BattleScene_ReturnToGroundHeight(user);
        BattleCamera_PlayUserShot(camera, 3);
        EffectNextStep();
        break;
    case 1:
        // Repeated through the delay, so the shot holds on the user until slot 0 is shown.
        BattleCamera_PlayUserShot(camera, 3);
        if (After(20)) {
            ShowSlot(0);
            ActiveVorplin_CommitPendingStatus(user);
            BattleScene_EnterStateRow(user, 9);
            ActiveVorplin_CommitPendingStatus(user);
            EffectNextStep();
        }
        break;
    case 2:
        StepBothHpDisplays();
        if (After(60)) {
            EffectNextStep();
        }
        break;
    case 3:
        StepBothHpDisplays();
        BattleScene_ResetAnimationStep();
        BattleScene_UpdateHpBarWhenHpSettled();
        break;
    default:
        break;
    }
}

// Shows slot 1 after a short delay and slot 0 once the user's animation is done. The shot is
// replayed on each frame until then.
void BattleScene_PhaseMoveFailedMessage(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    s->cameraPresetId = 4;
    switch (s->phaseStep) {
    case 0:
        BattleScene_SaveCameraFovAndClipMask(camera);
        BattleCamera_PlayUserShot(camera, 3);
        if (After(10)) {
            ShowSlot(1);
            EffectNextStep();
        }
        break;
    case 1:
        BattleCamera_PlayUserShot(camera, 3);
        if (BattleScene_IsModelAnimationDone(user, 30)) {
            ActiveVorplin_CommitPendingStatus(user);
            BattleScene_ResetCameraFrameCounter();
            ShowSlot(0);
            EffectNextStep();
        }
        break;
    case 2: {
        // The delay runs first and its result is kept, so the cursor test below still happens on
        // the frame that ends the step. Other steps in this file with the same pair rely on the
        // same order.
        const bool done = After(60);
        if (CounterIs(55)) {
            Battle_ClearMessageCursor();
        }
        if (done) {
            EffectNextStep();
        }
        break;
    }
    case 3:
        Closing();
        break;
    default:
        break;
    }
}

// Starts on the user, moves the camera to the other participant for its messages and HP, then ends
// in one of two ways depending on whether that participant has HP left.
void BattleScene_PhaseMove153(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    ActiveVorplin* other = gBattleParticipants.otherVorplin;
    // Read afresh on each call from the other participant's `usedMove`, where 255 means no move.
    // It decides whether the action pass is changed at either ending.
    const bool otherMadeNoMove = other->state.runtime.usedMove == 255;
    switch (s->phaseStep) {
    case 0:
        if (BattleScene_IsModelAnimationDone(user, 5)) {
            Opening(camera, {.captureOrbit = false, .resetSubstepCounter = true});
            EffectNextStep();
        }
        break;
    case 1: {
        const bool done = After(110);
        if (CounterIs(70)) {
            Battle_ClearMessageCursor();
        }
        if (done) {
            // The user's effects and stored sounds are cleared before the camera goes over, so
            // they do not run on into the other participant's part.
            CleanupCategoryOneEffects();
            Audio_FadeAndClearStoredSounds();
            ShowSlotForOther(3);
            RandomFraming(other, camera, 2);
            // Follows the framing, because it takes the orbit from the camera as just placed; the
            // next step eases from there.
            BattleCamera_CaptureModelOrbit(other, camera);
            BattleScene_EnterStateRow(user, 4);
            EffectNextStep();
        }
        break;
    }
    case 2: {
        BattleScene_EaseCameraTargetToParticipant(camera, other);
        const bool done = After(80);
        // Slot 0 replaces slot 3 at count 40, half way through the 80 of this step.
        if (CounterIs(40)) {
            Battle_ClearMessageCursor();
            ShowSlotForOther(0);
        }
        StepBothHpDisplays();
        if (done) {
            EffectNextStep();
        }
        break;
    }
    case 3:
        BattleScene_EaseCameraTargetToParticipant(camera, other);
        StepBothHpDisplays();
        // The branch below waits for both displays to settle, so the HP shown has finished falling
        // before the phase picks its ending.
        if (!BothHpSettled()) {
            break;
        }
        if (other->state.runtime.hp != 0) {
            CleanupCategoryOneEffects();
            Audio_FadeAndClearStoredSounds();
            BattleCamera_PlayShot(user, camera, 3);
            EffectNextStep();
        } else {
            // The target is out: its faint comes first.
            if (otherMadeNoMove) {
                s->actionPass = 3;
            }
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ResetAnimationStep();
            // Leaves for phase 5 directly and does not raise `phaseStep`, so step 4 below is
            // reached only when the other participant still has HP.
            BattleScene_SetPhase(camera, 5);
        }
        break;
    case 4:
        BattleScene_EaseCameraTargetToParticipant(camera, other);
        StepBothHpDisplays();
        // The same change as on the faint route. It is made in both places because just one of the
        // two endings runs.
        if (otherMadeNoMove) {
            s->actionPass = 3;
        }
        BattleScene_ResetCameraFrameCounter();
        BattleScene_ResetAnimationStep();
        BattleScene_ResolveDisplayedHpCompletion();
        break;
    default:
        break;
    }
}

} // extern "C"
