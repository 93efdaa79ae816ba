#ifndef GAME_BATTLE_ANIM_PARTICLE_TINTS_H
#define GAME_BATTLE_ANIM_PARTICLE_TINTS_H

/* Tints made of particles: an emitter that fires once and spawns one particle whose behaviour draws nothing of its
 * own but drives a colour elsewhere every frame: the stage tint, a full-screen overlay (the screen kinds, one
 * particle at (160, 120) drawn by descriptor 37), or the owner's model colour and alpha (the owner kinds, one
 * particle owned by the current owner). Colours are palette indices. Every spawner takes the delay first and
 * answers the slot or the failure marker. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The full-screen overlay descriptor of the screen tints. */
#define PARTICLE_TINT_SCREEN_DESCRIPTOR 37
/* The cycle of the rainbow and random tints: the first entries of palette set A. */
#define PARTICLE_TINT_CYCLE_LENGTH 6

/* ---- Spawners ---- */

BattleAnimEffectSlot* BattleAnim_SpawnGlobalTintColorFadeDetach(s32 delay, s16 step, u8 colour);
BattleAnimEffectSlot* BattleAnim_SpawnWhiteHueChange(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(s32 delay, s16 hold, s16 step, u8 colour);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOut(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldFadeOutRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                      s16 step, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(s32 delay, s16 hold, s16 step, u8 colour);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHold(s32 delay, s16 hold, s16 step, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaFadeInHoldRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                     s16 step, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetachFullAlpha(s32 delay, s16 hold, u8 colour);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetach(s32 delay, s16 hold, u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25AlphaHoldDetachRepeating(s32 delay, s32 interval, s8 repeatCount, s16 hold,
                                                                     u8 colour, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25PaletteFadeOut(s32 delay, s16 hold, s16 step, u8 startColour, u8 endColour);
BattleAnimEffectSlot* BattleAnim_SpawnDesc25PaletteFadeIn(s32 delay, s16 hold, s16 step, u8 startColour, u8 endColour);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintRampDetach(s32 delay, u8 colour, s16 startStrength, u8 endStrength,
                                                          s16 step);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPulseDetach(s32 delay, s16 hold, u8 colour, u8 startStrength,
                                                           u8 peakStrength, s16 step);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintHoldFadeDetach(s32 delay, s16 hold, u8 colour, u8 strength, s16 step);
BattleAnimEffectSlot* BattleAnim_SpawnBeamBoomMove127HueChange(s32 delay, u8 startColour, u8 endColour, s16 colourStep,
                                                               s16 strength);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(s32 delay, u8 startColour, u8 endColour,
                                                                      s16 colourStep, s16 strength);
BattleAnimEffectSlot* BattleAnim_SpawnMove058Move059HitHueChange(s32 delay, u8 startColour, u8 endColour,
                                                                 s16 colourStep, s16 peakStrength, u8 strengthStep);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintPaletteCycleVariant(s32 delay, u8 startColour, u8 endColour,
                                                                   s16 colourStep, s16 peakStrength, u8 strengthStep);
BattleAnimEffectSlot* BattleAnim_SpawnDrainFlameHueChange(s32 delay, u8 startColour, u8 endColour, s16 colourStep,
                                                          s16 peakStrength, u8 strengthStep);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerTintRandomPaletteCycle(s32 delay, s16 step, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnRainbowHueChange(s32 delay, s16 hold, s16 step, u8 alpha);
BattleAnimEffectSlot* BattleAnim_SpawnInvisibility(s32 delay, s16 startAlpha, u8 endAlpha, s16 step);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerModelAlphaFadeFullPreset(s32 delay);
BattleAnimEffectSlot* BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(s32 delay);
/* No particle: when it fires, the effect state becomes `value`. */
BattleAnimEffectSlot* BattleAnim_SpawnCategory17MarkerSlot(s32 delay, u8 value);
/* No particle: when it fires, effect list kind 9 number `list` is queued. */
BattleAnimEffectSlot* BattleAnim_SpawnCategory19MarkerSlot(s32 delay, u8 list);

/* ---- Stage and owner tint behaviours ---- */

/* The stage tint follows the particle's colour at the end of every call. */
void BattleAnim_CallbackGlobalTintColorFadeDetach(Particle* p);
void BattleAnim_CallbackOwnerTintRampDetach(Particle* p);
void BattleAnim_RunUserHueChange(Particle* p);
void BattleAnim_CallbackOwnerTintHoldFadeDetach(Particle* p);
void BattleAnim_CallbackOwnerTintPaletteApproachStop(Particle* p);
void BattleAnim_CallbackOwnerTintPaletteApproachHold(Particle* p);
void BattleAnim_RunMove058Move059HitHueChange(Particle* p);
void BattleAnim_CallbackOwnerTintPaletteApproachFade(Particle* p);
void BattleAnim_CallbackOwnerTintPaletteFade(Particle* p);
void BattleAnim_CallbackOwnerTintRandomPaletteCycle(Particle* p);
void BattleAnim_RunRainbowHueChange(Particle* p);
void BattleAnim_CallbackOwnerModelAlphaFade(Particle* p);

/* Lifecycle step 1 of a family on its own. */
void BattleAnim_SetupBackgroundRecolor(Particle* p);
void BattleAnim_SetupTargetHueChange(Particle* p);
void BattleAnim_SetupUserHueChange(Particle* p);
void BattleAnim_SetupOwnerTintPaletteApproach(Particle* p);
void BattleAnim_SetupOwnerTintPaletteHold(Particle* p);
void BattleAnim_SetupMove058Move059HitHueChange(Particle* p);
void BattleAnim_SetupOwnerTintPaletteFade(Particle* p);
/* The first stage of the drain, random-cycle, rainbow and alpha-fade behaviours on its own. */
void BattleAnim_SetupDrainFlameHueChange(Particle* p);
void BattleAnim_SetupOwnerTintRandomPaletteCycle(Particle* p);
void BattleAnim_SetupRainbowHueChange(Particle* p);
void BattleAnim_SetupInvisibility(Particle* p);

/* ---- Screen overlay behaviours (colour and alpha of the overlay particle) ---- */

void BattleAnim_RunWhiteHueChange(Particle* p);
void BattleAnim_RunFullScreenHueChange(Particle* p);
void BattleAnim_RunVorplinAndFullScreenHueChange(Particle* p);
void BattleAnim_CallbackDescriptor25AlphaHoldDetach(Particle* p);
void BattleAnim_CallbackDescriptor25PaletteFadeOut(Particle* p);
void BattleAnim_CallbackDescriptor25PaletteFadeIn(Particle* p);
/* Their first stages on their own. */
void BattleAnim_SetupWhiteHueChange(Particle* p);
void BattleAnim_SetupDescriptor25AlphaHoldFadeOut(Particle* p);
void BattleAnim_SetupDescriptor25AlphaFadeInHold(Particle* p);
void BattleAnim_SetupDescriptor25AlphaHold(Particle* p);
void BattleAnim_SetupDescriptor25PaletteFadeOut(Particle* p);
void BattleAnim_SetupDescriptor25PaletteFadeIn(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
