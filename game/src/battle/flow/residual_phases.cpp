/*
 * Plays out HP loss that comes from something other than a move's hit, as small step machines that
 * advance through `phaseStep` on the shared battle scene record. The HP results are already worked
 * out in the participants' runtime state: a phase copies the matching result into `hp`, shows a
 * message and an effect, then moves the shown HP toward it frame by frame. A step ends only when
 * its minimum time is over and the shown HP has arrived. Actor and opponent are looked up from
 * `actingSide` on each call, so flipping that field changes whom the next phase treats as the
 * actor.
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

#include <spdlog/spdlog.h>

namespace {

constexpr s32 kResidualPreset = 4;
// A minimum, not a fixed length: a step that waits for these frames also waits for the shown HP,
// so a large loss holds it longer.
constexpr s32 kResidualSettleFrames = 50;
constexpr s32 kResidualPoisonSlot = 7;
constexpr s32 kResidualSeedSlot = 8;
constexpr s32 kResidualRow = 13;
constexpr s32 kResidualBurnList = 6;
constexpr s32 kResidualPoisonList = 5;
constexpr s32 kResidualSeedList = 10;
constexpr s32 kResidualSeedSound = 34;
// Where an actor killed by its own poison or burn goes next: phases 6 and 35 lead to this one,
// phase 33 to the ending one below.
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
// Both rage limits are tested against the same frame counter, which is not reset between them, so
// the second message is up only for the difference between the two.
constexpr s32 kRageSecondSlotFrames = 55;
constexpr s32 kRageEndFrames = 60;

// The mask keeps the index within the two participants whatever else `actingSide` holds. Call it
// only after ResidualReady has passed, since the scene pointer is not tested here.
ActiveVorplin* ResidualActor() {
    return gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1];
}

// Masks first and flips afterwards, so the index stays 0 or 1: acting side 1 gives (1 & 1) ^ 1 =
// 0, acting side 0 gives 1.
ActiveVorplin* ResidualOpponent() {
    return gBattleParticipants.activeVorplin[(gBattleSceneRecord.battleScene->actingSide & 1) ^ 1];
}

// Gate for the phase entry points. Both participants must exist, not just the actor, because the
// phases write the opponent's HP or hand it to effects too. When it fails the phase does nothing
// and `phaseStep` stays, so the same step is tried again on the next call.
bool ResidualReady(CameraNode* camera) {
    return camera != nullptr && gBattleSceneRecord.battleScene != nullptr &&
           gBattleParticipants.activeVorplin[0] != nullptr && gBattleParticipants.activeVorplin[1] != nullptr;
}

void ResidualShow(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide);
}

void ResidualShowForOther(s32 slot) {
    BattleMessage_ShowForSide(slot, gBattleSceneRecord.battleScene->actingSide ^ 1);
}

bool ResidualPoisonedOrBurned(const ActiveVorplin* p) {
    return (p->state.runtime.statusCondition & (CRIN_STATUS_POISONED | CRIN_STATUS_BURNED)) != 0;
}

bool ResidualSeeded(const ActiveVorplin* p) {
    return (p->state.runtime.volatileStatusFlags & VOLATILE_SEEDED) != 0;
}

// Both sides' shown HP one step toward their HP; true once both have arrived.
bool ResidualStepBothHp() {
    // Both calls are made before either result is tested. Joining them directly with && would hold
    // back side 1's shown HP until side 0's had arrived.
    gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(gBattleParticipants.activeVorplin[0]);
    gBattleTurnActions.hpDisplaySettled[1] = Battle_StepPartyHpToDisplay(gBattleParticipants.activeVorplin[1]);
    return gBattleTurnActions.hpDisplaySettled[0] != 0 && gBattleTurnActions.hpDisplaySettled[1] != 0;
}

// Applies the seed result to both sides at once, since the drain changes the opponent's HP as well
// as the actor's. `withSounds` covers the opponent's HP sound update and the seed sound together;
// a caller passing false plays whatever it wants itself.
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
    // The lookups go through `actingSide`, so from here on the surviving side counts as the actor.
    // Pointers fetched before this line still name the old roles.
    gBattleSceneRecord.battleScene->actingSide ^= 1;
}

// Phases 6 and 35: `afterMove` is phase 6, the actor having made its move this turn.
void ResidualDamagePhase(CameraNode* camera, bool afterMove) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    s->cameraPresetId = kResidualPreset;
    // Step 2 is poison or burn, step 3 the seeds. A poisoned and seeded actor runs 0, 1, 2, 3, 4,
    // 5; one that is only poisoned skips 3, and one that is only seeded skips 2. An actor whose HP
    // reaches zero in step 2 leaves the phase there.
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
        // A nonzero result means the model is not ready yet. The step is repeated next frame, and
        // nothing below may run before that, as it would pose and frame the wrong model.
        if (BattleScene_ReloadModelForFlag2000(actor) != 0) {
            break;
        }
        Battle_ResetModelToIdleAnim(actor);
        Audio_FadeAndClearStoredSounds();
        BattleAnim_CleanupEffects(1);
        BattleScene_FrameParticipantFrontWide(camera, actor);
        BattleScene_EnterStateRow(actor, kResidualRow);
        // Poison and burn come before the seeds. The seed result is not applied here when both are
        // present; step 2 picks it up once this loss has been shown.
        if (ResidualPoisonedOrBurned(actor)) {
            ResidualShow(kResidualPoisonSlot);
            actor->state.runtime.hp = actor->state.runtime.hpAfterPoisonBurn;
            opponent->state.runtime.hp = opponent->state.runtime.hpAfterPoisonBurn;
            // Both conditions share the message slot and the HP result; only the effect list
            // differs.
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
        // Taken into a variable ahead of the test so that the shown HP moves on every frame of the
        // wait, not only after the frame limit has been reached.
        const bool settled = ResidualStepBothHp();
        if (BattleScene_AdvanceCameraFrameCounterUntil(kResidualSettleFrames) == 0 || !settled) {
            break;
        }
        // Step 3 waits on the same counter, so without the reset the seed drain would start with
        // its waiting time already used up.
        BattleScene_ResetCameraFrameCounter();
        Battle_ClearMessageCursor();
        // Tested before the seeds, so an actor that has just fainted from poison or burn is not
        // drained as well.
        if (actor->state.runtime.hp == 0) {
            ResidualPresentOwnFaint(camera, kResidualFaintPhase);
        } else if (ResidualSeeded(actor)) {
            if (afterMove) {
                ResidualSeedDrain(true);
            } else {
                // Phase 35 plays the seed sound alone here, leaving out the opponent's HP sound
                // update that goes with ResidualSeedDrain(true).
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
        // Stays on this step until the call reports zero, so the opponent's model is settled
        // before the closing step runs.
        if (BattleScene_ReloadModelForFlag1000(opponent) == 0) {
            s->phaseStep++;
        }
        break;
    case 5:
        BattleScene_ResetAnimationStep();
        BattleScene_FrameParticipantFrontWide(camera, actor);
        // The result is dropped on purpose of the flow: steps 2 and 3 have already waited for the
        // shown HP, and BattleScene_ResolveDisplayedHpCompletion is called on each frame of this
        // step regardless.
        ResidualStepBothHp();
        BattleScene_ResolveDisplayedHpCompletion();
        break;
    default:
        break;
    }
}

// The ball of a creature going back or coming in turns translucent on the frame it rests at 2.5; the step waits for
// its animation, which data without one would never end: past the bound it goes on.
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

// A shorter relative of phases 6 and 35 that handles poison or burn only. It does not test the
// actor's status, so entering it presupposes that `hpAfterPoisonBurn` holds a valid result for
// both sides. It ends either in the acting side's end of action or in the faint phase for this
// path.
void BattleScene_PhaseResidualDamageFaintCheck(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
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
        gBattleTurnActions.hpDisplaySettled[0] = Battle_StepPartyHpToDisplay(actor);
        // Only the actor's shown HP is stepped here. Entry 0 therefore stands for the actor
        // whichever side it is on, and entry 1 is marked settled so that it holds nothing up.
        gBattleTurnActions.hpDisplaySettled[1] = 1;
        if (BattleScene_AdvanceCameraFrameCounterUntil(kResidualSettleFrames) == 0 ||
            gBattleTurnActions.hpDisplaySettled[0] == 0) {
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

// Waits for the actor's model, applies the pending HP, eases the camera in and shakes the actor,
// then waits for the opponent's model and for both shown HP values. The HP is written in step 1
// but the display does not move until step 4, after the shake.
void BattleScene_PhaseRecoilDamage(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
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
            // 0xFFFF marks "nothing pending". Copying it unchecked would give that side 65535 HP;
            // zero, by contrast, is a real result and is copied.
            if (p->state.runtime.pendingHp != 0xFFFF) {
                p->state.runtime.hp = p->state.runtime.pendingHp;
            }
        }
        s->phaseStep++;
        break;
    case 2:
        BattleScene_EaseCameraToRecoilFraming(camera, actor);
        // The shake starts once, on the frame this wait completes, because the step moves on in
        // the same branch.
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
        // Stepped ahead of the test for the same reason as in the residual steps: the wait's
        // result must not decide whether the HP display moves.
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

// The actor is the side that attacked, while the message, effect and camera belong to the
// opponent, whose rage is building. No HP is changed here; the phase is two timed messages
// followed by the common transition.
void BattleScene_Phase10(CameraNode* camera) {
    if (!ResidualReady(camera)) {
        return;
    }
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* actor = ResidualActor();
    ActiveVorplin* opponent = ResidualOpponent();
    switch (s->phaseStep) {
    case 0:
        // Comes before the model check, so it is repeated on each frame that the reload keeps this
        // step waiting.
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
            // Clears the second message before the transition, which is left to decide where the
            // turn goes next.
            Battle_ClearMessageCursor();
            BattleScene_UpdateDisplayedHpAndTransition();
        }
        break;
    default:
        break;
    }
}

} // extern "C"
