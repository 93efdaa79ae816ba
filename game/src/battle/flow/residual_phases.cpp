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

#include <spdlog/spdlog.h>

namespace {

constexpr s32 kResidualPreset = 4;
constexpr s32 kResidualSettleFrames = 50;
constexpr s32 kResidualPoisonSlot = 7;
constexpr s32 kResidualSeedSlot = 8;
constexpr s32 kResidualRow = 13;
constexpr s32 kResidualBurnList = 6;
constexpr s32 kResidualPoisonList = 5;
constexpr s32 kResidualSeedList = 10;
constexpr s32 kResidualSeedSound = 34;
constexpr s32 kResidualFaintPhase = 5;
constexpr s32 kResidualFaintEndingPhase = 34;

constexpr s32 kRecoilList = 9;
constexpr s32 kRecoilSlot = 14;
constexpr s32 kRecoilShakeFrames = 15;
constexpr s32 kRecoilSequence = 31;
constexpr s32 kRecoilSettleFrames = 60;

constexpr s32 kRageSlot = 11;
constexpr s32 kRageSecondSlot = 9;
constexpr s32 kRageList = 3;
constexpr s32 kRageSound = 35;
constexpr s32 kRageSecondSlotFrames = 55;
constexpr s32 kRageEndFrames = 60;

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
constexpr s32 kSwitchCursorFrame = 35;
constexpr s32 kSwitchWithdrawFrames = 105;
constexpr s32 kSwitchSendOutCursorFrame = 30;
constexpr s32 kSwitchRowWaitCount = 100;
constexpr s32 kFaintSendOutCursorFrames = 21;
constexpr s32 kFaintSendOutRowWaitCount = 50;
constexpr f32 kSwitchBallRestY = 2.5f;
constexpr u8 kSwitchModelReload = 0x80;
constexpr u8 kSwitchModelLoaded = 0x10;
constexpr u8 kSwitchModelLoadFlags = 0x90;
constexpr u16 kSwitchTranslucentFlag = 0x20;
constexpr u16 kSwitchVisibleFlag = 0x1;
constexpr u16 kSwitchKeptStateFlags = 0x3800;
constexpr s32 kResidualBallBound = 300;

// Frames the ball step has waited for the ball's animation.
s32 sSwitchBallFrames = 0;

ActiveVorplin* ResidualActor() {
    return sActiveVorplin[sBattleScene->actingSide & 1];
}

ActiveVorplin* ResidualOpponent() {
    return sActiveVorplin[(sBattleScene->actingSide & 1) ^ 1];
}

bool ResidualReady(CameraNode* camera) {
    return camera != nullptr && sBattleScene != nullptr && sActiveVorplin[0] != nullptr && sActiveVorplin[1] != nullptr;
}

void ResidualShow(s32 slot) {
    BattleMessage_ShowForSide(slot, sBattleScene->actingSide);
}

void ResidualShowForOther(s32 slot) {
    BattleMessage_ShowForSide(slot, sBattleScene->actingSide ^ 1);
}

bool ResidualPoisonedOrBurned(const ActiveVorplin* p) {
    return (p->state.runtime.statusCondition & (CRIN_STATUS_POISONED | CRIN_STATUS_BURNED)) != 0;
}

bool ResidualSeeded(const ActiveVorplin* p) {
    return (p->state.runtime.volatileStatusFlags & VOLATILE_SEEDED) != 0;
}

// Both sides' shown HP one step toward their HP; true once both have arrived.
bool ResidualStepBothHp() {
    sHpDisplaySettled[0] = Battle_StepPartyHpToDisplay(sActiveVorplin[0]);
    sHpDisplaySettled[1] = Battle_StepPartyHpToDisplay(sActiveVorplin[1]);
    return sHpDisplaySettled[0] != 0 && sHpDisplaySettled[1] != 0;
}

void ResidualSeedDrain(bool withSounds) {
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    if (withSounds) {
        BattleSound_UpdateSideHp(opponent);
        Audio_PlayCommand(kResidualSeedSound, 0, 0);
    }
    ResidualShow(kResidualSeedSlot);
    actor->state.runtime.hp = actor->state.runtime.hpAfterMove073;
    opponent->state.runtime.hp = opponent->state.runtime.hpAfterMove073;
    BattleScene_QueueRowEffectList3(actor, kResidualSeedList);
}

// The faint of a creature whose last HP went to its own poison, burn or seeds.
void ResidualPresentOwnFaint(CameraNode* camera, s32 phase) {
    BattleScene_ClearPhaseFlag();
    BattleScene_SetPhase(camera, phase);
    sBattleScene->actingSide ^= 1;
}

// Phases 6 and 35: `afterMove` is phase 6, the actor having made its move this turn.
void ResidualDamagePhase(CameraNode* camera, bool afterMove) {
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    s->cameraPresetId = kResidualPreset;
    switch (s->phaseStep) {
    case 0:
        if (afterMove) {
            BattleScene_FrameParticipantFrontWide(camera, actor);
            BattleScene_ResetAnimationStep();
        }
        BattleSound_UpdateSideHp(actor);
        BattleScene_CleanupParticipantEffectMode(actor);
        BattleAnim_CleanupEffects(2);
        s->phaseStep++;
        break;
    case 1:
        if (BattleScene_ReloadModelForFlag2000(actor) != 0) {
            break;
        }
        Battle_ResetModelToIdleAnim(actor);
        Audio_FadeAndClearStoredSounds();
        BattleAnim_CleanupEffects(1);
        BattleScene_FrameParticipantFrontWide(camera, actor);
        BattleScene_EnterStateRow(actor, kResidualRow);
        if (ResidualPoisonedOrBurned(actor)) {
            ResidualShow(kResidualPoisonSlot);
            actor->state.runtime.hp = actor->state.runtime.hpAfterPoisonBurn;
            opponent->state.runtime.hp = opponent->state.runtime.hpAfterPoisonBurn;
            const bool burned = (actor->state.runtime.statusCondition & CRIN_STATUS_BURNED) != 0;
            BattleScene_QueueRowEffectList3(actor, burned ? kResidualBurnList : kResidualPoisonList);
            s->phaseStep = 2;
        } else {
            ResidualSeedDrain(afterMove);
            s->phaseStep = 3;
        }
        break;
    case 2: {
        BattleScene_FrameParticipantFrontWide(camera, actor);
        const bool settled = ResidualStepBothHp();
        if (BattleScene_AdvanceCameraFrameCounterUntil(kResidualSettleFrames) == 0 || !settled) {
            break;
        }
        BattleScene_ResetCameraFrameCounter();
        Battle_ClearMessageCursor();
        if (actor->state.runtime.hp == 0) {
            ResidualPresentOwnFaint(camera, kResidualFaintPhase);
        } else if (ResidualSeeded(actor)) {
            if (afterMove) {
                ResidualSeedDrain(true);
            } else {
                Audio_PlayCommand(kResidualSeedSound, 0, 0);
                ResidualSeedDrain(false);
            }
            s->phaseStep = 3;
        } else {
            s->phaseStep = 4;
        }
        break;
    }
    case 3: {
        BattleScene_FrameParticipantFrontWide(camera, actor);
        const bool settled = ResidualStepBothHp();
        if (BattleScene_AdvanceCameraFrameCounterUntil(kResidualSettleFrames) != 0 && settled) {
            s->phaseStep++;
            BattleScene_ResetCameraFrameCounter();
            Battle_ClearMessageCursor();
        }
        break;
    }
    case 4:
        if (BattleScene_ReloadModelForFlag1000(opponent) == 0) {
            s->phaseStep++;
        }
        break;
    case 5:
        BattleScene_ResetAnimationStep();
        BattleScene_FrameParticipantFrontWide(camera, actor);
        ResidualStepBothHp();
        BattleScene_ResolveDisplayedHpCompletion();
        break;
    default:
        break;
    }
}

// The ball of a creature going back or coming in turns translucent on the frame it rests at 2.5; the step waits for
// its animation, which data without one would never end: past the bound it goes on.
bool SwitchBallDone(ActiveVorplin* actor) {
    DisplayObject& ball = actor->vorpBall;
    if (ball.position.y == kSwitchBallRestY) {
        ball.node.renderFlags |= kSwitchTranslucentFlag;
    }
    if (ModelAnim_IsAnimationDone(&ball) != 0) {
        sSwitchBallFrames = 0;
        return true;
    }
    if (++sSwitchBallFrames < kResidualBallBound) {
        return false;
    }
    SPDLOG_WARN("battle: side {}'s ball animation did not end in {} frames; going on without it",
                BattleScene_GetParticipantSideIndex(actor), sSwitchBallFrames);
    sSwitchBallFrames = 0;
    return true;
}

void SwitchRequestModelReload(ActiveVorplin* actor) {
    actor->vorpBall.node.flags &= static_cast<u16>(~kSwitchVisibleFlag);
    actor->side->modelFlags |= kSwitchModelReload;
}

// True once the side's new model is in: the switched-in creature's body, thumbnail framing and entry sound.
bool SwitchTakeLoadedModel(ActiveVorplin* actor) {
    if ((actor->side->modelFlags & kSwitchModelLoaded) == 0) {
        return false;
    }
    actor->side->modelFlags &= static_cast<u8>(~kSwitchModelLoadFlags);
    Battle_LoadOwnerModelForSwitchIn(actor);
    BattleThumbnail_TickOwnerCameraFraming(actor);
    return true;
}

// The camera behind the ball's landing spot on the actor's side.
void SwitchPlaceBallCamera(CameraNode* camera, const ActiveVorplin* actor) {
    const f32 facing = static_cast<f32>(actor->facingDirection);
    camera->view.targetPosition = {facing * -150.0f, 0.0f, 0.0f};
    camera->view.eyePosition = {facing * -50.0f, 5.0f, 0.0f};
}

void SwitchFinish(ActiveVorplin* actor) {
    Audio_FadeAndClearStoredSounds();
    BattleAnim_CleanupEffects(2);
    Battle_ClearMessageCursor();
    BattleScene_ResetCameraFrameCounter();
    actor->displayObject.scale = {1.0f, 1.0f, 1.0f};
}

void FaintSendOutShot(CameraNode* camera, ActiveVorplin* actor) {
    BattleCamera_PlayShot(actor, camera, kSwitchSendOutShot);
    BattleCamera_CaptureModelOrbit(actor, camera);
}

} // namespace

extern "C" {

void BattleScene_PhaseResidualDamageAfterMove(CameraNode* camera) {
    if (ResidualReady(camera)) {
        ResidualDamagePhase(camera, true);
    }
}

void BattleScene_PhaseResidualDamageWithoutMove(CameraNode* camera) {
    if (ResidualReady(camera)) {
        ResidualDamagePhase(camera, false);
    }
}

void BattleScene_PhaseResidualDamageFaintCheck(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    switch (s->phaseStep) {
    case 0:
        BattleSound_UpdateSideHp(actor);
        BattleScene_CleanupParticipantEffectMode(actor);
        BattleAnim_CleanupEffects(2);
        s->phaseStep++;
        break;
    case 1:
        Battle_ResetModelToIdleAnim(actor);
        Audio_FadeAndClearStoredSounds();
        BattleAnim_CleanupEffects(1);
        BattleScene_FrameParticipantFrontAlt(camera, actor);
        BattleScene_EnterStateRow(actor, kResidualRow);
        ResidualShow(kResidualPoisonSlot);
        actor->state.runtime.hp = actor->state.runtime.hpAfterPoisonBurn;
        opponent->state.runtime.hp = opponent->state.runtime.hpAfterPoisonBurn;
        s->phaseStep++;
        break;
    case 2:
        BattleScene_FrameParticipantFront(camera, actor);
        sHpDisplaySettled[0] = Battle_StepPartyHpToDisplay(actor);
        sHpDisplaySettled[1] = 1;
        if (BattleScene_AdvanceCameraFrameCounterUntil(kResidualSettleFrames) == 0 || sHpDisplaySettled[0] == 0) {
            break;
        }
        BattleScene_ResetCameraFrameCounter();
        Battle_ClearMessageCursor();
        if (actor->state.runtime.hp != 0) {
            BattleScene_EndActingSideAction();
        } else {
            ResidualPresentOwnFaint(camera, kResidualFaintEndingPhase);
        }
        break;
    default:
        break;
    }
}

void BattleScene_PhaseRecoilDamage(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    s->cameraPresetId = kResidualPreset;
    switch (s->phaseStep) {
    case 0:
        BattleSound_UpdateSideHp(actor);
        BattleScene_CleanupParticipantEffectMode(actor);
        BattleAnim_CleanupEffects(2);
        s->phaseStep++;
        break;
    case 1:
        if (BattleScene_ReloadModelForFlag2000(actor) != 0) {
            break;
        }
        Battle_ResetModelToIdleAnim(actor);
        Audio_FadeAndClearStoredSounds();
        BattleAnim_CleanupEffects(1);
        BattleScene_QueueRowEffectList3(actor, kRecoilList);
        BattleScene_ResetCameraFrameCounter();
        BattleScene_SetCameraOwnerWideShot(camera, actor);
        ResidualShow(kRecoilSlot);
        // A side the rules left nothing pending for keeps its HP, as the faint checks read it.
        for (ActiveVorplin* p : {actor, opponent}) {
            if (p->state.runtime.pendingHp != 0xFFFF) {
                p->state.runtime.hp = p->state.runtime.pendingHp;
            }
        }
        s->phaseStep++;
        break;
    case 2:
        BattleScene_EaseCameraToRecoilFraming(camera, actor);
        if (BattleScene_AdvanceCameraFrameCounter(kRecoilShakeFrames) != 0) {
            BattleAnim_PlayBattleSequenceById(actor, kRecoilSequence);
            BattleScene_SetDamageShakeAmplitude(actor);
            s->phaseStep++;
        }
        break;
    case 3:
        if (BattleScene_ReloadModelForFlag1000(opponent) == 0) {
            s->phaseStep++;
        }
        break;
    case 4: {
        BattleScene_ResetAnimationStep();
        const bool settled = ResidualStepBothHp();
        BattleScene_EaseCameraToRecoilFraming(camera, actor);
        if (BattleScene_AdvanceCameraFrameCounterUntil(kRecoilSettleFrames) != 0 && settled) {
            BattleScene_UpdateDisplayedHpAndTransition();
        }
        break;
    }
    default:
        break;
    }
}

void BattleScene_Phase10(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    switch (s->phaseStep) {
    case 0:
        BattleScene_CleanupParticipantEffectMode(actor);
        if (BattleScene_ReloadModelForFlag2000(actor) != 0) {
            break;
        }
        Battle_ResetModelToIdleAnim(actor);
        Audio_FadeAndClearStoredSounds();
        BattleAnim_CleanupEffects(1);
        BattleScene_ResetCameraFrameCounter();
        ResidualShowForOther(kRageSlot);
        BattleAnim_QueueEffectList6(kRageList, opponent);
        Audio_PlayCommand(kRageSound, 0, 0);
        BattleScene_FrameParticipantFrontWide(camera, opponent);
        s->phaseStep++;
        break;
    case 1:
        if (BattleScene_AdvanceCameraFrameCounter(kRageSecondSlotFrames) != 0) {
            Battle_ClearMessageCursor();
            ResidualShowForOther(kRageSecondSlot);
            s->phaseStep = 2;
        }
        // The game runs the next step's wait in the same frame: the counter moves by two in step 1.
        [[fallthrough]];
    case 2:
        if (BattleScene_AdvanceCameraFrameCounter(kRageEndFrames) != 0) {
            Battle_ClearMessageCursor();
            BattleScene_UpdateDisplayedHpAndTransition();
        }
        break;
    default:
        break;
    }
}

void BattleScene_PhaseSwitchOut(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    s->cameraPresetId = kResidualPreset;
    switch (s->phaseStep) {
    case 0:
        camera->perspective.verticalFieldOfView = kSwitchFieldOfView;
        BattleCamera_PlayShot(actor, camera, kSwitchWithdrawShot);
        BattleScene_ResetCameraFrameCounter();
        ResidualShow(kSwitchWithdrawSlot);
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
        const bool done = BattleScene_AdvanceCameraFrameCounter(kSwitchWithdrawFrames) != 0;
        if (s->stepFrameTimer == kSwitchCursorFrame) {
            Battle_ClearMessageCursor();
        }
        if (done) {
            SwitchPlaceBallCamera(camera, actor);
            ActiveVorplin_SetModelTransform(actor, 2, 0);
            BattleAnim_QueueEffectList3(kSwitchBallList, actor, actor, 255, 255);
            sSwitchBallFrames = 0;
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
        BattleScene_RebindParticipantTeamMember(actor, actor->state.menuTeamMemberIndex);
        s->phaseStep++;
        break;
    case 6:
        BattleScene_EnterStateRow(actor, kSwitchSendOutRow);
        BattleCamera_PlayShot(actor, camera, kSwitchSendOutShot);
        BattleCamera_CaptureModelOrbit(actor, camera);
        ResidualShow(kSwitchSendOutSlot);
        BattleScene_ResetCameraFrameCounter();
        s->substepFrameCounter = 0;
        s->phaseStep++;
        break;
    case 7:
        BattleScene_EaseCameraTargetToParticipant(camera, actor);
        if (++s->substepFrameCounter == kSwitchSendOutCursorFrame) {
            Battle_ClearMessageCursor();
        }
        if (BattleScene_IsRowWaitCompleteWithEventCount(actor, kSwitchRowWaitCount) != 0) {
            SwitchFinish(actor);
            BattleScene_EndActingSideAction();
            Battle_ClearRuntimeFlags(actor, kSwitchKeptStateFlags);
        }
        break;
    default:
        break;
    }
}

void BattleScene_PhaseSendOutAfterFaint(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = sBattleScene;
    ActiveVorplin* actor = ResidualActor();
    s->cameraPresetId = kResidualPreset;
    switch (s->phaseStep) {
    case 0: {
        camera->perspective.verticalFieldOfView = kSwitchFieldOfView;
        SwitchPlaceBallCamera(camera, actor);
        const f32 facing = static_cast<f32>(actor->facingDirection);
        actor->displayObject.position = {facing * -150.0f, 25.0f, 0.0f};
        BattleScene_ResetCameraFrameCounter();
        Battle_ClearMessageCursor();
        ResidualShow(kSwitchSendOutSlot);
        BattleAnim_LoadModeResourceList(actor->side, kSwitchResourceList);
        s->phaseStep++;
        break;
    }
    case 1:
        if (BattleAnim_TryRegisterAssetTables(actor) == 0) {
            break;
        }
        actor->side->displayModel = actor->state.runtime.species;
        actor->side->displayCrin = ActiveVorplin_GetRosterCrin(actor);
        ActiveVorplin_SetModelTransform(actor, 2, 0);
        BattleAnim_QueueEffectList3(kSwitchBallList, actor, actor, 255, 255);
        sSwitchBallFrames = 0;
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
            if (ResidualOpponent()->state.faintState != FAINT_WAITING_FOR_REPLACEMENT) {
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
    const s32 shown = participant->thumbnail.shownRosterIndex;
    if (shown < 0 || shown >= 6) {
        return;
    }
    if ((participant->teamRoster->vorplinPicked[shown].statusCondition & CRIN_STATUS_FROZEN) != 0) {
        BattleAnim_StopParticlesForOwnerCategory(1, participant);
        participant->displayObject.node.renderFlags |= kSwitchTranslucentFlag;
    }
}

} // extern "C"

namespace BattleResidualPhases {

void Reset() {
    sSwitchBallFrames = 0;
}

} // namespace BattleResidualPhases
