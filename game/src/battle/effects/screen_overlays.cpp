/*
 * Builds the screen-wide layers of battle moves and the small particle groups that go with them.
 * Entries queue particles through BattleAnim_Emit, and the byte and word values given there are
 * what the behaviours later read as byteParam0 to byteParam2 and param0. Behaviours are stage
 * lists: a set-up stage places and colours the particle, then later stages move its alpha, scale
 * or height toward a target and advance. Call order matters in the entries, because
 * BattleAnim_AddSpawnDelay shifts the spawns queued after it and leaves earlier ones alone.
 */
#include "game/battle/effects/screen_overlays.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/particle_models.h"

namespace {

// The screen layers sit in the middle of the 320 x 240 screen and stay through the ordinary clean-up; only the full
// clean-up takes them.
void OverlayPlaceOnScreen(Particle* p) {
    Particle_SetEffectList(p, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetPosition(p, 160.0f, 120.0f, 0.0f);
}

// The psychic layer of moves 138, 96 and 101: the background model with three rounds of three particles.
void OverlayPsychedelicRound(u8 background, ParticleCallback dream) {
    // The background number travels as byteParam0, from which BattleAnim_RunPsychedelicOverlay
    // picks its fade. The numbers 0 and 1 passed by the move 138 entries both stop at alpha 128,
    // so the battle stays visible through the layer.
    BattleAnim_Emit({0, BattleAnim_RunPsychedelicOverlay, 1, 0, 12, background});
    for (s32 i = 0; i < 9; i++) {
        // Spawns come 4 apart, from 0 to 32, and i % 3 gives the variants 0, 1, 2 in turn, so a
        // variant returns every 12.
        BattleAnim_Emit({i * 4, dream, 1, 0, 9, static_cast<u8>(i % 3), 0, 13});
    }
}

// The parameter order differs from the emitter's: p0 comes before b0 here but after it in the
// braces. Swapping them at a call would put the word value into a byte.
void OverlayFillScreen(u8 mode, s16 p0, u8 b0, u8 b1, u8 b2) {
    BattleAnim_Emit({0, BattleAnim_RunFillScreenOverlay, 1, 0, mode, b0, p0, b1, b2});
}

// The gas moves: the screen of pair `pair` at 8 and fifteen powder puffs on the current anchor.
void OverlayGasScreen(u8 pair) {
    // The pair goes into byteParam1, which BattleAnim_InitEffect28Overlay reads for the palette.
    BattleAnim_Emit({8, BattleAnim_RunGasAttack, 1, 52, 24, 0, 0, pair});
    BattleAnim_Emit({0, BattleAnim_PowderCloudScaleMotion, 15, 71, 17, BattleAnim_CurrentAnchorByte()});
}

// Queued relative to the running spawn delay, so callers that add a delay must call this first if
// the sparks are to start with the hit.
void OverlayHitSparks() {
    BattleAnim_Emit({4, BattleAnim_RunDefaultHitSpark, 3, 53, 9, 0, 0, 24, 13, 4, 4});
}

// The focus hits of moves 93 and 94, told apart by the layer's colour.
void OverlayFocusHit(u8 b0, u8 b1) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 64, 0);
    // The 255 arrives as param0 and the 32 as byteParam2: the target and step of the layer's
    // fade-in.
    BattleAnim_Emit({0, BattleAnim_RunMove093Move094HitEffect, 1, 0, 12, b0, 255, b1, 32});
    OverlayHitSparks();
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    // Everything above starts with the hit; the two spawns below wait 33 more. The second owner
    // ramp swaps the 0 and 255 of the first, so it undoes the tint and must stay after this delay.
    BattleAnim_AddSpawnDelay(33);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 4);
    BattleAnim_SpawnGlobalTintColorFadeDetach(8, 4, 8);
}

// Three water layers and the light one, as the move 127 and move 57 entries pour them.
void OverlayWaterFades(ParticleCallback behaviour, u8 mode, s16 count, u8 b2, s8 repeats, s32 interval, s8 lightRepeats,
                       s32 lightInterval) {
    BattleAnim_Emit({0, behaviour, count, 74, mode, 0, 0, 51, b2, repeats, interval});
    BattleAnim_Emit({0, behaviour, count, 26, mode, 0, 0, 12, b2, repeats, interval});
    BattleAnim_Emit({0, behaviour, count, 15, mode, 0, 0, 12, b2, repeats, interval});
    // The light layer has its own repeat count and interval, and a fixed 4 where the water layers
    // take b2. For move 127 the water repeats 16 times at interval 4, the light 5 times at
    // interval 8.
    BattleAnim_Emit({0, behaviour, count, 11, mode, 0, 0, 12, 4, lightRepeats, lightInterval});
}

// The three places of the descriptor-58 particles by spawn index; others keep where they spawned.
void OverlayDesc58Offset(Particle* p) {
    switch (p->spawnIndex) {
    case 0:
        Particle_SetPosition(p, 0.0f, 0.0f, 0.0f);
        break;
    case 1:
        Particle_SetPosition(p, 0.0f, 10.0f, 10.0f);
        break;
    case 2:
        Particle_SetPosition(p, 0.0f, 15.0f, -15.0f);
        break;
    default:
        break;
    }
}

// Shared set-up of both descriptor-58 behaviours; they differ only in the start scale, target
// scale and step. byteParam1 must hold the palette pair.
void OverlayDesc58Setup(Particle* p, f32 scale, f32 target, f32 step) {
    OverlayDesc58Offset(p);
    Particle_SetScaleScaled(p, scale);
    Particle_SetScaleTarget(p, target);
    Particle_SetScaleStep(p, step);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 255);
    // Overwrites the param0 given by the emitter with the stagger: 0, 8 and 16 for spawn indices
    // 0, 1 and 2.
    p->param0 = static_cast<s16>(p->spawnIndex * 8);
    // Hidden until the stagger stage shows it; otherwise all three would appear at once.
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

} // namespace

extern "C" {

/* ---- Behaviours ---- */

void BattleAnim_InitEffect65Overlay(Particle* p) {
    OverlayPlaceOnScreen(p);
    const s16 move = BattleAnim_GetQueuedMoveId();
    // Move 77 gets colours 59 and 0, move 79 gets 51 and 8, and any other move gets 23 and 8.
    const u16 prim = move == 77 ? 59 : move == 79 ? 51 : 23;
    const u16 env = move == 77 ? 0 : 8;
    ParticleGfx_RecolorPrim(p, prim);
    ParticleGfx_RecolorEnv(p, env);
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

// Fades in from the alpha 0 left by the set-up; at 4 a step, 255 is reached on the 64th step.
// There is no closing stage that marks the particle inactive, so the layer is left to the
// clean-up.
void BattleAnim_RunMove147PowderMoveOverlay(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitEffect65Overlay, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 255, 4); });
}

void BattleAnim_InitEffect28Overlay(Particle* p) {
    OverlayPlaceOnScreen(p);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

// Stops at 180 rather than 255, which keeps the layer translucent. At 8 a step from 0 this takes
// 23 steps, the last one shortened to land on 180.
void BattleAnim_RunGasAttack(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitEffect28Overlay, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 180, 8); });
}

void BattleAnim_RunPsychedelicOverlay(Particle* p) {
    Particle_RunStages(
        p,
        [&] {
            // Without a display context the set-up ends the particle.
            BattleAnim_CallbackStart95To97End62And63Fade_Init(p);
        },
        [&] {
            // byteParam0 is the background number. 0 and 1 fade to half alpha, while 2 and 4 take
            // the slow climb in the last branch.
            if (p->byteParam0 < 2) {
                Particle_ApproachPrimAlphaThenAdvance(p, 128, 8);
            } else if (p->byteParam0 == 3) {
                // A step of 255 reaches full alpha at once. Move 101's hit uses this number, so
                // its layer does not repeat the slow fade-in of the use.
                Particle_ApproachPrimAlphaThenAdvance(p, 255, 255);
            } else {
                Particle_ApproachPrimAlphaThenAdvance(p, 255, 4);
            }
        });
}

// Fades in to the low byte of param0 by byteParam2 a step, holds for 32, then fades out by 10 a
// step and ends. With 255 and 32, a climb from 0 takes 8 steps, and the way back from 255 takes
// 26.
void BattleAnim_RunMove093Move094HitEffect(Particle* p) {
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, 2); },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, static_cast<u8>(p->param0 & 0xFF), p->byteParam2); },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, 32); }, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 10); })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStart127And128Desc39_Init(Particle* p) {
    OverlayDesc58Setup(p, 0.1f, 2.0f, 0.0625f);
}

void BattleAnim_CallbackStart127And128Desc39ScaleFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_CallbackStart127And128Desc39_Init, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            // Runs on every call of this stage, so the particle keeps growing toward its target
            // while it fades.
            Particle_ApproachScaleTarget(p);
            // param0 held the stagger earlier and serves here as the hold time; the fade only runs
            // on calls where the countdown reports zero.
            if (Particle_DecrementParam0ToZero(p)) {
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 16);
            }
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStart132Desc39Rise_InitParticle(Particle* p) {
    OverlayDesc58Setup(p, 0.01f, 0.5f, 0.05f);
}

// Grows and rises by 1 a step while param0 counts down, then speeds upward while fading. Growth
// from 0.01 to 0.5 at 0.05 a step takes 10 steps.
void BattleAnim_CallbackStart132Desc39DelayedRiseFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_CallbackStart132Desc39Rise_InitParticle, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            Particle_ApproachScaleTarget(p);
            Particle_AddMotionOffsetYScaled(p, 1.0f);
            if (Particle_DecrementParam0ToZero(p)) {
                // The previous countdown left param0 at zero, so it is reloaded before the next
                // stage counts it down. Sixteen steps match the fade there: 255 at 16 a step
                // reaches 0 on the 16th.
                p->param0 = 16;
                Particle_AdvanceLifecycle(p);
            }
        },
        [&] {
            Particle_ApproachStepMagnitude(p, 4.0f, 0.5f);
            Particle_AddMotionOffsetYScaled(p, p->stepMagnitude);
            // Uses the form that does not advance, so the countdown below is the only thing that
            // ends this stage.
            Particle_ApproachPrimAlpha(p, 0, 16);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        })
        .Otherwise(Particle_MarkInactive);
}

/* ---- Entries: overlays and fill-screen layers ---- */

void ParticleEffect_RegisterParticleNodes(void) {
    BattleAnim_Emit({8, BattleAnim_RunMove147PowderMoveOverlay, 1, 51, 24});
    BattleAnim_Emit({8, BattleAnim_RunMove147PowderMoveOverlay, 1, 50, 24});
    // Passes a fixed 100 where OverlayGasScreen passes the current anchor, and releases single
    // puffs with a repeat count of 20 at interval 3 instead of fifteen together.
    BattleAnim_Emit({0, BattleAnim_PowderCloudScaleMotion, 1, 71, 16, 100, 0, 0, 0, 20, 3});
}

void BattleAnim_InitializeMove114Move139Move108Use(void) {
    OverlayGasScreen(28);
}

void BattleAnim_InitializeMove123Use(void) {
    OverlayGasScreen(30);
}

void BattleAnim_InitializeMove054Use(void) {
    OverlayGasScreen(29);
}

void BattleAnim_InitializeMove138Use(void) {
    OverlayPsychedelicRound(0, BattleAnim_RunMove138UseEffect);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 51);
}

void BattleAnim_InitializeMove138Hit(void) {
    OverlayPsychedelicRound(1, BattleAnim_CallbackInitModelAnimWait);
}

void BattleAnim_InitializeMove096Use(void) {
    BattleAnim_Emit({0, BattleAnim_RunPsychedelicOverlay, 1, 0, 12, 4});
}

void BattleAnim_InitializeMove101Use(void) {
    BattleAnim_Emit({0, BattleAnim_RunPsychedelicOverlay, 1, 0, 12, 2});
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 0);
    // Background 2 climbs by 4 a step, so a climb from 0 to 255 takes 64 steps; the delay holds
    // the next spawn back for that long.
    BattleAnim_AddSpawnDelay(64);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 2, 16, 8);
}

void BattleAnim_InitializeMove101Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 2, 16, 8);
    BattleAnim_SpawnOwnerTintRampDetach(4, 8, 255, 0, 8);
    BattleAnim_Emit({0, BattleAnim_RunPsychedelicOverlay, 1, 0, 12, 3});
    OverlayHitSparks();
}

void BattleAnim_CreateDrainingMoveOverlay(void) {
    u8 colour = 0;
    u8 layer = 0;
    switch (BattleAnim_GetQueuedMoveId()) {
    case 71:
        colour = 55;
        layer = 11;
        break;
    case 72:
        colour = 31;
        layer = 12;
        break;
    case 141:
        colour = 6;
        layer = 13;
        break;
    default:
        // Any other queued move leaves before the first spawn, so neither the tint nor the layer
        // is created.
        return;
    }
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, colour);
    OverlayFillScreen(12, 128, layer, 26, 32);
}

void BattleAnim_InitializeMove094Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 5, 0);
    // Layer bytes 8 and 24 are the same pair the move's hit entry gives to OverlayFocusHit; move
    // 93 uses 7 and 23 in both places.
    OverlayFillScreen(12, 255, 8, 24, 5);
    BattleAnim_SpawnOwnerTintPulseDetach(50, 1, 8, 0, 255, 32);
    BattleAnim_SpawnWhiteHueChange(50, 1, 32, 8, 255);
}

void BattleAnim_InitializeMove093Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 6, 0);
    OverlayFillScreen(12, 255, 7, 23, 6);
    BattleAnim_SpawnWhiteHueChange(50, 1, 32, 8, 255);
    BattleAnim_SpawnOwnerTintPulseDetach(50, 1, 8, 0, 255, 32);
}

void BattleAnim_InitializeMove094Hit(void) {
    OverlayFocusHit(8, 24);
}

void BattleAnim_InitializeMove093Hit(void) {
    OverlayFocusHit(7, 23);
}

void BattleAnim_InitializeMove116Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6);
    OverlayFillScreen(12, 128, 10, 26, 4);
    BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 3);
    // The two emitters start one apart and cover the same span: 14 repeats at interval 4 and 7 at
    // interval 8 both make 56.
    BattleAnim_Emit({60, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 62, 17, 7, 0, 51, 7, 14, 4});
    BattleAnim_Emit({61, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 62, 17, 7, 0, 51, 7, 7, 8});
}

void BattleAnim_InitializeMove117Move099UseSequence(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6);
    OverlayFillScreen(12, 128, 10, 26, 32);
}

void BattleAnim_InitializeMove076Use2(void) {
    OverlayFillScreen(9, 190, 6, 21, 2);
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 4);
    BattleAnim_InitializeMove076UseSequence();
}

void BattleAnim_InitializeMove127Use(void) {
    OverlayFillScreen(12, 255, 0, 14, 8);
    // Added after the fill-screen layer, so only the water starts 4 later.
    BattleAnim_AddSpawnDelay(4);
    OverlayWaterFades(BattleAnim_CallbackSharedAnimatedVerticalFade, 14, 2, 3, 16, 4, 5, 8);
}

void BattleAnim_InitializeMove057UseSpray(void) {
    BattleAnim_AddSpawnDelay(65);
    OverlayWaterFades(BattleAnim_CallbackSharedAnimatedVerticalFade, 7, 2, 8, 32, 4, 10, 8);
}

void BattleAnim_StartEffect127Descriptor39ScaleFade(void) {
    BattleAnim_Emit({0, BattleAnim_CallbackStart127And128Desc39ScaleFade, 3, 58, 2, 0, 8, 69});
}

void BattleAnim_StartEffect128Descriptor39ScaleFade(void) {
    BattleAnim_Emit({0, BattleAnim_CallbackStart127And128Desc39ScaleFade, 3, 58, 2, 0, 8, 71});
}

void ParticleEffect_CreateDual(void) {
    BattleAnim_Emit({0, BattleAnim_CallbackStart132Desc39DelayedRiseFade, 3, 58, 2, 0, 8, 70});
    // With the set-up's stagger the first group starts at 0, 8 and 16 and this one at 16, 24 and
    // 32, so the groups overlap by one particle.
    BattleAnim_Emit({16, BattleAnim_CallbackStart132Desc39DelayedRiseFade, 3, 58, 2, 0, 8, 70});
}

void ParticleEffect_CreateSmoke(void) {
    BattleAnim_Emit({0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 0, 6});
}

// Emits the same particle as ParticleEffect_CreateSmoke; the only difference is a spawn delay of
// 16 instead of 0.
void ParticleEffect_CreateSmokeHighPriority(void) {
    BattleAnim_Emit({16, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 0, 6});
}

void BattleAnim_InitializeScreenMove(void) {
    BattleAnim_Emit({0, BattleAnim_InitializeParticleModel, 1, 0, 11, 0, 30, 30});
    // The model starts first and the sparkles and tints follow 15 later. The delay is added even
    // for moves that match no branch below, which get the model alone.
    BattleAnim_AddSpawnDelay(15);
    const s16 move = BattleAnim_GetQueuedMoveId();
    if (move == 112) {
        BattleAnim_Emit({0, BattleAnim_RunSparkleHit, 4, 68, 11, 0, 0, 24, 5, 8, 16});
    } else if (move == 113 || move == 115) {
        BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 30);
        BattleAnim_SpawnOwnerTintPulseDetach(0, 0, 8, 0, 255, 48);
        BattleAnim_Emit(
            {0, BattleAnim_RunSparkleHit, 8, 68, 11, 0, 0, static_cast<u8>(move == 113 ? 23 : 0), 5, 8, 16});
        BattleAnim_SpawnWhiteHueChange(0, 1, 32, 8, 255);
    }
}

} // extern "C"
