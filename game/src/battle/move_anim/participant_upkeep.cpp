/*
 * Keeps a participant's looks in step with its state: freeze and sleep effects, event tracks,
 * fading, visibility, and the clean-up around moves. BattleScene_UpdateParticipantVisuals is the
 * regular update; the other entry points act at set moments such as the start of an action or the
 * end of an effect mode. Bits in state.flags record which effect is already showing, so that it
 * starts once and is stopped when the status goes. The particle categories stopped here carry the
 * same numbers as the effect lists queued for freeze (1), the category 2 effect (2) and sleep (3).
 */
#include "game/battle/move_anim/participant_upkeep.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/battle_scene.h"
#include "game/battle/demo_state.h"
#include "game/battle/models/afterimages.h"
#include "game/battle/models/model_transforms.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/math/vector_math.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_animation_events.h"

namespace {

// Accepts null, so the result of BattleScene_GetShownCrin can be passed straight in; no creature
// means not asleep.
bool UpkeepAsleep(const BattleCrin* k) {
    return k != nullptr && (k->statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}

bool UpkeepFrozen(const BattleCrin* k) {
    return k != nullptr && (k->statusCondition & CRIN_STATUS_FROZEN) != 0;
}

void UpkeepSetLit(ActiveVorplin* p, bool lit) {
    if (lit) {
        p->displayObject.node.renderFlags |= VORPLIN_RENDER_LIT;
    } else {
        p->displayObject.node.renderFlags &= static_cast<u8>(~VORPLIN_RENDER_LIT);
    }
}

// Accepts null because the visibility code passes the shared acting, other and side pointers,
// whose participant may not exist.
void UpkeepSetShown(ActiveVorplin* p, bool shown) {
    if (p == nullptr) {
        return;
    }
    if (shown) {
        p->displayObject.node.flags |= 0x01;
    } else {
        p->displayObject.node.flags &= static_cast<u8>(~0x01);
    }
}

// The flag is set together with the effect; without it UpkeepFreeze would queue the effect again
// on the next update.
void UpkeepStartFreeze(ActiveVorplin* p) {
    BattleAnim_QueueEffectList(1, p);
    p->state.flags |= VORPLIN_FLAG_FROZEN_SHOWN;
}

// FROZEN_SHOWN separates the first frozen update from the later ones: the effect and its sound
// start once, while the light is switched off on each update.
void UpkeepFreeze(ActiveVorplin* p, const BattleCrin* k) {
    if (k->hp != 0 && UpkeepFrozen(k)) {
        UpkeepSetLit(p, false);
        if ((p->state.flags & VORPLIN_FLAG_FROZEN_SHOWN) == 0) {
            UpkeepStartFreeze(p);
            BattleAnim_PlayBattleSequenceById(p, 19);
        }
    }
    // Thawing is seen as the flag without the status. At 0 HP the branch is taken without the flag
    // too, so a fainted creature is lit again even if its freeze was not showing.
    if (((p->state.flags & VORPLIN_FLAG_FROZEN_SHOWN) != 0 && !UpkeepFrozen(k)) || k->hp == 0) {
        BattleAnim_StopOwnerCategoryParticles(1, p);
        UpkeepSetLit(p, true);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_FROZEN_SHOWN);
    }
}

// The track is marked held, so the random idle tracks in UpkeepEventTrack leave it alone.
void UpkeepStartSleep(ActiveVorplin* p) {
    BattleAnim_StartCueEventTrack(p, BATTLE_CUE_SLEEP_IDLE, EVENT_TRACK_HELD);
    BattleAnim_QueueEffectList(3, p);
    BattleAnim_PlayBattleSequenceById(p, 50);
}

// Compares the sleep status with SLEEP_SHOWN: status without flag starts the effect, flag without
// status plays the waking track and ends it.
void UpkeepSleepAndWaking(ActiveVorplin* p, const BattleCrin* k) {
    if (UpkeepAsleep(k)) {
        const s32 step = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->phaseStep : 0;
        // In steps 1 to 6 of phase 11 a sleeping creature's effect is not started again. Without
        // this branch, the flag cleared at step 1 would bring the effect back on the next update.
        if (gBattleSceneRecord.battleScene != nullptr && gBattleSceneRecord.battleScene->phase == 11 && step >= 1 &&
            step <= 6) {
            // The phase that wakes a creature ends the effect itself, without the waking track.
            if (step == 1 && BattleScene_GetParticipantSideIndex(p) == gBattleSceneRecord.battleScene->actingSide) {
                BattleAnim_StopOwnerCategoryParticles(3, p);
                Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_SLEEP_SHOWN);
            }
        } else if ((p->state.flags & VORPLIN_FLAG_SLEEP_SHOWN) == 0) {
            UpkeepStartSleep(p);
            p->state.flags |= VORPLIN_FLAG_SLEEP_SHOWN;
        }
        return;
    }
    if ((p->state.flags & VORPLIN_FLAG_SLEEP_SHOWN) != 0) {
        const VorplinBattleCues* cues = gBattleParticipants.sideBattleCues[BattleScene_GetParticipantSideIndex(p)];
        const u8 track = cues != nullptr ? cues->trailer[BATTLE_CUE_WAKING_TRACK_BYTE] : BATTLE_CUE_NO_TRACK;
        // A busy model or a missing track skips the waking track for good, since the flag is
        // cleared below either way; the particles stop in both cases.
        if (BattleAnim_IsModelBusy(p) == 0 && track != BATTLE_CUE_NO_TRACK) {
            BattleScene_StartEventTrack(p, track, 0, EVENT_TRACK_REPLACEABLE);
        }
        BattleAnim_StopOwnerCategoryParticles(3, p);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_SLEEP_SHOWN);
    }
}

// A replaceable track is removed near its end and the state returns to none. From there a draw of
// 2 starts the next idle track, so idles come at random intervals. A held track matches neither
// branch and stays.
void UpkeepEventTrack(ActiveVorplin* p) {
    const u16 trackState = p->state.modelEventTrackState;
    if (trackState == EVENT_TRACK_REPLACEABLE) {
        if (ModelAnim_IsEventTrackNearEnd(&p->displayObject) == 1) {
            BattleScene_StartEventTrack(p, -1, 0, EVENT_TRACK_NONE);
        }
    } else if (trackState == EVENT_TRACK_NONE && BattleAnim_RandomRange(50) == 2) {
        BattleAnim_SetModelEventTrackFromRow(p, BATTLE_CUE_IDLE);
    }
}

void UpkeepVisibility(ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    // Presets 1, 2 and 4 act on the shared acting or other participant, whichever `p` is being
    // updated; only preset 3 acts on `p` itself.
    switch (gBattleSceneRecord.battleScene->cameraPresetId) {
    case 1:
        UpkeepSetShown(gBattleParticipants.actingVorplin, true);
        break;
    case 2:
        UpkeepSetShown(gBattleParticipants.actingVorplin, false);
        break;
    case 3:
        UpkeepSetShown(p, true);
        break;
    case 4:
        UpkeepSetShown(gBattleParticipants.otherVorplin, false);
        break;
    default:
        break;
    }
    const s32 model = p->displayObject.objectType;
    // Underground bodies are made fully transparent instead of hidden, except for models 50 and
    // 51, which stay visible.
    if ((p->state.flags & VORPLIN_FLAG_UNDERGROUND) != 0 && model != 50 && model != 51) {
        p->displayObject.alpha = 0;
    }
    const s32 mode = gBattleSceneRecord.battleScene->mode;
    // Comes after the camera presets so that it overrides them: side 2 stays hidden in these modes
    // even if a preset has just shown it.
    if (mode == SCENE_MODE_SHOWCASE || mode == 11 ||
        ((mode == SCENE_MODE_DEMO_CHOOSE || mode == SCENE_MODE_DEMO_TURN) && gDemoModes.battleDemoStage == 5)) {
        UpkeepSetShown(gBattleParticipants.side2ActiveVorplin, false);
    }
}

// Transforms that leave the model raised, scaled or turned are put back when the effect mode ends.
void UpkeepPlaceAgain(ActiveVorplin* p) {
    BattleScene_PositionParticipantModel(p);
}

} // namespace

extern "C" {

// The order decides who wins: KEEP_UNLIT comes after the freeze step, which may switch the light
// on, and UpkeepVisibility comes last, so a camera preset can override the hiding done for a
// fainted participant.
void BattleScene_UpdateParticipantVisuals(ActiveVorplin* p) {
    if (const BattleCrin* k = BattleScene_GetShownCrin(p)) {
        UpkeepFreeze(p, k);
        UpkeepSleepAndWaking(p, k);
    }
    if ((p->state.flags & VORPLIN_FLAG_KEEP_UNLIT) != 0) {
        UpkeepSetLit(p, false);
    }
    if (p->state.faintState == FAINT_WAITING_FOR_REPLACEMENT || p->state.faintState == FAINT_DEFEAT_PRESENTED) {
        UpkeepSetShown(p, false);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_KEEP_UNLIT);
    }
    // The white tint fades as alpha is stepped towards 0. At 0 the material colour is no longer
    // written.
    p->state.alpha = static_cast<u8>(Math_StepToS32(p->state.alpha, 0, 30, 30));
    if (p->state.alpha != 0) {
        Model_SetMaterialColor(&p->displayObject, 255, 255, 255, p->state.alpha);
    }
    UpkeepEventTrack(p);
    UpkeepVisibility(p);
}

void BattleScene_TryQueueIdleCueEffect(ActiveVorplin* p) {
    const DisplayObject& body = p->displayObject;
    // The effect belongs to a visible, lit body in a choosing mode; a busy model or a missing
    // animation also rules it out.
    if (BattleAnim_IsModelBusy(p) != 0 || body.transformAnim.animationId == -1 || (body.node.flags & 0x01) == 0 ||
        (body.node.renderFlags & VORPLIN_RENDER_LIT) == 0 || gBattleSceneRecord.battleScene == nullptr ||
        (gBattleSceneRecord.battleScene->mode != SCENE_MODE_CHOOSE &&
         gBattleSceneRecord.battleScene->mode != SCENE_MODE_ATTRACT_CHOOSE)) {
        return;
    }
    const MovePresentationCue* idle = BattleScene_GetCue(p, BATTLE_CUE_IDLE);
    // frameFixed holds the frame in its upper 16 bits, so 0x00140000 is frame 20. The match must
    // be exact, which ties the effect to the one frame that equals the cue's duration. flags1
    // doubles as the effect entry, and 0 means none.
    if (body.transformAnim.animationId != idle->id ||
        (body.transformAnim.frameFixed >> 16) != idle->animationDuration || idle->flags1 == 0) {
        return;
    }
    if (BattleAnim_RandomRange(2) == 1) {
        BattleAnim_QueueEffectList3(idle->flags1, p, p, idle->defaultAnchor, idle->defaultAnchor);
    }
}

void BattleScene_ResetBothParticipantsAnimationState(void) {
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr && (p->state.flags & VORPLIN_FLAG_RAISED) != 0) {
            p->displayObject.position.y = 200.0f;
            // AIRBORNE is added after the mask has been applied, so it ends up set even where the
            // mask has just removed it.
            p->state.flags = static_cast<u16>((p->state.flags & ~0x0204) | VORPLIN_FLAG_AIRBORNE);
        }
    }
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr && (p->state.flags & VORPLIN_FLAG_UNDERGROUND) != 0 && p->displayObject.objectType == 51) {
            BattleScene_StartBodyAnimation(p, BattleScene_GetCue(p, 90)->id, 0);
        }
    }
}

// With no opponent the function returns before it touches `p`, so the flags of `p` stay as they
// are too.
void BattleScene_ResetSideFlagsAtActionStart(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr) {
        return;
    }
    if (other->state.runtime.usedMove == 106) {
        other->displayObject.textureMode = 0;
    }
    // The category 2 effect runs on `p`, but the trapping bit that keeps it going is read from the
    // opponent; once that bit is gone the effect is stopped.
    if ((p->state.flags & VORPLIN_FLAG_STATUS2_RUNNING) != 0 &&
        (other->state.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) == 0) {
        BattleAnim_StopOwnerCategoryParticles(2, p);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_STATUS2_RUNNING);
    }
    if ((other->state.flags & VORPLIN_FLAG_RAISED) != 0) {
        other->displayObject.position.y = 200.0f;
        other->state.flags = static_cast<u16>((other->state.flags & ~VORPLIN_FLAG_RAISED) | VORPLIN_FLAG_AIRBORNE);
    }
    // With the second bit set, MoveAnimHeld no longer counts the participant as held for being
    // airborne, so the waits of this action follow its real animation.
    if ((p->state.flags & VORPLIN_FLAG_AIRBORNE) != 0) {
        p->state.flags |= VORPLIN_FLAG_AIRBORNE_ACTION;
    }
}

void BattleScene_RestoreUserAfterTravel(ActiveVorplin* p) {
    if (p->state.runtime.usedMove == 69) {
        BattleAnim_ResetOwnerFacingAndExitStatusIdle(p);
    }
    if ((p->state.flags & VORPLIN_FLAG_HEIGHT_CHANGED) != 0) {
        const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
        // Without model dimensions the ground height is taken as 0.
        p->displayObject.position.y = dims != nullptr ? dims->groundY : 0.0f;
        // 0x0608 is 0x0400, 0x0200 and 0x0008 together, so the airborne bit 0x0200 goes as the
        // body is put back on the ground.
        Battle_ClearRuntimeFlags(p, 0x0608);
    }
}

void BattleScene_CleanupOpponentSpecialAnimFlag(ActiveVorplin* p) {
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr || (other->state.flags & VORPLIN_FLAG_UNDERGROUND) == 0) {
        return;
    }
    UpkeepSetLit(other, true);
    UpkeepSetShown(other, true);
    BattleAnim_StopOwnerCategoryParticles(4, other);
    Battle_ClearRuntimeFlags(other, VORPLIN_FLAG_UNDERGROUND);
}

// Covers the opponent's underground and raised states, then the effect of `p` itself. The
// underground part has its own null test, so it can run before the one here.
void BattleScene_CleanupOpponentAnimationFlags(ActiveVorplin* p) {
    BattleScene_CleanupOpponentSpecialAnimFlag(p);
    ActiveVorplin* other = BattleScene_GetOtherParticipant(p);
    if (other == nullptr) {
        return;
    }
    if ((other->state.flags & VORPLIN_FLAG_HEIGHT_CHANGED) != 0) {
        const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(other);
        other->displayObject.position.y = dims != nullptr ? dims->groundY : 0.0f;
        Battle_ClearRuntimeFlags(other, 0x0608);
    }
    if ((p->state.flags & VORPLIN_FLAG_STATUS2_RUNNING) != 0 &&
        (other->state.runtime.immobilizedReason & IMMOBILIZED_TRAPPING) == 0) {
        BattleAnim_StopOwnerCategoryParticles(2, p);
        Battle_ClearRuntimeFlags(p, VORPLIN_FLAG_STATUS2_RUNNING);
    }
}

void BattleAnim_StartQueuedCategory2Effect(ActiveVorplin* p) {
    if ((p->state.flags & VORPLIN_FLAG_STATUS2_REQUESTED) == 0) {
        return;
    }
    // Mask and new bit are applied in one assignment, with RUNNING added last so that it is set
    // whatever the mask removed.
    p->state.flags = static_cast<u16>((p->state.flags & ~0x00C0) | VORPLIN_FLAG_STATUS2_RUNNING);
    BattleAnim_QueueEffectList(2, p);
}

// Ends the running transform by clearing its id, then undoes what that kind changed. Ids without a
// case are left running.
void BattleScene_CleanupParticipantEffectMode(ActiveVorplin* p) {
    // Facing 1 gives 0x4000 and -1 gives -0x4000, a quarter turn either way.
    const s16 facingYaw = static_cast<s16>(p->facingDirection * 0x4000);
    // A non-zero scaleResize means that the body rests at 0.65, so going back to 1.0 would undo a
    // size change that is still in force.
    const f32 shrunk = p->state.runtime.scaleResize != 0 ? 0.65f : 1.0f;
    switch (p->modelTransformId) {
    case 4:
        p->modelTransformId = 0;
        p->displayObject.rotation.y = facingYaw;
        BattleScene_HideParticipantSecondaryModels(p);
        break;
    case 6:
        p->modelTransformId = 0;
        BattleScene_HideParticipantSecondaryModels(p);
        UpkeepPlaceAgain(p);
        // Written after the body is placed again, so this upright, forward-facing rotation is the
        // one that stays.
        p->displayObject.rotation = Vec3s{0, facingYaw, 0};
        break;
    case 7:
        p->modelTransformId = 0;
        BattleScene_HideParticipantSecondaryModels(p);
        break;
    case 9:
        p->modelTransformId = 0;
        // This mode ends at 0.65 without looking at scaleResize, unlike modes 12, 13, 15 and 16
        // below.
        BattleScene_SetParticipantModelScale(p, 0.65f);
        BattleScene_HideParticipantSecondaryModels(p);
        break;
    case 10: {
        p->modelTransformId = 0;
        const SpeciesModelDimensions* dims = ActiveVorplin_GetModelDimensions(p);
        p->displayObject.position.y = dims != nullptr ? dims->groundY : 0.0f;
        p->displayObject.rotation.x = 0;
        break;
    }
    case 12:
    case 13:
    case 15:
    case 16:
        p->modelTransformId = 0;
        BattleScene_SetParticipantModelScale(p, shrunk);
        break;
    case 14:
        p->modelTransformId = 0;
        UpkeepPlaceAgain(p);
        break;
    default:
        break;
    }
}

// Does not test FROZEN_SHOWN, so each call on a frozen creature queues the effect;
// BattleAnim_ResetFreezeStatusAndRestoreAnimation queues it only if it is not marked as showing.
// Neither plays the freeze sound.
void BattleAnim_StartFreezeEffectIfFrozen(ActiveVorplin* p) {
    if (UpkeepFrozen(BattleScene_GetShownCrin(p))) {
        UpkeepSetLit(p, false);
        UpkeepStartFreeze(p);
    }
}

void BattleAnim_ResetFreezeStatusAndRestoreAnimation(ActiveVorplin* p) {
    if ((p->state.flags & VORPLIN_FLAG_FROZEN_SHOWN) == 0 && UpkeepFrozen(BattleScene_GetShownCrin(p))) {
        UpkeepStartFreeze(p);
        UpkeepSetLit(p, false);
    }
}

void BattleAnim_TriggerStatusAfflictionCry(ActiveVorplin* p) {
    if (UpkeepAsleep(BattleScene_GetShownCrin(p)) && (p->state.flags & VORPLIN_FLAG_SLEEP_SHOWN) == 0) {
        UpkeepStartSleep(p);
    }
}

void BattleScene_PhaseStepNop(ActiveVorplin* p) {
    (void)p;
}

void BattleScene_ResidualPhaseNop(void) {}

} // extern "C"
