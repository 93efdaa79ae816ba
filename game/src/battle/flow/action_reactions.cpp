/*
 * Plays the target's reaction one frame at a time. BattleScene_ActionStepReaction counts the wait
 * and passes control to the function for the current hitReactionKind, which does the work of one
 * substep and returns. Progress lives in shared scene, step and turn records, so a changed substep
 * takes effect on the next call. Each reaction times its own messages first, then maps its later
 * substeps onto ReactionRunTail. The tail keeps stepping the HP displays until
 * BattleScene_FinishReactionWhenHpSettled finds both settled, resets the reaction state and hands
 * over to the turn flow.
 */
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/action_steps.h"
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
#include "game/models/model_animation_events.h"
#include "lumo/utils/ByteOrder.h"
#include "port/lift/frist_lift.h"

/* The target's reaction to a hit (step 4 of an action): the reacting framing, the messages of the hit, the HP bars
 * stepping toward their new values and, once they have settled, the HP transition of the turn flow. Each reaction
 * is a run of substeps in `phaseSubstep`; they all end in the same tail (the normal reaction's substeps 2 to 7). */

namespace {

constexpr f32 kReactionFieldOfView = 30.0f;
// A hit animation that never ends (a looping one in the data) or a framing that never settles would hold the
// reaction for ever: a substep waiting on them goes on after this many frames.
constexpr s32 kReactionWaitLimit = 300;

// Counts the frames spent in the current substep.
void ReactionCountWait() {
    // A new substep is noticed on its first frame and starts at 0, so the limit of 300 is met on
    // its 301st frame. This must run before the substep's own code, which reads the count.
    if (gBattleSceneRecord.battleScene->phaseSubstep != gBattleActionSteps.reactionWaitSubstep) {
        gBattleActionSteps.reactionWaitSubstep = gBattleSceneRecord.battleScene->phaseSubstep;
        gBattleActionSteps.reactionWaitFrames = 0;
    } else {
        gBattleActionSteps.reactionWaitFrames++;
    }
}

// True once the substep has waited too long on the model or the camera (logged once).
bool ReactionWaitedTooLong(const char* what) {
    // Callers put this behind || after the real condition, so it is asked only while that still
    // fails. It logs once because the caller then leaves the substep, which restarts the count.
    if (gBattleActionSteps.reactionWaitFrames < kReactionWaitLimit) {
        return false;
    }
    Battle_ReportFault(BattleFault::StaleWait, "The reaction waited {} frames on {}; it goes on", kReactionWaitLimit,
                       what);
    return true;
}

void ReactionShowSlot(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide);
}

bool ReactionSlotHoldsText(s32 slot) {
    const char* text = BattleMessage_SlotText(slot);
    return text != nullptr && text[0] != '\0';
}

// Both HP displays one step, the target's first.
void ReactionStepHp() {
    // BattleScene_FinishReactionWhenHpSettled reads both entries, so a substep that skips this
    // call leaves old results there and holds the bars still.
    gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(gBattleParticipants.otherVorplin);
    gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(gBattleParticipants.actingVorplin);
}

s32 ReactionFrame(CameraNode* camera) {
    return BattleScene_FrameReactingParticipant(camera, gBattleParticipants.otherVorplin);
}

void ReactionClearCursorEvery(s32 frames) {
    // Uses the substep counter, not the frame counter, so the message's time runs on apart from
    // the other waits. The reactions reset it just before they enter the tail.
    if (BattleScene_AdvanceCameraSubstepCounter(frames) != 0) {
        Battle_ClearMessageCursor();
    }
}

// The normal reaction's first substep; the critical hit shows slot 3 instead of slot 0 and leaves the message flag.
void ReactionOpen(CameraNode* camera, s32 kind, bool critical) {
    ActiveVorplin* target = gBattleParticipants.otherVorplin;
    BattleCamera_StoreShotIndex(kind);
    BattleScene_ResetAnimationStep();
    BattleScene_ResetCameraFrameCounter();
    BattleScene_SetPhaseFlag();
    BattleScene_SetDamageShakeAmplitude(target);
    // The flag set here says whether slot 6 has text, which the normal reaction's substep 1 waits
    // on. The critical hit sets its flag later, from slot 0.
    if (!critical) {
        BattleScene_SetReactionFlagFromByte1(6);
    }
    ReactionShowSlot(critical ? 3 : 0);
    BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 4);
    BattleCamera_PlayReactionFraming(target, camera, kind);
    BattleCamera_CaptureModelOrbit(target, camera);
    ActiveVorplin_CommitPendingStatus(target);
    BattleSound_UpdateSideHp(target);
    BattleScene_CleanupOpponentSpecialAnimFlag(target);
}

// The shared tail, numbered as the normal reaction's substeps 2 to 7; `offset` is what the reaction adds to those
// numbers, `hpSubject` whose HP picks the way through substep 2, `slot13Wait` the frames before slot 13.
struct ReactionTail {
    // Must equal what the caller subtracts from its substep. The critical hit passes 1: its
    // substep 3 runs step 2, and a jump to 5 + 1 = 6 comes back on the next frame as step 5.
    s32 offset;
    ActiveVorplin* hpSubject;
    s32 slot13Wait;
};

void ReactionRunTail(CameraNode* camera, s32 step, const ReactionTail& tail) {
    ActiveVorplin* target = gBattleParticipants.otherVorplin;
    s32& substep = gBattleSceneRecord.battleScene->phaseSubstep;
    switch (step) {
    case 2: {
        ReactionStepHp();
        // A living subject waits for two things in either order: step 3 means the hit animation is
        // over and the framing is not, step 4 the reverse. When both end in one frame the second
        // test wins and step 4 checks the animation again. The value tested is the real HP, not
        // the one on display.
        if (tail.hpSubject->state.runtime.hp != 0) {
            if (BattleScene_IsRowAnimWaitComplete(target, 15) != 0) {
                substep = 3 + tail.offset;
            }
            if (ReactionFrame(camera) != 0 || ReactionWaitedTooLong("the framing")) {
                substep = 4 + tail.offset;
            }
        } else {
            // With no HP left, the hit animation is not waited for, only the framing and at least
            // 20 frames. The framing runs before the test and the counter comes first in it, so
            // both advance every frame whatever the other says.
            const bool framed = ReactionFrame(camera) != 0 || ReactionWaitedTooLong("the framing");
            if (BattleScene_AdvanceCameraFrameCounterUntil(20) != 0 && framed) {
                BattleScene_ResetCameraFrameCounter();
                substep = 5 + tail.offset;
            }
        }
        break;
    }
    case 3:
        ReactionClearCursorEvery(30);
        ReactionStepHp();
        if (ReactionFrame(camera) != 0 || ReactionWaitedTooLong("the framing")) {
            substep = 5 + tail.offset;
        }
        break;
    case 4:
        ReactionClearCursorEvery(30);
        ReactionStepHp();
        // The framing is already settled or given up here; the call only keeps the camera on the
        // target, so its result is dropped.
        ReactionFrame(camera);
        if (BattleScene_IsRowAnimWaitComplete(target, 15) != 0 || ReactionWaitedTooLong("the hit animation")) {
            substep = 5 + tail.offset;
        }
        break;
    case 5:
        ReactionStepHp();
        // An empty slot 13 skips both its lead-in wait and the 30 frames of step 6.
        if (!ReactionSlotHoldsText(13)) {
            substep = 7 + tail.offset;
        } else if (BattleScene_AdvanceCameraFrameCounter(tail.slot13Wait) != 0) {
            BattleScene_ResetCameraFrameCounter();
            ReactionShowSlot(13);
            substep = 6 + tail.offset;
        }
        break;
    case 6:
        ReactionStepHp();
        if (BattleScene_AdvanceCameraFrameCounter(30) != 0) {
            substep = 7 + tail.offset;
            Battle_ClearMessageCursor();
        }
        break;
    case 7:
        // While the reload reports work, neither the HP step nor the finish check runs, so the
        // reaction cannot end in the middle of a model change.
        if (BattleScene_ReloadModelForFlag1000(target) != 0) {
            break;
        }
        ReactionStepHp();
        ReactionFrame(camera);
        BattleScene_FinishReactionWhenHpSettled(camera);
        break;
    default:
        break;
    }
}

// A wait of `frames` that holds while a message is pending; true once it is over (at once without a message).
bool ReactionWaitIfPending(s32 frames) {
    return gBattleActionSteps.reactionMessagePending == 0 || BattleScene_AdvanceCameraFrameCounter(frames) != 0;
}

// How long one hit of a series plays on the target before the next: the doll's fixed 15 frames, else the target
// side's cue of the user's move (an index past the record reads as the empty cue).
s32 ReactionHitWaitFrames() {
    if (gBattleParticipants.otherVorplin->displayObject.objectType == MODEL_DECOY_DOLL) {
        return 15;
    }
    const MovePresentationCue* cue = BattleScene_GetMoveCueOf(
        gBattleParticipants.otherVorplin, gBattleParticipants.actingVorplin->state.runtime.usedMove);
    s32 frames = cue->frameCounter;
    // With this marker the wait comes from the user's model: its animation's end frame less the
    // cue's currentFrame, so an end of 60 and a currentFrame of 42 give 18. Raw data is big-endian
    // and has to be swapped. Without data the end counts as 0 and the minimum below applies.
    if (cue->frameCounter == BATTLE_CUE_WAIT_FOR_MODEL) {
        const TransformAnimData* data = gBattleParticipants.actingVorplin->displayObject.transformAnim.data;
        const s32 end =
            data == nullptr ? 0 : (FLift_IsRaw(data) != 0 ? Lumo::LoadBe16(&data->endFrame) : data->endFrame);
        frames = end - cue->currentFrame;
    }
    // A wait of no frames would never be counted out.
    if (frames < 1) {
        Battle_ReportFault(BattleFault::StaleWait, "A hit of a series lasts {} frames; the next comes after 1", frames);
        frames = 1;
    }
    return frames;
}

} // namespace

void BattleScene_SetReactionFlagFromByte1(s32 slot) {
    // Records whether the slot has text at this moment. Texts loaded later do not change the flag,
    // so it has to be set again for each message whose wait depends on it.
    gBattleActionSteps.reactionMessagePending = ReactionSlotHoldsText(slot) ? 1 : 0;
}

void BattleScene_ActionStepReaction(CameraNode* camera, s32 kind) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr ||
        gBattleParticipants.actingVorplin == nullptr || gBattleParticipants.otherVorplin == nullptr) {
        return;
    }
    camera->perspective.verticalFieldOfView = kReactionFieldOfView;
    ReactionCountWait();
    // Set before the dispatch, so a preset that a substep chooses in the same frame replaces this
    // one.
    gBattleSceneRecord.battleScene->cameraPresetId = 2;
    ActiveVorplin_CommitPendingStatus(gBattleParticipants.otherVorplin);
    // Read anew on each call: changing the kind in the middle of a reaction would continue another
    // reaction at the same substep number. Unlisted kinds run as the normal one.
    switch (gBattleSceneRecord.battleScene->hitReactionKind) {
    case HIT_REACTION_MULTI_HIT_END:
        BattleScene_ReactionMultiHitEnd(camera, kind);
        break;
    case HIT_REACTION_CRITICAL:
        BattleScene_ReactionCritical(camera, kind);
        break;
    case HIT_REACTION_SIDE_EFFECT:
        BattleScene_ReactionSideEffect(camera, kind);
        break;
    default:
        BattleScene_ReactionNormal(camera, kind);
        break;
    }
}

void BattleScene_ReactionNormal(CameraNode* camera, s32 kind) {
    s32& substep = gBattleSceneRecord.battleScene->phaseSubstep;
    switch (substep) {
    case 0:
        ReactionOpen(camera, kind, false);
        break;
    case 1:
        BattleScene_UseCameraPreset1AndIdleUser();
        ReactionStepHp();
        ReactionFrame(camera);
        // Without text in slot 6 this substep lasts a single frame; with it, the opening message
        // gets 30 frames before slot 6 replaces it. Both ways reset the counter that the tail uses
        // to clear the message.
        if (gBattleActionSteps.reactionMessagePending == 0) {
            BattleScene_ResetCameraSubstepCounter();
            substep = 2;
        } else if (BattleScene_AdvanceCameraFrameCounter(30) != 0) {
            BattleScene_ResetCameraSubstepCounter();
            ReactionShowSlot(6);
            substep = 2;
        }
        break;
    default:
        ReactionRunTail(camera, substep, {0, gBattleParticipants.otherVorplin, 30});
        break;
    }
}

void BattleScene_ReactionCritical(CameraNode* camera, s32 kind) {
    s32& substep = gBattleSceneRecord.battleScene->phaseSubstep;
    switch (substep) {
    case 0:
        ReactionOpen(camera, kind, true);
        break;
    case 1:
        ReactionStepHp();
        ReactionFrame(camera);
        if (BattleScene_AdvanceCameraFrameCounter(30) != 0) {
            BattleScene_UseCameraPreset1AndIdleUser();
            // This flag decides whether substep 2 holds slot 0 for 20 frames or goes straight on
            // to slot 6.
            BattleScene_SetReactionFlagFromByte1(0);
            ReactionShowSlot(0);
            substep = 2;
        }
        break;
    case 2:
        ReactionStepHp();
        ReactionFrame(camera);
        if (ReactionWaitIfPending(20)) {
            BattleScene_ResetCameraSubstepCounter();
            ReactionShowSlot(6);
            substep = 3;
        }
        break;
    default:
        // Substeps 3 to 8 become tail steps 2 to 7.
        ReactionRunTail(camera, substep - 1, {1, gBattleParticipants.otherVorplin, 30});
        break;
    }
}

void BattleScene_ReactionSideEffect(CameraNode* camera, s32 kind) {
    ActiveVorplin* target = gBattleParticipants.otherVorplin;
    s32& substep = gBattleSceneRecord.battleScene->phaseSubstep;
    switch (substep) {
    case 0:
        BattleSound_UpdateSideHp(target);
        BattleCamera_StoreShotIndex(kind);
        BattleScene_ResetAnimationStep();
        BattleScene_ResetCameraFrameCounter();
        ActiveVorplin_CommitPendingStatus(target);
        BattleScene_SetReactionFlagFromByte1(3);
        ReactionShowSlot(3);
        BattleCamera_PlayReactionFraming(target, camera, kind);
        BattleCamera_CaptureModelOrbit(target, camera);
        BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 11);
        substep = 1;
        break;
    case 1:
        BattleScene_UseCameraPreset1AndIdleUser();
        ReactionStepHp();
        ReactionFrame(camera);
        // The waits of this reaction, 20 and then 40 frames, are fixed and run whether or not the
        // slots hold text.
        if (BattleScene_AdvanceCameraFrameCounter(20) != 0) {
            ReactionShowSlot(0);
            substep = 2;
        }
        break;
    case 2:
        ReactionStepHp();
        ReactionFrame(camera);
        if (BattleScene_AdvanceCameraFrameCounter(40) != 0) {
            BattleScene_ResetCameraSubstepCounter();
            ReactionShowSlot(6);
            substep = 3;
        }
        break;
    default:
        ReactionRunTail(camera, substep - 1, {1, target, 35});
        break;
    }
}

void BattleScene_ReactionMultiHitEnd(CameraNode* camera, s32 kind) {
    ActiveVorplin* target = gBattleParticipants.otherVorplin;
    s32& substep = gBattleSceneRecord.battleScene->phaseSubstep;
    switch (substep) {
    case 0: {
        BattleCamera_StoreShotIndex(kind);
        BattleScene_ResetAnimationStep();
        BattleScene_SetDamageShakeAmplitude(target);
        BattleScene_EnterStateRow(gBattleParticipants.actingVorplin, 4);
        BattleCamera_PlayReactionFraming(target, camera, gBattleActionSteps.remainingHits);
        // Tested before the decrement. With remainingHits at 2, two passes go to substep 1 and
        // come back, leaving 1 and then 0; the third finds 0, leaves -1 and falls through to the
        // closing part, whose framing call gets that -1.
        const s32 before = gBattleActionSteps.remainingHits--;
        if (before > 0) {
            substep = 1;
            break;
        }
        BattleScene_UseCameraPreset1AndIdleUser();
        BattleSound_UpdateSideHp(target);
        BattleCamera_PlayReactionFraming(target, camera, gBattleActionSteps.remainingHits);
        BattleCamera_CaptureModelOrbit(target, camera);
        ReactionFrame(camera);
        ActiveVorplin_CommitPendingStatus(target);
        BattleScene_ResetCameraFrameCounter();
        substep = 2;
        BattleScene_SetReactionFlagFromByte1(3);
        ReactionShowSlot(3);
        BattleScene_CleanupOpponentSpecialAnimFlag(target);
        break;
    }
    case 1:
        // The wait is worked out again each frame. Sounds and effects of this hit are cleared
        // before substep 0 starts the next one, so that they do not pile up over the series.
        if (BattleScene_AdvanceCameraFrameCounter(ReactionHitWaitFrames()) != 0) {
            Audio_FadeAndClearStoredSounds();
            BattleAnim_CleanupEffects(1);
            substep = 0;
        }
        break;
    case 2:
        // The HP displays are not stepped in substeps 0 to 3; they start to move in substep 4,
        // after the series and its slot 10 message.
        if (BattleScene_AdvanceCameraFrameCounter(30) != 0) {
            Battle_ClearMessageCursor();
            ReactionShowSlot(10);
            substep = 3;
        }
        break;
    case 3:
        if (BattleScene_AdvanceCameraFrameCounter(30) != 0) {
            Battle_ClearMessageCursor();
            substep = 4;
        }
        break;
    case 4:
        ReactionStepHp();
        ReactionFrame(camera);
        // The flag still describes slot 3, set in substep 0. It is renewed from slot 0 below, so
        // substep 5 in turn waits only if slot 0 has text.
        if (ReactionWaitIfPending(30)) {
            BattleScene_SetReactionFlagFromByte1(0);
            ReactionShowSlot(0);
            substep = 5;
        }
        break;
    case 5:
        ReactionStepHp();
        ReactionFrame(camera);
        if (ReactionWaitIfPending(30)) {
            BattleScene_ResetCameraSubstepCounter();
            BattleScene_SetReactionFlagFromByte1(6);
            ReactionShowSlot(6);
            substep = 6;
        }
        break;
    default:
        // Substeps 6 to 11 become tail steps 2 to 7. Only step 2 reads hpSubject, and that is
        // substep 6, so after a series the user's HP picks the way through it.
        ReactionRunTail(camera, substep - 4, {4, substep == 6 ? gBattleParticipants.actingVorplin : target, 30});
        break;
    }
}

void BattleScene_FinishReactionWhenHpSettled(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr ||
        gBattleParticipants.actingVorplin == nullptr) {
        return;
    }
    // Called before the test so that the counter advances even while the bars still move; the 30
    // frames and the settling overlap instead of adding up.
    const s32 waited = BattleScene_AdvanceCameraFrameCounterUntil(30);
    if (gBattleTurnActions.hpDisplaySettled[0] != 1 || gBattleTurnActions.hpDisplaySettled[1] != 1 || waited == 0) {
        return;
    }
    Battle_ResetModelToIdleAnim(gBattleParticipants.actingVorplin);
    // Back to normal, so the next reaction does not inherit this kind. The transition comes last
    // because it hands control to the turn flow, which should find the counters, flag and message
    // already reset.
    gBattleSceneRecord.battleScene->hitReactionKind = HIT_REACTION_NORMAL;
    BattleScene_ResetCameraFrameCounter();
    BattleScene_ResetCameraSubstepCounter();
    Battle_ClearMessageCursor();
    BattleScene_ClearPhaseFlag();
    BattleScene_ResetAnimationStep();
    BattleScene_UpdateDisplayedHpAndTransition();
}
