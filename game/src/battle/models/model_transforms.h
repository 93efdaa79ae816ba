#ifndef GAME_BATTLE_MODELS_MODEL_TRANSFORMS_H
#define GAME_BATTLE_MODELS_MODEL_TRANSFORMS_H

/* Model transforms: per-frame state machines that move or deform a participant's whole model (rise, spin, sink,
 * dash, orbiting copies, toss, shrink, wave ride, squash, hit reactions) and the thrown ball, chosen by
 * `modelTransformId` and stepped by `modelTransformTimer`; and the sway physics they share. A transform ends by
 * setting the id back to 0. Game-state thread. */

#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Battle-fragment data, filled by the data lifting. */
extern f32 sModelTransformConstants[2]; /* [0]: initial thrust of the rise and sway transforms */
extern f32 sModelSwayDamping;
extern f32 sOwnerSwayGains[2]; /* G1, G2 of the owner's sway */
extern f32 sBallSwayGains[2];  /* G1, G2 of the ball's sway */
extern f32 sMove107ApproachSpeeds[2];
extern f64 sModelSpinBrakingFactor;

#define MODEL_TRANSFORM_COUNT 16

/* ---- Dispatch ---- */

/* One frame of the transform of `gBattleParticipants.activeVorplin[sideIndex]`; an unknown id is cleared at once. */
void BattleAnim_TickModelTransform(s32 sideIndex);

/* ---- Transforms 1 to 16: entry points and their steps (owner, animated participant) ---- */

void BattleAnim_VorpBallThrow(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_VorpBallThrowStart(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_VorpBallThrowContinue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_VorpBallLand(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_VorpBallLandStart(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_VorpBallLandContinue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move019(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move019Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move019Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move066(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move066Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move066Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move066End(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move091(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move091Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move091Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move091SinkUnderground(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move097(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move097Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move097Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move097End(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move104(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move104Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move104Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move069(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move069Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move069Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move107(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move107Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move107Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move057(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move057Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move057Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_RunSway(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_InitSway(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_StepSwayUntilGrounded(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move110(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move110Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move110Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move096(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move096Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move096Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move096End(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move127(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move127Start(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move127Continue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move127End(ActiveVorplin* owner, ActiveVorplin* p); /* the upper pose: does nothing */
void BattleAnim_SquishHitReaction(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_SquishHitReactionStart(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_SquishHitReactionContinue(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move020HitReaction(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move020HitReactionStart(ActiveVorplin* owner, ActiveVorplin* p);
void BattleAnim_Move020HitReactionContinue(ActiveVorplin* owner, ActiveVorplin* p);

/* ---- Sway physics (`y` the thrust, `rotationZ` the damping, `modelTransform.rotation` y/z the speeds) ---- */

void BattleAnim_InitSwayOffset(ActiveVorplin* p, f32 thrust, s16 angle);
/* Moves the owner's model along its yaw + 0x4000. */
void BattleAnim_UpdateSway(ActiveVorplin* owner, ActiveVorplin* p, f32 target, f32 delta, s16 angle);
/* Moves the participant's ball along `heading`. */
void BattleAnim_UpdateSwayPhysicsToTarget(ActiveVorplin* owner, ActiveVorplin* p, f32 target, f32 delta, s16 angle,
                                          s16 heading);

/* ---- Facing and ends ---- */

/* yaw -= step; 1 when the new yaw lies in (target - step, target] (step <= 0: [target, target - step)). */
s32 BattleAnim_ApproachAngleAndCheckThreshold(ActiveVorplin* p, s16 step, s16 target);
/* Placed again, camera up (0, 1, 0), transform 0: ends the move-69 toss. */
void BattleAnim_ResetOwnerFacingAndExitStatusIdle(ActiveVorplin* p);
void BattleScene_ResetParticipantModelFlags(ActiveVorplin* p);
void BattleAnim_DrawParticleNoop(Particle* particle, CameraNode* camera);

#ifdef __cplusplus
}
#endif

#endif
