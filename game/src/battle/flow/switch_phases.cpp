/*
 * Brings a new creature onto the field, either in place of one withdrawn by choice or after a
 * faint. Both paths run by `phaseStep` through the same middle part: queue the ball effect, wait
 * for the ball's animation, ask for the side's model through `modelFlags`, and go on once the
 * loaded bit appears. Only then is the participant bound to the chosen team member and the
 * entrance played. The ball wait keeps its count in a registered state record that both phases
 * share, so each sets it to zero before its ball starts.
 */
#include "game/battle/flow/residual_phases.h"

#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participants.h"
#include "game/battle/rules/runtime_setup.h"
#include "game/battle/stage/thumbnail.h"
#include "game/models/model_animation_events.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

namespace {

constexpr f32 kSwitchFieldOfView = 30.0f;
constexpr s32 kSwitchWithdrawShot = 2;
constexpr s32 kSwitchSendOutShot = 3;
constexpr s32 kSwitchWithdrawSlot = 5;
constexpr s32 kSwitchSendOutSlot = 0;
constexpr s32 kSwitchWithdrawRow = 2;
constexpr s32 kSwitchSendOutRow = 18;
constexpr s32 kSwitchBallList = 13;
constexpr s32 kSwitchSendOutList = 3;
constexpr s32 kSwitchResourceList = 3;
// The withdraw message is cleared at this frame, well before the 105 frames of the whole step are
// over.
constexpr s32 kSwitchCursorFrame = 35;
constexpr s32 kSwitchWithdrawFrames = 105;
constexpr s32 kSwitchSendOutCursorFrame = 30;
constexpr s32 kSwitchRowWaitCount = 100;
constexpr s32 kFaintSendOutCursorFrames = 21;
constexpr s32 kFaintSendOutRowWaitCount = 50;
constexpr f32 kSwitchBallRestY = 2.5f;
constexpr u8 kSwitchModelReload = 0x80;
constexpr u8 kSwitchModelLoaded = 0x10;
// The reload and loaded bits together, 0x80 | 0x10, so that one mask takes both down after the
// model has been accepted.
constexpr u8 kSwitchModelLoadFlags = 0x90;
constexpr u16 kSwitchTranslucentFlag = 0x20;
constexpr u16 kSwitchVisibleFlag = 0x1;
constexpr u16 kSwitchKeptStateFlags = 0x3800;
// Upper limit for the ball wait, counted in calls of SwitchBallDone, which the phases make once
// per frame.
constexpr s32 kSwitchBallBound = 300;
constexpr s32 kSwitchPreset = 4;

struct BattleSwitchBallState {
    // Frames the ball step has waited for the ball's animation.
    s32 switchBallFrames = 0;
    bool operator==(const BattleSwitchBallState&) const = default;
};
BattleSwitchBallState sBattleSwitchBall;
// The variable is never read: it exists so that its initializer registers the record at program
// start.
[[maybe_unused]] const bool kBattleSwitchBallRegistered =
    Lumo::StateRecords::Register("battle withdraw and send-out phases", sBattleSwitchBall);

ActiveVorplin* SwitchActor() {
    return gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1];
}

ActiveVorplin* SwitchOpponent() {
    return gBattleParticipants.activeVorplin[(gBattleSceneRecord.battleScene->actingSide & 1) ^ 1];
}

// Must pass before SwitchActor or SwitchOpponent is used, as neither tests the scene pointer. On
// failure the phase returns with its step unchanged.
bool SwitchReady(CameraNode* camera) {
    return camera != nullptr && gBattleSceneRecord.battleScene != nullptr &&
           gBattleParticipants.activeVorplin[0] != nullptr && gBattleParticipants.activeVorplin[1] != nullptr;
}

void SwitchShow(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide);
}

// Reports the end of the ball's animation, or gives up waiting: calls 1 to 299 without an end
// return false, and the 300th logs a warning and returns true. The count is cleared on both ways
// out, so the next ball starts at zero.
bool SwitchBallDone(ActiveVorplin* actor) {
    DisplayObject& ball = actor->vorpBall;
    // An exact float comparison, which matches only when the animation puts the ball at precisely
    // 2.5. Setting the bit again while the ball rests there changes nothing.
    if (ball.position.y == kSwitchBallRestY) {
        ball.node.renderFlags |= kSwitchTranslucentFlag;
    }
    if (ModelAnim_IsAnimationDone(&ball) != 0) {
        sBattleSwitchBall.switchBallFrames = 0;
        return true;
    }
    if (++sBattleSwitchBall.switchBallFrames < kSwitchBallBound) {
        return false;
    }
    SPDLOG_WARN("battle: side {}'s ball animation did not end in {} frames; going on without it",
                BattleScene_GetParticipantSideIndex(actor), sBattleSwitchBall.switchBallFrames);
    sBattleSwitchBall.switchBallFrames = 0;
    return true;
}

// First half of the model handshake: hides the ball and raises the reload bit. It belongs in a
// step of its own that runs once, with SwitchTakeLoadedModel polled in the step after it.
void SwitchRequestModelReload(ActiveVorplin* actor) {
    actor->vorpBall.node.flags &= static_cast<u16>(~kSwitchVisibleFlag);
    actor->side->modelFlags |= kSwitchModelReload;
}

// True once the side's new model is in: the switched-in creature's body, thumbnail framing and entry sound.
bool SwitchTakeLoadedModel(ActiveVorplin* actor) {
    if ((actor->side->modelFlags & kSwitchModelLoaded) == 0) {
        return false;
    }
    // Both bits must go down. A loaded bit left standing would let the next switch pass its wait
    // at once, with the old model still in place. The other flags are kept: 0x91 becomes 0x01.
    actor->side->modelFlags &= static_cast<u8>(~kSwitchModelLoadFlags);
    Battle_LoadOwnerModelForSwitchIn(actor);
    BattleThumbnail_TickOwnerCameraFraming(actor);
    return true;
}

// The camera behind the ball's landing spot on the actor's side.
void SwitchPlaceBallCamera(CameraNode* camera, const ActiveVorplin* actor) {
    // The facing sign mirrors the shot for the two sides: facing 1 looks from x = -50 toward x =
    // -150, facing -1 from 50 toward 150, with the eye 5 units up in both cases.
    const f32 facing = static_cast<f32>(actor->facingDirection);
    camera->view.targetPosition = {facing * -150.0f, 0.0f, 0.0f};
    camera->view.eyePosition = {facing * -50.0f, 5.0f, 0.0f};
}

void SwitchFinish(ActiveVorplin* actor) {
    Audio_FadeAndClearStoredSounds();
    BattleAnim_CleanupEffects(2);
    Battle_ClearMessageCursor();
    BattleScene_ResetCameraFrameCounter();
    // Puts the body back to full size, so no scaling from the entrance is carried into the
    // following phases.
    actor->displayObject.scale = {1.0f, 1.0f, 1.0f};
}

void FaintSendOutShot(CameraNode* camera, ActiveVorplin* actor) {
    BattleCamera_PlayShot(actor, camera, kSwitchSendOutShot);
    BattleCamera_CaptureModelOrbit(actor, camera);
}

} // namespace

extern "C" {

// Steps 0 to 2 show the withdrawal, 3 waits for the ball, 4 and 5 exchange the model, 6 and 7 show
// the entrance. Until step 5 the participant still holds the old creature's data, which the
// withdraw row and the freeze handling in step 1 rely on.
void BattleScene_PhaseSwitchOut(CameraNode* camera) {
    if (!SwitchReady(camera)) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* actor = SwitchActor();
    s->cameraPresetId = kSwitchPreset;
    switch (s->phaseStep) {
    case 0:
        camera->perspective.verticalFieldOfView = kSwitchFieldOfView;
        BattleCamera_PlayShot(actor, camera, kSwitchWithdrawShot);
        BattleScene_ResetCameraFrameCounter();
        SwitchShow(kSwitchWithdrawSlot);
        s->phaseStep++;
        break;
    case 1:
        BattleScene_ApproachCameraZoom(camera, actor);
        BattleScene_EnterStateRow(actor, kSwitchWithdrawRow);
        BattleScene_FreezeWithdrawnVorplin(actor);
        s->phaseStep++;
        break;
    case 2: {
        BattleScene_ApproachCameraZoom(camera, actor);
        // The wait is advanced before `stepFrameTimer` is read, and its result is kept so that the
        // message can be cleared in the middle of the wait.
        const bool done = BattleScene_AdvanceCameraFrameCounter(kSwitchWithdrawFrames) != 0;
        if (s->stepFrameTimer == kSwitchCursorFrame) {
            Battle_ClearMessageCursor();
        }
        if (done) {
            SwitchPlaceBallCamera(camera, actor);
            ActiveVorplin_SetModelTransform(actor, 2, 0);
            BattleAnim_QueueEffectList3(kSwitchBallList, actor, actor, 255, 255);
            // The record outlives the phase, so a wait cut short earlier could otherwise leave
            // frames that count against this ball's limit.
            sBattleSwitchBall.switchBallFrames = 0;
            s->phaseStep++;
        }
        break;
    }
    case 3:
        if (SwitchBallDone(actor)) {
            s->phaseStep++;
        }
        break;
    case 4:
        SwitchRequestModelReload(actor);
        s->phaseStep = 5;
        break;
    case 5:
        if (!SwitchTakeLoadedModel(actor)) {
            break;
        }
        BattleScene_QueueRowEffectList3(actor, kSwitchSendOutList);
        Audio_PlayCommand(2, 0, 0);
        // The switch from old creature to new, using the member chosen in the menu. It comes after
        // the model has been taken and before step 6 shows the send-out message and enters the
        // send-out row.
        BattleScene_RebindParticipantTeamMember(actor, actor->state.menuTeamMemberIndex);
        s->phaseStep++;
        break;
    case 6:
        BattleScene_EnterStateRow(actor, kSwitchSendOutRow);
        BattleCamera_PlayShot(actor, camera, kSwitchSendOutShot);
        BattleCamera_CaptureModelOrbit(actor, camera);
        SwitchShow(kSwitchSendOutSlot);
        BattleScene_ResetCameraFrameCounter();
        // Step 7 counts its own frames here, since its end depends on the row wait and not on a
        // frame limit.
        s->substepFrameCounter = 0;
        s->phaseStep++;
        break;
    case 7:
        BattleScene_EaseCameraTargetToParticipant(camera, actor);
        // Equality makes this fire once, on the 30th frame of the step, however long the row wait
        // goes on.
        if (++s->substepFrameCounter == kSwitchSendOutCursorFrame) {
            Battle_ClearMessageCursor();
        }
        if (BattleScene_IsRowWaitCompleteWithEventCount(actor, kSwitchRowWaitCount) != 0) {
            SwitchFinish(actor);
            BattleScene_EndActingSideAction();
            // `actor` was fetched at the top of the call, so this still reaches the participant
            // that switched even if ending the action changes the acting side.
            Battle_ClearRuntimeFlags(actor, kSwitchKeptStateFlags);
        }
        break;
    default:
        break;
    }
}

// There is no withdrawal to show, so it opens directly on the ball's landing spot and loads the
// effect resources it needs first. From the ball wait on it follows the chosen switch, with the
// entrance split over more steps and with extra bookkeeping at the end for the case where both
// sides have fainted.
void BattleScene_PhaseSendOutAfterFaint(CameraNode* camera) {
    if (!SwitchReady(camera)) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* actor = SwitchActor();
    s->cameraPresetId = kSwitchPreset;
    switch (s->phaseStep) {
    case 0: {
        camera->perspective.verticalFieldOfView = kSwitchFieldOfView;
        SwitchPlaceBallCamera(camera, actor);
        const f32 facing = static_cast<f32>(actor->facingDirection);
        // The same x as the camera's target and 25 units above it: facing 1 gives (-150, 25, 0),
        // so the body is placed over the point the shot looks at.
        actor->displayObject.position = {facing * -150.0f, 25.0f, 0.0f};
        BattleScene_ResetCameraFrameCounter();
        Battle_ClearMessageCursor();
        SwitchShow(kSwitchSendOutSlot);
        BattleAnim_LoadModeResourceList(actor->side, kSwitchResourceList);
        s->phaseStep++;
        break;
    }
    case 1:
        // The resource list was requested in step 0. The step repeats until registration succeeds,
        // because the ball effect queued below must not start before then.
        if (BattleAnim_TryRegisterAssetTables(actor) == 0) {
            break;
        }
        // The side's display model and its status are set to the new creature before step 3 raises
        // the reload bit, so the request already finds the right species.
        actor->side->displayModel = actor->state.runtime.species;
        actor->side->displayCrin = ActiveVorplin_GetRosterCrin(actor);
        ActiveVorplin_SetModelTransform(actor, 2, 0);
        BattleAnim_QueueEffectList3(kSwitchBallList, actor, actor, 255, 255);
        sBattleSwitchBall.switchBallFrames = 0;
        s->phaseStep++;
        break;
    case 2:
        if (SwitchBallDone(actor)) {
            s->phaseStep++;
        }
        break;
    case 3:
        SwitchRequestModelReload(actor);
        s->phaseStep = 4;
        break;
    case 4:
        if (!SwitchTakeLoadedModel(actor)) {
            break;
        }
        Audio_PlayCommand(2, 0, 0);
        // The thumbnail's indices are brought up to date by hand here;
        // BattleScene_FreezeWithdrawnVorplin later uses the roster one to find the creature being
        // shown.
        actor->thumbnail.shownRosterIndex = actor->state.rosterIndex;
        actor->thumbnail.shownTeamMemberIndex = actor->state.teamMemberIndex;
        BattleScene_RebindParticipantTeamMember(actor, actor->state.menuTeamMemberIndex);
        BattleScene_ResetCameraFrameCounter();
        BattleScene_QueueRowEffectList3(actor, kSwitchSendOutList);
        BattleScene_EnterStateRow(actor, kSwitchSendOutRow);
        // Step 5's shot runs in this frame too, and again in the next.
        FaintSendOutShot(camera, actor);
        s->phaseStep = 5;
        break;
    case 5:
        FaintSendOutShot(camera, actor);
        s->phaseStep++;
        break;
    case 6:
        BattleScene_EaseCameraTargetToParticipant(camera, actor);
        if (BattleScene_AdvanceCameraFrameCounter(kFaintSendOutCursorFrames) != 0) {
            Battle_ClearMessageCursor();
            BattleAnim_ResetFreezeStatusAndRestoreAnimation(actor);
            s->phaseStep++;
        }
        break;
    case 7:
        BattleScene_EaseCameraTargetToParticipant(camera, actor);
        if (BattleScene_IsRowWaitCompleteWithEventCount(actor, kFaintSendOutRowWaitCount) != 0) {
            SwitchFinish(actor);
            // With the opponent still waiting for its own replacement, `actionPass` is left alone.
            // In the other case it is set to 3, and this has to happen before
            // BattleScene_EndActingSideAction below runs.
            if (SwitchOpponent()->state.faintState != FAINT_WAITING_FOR_REPLACEMENT) {
                s->actionPass = 3;
            }
            s->transitionStyle = 2;
            BattleScene_EndActingSideAction();
            Battle_ClearRuntimeFlags(actor, kSwitchKeptStateFlags);
        }
        break;
    default:
        break;
    }
}

void BattleScene_FreezeWithdrawnVorplin(ActiveVorplin* participant) {
    if (participant == nullptr || participant->teamRoster == nullptr) {
        return;
    }
    // Goes by the creature the thumbnail shows, not by the participant's current roster index.
    // Anything outside 0 to 5 is treated as no creature shown and would otherwise read past the
    // six roster entries.
    const s32 shown = participant->thumbnail.shownRosterIndex;
    if (shown < 0 || shown >= 6) {
        return;
    }
    if ((participant->teamRoster->vorplinPicked[shown].statusCondition & CRIN_STATUS_FROZEN) != 0) {
        BattleAnim_StopOwnerCategoryParticles(1, participant);
        participant->displayObject.node.renderFlags |= kSwitchTranslucentFlag;
    }
}

} // extern "C"

namespace BattleSwitchPhases {

void Reset() {
    // Only the ball count lives here; the step itself is in the scene record and is not touched.
    sBattleSwitchBall = {};
}

} // namespace BattleSwitchPhases
