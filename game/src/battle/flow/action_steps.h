#ifndef GAME_BATTLE_FLOW_ACTION_STEPS_H
#define GAME_BATTLE_FLOW_ACTION_STEPS_H

/* The five steps that present one action (phases 2 and 3): the intro camera, the hit count, the use of the move, its
 * travel with the impact camera and the target's reaction with the HP bars. Each step takes a kind from the move's
 * record of the action step table that picks its camera treatment; the camera shot choices here are shared with
 * the effect phases. The acting participant is `gBattleParticipants.actingVorplin`, the target
 * `gBattleParticipants.otherVorplin`. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The action step table (ROM main data, the data lifting fills it) ---- */

/* One 10-byte record per move id 0 to 165: the kinds of the move's five steps. */
typedef struct BattleActionStepKinds {
    u16 unused0;
    u16 intro;
    u16 use;
    u16 travel;
    u16 reaction;
} BattleActionStepKinds;

#define BATTLE_ACTION_STEP_RECORDS 166
extern BattleActionStepKinds sBattleActionStepTable[BATTLE_ACTION_STEP_RECORDS];
/* The record of `move`; a move past the table (a 255 "no move" included) gives kinds 0, logged once. */
const BattleActionStepKinds* BattleScene_GetActionStepKinds(s32 move);

/* The impact cameras' factors (ROM battle data): the below camera's eye drop at its start and in its steps, times
 * the target's height, and the margin within which the orbit impact has closed in. */
typedef struct BattleImpactCameraFactors {
    f32 belowStartFactor;
    f32 belowStepFactor;
    f32 orbitEndMargin;
} BattleImpactCameraFactors;
extern BattleImpactCameraFactors sBattleImpactCameraFactors;

/* ---- Battle-flow state ---- */

struct BattleActionStepsState {
    /* The last shot or framing number chosen, reused by kind 5 and by a repeated substep. */
    s32 lastCameraShot = {};
    /* Copies of the rules' extra-hit count taken at the hit-count step; `gBattleActionSteps.remainingHits` counts down
     * a series. */
    s32 remainingHits = {};
    s32 totalHits = {};
    /* 1 when the message slot a reaction is about to wait on holds text. */
    s32 reactionMessagePending = {};
    /* The reaction substep being waited in and the frames spent there (-1: none yet). */
    s32 reactionWaitSubstep = -1;
    s32 reactionWaitFrames = 0;
    bool operator==(const BattleActionStepsState&) const = default;
};
extern BattleActionStepsState gBattleActionSteps;

/* ---- The five steps (once a frame while `phaseStep` is theirs) ---- */

void BattleScene_ActionStepIntro(CameraNode* camera, s32 kind);
void BattleScene_ActionStepSetHitCount(CameraNode* camera);
void BattleScene_HitCountStepShowMessage(CameraNode* camera);
void BattleScene_ActionStepUseMove(CameraNode* camera, s32 kind);
void BattleScene_ActionStepTravel(CameraNode* camera, s32 kind);
void BattleScene_ActionStepReaction(CameraNode* camera, s32 kind);

/* ---- Use step variants ---- */

void BattleScene_UseMoveCameraShot0(CameraNode* camera);
void BattleScene_UseMoveCameraShot1(CameraNode* camera);
void BattleScene_UseMoveCameraShot2(CameraNode* camera);
void BattleScene_UseMoveCameraShot3(CameraNode* camera);
void BattleScene_UseMoveCameraShot4(CameraNode* camera);
void BattleScene_UseMoveCameraRandom3(CameraNode* camera);
void BattleScene_UseMoveCameraRandom4(CameraNode* camera);
void BattleScene_UseMoveCameraRandomWithShot4(CameraNode* camera);
void BattleScene_UseMoveStepMultiHit(CameraNode* camera);
void BattleScene_UseMoveStepConfusionSelfHit(CameraNode* camera);

/* ---- Travel step: impact cameras ---- */

void BattleScene_ActionSetupAnimationVariantB(CameraNode* camera);
void BattleScene_ImpactCameraAbove(CameraNode* camera);
void BattleScene_ImpactCameraBelow(CameraNode* camera);
void BattleScene_ImpactCameraOrbit(CameraNode* camera);
void BattleScene_ImpactCameraWideOrbit(CameraNode* camera);
void BattleScene_ImpactCameraRandom3(CameraNode* camera);
void BattleScene_ImpactCameraRandom4(CameraNode* camera);

/* ---- Reactions ---- */

void BattleScene_ReactionNormal(CameraNode* camera, s32 kind);
void BattleScene_ReactionCritical(CameraNode* camera, s32 kind);
void BattleScene_ReactionMultiHitEnd(CameraNode* camera, s32 kind);
void BattleScene_ReactionSideEffect(CameraNode* camera, s32 kind);
void BattleScene_FinishReactionWhenHpSettled(CameraNode* camera);
/* `gBattleActionSteps.reactionMessagePending` = 1 when the slot's second byte is not 0. */
void BattleScene_SetReactionFlagFromByte1(s32 slot);

/* ---- Camera shot choices (also used by the turn flow and the effect phases) ---- */

/* The acting participant's user shot by the use kind of its move. */
void BattleCamera_PlayMoveUserShot(CameraNode* camera);
void BattleCamera_PlayRandomUserShot3(CameraNode* camera);
void BattleCamera_PlayRandomUserShot4(CameraNode* camera);
void BattleCamera_PlayRandomUserShotWith4(CameraNode* camera);
/* User shot n on the acting participant for n from 1 to 4, else 0. */
void BattleCamera_PlayUserShot(CameraNode* camera, s32 n);
/* Framing n (0 high, 1 from above, 2 from below clamped), any other n the alternative front framing. */
void BattleCamera_PlayTargetShot(ActiveVorplin* participant, CameraNode* camera, s32 n);
/* Frames the participant opposite `actingSide` by the reaction kind of its own move. */
void BattleCamera_PlayMoveTargetShot(CameraNode* camera);
void BattleCamera_PlayRandomTargetFraming3(ActiveVorplin* participant, CameraNode* camera);
void BattleCamera_PlayRandomTargetFraming4(ActiveVorplin* participant, CameraNode* camera);
void BattleCamera_StoreShotIndex(s32 kind);
void BattleCamera_PlayReactionFraming(ActiveVorplin* participant, CameraNode* camera, s32 kind);
void BattleCamera_PlayRandomReactionFraming3(ActiveVorplin* participant, CameraNode* camera);
void BattleCamera_PlayRandomReactionFraming4(ActiveVorplin* participant, CameraNode* camera);

#ifdef __cplusplus
}

namespace BattleActionSteps {
// The flow state back to 0, as at a battle's start; the table stays.
void Reset();
} // namespace BattleActionSteps
#endif

#endif
