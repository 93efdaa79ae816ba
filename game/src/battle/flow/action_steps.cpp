/*
 * Drives the opening steps of a battle action, from the intro through the hit count and the use of
 * the move to the impact camera. Each step is a small state machine called repeatedly: the scene's
 * `phaseSubstep` selects the work, and `StepNext` hands over to the following step with the
 * substep at 0. The hit count step fills the hit counters that the multi-hit branch of the use
 * step counts down. The last camera shot is shared as well, so a travel step can film the impact
 * with the number the use step left. Confusion self-hits and multi-hit moves take their own
 * branches in place of the ordinary user shots.
 */
#include "game/battle/flow/action_steps.h"

#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/intro_cameras.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/rules/move_effects.h"
#include "lumo/utils/StateRecords.h"
#include "port/harness/xcheck_hooks.h"
#include "port/input/input_stage.h"

#include <cstring>

// The battle data's step kinds and impact framing factors (the data lifting fills them; tests stand in for it): not run
// state.
BattleActionStepKinds sBattleActionStepTable[BATTLE_ACTION_STEP_RECORDS];
// Data for the impact cameras: two factors scale the target's height for the view from below, and
// a margin decides when the orbit ends.
BattleImpactCameraFactors sBattleImpactCameraFactors;
// Shared with the shot choices in the camera code, so a value written by one step stays until
// another step or `Reset` replaces it.
BattleActionStepsState gBattleActionSteps;
// Nothing reads this flag. It exists so that the registration runs during static initialization.
[[maybe_unused]] const bool kBattleActionStepsRegistered =
    Lumo::StateRecords::Register("battle action steps", gBattleActionSteps);

namespace {

constexpr s16 kStepClipMask = 8190;
constexpr f32 kStepFieldOfView = 30.0f;
// Static storage, so the pointer handed out for a bad move id stays valid after the lookup
// returns.
constexpr BattleActionStepKinds kStepNoKinds = {};

// The substep has to go back to 0 because the next step does its setup there; left at 1, that
// setup would be skipped. The scene must already be known to exist.
void StepNext() {
    gBattleSceneRecord.battleScene->phaseStep++;
    gBattleSceneRecord.battleScene->phaseSubstep = 0;
}

void StepShowSlot(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide);
}

// The camera and the scene each hold a field of view, and both are set so that they agree.
void StepFieldOfView30(CameraNode* camera) {
    camera->perspective.verticalFieldOfView = kStepFieldOfView;
    gBattleSceneRecord.battleScene->verticalFieldOfView = kStepFieldOfView;
}

// Guards the pointers the steps use without further checks. A step that returns on false has
// changed nothing, so the next call simply tries again.
bool StepReady(CameraNode* camera) {
    return gBattleSceneRecord.battleScene != nullptr && camera != nullptr &&
           gBattleParticipants.actingVorplin != nullptr && gBattleParticipants.otherVorplin != nullptr;
}

} // namespace

// Never returns null, so callers read a field straight from the result. Valid ids run from 0 to
// `BATTLE_ACTION_STEP_RECORDS` - 1; any other id is reported and gets zero kinds, which select the
// default shots.
const BattleActionStepKinds* BattleScene_GetActionStepKinds(s32 move) {
    if (move < 0 || move >= BATTLE_ACTION_STEP_RECORDS) {
        Battle_ReportFault(BattleFault::MoveId, "Move {} has no record in the action step table: kinds 0", move);
        return &kStepNoKinds;
    }
    return &sBattleActionStepTable[move];
}

namespace BattleActionSteps {
void Reset() {
    gBattleActionSteps = {};
}
} // namespace BattleActionSteps

/* ---- Step 0: the intro ---- */

void BattleScene_ActionStepIntro(CameraNode* camera, s32 kind) {
    if (!StepReady(camera)) {
        return;
    }
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        Port_XcheckMoveStart();
    }
    BattleScene_SetCameraClipMaskBothSides(kStepClipMask);
    BattleScene_CleanupParticipantEffectMode(gBattleParticipants.activeVorplin[0]);
    BattleScene_CleanupParticipantEffectMode(gBattleParticipants.activeVorplin[1]);
    // The order matters: when a switch action starts, the residual status is not tried in that
    // call. A nonzero result from either one holds back the intro camera.
    if (BattleScene_TryStartSwitchAction() != 0 || BattleScene_PrepareResidualStatusPresentation() != 0) {
        return;
    }
    BattleScene_ResetSideFlagsAtActionStart(gBattleParticipants.actingVorplin);
    // The user's state outranks the kind passed in. With kind 3, the airborne flag still gives the
    // swing camera (6); without that flag, a fly-up move gives the front camera (0). The flag is
    // tested first, so it wins when both hold.
    if ((gBattleParticipants.actingVorplin->state.flags & VORPLIN_FLAG_AIRBORNE_ACTION) != 0) {
        kind = 6;
    } else if (gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_FLY_UP) {
        kind = 0;
    }
    switch (kind) {
    case 1:
        BattleScene_MoveIntroCameraFacing(camera);
        break;
    case 2:
        BattleScene_MoveIntroCameraHigh(camera);
        break;
    case 3:
        BattleScene_MoveIntroCameraLow(camera);
        break;
    case 4:
        BattleScene_MoveIntroCameraBelow(camera);
        break;
    case 5:
        BattleScene_MoveIntroCameraRandom(camera);
        break;
    case 6:
        BattleScene_MoveIntroCameraSwing(camera);
        break;
    default:
        BattleScene_MoveIntroCameraFront(camera);
        break;
    }
}

/* ---- Step 1: the hit count ---- */

void BattleScene_ActionStepSetHitCount(CameraNode* camera) {
    if (!StepReady(camera)) {
        return;
    }
    // The move's name stays up to 10 frames while it is still being typed.
    const char* name = BattleMessage_SlotText(12);
    // Starting from 0 with a name in slot 12, ten calls raise the counter to 10 and return, and
    // the eleventh goes on. An empty slot ends the wait at once.
    if (gBattleSceneRecord.battleScene->hitCountWaitFrames != 10 && name != nullptr && name[0] != '\0') {
        gBattleSceneRecord.battleScene->hitCountWaitFrames++;
        return;
    }
    Port_XcheckMoveStart();
    // Once per move: the replay's sync point and the planner read one "move" per move shown.
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        Port_SyncEvent("move");
    }
    BattleScene_ResetAnimationStep();
    // `remainingHits` is counted down by the multi-hit step while `totalHits` keeps the full
    // number. Both are set before the effect phase can return early, so the counters are ready
    // even when the launch is delayed.
    gBattleActionSteps.remainingHits = gMoveEffects.multihitCount;
    gBattleActionSteps.totalHits = gMoveEffects.multihitCount;
    // A nonzero result means an effect phase takes over, so the message and the launch stay back.
    if (BattleScene_TryEnterEffectPhaseBeforeLaunch() != 0) {
        return;
    }
    BattleScene_HitCountStepShowMessage(camera);
}

// Works over two substeps: the first sets the phase flag, and the second waits for the user's
// model animation before it shows the message and launches the move. Other substeps do nothing.
void BattleScene_HitCountStepShowMessage(CameraNode* camera) {
    if (!StepReady(camera)) {
        return;
    }
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        BattleScene_SetPhaseFlag();
        return;
    }
    if (gBattleSceneRecord.battleScene->phaseSubstep != 1 ||
        BattleScene_IsModelAnimationDone(gBattleParticipants.actingVorplin, 20) == 0) {
        return;
    }
    StepShowSlot(1);
    BattleScene_ResetCameraFrameCounter();
    // The state row is entered before `StepNext`, so the use step begins with the user already in
    // its row: 22 for a self-hit, 3 for other moves.
    BattleScene_EnterStateRow(gBattleParticipants.actingVorplin,
                              gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_SELF_HIT ? 22 : 3);
    StepNext();
    BattleScene_ClearPhaseFlag();
}

/* ---- Step 2: the use of the move ---- */

namespace {

// `Random4` and `RandomWith4` draw over the same range and differ in what a 3 means.
enum class UseShotDraw { None, Random3, Random4, RandomWith4 };

// The shot a use kind's draw gives, the value stored in `gBattleActionSteps.lastCameraShot`.
s32 UseShotOf(UseShotDraw draw, s32 value) {
    // The stored draw is raw, so this mapping has to be applied on each read. A 3 gives shot 0 for
    // `Random3`, shot 3 for `Random4` and shot 4 for `RandomWith4`; a 4 gives shot 0 for all
    // three.
    switch (draw) {
    case UseShotDraw::Random3:
        return value == 1 || value == 2 ? value : 0;
    case UseShotDraw::Random4:
        return value >= 1 && value <= 3 ? value : 0;
    case UseShotDraw::RandomWith4:
        return value == 1 || value == 2 ? value : (value == 3 ? 4 : 0);
    default:
        return value;
    }
}

// User shot `shot` (or a drawn one) over the move's animation. A random shot is drawn on the frame it starts, once
// an action, and stays while the animation runs.
void UseShotStep(CameraNode* camera, s32 shot, UseShotDraw draw) {
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    // On frames after the draw this restores the shot that was chosen, which the test for shot 4
    // in substep 1 relies on. During substep 0 it may hold an older number, but that is replaced
    // before the shot plays.
    if (draw != UseShotDraw::None) {
        shot = UseShotOf(draw, gBattleActionSteps.lastCameraShot);
    }
    switch (gBattleSceneRecord.battleScene->phaseSubstep) {
    case 0:
        gBattleSceneRecord.battleScene->cameraPresetId = 4;
        // Substep 0 can last many calls while this counter runs. The draw sits after the wait
        // because ahead of it each waiting call would draw again.
        if (BattleScene_AdvanceCameraFrameCounter(20) == 0) {
            return;
        }
        if (draw != UseShotDraw::None) {
            gBattleActionSteps.lastCameraShot = BattleAnim_RandomRange(draw == UseShotDraw::Random3 ? 3 : 4);
            shot = UseShotOf(draw, gBattleActionSteps.lastCameraShot);
        }
        BattleScene_SetPhaseFlag();
        // Shot 4 changes the field of view in the next substep, so the current camera values are
        // saved before the shot touches them.
        if (shot == 4) {
            BattleScene_SaveCameraFovAndClipMask(camera);
        }
        BattleCamera_PlayShot(user, camera, shot);
        // The orbit is captured after the shot has placed the camera, since substep 1 keeps
        // following the user from that orbit. Captured earlier, it would describe the previous
        // view.
        BattleCamera_CaptureModelOrbit(user, camera);
        // Shot 0 leaves the message up for now; it goes when the substep counter reaches its limit
        // or the animation ends.
        if (shot != 0) {
            Battle_ClearMessageCursor();
        }
        // Starts the count of 15 in substep 1 from the moment the shot begins.
        BattleScene_ResetCameraSubstepCounter();
        break;
    case 1:
        gBattleSceneRecord.battleScene->cameraPresetId = 4;
        BattleScene_FollowParticipantOrbit(camera, user);
        if (BattleScene_AdvanceCameraSubstepCounter(15) != 0) {
            Battle_ClearMessageCursor();
        }
        if (shot == 4) {
            // Only shot 4 widens the view towards 60 while the move plays. The travel step later
            // puts it back to 30.
            BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, 60.0f, 0.03f);
        }
        if (BattleScene_IsMoveAnimationDone(user, 50) != 0) {
            Battle_ClearMessageCursor();
            // The frame counter is shared by the steps' waits, so it is cleared before handing
            // over; otherwise the next wait would start partly used up.
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ClearPhaseFlag();
            gBattleSceneRecord.battleScene->cameraPresetId = 0;
            StepNext();
        }
        break;
    default:
        break;
    }
}

} // namespace

void BattleScene_ActionStepUseMove(CameraNode* camera, s32 kind) {
    if (!StepReady(camera)) {
        return;
    }
    // The effect kind is checked before the table's kind, so a self-hit or multi-hit move ignores
    // the shot passed in. Both branches return before the stored shot is overwritten.
    if (gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_SELF_HIT) {
        BattleScene_UseMoveStepConfusionSelfHit(camera);
        return;
    }
    if (gBattleSceneRecord.battleScene->moveEffectKind == EFFECT_KIND_MULTI_HIT) {
        BattleScene_UseMoveStepMultiHit(camera);
        return;
    }
    // Kinds 5 to 7 store their own draw in `UseShotStep`. Storing the kind here on each call would
    // destroy it: a kind 6 that drew shot 2 would read back 6 on the next call and turn into shot
    // 0.
    if (kind < 5 || kind > 7) {
        gBattleActionSteps.lastCameraShot = kind;
    }
    switch (kind) {
    case 1:
        BattleScene_UseMoveCameraShot1(camera);
        break;
    case 2:
        BattleScene_UseMoveCameraShot2(camera);
        break;
    case 3:
        BattleScene_UseMoveCameraShot3(camera);
        break;
    case 4:
        BattleScene_UseMoveCameraShot4(camera);
        break;
    case 5:
        BattleScene_UseMoveCameraRandom3(camera);
        break;
    case 6:
        BattleScene_UseMoveCameraRandom4(camera);
        break;
    case 7:
        BattleScene_UseMoveCameraRandomWithShot4(camera);
        break;
    // Kinds 10 and 11 let the table ask for the two special steps even when the effect kind does
    // not.
    case 10:
        BattleScene_UseMoveStepMultiHit(camera);
        break;
    case 11:
        BattleScene_UseMoveStepConfusionSelfHit(camera);
        break;
    default:
        BattleScene_UseMoveCameraShot0(camera);
        break;
    }
}

void BattleScene_UseMoveCameraShot0(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 0, UseShotDraw::None);
    }
}

void BattleScene_UseMoveCameraShot1(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 1, UseShotDraw::None);
    }
}

void BattleScene_UseMoveCameraShot2(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 2, UseShotDraw::None);
    }
}

void BattleScene_UseMoveCameraShot3(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 3, UseShotDraw::None);
    }
}

void BattleScene_UseMoveCameraShot4(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 4, UseShotDraw::None);
    }
}

void BattleScene_UseMoveCameraRandom3(CameraNode* camera) {
    if (StepReady(camera)) {
        // The 0 is only a filler: with a draw mode set, `UseShotStep` takes the shot from the
        // stored number.
        UseShotStep(camera, 0, UseShotDraw::Random3);
    }
}

void BattleScene_UseMoveCameraRandom4(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 0, UseShotDraw::Random4);
    }
}

void BattleScene_UseMoveCameraRandomWithShot4(CameraNode* camera) {
    if (StepReady(camera)) {
        UseShotStep(camera, 0, UseShotDraw::RandomWith4);
    }
}

// Plays the user's animation again for each hit and picks the shot from the hits left, so the view
// changes as the count falls. Substep 1 repeats until the hits run out or the move fails; substep
// 2 then holds the last view before the step ends.
void BattleScene_UseMoveStepMultiHit(CameraNode* camera) {
    if (!StepReady(camera)) {
        return;
    }
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    gBattleSceneRecord.battleScene->cameraPresetId = 4;
    switch (gBattleSceneRecord.battleScene->phaseSubstep) {
    case 0:
        BattleScene_SaveCameraFovAndClipMask(camera);
        BattleCamera_PlayShot(user, camera, gBattleActionSteps.remainingHits);
        BattleCamera_CaptureModelOrbit(user, camera);
        BattleScene_SetPhaseFlag();
        break;
    case 1: {
        BattleScene_FollowParticipantOrbit(camera, user);
        if (BattleScene_IsMoveAnimationDone(user, 50) == 0) {
            break;
        }
        BattleScene_SaveCameraFovAndClipMask(camera);
        Battle_ClearMessageCursor();
        BattleCamera_PlayShot(user, camera, gBattleActionSteps.remainingHits - 1);
        BattleCamera_CaptureModelOrbit(user, camera);
        // `before` keeps the count ahead of the decrement. With 3 hits it reads 3, 2 and 1 on the
        // first three finishes, each entering row 19 again; the fourth finish reads 0 and takes
        // the other branch. A failed move takes that branch at its first finish.
        const s32 before = gBattleActionSteps.remainingHits--;
        if (before > 0 && gBattleRecords.battleTurnFlags.moveFailed == 0) {
            BattleScene_EnterStateRow(user, 19);
            Audio_FadeAndClearStoredSounds();
            BattleAnim_CleanupEffects(1);
        } else {
            // The countdown has used up the number, so the full count is put back for later
            // readers.
            gBattleActionSteps.remainingHits = gMoveEffects.multihitCount;
            // Set directly instead of through `StepNext`, because the action stays in this step
            // for the closing hold.
            gBattleSceneRecord.battleScene->phaseSubstep = 2;
        }
        break;
    }
    case 2:
        BattleScene_FollowParticipantOrbit(camera, user);
        if (BattleScene_AdvanceCameraFrameCounter(40) != 0) {
            gBattleSceneRecord.battleScene->cameraPresetId = 0;
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ClearPhaseFlag();
            // The use step checks this kind before anything else, so leaving it set would send a
            // later use back into this branch.
            gBattleSceneRecord.battleScene->moveEffectKind = EFFECT_KIND_NONE;
            Audio_FadeAndClearStoredSounds();
            StepNext();
        }
        break;
    default:
        break;
    }
}

void BattleScene_UseMoveStepConfusionSelfHit(CameraNode* camera) {
    if (!StepReady(camera)) {
        return;
    }
    ActiveVorplin* user = gBattleParticipants.actingVorplin;
    switch (gBattleSceneRecord.battleScene->phaseSubstep) {
    case 0:
        // The preset, message and shot all wait for this counter, so nothing changes on screen
        // from here until it is reached.
        if (BattleScene_AdvanceCameraFrameCounter(20) == 0) {
            break;
        }
        gBattleSceneRecord.battleScene->cameraPresetId = 4;
        BattleScene_SetPhaseFlag();
        Battle_ClearMessageCursor();
        StepShowSlot(3);
        BattleCamera_PlayShot(user, camera, 3);
        BattleCamera_CaptureModelOrbit(user, camera);
        BattleScene_ResetCameraSubstepCounter();
        // The user is passed twice because the hit lands on the one who made it.
        BattleAnim_QueueEffectList3(7, user, user, BATTLE_ANIM_NO_ANCHOR, BATTLE_ANIM_NO_ANCHOR);
        break;
    case 1:
        BattleScene_FollowParticipantOrbit(camera, user);
        // This timer only clears the message. The step itself ends with the model animation, which
        // clears it too if it finishes sooner.
        if (BattleScene_AdvanceCameraSubstepCounter(40) != 0) {
            Battle_ClearMessageCursor();
        }
        if (BattleScene_IsModelAnimationDone(user, 30) != 0) {
            gBattleSceneRecord.battleScene->cameraPresetId = 0;
            Battle_ClearMessageCursor();
            BattleScene_ResetCameraFrameCounter();
            BattleScene_ClearPhaseFlag();
            StepNext();
        }
        break;
    default:
        break;
    }
}

/* ---- Step 3: the travel and the impact camera ---- */

void BattleScene_ActionStepTravel(CameraNode* camera, s32 kind) {
    if (!StepReady(camera)) {
        return;
    }
    // While the other participant's animation still reports work, the whole step waits and the
    // stored shot is left as it is.
    if (BattleScene_AdvanceOwnerAnimation98(gBattleParticipants.otherVorplin) != 0) {
        return;
    }
    BattleScene_RestoreUserAfterTravel(gBattleParticipants.actingVorplin);
    // Travel kind 6 films the impact with the stored number, for example the view from below after
    // a use step that left 2. It must be read before the store below can replace it.
    if (BattleScene_GetActionStepKinds(gBattleParticipants.otherVorplin->state.runtime.usedMove)->travel == 6) {
        kind = gBattleActionSteps.lastCameraShot;
    }
    // Kinds 5 and 7 keep their draw in the stored shot between frames, so the kind must not be
    // written over it.
    if (kind < 5 || kind > 7) {
        gBattleActionSteps.lastCameraShot = kind;
    }
    if (BattleScene_TryEnterEffectPhaseBeforeImpact() != 0) {
        return;
    }
    // Repeated on each call that reaches the camera, which also undoes the wider view left by user
    // shot 4.
    StepFieldOfView30(camera);
    switch (kind) {
    case 1:
        BattleScene_ImpactCameraAbove(camera);
        break;
    case 2:
        BattleScene_ImpactCameraBelow(camera);
        break;
    case 3:
        BattleScene_ImpactCameraOrbit(camera);
        break;
    case 4:
        BattleScene_ImpactCameraWideOrbit(camera);
        break;
    case 5:
        BattleScene_ImpactCameraRandom3(camera);
        break;
    case 7:
        BattleScene_ImpactCameraRandom4(camera);
        break;
    // Kind 0 and a plain 6 end up here with the front impact camera.
    default:
        BattleScene_ActionSetupAnimationVariantB(camera);
        break;
    }
}

namespace {

// The first three shapes differ only in the height offset they pass to the same framing calls; the
// two orbits have framing calls and end tests of their own.
enum class ImpactShape { Front, Above, Below, Orbit, WideOrbit };

void ImpactFinish() {
    BattleScene_CleanupParticipantEffectMode(gBattleParticipants.actingVorplin);
    StepNext();
    BattleScene_ResetCameraFrameCounter();
    BattleScene_ClearPhaseFlag();
}

// Substep 0 places the camera for the shape, and substep 1 moves it each call until its distance
// test passes and `ImpactFinish` ends the step. The target's height is read again on each call, so
// the offsets follow its current value.
void ImpactStep(CameraNode* camera, ImpactShape shape) {
    ActiveVorplin* target = gBattleParticipants.otherVorplin;
    const f32 height = BattleScene_GetParticipantHeight(target);
    gBattleSceneRecord.battleScene->cameraPresetId = 2;
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        // Effects left from the use of the move and old camera offsets are cleared before the new
        // framing is set up, so they do not carry into it.
        BattleAnim_CleanupEffects(1);
        BattleScene_ClearCameraOffsetVectors();
        BattleScene_SetPhaseFlag();
        switch (shape) {
        case ImpactShape::Above:
            BattleScene_FrameParticipantImpact(camera, target, 2.0f * height);
            break;
        case ImpactShape::Below:
            // The minus sign puts the offset below the target: a height of 2.0 with a factor of
            // 0.5 gives -1.0. The start and the later steps have separate factors, so the offset
            // may change after the first frame.
            BattleScene_FrameParticipantImpact(camera, target, -(height * sBattleImpactCameraFactors.belowStartFactor));
            break;
        case ImpactShape::Orbit:
            BattleScene_StartOrbitFraming(camera, target, 0, 8.0f, 6.0f, 2.5f, 6.0f);
            break;
        case ImpactShape::WideOrbit:
            // The value 4550 has to match the one given to `BattleScene_StepOrbitFraming` below,
            // so that the start and the later steps work from the same setting.
            BattleScene_StartOrbitFraming(camera, target, 4550, 10.0f, 12.0f, 3.5f, 6.0f);
            break;
        default:
            BattleScene_FrameParticipantImpact(camera, target, 0.0f);
            break;
        }
        return;
    }
    if (gBattleSceneRecord.battleScene->phaseSubstep != 1) {
        return;
    }
    switch (shape) {
    case ImpactShape::Above:
        // The view from above stands still while the target's model is busy, and its end test
        // waits as well.
        if (BattleAnim_IsModelBusy(target) != 0) {
            return;
        }
        BattleScene_StepImpactFraming(camera, target, 2.0f * height);
        break;
    case ImpactShape::Below:
        BattleScene_StepImpactFraming(camera, target, -(height * sBattleImpactCameraFactors.belowStepFactor));
        break;
    case ImpactShape::Orbit:
        BattleScene_StepOrbitFraming(camera, target, 0);
        // The orbit closes in on the scene's `distance` and ends just short of it, by a margin
        // taken from the data.
        if (gBattleSceneRecord.battleScene->orbitDistance <
            gBattleSceneRecord.battleScene->distance + sBattleImpactCameraFactors.orbitEndMargin) {
            ImpactFinish();
        }
        return;
    case ImpactShape::WideOrbit:
        BattleScene_StepOrbitFraming(camera, target, 4550);
        // The wide orbit uses a fixed margin: with a `distance` of 8.0 it ends once
        // `orbitDistance` is 9.0 or less.
        if (gBattleSceneRecord.battleScene->orbitDistance <= gBattleSceneRecord.battleScene->distance + 1.0f) {
            ImpactFinish();
        }
        return;
    default:
        BattleScene_StepImpactFraming(camera, target, 0.0f);
        break;
    }
    // Reached only by the front, above and below shapes, since the orbits have returned. Here
    // `orbitDistance` is compared with 1.0 itself and not with the scene's `distance`.
    if (gBattleSceneRecord.battleScene->orbitDistance <= 1.0f) {
        ImpactFinish();
    }
}

// A drawn impact camera: drawn on the first frame, the stored number reused on the later ones.
void ImpactRandomStep(CameraNode* camera, s32 range) {
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        gBattleActionSteps.lastCameraShot = BattleAnim_RandomRange(range);
    }
    switch (gBattleActionSteps.lastCameraShot) {
    case 1:
        ImpactStep(camera, ImpactShape::Above);
        break;
    case 2:
        ImpactStep(camera, ImpactShape::Below);
        break;
    case 3:
        // A 3 means the orbit only when drawn from the range of 4; from the range of 3 it is the
        // front view. The wide orbit is never drawn.
        ImpactStep(camera, range == 4 ? ImpactShape::Orbit : ImpactShape::Front);
        break;
    default:
        ImpactStep(camera, ImpactShape::Front);
        break;
    }
}

} // namespace

// Despite its name this is the front impact camera, with no height offset, and the travel step's
// default.
void BattleScene_ActionSetupAnimationVariantB(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactStep(camera, ImpactShape::Front);
    }
}

// Like the other entries here, it checks the pointers itself because `ImpactStep` uses them
// unchecked.
void BattleScene_ImpactCameraAbove(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactStep(camera, ImpactShape::Above);
    }
}

void BattleScene_ImpactCameraBelow(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactStep(camera, ImpactShape::Below);
    }
}

void BattleScene_ImpactCameraOrbit(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactStep(camera, ImpactShape::Orbit);
    }
}

void BattleScene_ImpactCameraWideOrbit(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactStep(camera, ImpactShape::WideOrbit);
    }
}

// The check comes before the draw, so a call without a scene or participants leaves the stored
// shot unchanged.
void BattleScene_ImpactCameraRandom3(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactRandomStep(camera, 3);
    }
}

void BattleScene_ImpactCameraRandom4(CameraNode* camera) {
    if (StepReady(camera)) {
        ImpactRandomStep(camera, 4);
    }
}
