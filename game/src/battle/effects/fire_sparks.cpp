/*
 * Runs two kinds of particle: sparks that grow, hold and fade, and flames set on a circle around a
 * participant. The sparks share one stage list and differ in size, hold time and what is added
 * after the stages. The ring flames share one setup that gives each its angle by spawn index, and
 * their callbacks then keep them on the circle while they are rendered.
 */
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/fire_fx_internal.h"

/* The expanding hit sparks and the flame rings under a participant. */

namespace {

// Has to match the number of flames emitted for an even ring. Neighbours are 3640 apart; index 17
// gives 61895, which wraps to -3641 as s16 and is the same angle, and index 18 would fall on index
// 0.
constexpr s32 kFireRingFlames = 18;

// The spark of the expanding family: grows to `target`, holds `hold` frames (0: none), fades and detaches.
void FireSparkStages(Particle* p, f32 target, f32 step, s16 hold) {
    Particle_RunStages(
        p, BattleAnim_SetupExpandingHitSpark, [&] { Particle_ApproachScaleThenAdvance(p, target, step); },
        [&] {
            // A hold of 0 skips the delay timer, but the stage still takes its turn between
            // growing and fading.
            if (hold == 0) {
                Particle_AdvanceLifecycle(p);
            } else {
                Particle_TickDelayAndAdvanceLifecycle(p, hold);
            }
        },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 32, 8); })
        .Otherwise(Particle_DisableAndDetach);
}

void FireRingSetup(Particle* p, f32 scale) {
    Particle_SetScaleScaled(p, scale);
    Particle_AddPosOffsetYScaled(p, 10.0f);
    Particle_SetMotionStepYScaled(p, 1.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 255);
    Particle_DisableRendering(p);
    // The flames share the circle by their spawn index.
    Particle_SetRotationStepY(p, static_cast<s16>(p->spawnIndex * 0x10000 / kFireRingFlames));
    Particle_SetParam0(p, static_cast<s16>(3 * p->spawnIndex));
    Particle_AdvanceLifecycle(p);
}

} // namespace

/* ---- Expanding sparks ---- */

void BattleAnim_SetupExpandingHitSpark(Particle* p) {
    Particle_AddPositionOffsetAlongRotationYPlus180(p, 33.0f);
    Particle_SetScaleScaled(p, 0.67f);
    // Here byte parameter 1 is the colour itself, not a flame variant.
    ParticleGfx_RecolorPrim(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunExpandingHitSpark(Particle* p) {
    FireSparkStages(p, 6.67f, 0.67f, 0);
}

void BattleAnim_RunMove060HitSparkDrift(Particle* p) {
    FireSparkStages(p, 8.0f, 1.0f, 8);
    // Outside the stages, so the spark spins while it grows, holds and fades: 4096 is a sixteenth
    // of a turn.
    Particle_AddRotationZ(p, 4096);
}

void BattleAnim_CallbackUnusedGrowFadeVariant(Particle* p) {
    FireSparkStages(p, 8.0f, 1.0f, 8);
    Particle_AddRotationZ(p, 4096);
    // On one frame in four the colour from the setup is replaced by a random one.
    if (gBattleAnimQueue.particleFrameMod4 == 0) {
        ParticleGfx_RecolorPrimFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
    }
}

/* ---- Flames circling under a participant ---- */

void BattleAnim_SetupOscillatingFlameUnderneathVorplin(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetMotionStepYScaled(p, 2.0f);
    // The cast keeps the angle: 0xC000 becomes -16384, the same point on the circle.
    Particle_SetRotationStepY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 255);
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunOscillatingFlameUnderneathVorplin(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupOscillatingFlameUnderneathVorplin, [&] { BattleAnim_StaggerThenShow(p, 0, 16); },
        [&] {
            // Motion and fades share this one stage, so nothing moves before the flame is shown.
            Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
            Particle_ApproachScale(p, 1.0f, 0.1f);
            Particle_ApplyMotionStepY(p);
            Particle_UpdateRotatingVelocityXZ(p, 10.0f, 2048);
            Particle_ApproachPrimGreen(p, 0, 4);
            Particle_ApproachEnvRed(p, 0, 4);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 24);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_SetupMove083Flame(Particle* p) {
    FireRingSetup(p, 0.5f);
}

void BattleAnim_Move083ParticleUpdate(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove083Flame, [&] { BattleAnim_StaggerThenShow(p, 0, 0); }).Otherwise([&] {
        // The ring stays until the move's effects are cleaned up.
        Particle_ApproachScale(p, 1.0f, 0.1f);
    });
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_UpdateRotatingVelocityXZ(p, 50.0f, 0);
    }
}

void BattleAnim_SetupUnusedVariant2(Particle* p) {
    FireRingSetup(p, 1.0f);
}

void BattleAnim_CallbackUnusedVariant2(Particle* p) {
    // Stages are chosen by hand. The setup must advance the lifecycle, or its height offset would
    // be added again on each call.
    if (p->lifecycle == 1) {
        BattleAnim_SetupUnusedVariant2(p);
    } else {
        Particle_EnableRendering(p);
    }
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_UpdateRotatingVelocityXZ(p, 50.0f, 0);
    }
}
