#ifndef GAME_BATTLE_ANIM_PARTICLE_LIFECYCLE_H
#define GAME_BATTLE_ANIM_PARTICLE_LIFECYCLE_H

/* The steps particle behaviours are built from: lifecycle changes, waiting and phase timers, flag bits, texture-frame
 * animators, counters that run down to a floor, parameter setters (the Checked and IfNotSentinel ones ignore a
 * failed spawn), the per-frame world transform, destruction, and the battle-wide effect state. Every step that
 * finishes returns 1 on the call that finishes it. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PARTICLE_FLAG_PHASE_TIMER 0x2
#define PARTICLE_FLAG_RETURN_LEG 0x10
#define PARTICLE_FLAG_40 0x40
#define PARTICLE_FLAG_DELAY_TIMER 0x80
#define PARTICLE_FLAG_KEEP_ROTATION 0x200

/* ---- Lifecycle ---- */
void Particle_InitLifecycle(Particle* p);
/* Lifecycle + 1, and a frame animation of the next stage starts afresh. */
void Particle_AdvanceLifecycle(Particle* p);
void Particle_MarkInactive(Particle* p);
void BattleAnim_MarkParticleInactive(Particle* p);
void Particle_DisableAndDetach(Particle* p);
/* Returns the model, clears the record and gives it back to the pool. */
void BattleAnim_DestroyParticle(Particle* p);
s32 Particle_IsInactive(Particle* p);
s32 Particle_IsRunning(Particle* p);

/* ---- Timers and phase ---- */
/* The n-th call returns 1; a new n is ignored until then. */
s32 Particle_TickDelayTimer(Particle* p, s16 frames);
s32 Particle_TickDelayAndAdvanceLifecycle(Particle* p, s16 frames);
void Particle_BeginPhase(Particle* p);
void Particle_ResetPhase(Particle* p);
void Particle_IncrementPhase(Particle* p);
/* Fires on the (n+1)-th call. */
s32 Particle_TickPhaseTimer(Particle* p, s16 frames);

/* ---- Flags ---- */
void Particle_SetFlags(Particle* p, s32 bits);
void Particle_ClearFlags(Particle* p, s32 bits);
void Particle_ToggleFlags(Particle* p, s32 bits);
s32 Particle_HasFlags(Particle* p, s32 bits);
s32 Particle_LacksFlags(Particle* p, s32 bits);
void Particle_EnableRendering(Particle* p);
void Particle_DisableRendering(Particle* p);
s32 Particle_IsRenderingEnabled(Particle* p);
void Particle_EnableFlag40(Particle* p);
void Particle_DisableFlag40(Particle* p);
void Particle_HasFlag40(Particle* p);

/* ---- Texture-frame animation: (first, last, step, period, loops); loops below 0 never finish ---- */
void Particle_SetTextureFrame(Particle* p, s16 frame);
s32 Particle_AnimateFramesForwardLooped(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesForwardLoopedThenAdvance(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesReverseLooped(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesReverseLoopedThenAdvance(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesPingPong(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesForwardAndAdvanceLifecycle(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesReverseFirstPingPong(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);
s32 Particle_AnimateFramesReverseAndAdvanceLifecycle(Particle* p, s16 first, s16 last, s16 step, s16 period, s16 loops);

/* ---- Counters ---- */
void Particle_SetParam0(Particle* p, s16 v);
void Particle_SetCountdown(Particle* p, s16 v);
s32 Particle_DecrementParam0ToZero(Particle* p);
s32 Particle_DecrementParam0ToZeroThenAdvance(Particle* p);
s32 Particle_Param0_DecrementToZero_0BD08(Particle* p, s16 step);
s32 Particle_Param0_DecrementToZeroAndStepState_0BD34(Particle* p, s16 step);
s32 Particle_StepParam0DownTo(Particle* p, s16 floor, s16 step);
s32 Particle_Param0_DecrementToStep1_0BD80(Particle* p, s16 floor);
s32 Particle_DecrementCountdownToZero(Particle* p);
s32 Particle_Countdown_TickToZeroAndStepState(Particle* p);
s32 Particle_TickCountdownTo(Particle* p, s16 floor);
void Particle_SetScratchA(Particle* p, s16 v);
void Particle_SetScratchB(Particle* p, s16 v);
s32 Particle_ApproachScratchA(Particle* p, s16 target, s16 step);
s32 Particle_ApproachScratchB(Particle* p, s16 target, s16 step);
s32 Particle_ApproachScratchAThenAdvance(Particle* p, s16 target, s16 step);

/* ---- Parameters ---- */
void Particle_SetEffectList(Particle* p, s32 v);
void Particle_SetSpawnIndex(Particle* p, s16 v);
void Particle_SetByteParam1(Particle* p, u8 v);
void Particle_SetByteParam1Copy(Particle* p, u8 v);
void Particle_SetAnchorMode(Particle* p, u16 v);
void Particle_SetParam1(Particle* p, s16 v);
void Particle_SetByteParam2(Particle* p, s16 v);
void Particle_SetByteParam0(Particle* p, s16 v);
u8 Particle_GetByteParam0(Particle* p);
u8 Particle_GetByteParam2(Particle* p);
s16 Particle_GetByteParam1(Particle* p);
s16 Particle_GetSpawnIndex(Particle* p);
s16 Particle_GetParam0(Particle* p);
s16 Particle_GetParam1(Particle* p);
s16 Particle_GetCountdown(Particle* p);
s16 Particle_ScratchA_GetS16_0C068(Particle* p);

/* Nothing happens for a failed spawn (the failure marker) or null. */
void Particle_SetFieldOffsetACIfNotSentinel(Particle* p, s16 v);
void Particle_SetFieldOffsetA6IfNotSentinel(Particle* p, s16 v);
void Particle_SetFieldOffsetA8IfNotSentinel(Particle* p, s16 v);
void Particle_SetFieldOffsetAAIfNotSentinel(Particle* p, s16 v);
void Particle_SetScratchBChecked(Particle* p, s16 v);
void Particle_SetParam1Checked(Particle* p, s16 v);
void Particle_SetByteParam0Checked(Particle* p, u8 v);
void Particle_SetFieldOffsetCFIfNotSentinel(Particle* p, u8 v);
void Particle_SetFieldOffsetCEIfNotSentinel(Particle* p, u8 v);
void Particle_SetPrimAlphaIfNotSentinel(Particle* p, u8 v);

/* ---- Transform and effect state ---- */
/* World position = origin + offsets; a display object follows it (its rotation too, unless flag 0x200). */
void Particle_UpdateWorldTransform(Particle* p);
void BattleAnim_SetEffectState(s32 v);
void BattleAnim_ClearEffectState(void);
s32 BattleAnim_GetEffectState(void);

#ifdef __cplusplus
}
#endif

#endif
