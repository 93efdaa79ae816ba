/*
 * Turns a move's step kind, or a random draw, into a shot number and films the user or the target
 * with it. User shots go to `BattleCamera_PlayShot` with the acting vorplin, while target and
 * reaction shots go through `ShotFraming`. Draws are kept raw or folded in the shared stored shot,
 * so a call that reuses it depends on an earlier call having written it. The same kind number
 * means different things on the two sides: 5 draws a shot for a user but replays the stored one
 * for a target.
 */
#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/participants.h"

/* The camera shot choices of the action steps and the effect phases. A random choice is stored in
 * `gBattleActionSteps.lastCameraShot` so that a later step of kind 5 (or the frames of the same substep) film the same
 * shot. */

namespace {

// Without a scene the substep counts as 0, so the reaction framings then draw again on each call.
s32 ShotSubstep() {
    return gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->phaseSubstep : 0;
}

// Any number outside 0 to 2 gets the front framing, so callers can pass a drawn 3 or 4 without
// folding it first.
void ShotFraming(ActiveVorplin* p, CameraNode* camera, s32 n) {
    switch (n) {
    case 0:
        BattleScene_CameraShotTargetHighThunk(camera, p);
        break;
    case 1:
        BattleScene_FrameParticipantFromAboveThunk(camera, p);
        break;
    case 2:
        BattleScene_FrameParticipantFromBelowClamped(camera, p);
        break;
    default:
        BattleScene_FrameParticipantFrontAltThunk(camera, p);
        break;
    }
}

// The number is stored before the caller folds it. In the draw that includes shot 4, a 3 plays
// shot 4 but leaves 3 for a later reuse.
s32 ShotDrawStored(s32 range) {
    gBattleActionSteps.lastCameraShot = BattleAnim_RandomRange(range);
    return gBattleActionSteps.lastCameraShot;
}

} // namespace

void BattleCamera_PlayUserShot(CameraNode* camera, s32 n) {
    BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera, n >= 1 && n <= 4 ? n : 0);
}

void BattleCamera_PlayMoveUserShot(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || gBattleParticipants.actingVorplin == nullptr) {
        return;
    }
    const s32 kind = BattleScene_GetActionStepKinds(gBattleParticipants.actingVorplin->state.runtime.usedMove)->use;
    // Written on each call that gets this far, so another kind clears a flag left by an earlier
    // move. It follows the kind, not the shot: a shot 4 drawn under kind 7 leaves it 0.
    gBattleSceneRecord.battleScene->easeFovAfterUserShot = kind == 4 ? 1 : 0;
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
        BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera, kind);
        break;
    case 5:
        BattleCamera_PlayRandomUserShot3(camera);
        break;
    case 6:
        BattleCamera_PlayRandomUserShot4(camera);
        break;
    case 7:
        BattleCamera_PlayRandomUserShotWith4(camera);
        break;
    default:
        BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera, 0);
        break;
    }
}

void BattleCamera_PlayRandomUserShot3(CameraNode* camera) {
    const s32 value = ShotDrawStored(3);
    BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera, value == 1 || value == 2 ? value : 0);
}

void BattleCamera_PlayRandomUserShot4(CameraNode* camera) {
    const s32 value = ShotDrawStored(4);
    BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera, value >= 1 && value <= 3 ? value : 0);
}

// Draws 1 and 2 play as they are, 3 plays shot 4 and the rest play 0, so shot 3 cannot come from
// here.
void BattleCamera_PlayRandomUserShotWith4(CameraNode* camera) {
    const s32 value = ShotDrawStored(4);
    BattleCamera_PlayShot(gBattleParticipants.actingVorplin, camera,
                          value == 1 || value == 2 ? value : (value == 3 ? 4 : 0));
}

void BattleCamera_PlayTargetShot(ActiveVorplin* participant, CameraNode* camera, s32 n) {
    ShotFraming(participant, camera, n);
}

void BattleCamera_PlayMoveTargetShot(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    ActiveVorplin* target = gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide == 0 ? 1 : 0];
    if (target == nullptr) {
        return;
    }
    // Kinds 0 to 2 are framing numbers themselves. Kinds 4 and 6 draw, 5 replays the stored shot,
    // and 3 or an unlisted kind gives the front framing.
    switch (BattleScene_GetActionStepKinds(target->state.runtime.usedMove)->reaction) {
    case 0:
        ShotFraming(target, camera, 0);
        break;
    case 1:
        ShotFraming(target, camera, 1);
        break;
    case 2:
        ShotFraming(target, camera, 2);
        break;
    case 4:
        ShotFraming(target, camera, ShotDrawStored(3));
        break;
    case 5:
        ShotFraming(target, camera, gBattleActionSteps.lastCameraShot);
        break;
    case 6:
        BattleCamera_PlayRandomTargetFraming4(target, camera);
        break;
    default:
        ShotFraming(target, camera, 3);
        break;
    }
}

void BattleCamera_PlayRandomTargetFraming3(ActiveVorplin* participant, CameraNode* camera) {
    ShotFraming(participant, camera, ShotDrawStored(3));
}

void BattleCamera_PlayRandomTargetFraming4(ActiveVorplin* participant, CameraNode* camera) {
    const s32 value = ShotDrawStored(4);
    ShotFraming(participant, camera, value <= 2 ? value : 3);
}

// Stores a choice without moving the camera. Kind 5 must leave the number alone, since it asks for
// the shot already stored.
void BattleCamera_StoreShotIndex(s32 kind) {
    if (kind == 5) {
        return;
    }
    gBattleActionSteps.lastCameraShot = kind == 4 ? BattleAnim_RandomRange(3) : kind;
}

void BattleCamera_PlayReactionFraming(ActiveVorplin* participant, CameraNode* camera, s32 kind) {
    if (kind == 6) {
        BattleCamera_PlayRandomReactionFraming4(participant, camera);
        return;
    }
    if (kind == 4) {
        BattleCamera_PlayRandomReactionFraming3(participant, camera);
        return;
    }
    ShotFraming(participant, camera, kind == 5 ? gBattleActionSteps.lastCameraShot : kind);
}

void BattleCamera_PlayRandomReactionFraming3(ActiveVorplin* participant, CameraNode* camera) {
    if (ShotSubstep() == 0) {
        const s32 value = BattleAnim_RandomRange(3);
        // Folding 3 to 0 keeps the front framing out of this draw. Drawing only at substep 0 holds
        // the view steady in later substeps.
        gBattleActionSteps.lastCameraShot = value == 3 ? 0 : value;
    }
    ShotFraming(participant, camera, gBattleActionSteps.lastCameraShot);
}

void BattleCamera_PlayRandomReactionFraming4(ActiveVorplin* participant, CameraNode* camera) {
    if (ShotSubstep() == 0) {
        const s32 value = BattleAnim_RandomRange(4);
        // Here a 3 is kept, so the front framing can come up; only a 4 becomes 0.
        gBattleActionSteps.lastCameraShot = value == 4 ? 0 : value;
    }
    ShotFraming(participant, camera, gBattleActionSteps.lastCameraShot);
}
