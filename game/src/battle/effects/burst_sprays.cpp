/*
 * Plays burst and charge particles as small per-frame state machines. A callback runs its set-up
 * while the lifecycle is 1, and the set-up ends by advancing the lifecycle so that the next call
 * reaches the first stage. Emitters pass a child callback to the burst helper and then retire, and
 * the children carry their own motion from there. The field param0 changes meaning along the way:
 * a placement choice, a start delay that grows with the spawn index, or a count of remaining
 * steps. Staggered particles start hidden, and their movement waits until rendering is on.
 */
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/fire_fx_internal.h"

#include <algorithm>

/* Burst emitters throwing arcs of children, the growing disc and the charge spiral. */

namespace {

// This count is loaded into param0 and run down while one child goes out per call; the other two
// are passed as the size of a single burst.
constexpr s16 kBurstDesc50Children = 6;
constexpr s16 kBurstDesc26Children = 5;
constexpr s16 kBurstQiChildren = 5;

} // namespace

/* ---- Descriptor-50 burst ---- */

void BattleAnim_CallbackDesc50BurstEmitter_InitParticle(Particle* p) {
    // On entry param0 selects the emission point, so it has to be read before the countdown
    // overwrites it below. A value outside 0 to 3 keeps the position the particle already has.
    switch (p->param0) {
    case 0:
        Particle_SetPosition(p, 0.0f, -5.0f, -10.0f);
        break;
    case 1:
        Particle_SetPosition(p, 0.0f, 8.0f, 8.0f);
        break;
    case 2:
        Particle_SetPosition(p, 0.0f, 3.0f, 0.0f);
        break;
    case 3:
        Particle_SetPosition(p, 0.0f, -3.0f, 5.0f);
        break;
    default:
        break;
    }
    Particle_SetParam0(p, kBurstDesc50Children);
    Particle_AdvanceLifecycle(p);
}

// The burst is spread over time: one child leaves per call until param0 has run out, and then the
// emitter goes inactive.
void BattleAnim_CallbackDescriptor50BurstEmitter(Particle* p) {
    Particle_RunStages(p, BattleAnim_CallbackDesc50BurstEmitter_InitParticle, [&] {
        BattleAnim_EmitParticleBurst(p, BattleAnim_CallbackDescriptor50BurstChild, BattleAnim_ParticleDescriptor(80),
                                     1);
        Particle_DecrementParam0ToZeroThenAdvance(p);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackDesc50BurstChild_InitParticle(Particle* p) {
    const s32 pitch = ParticleMath_RandomSignedOffset(4096, -8192);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationRandomSignedYWithHalfTurn(p, 4096);
    Particle_SetScaleScaled(p, 0.05f);
    Particle_SetScaleTarget(p, 0.25f);
    Particle_SetScaleStep(p, 0.02f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetParam0(p, 8);
    // The random part varies the throw in quarter steps: a roll of 3 gives 2.75. The motion step
    // is built from the rotation and this magnitude, so both must be set before it.
    Particle_SetStepMagnitudeScaled(p, 2.0f + 0.25f * static_cast<f32>(ParticleMath_RandomRange(8)));
    Particle_SetMotionStepFromRotationXY(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackDescriptor50BurstChild(Particle* p) {
    Particle_RunStages(p, BattleAnim_CallbackDesc50BurstChild_InitParticle, [&] {
        // The opacity change waits for the 8 counts in param0, while the frame animation runs from
        // the start and decides when the child ends.
        if (Particle_DecrementParam0ToZero(p) != 0) {
            Particle_ApproachPrimAlpha(p, 100, 16);
        }
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 1, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
    if (Particle_IsRunning(p) != 0) {
        Particle_ApproachScaleTarget(p);
        // One component of the motion step drops by 0.1 down to a floor of -1.5 before the step is
        // applied, so the throw bends instead of running straight.
        Particle_MotionStep_DecrementXUntilAtMost_0B050(p, -1.5f, 0.1f);
        Particle_ApplyMotionStep(p);
    }
}

/* ---- Move-140 sparks and the move-76 disc ---- */

void BattleAnim_SetupMove140UseEffect2(Particle* p) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetScaleScaled(p, 0.5f);
    // The roll covers a full turn. Values from 0x8000 up wrap to negative in the cast but keep the
    // same angle: 0xC000 becomes -0x4000.
    Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_AddRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_SetStepMagnitudeScaled(p, 0.75f);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove140UseEffect2(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove140UseEffect2, [&] {
        Particle_ApproachPrimAlpha(p, 128, 8);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove076UseEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    Particle_AddPosOffsetYScaled(p, 5.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 64);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove076UseEffect(Particle* p) {
    // Set-up takes a call of its own, so growth and brightening begin on the following one.
    if (p->lifecycle == 1) {
        BattleAnim_SetupMove076UseEffect(p);
        return;
    }
    // No end of its own: the disc lasts until the effects are cleaned up.
    Particle_ApproachScale(p, 8.0f, 0.1f);
    // Starting from 64, the opacity reaches 255 after 48 steps of 4 and then stays there.
    Particle_ApproachPrimAlpha(p, 255, 4);
}

/* ---- Descriptor-26 burst ---- */

void BattleAnim_CallbackDesc26BurstEmitter_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetVelocityRandomDirection(p, 100.0f);
    // Adding 1 gives the first emitter, with index 0, a delay of one count; later ones wait one
    // count more per index.
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex + 1));
    ParticleGfx_RecolorPrim(p, 8);
    ParticleGfx_RecolorEnv(p, 51);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackDescriptor26BurstEmitter(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_CallbackDesc26BurstEmitter_InitParticle, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // The call that finishes the frame run also advances the lifecycle, so the burst goes
            // out once, after the emitter's own animation is over.
            if (Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 15, 2, 1, 1) != 0) {
                BattleAnim_EmitParticleBurst(p, BattleAnim_CallbackDescriptor26BurstChild,
                                             BattleAnim_ParticleDescriptor(39), kBurstDesc26Children);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_CallbackDesc26BurstChild_InitParticle(Particle* p) {
    Particle_SetPrimColor(p, 220, 255, 255);
    ParticleGfx_RecolorEnv(p, 51);
    // The growth by spawn index is not multiplied by the size scale.
    Particle_SetScale(p, 0.5f + static_cast<f32>(p->spawnIndex) * sBurstEffectFactors.desc26Growth);
    Particle_SetStepMagnitudeScaled(p, 2.0f);
    // For small indices the exclusive-or equals 255 minus 32 per index, so the five children fade
    // along the line: 255, 223, 191, 159, 127. From index 8 the product no longer fits a byte and
    // the pattern repeats.
    Particle_SetPrimAlpha(p, static_cast<u8>((32 * p->spawnIndex) ^ 0xFF));
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex + 1));
    // Frame 15 is the last one the emitter played, so the child takes over the image where the
    // emitter stopped.
    Particle_SetTextureFrame(p, 15);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// The child flies toward the shared scratch position B in two legs: a slow start that speeds up,
// then a fast leg at fixed speed. That position must still hold the destination when the second
// leg is aimed, because it is read again there.
void BattleAnim_CallbackDescriptor26BurstChild(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_CallbackDesc26BurstChild_InitParticle,
        [&] {
            if (BattleAnim_StaggerThenShow(p, 0, 0) != 0) {
                ParticleMath_ScaleDirectionToLength(&p->motionStep, &p->motionOffset,
                                                    &gBattleAnimQueue.battleAnimScratchPositionB, p->stepMagnitude);
            }
        },
        [&] {
            // The step multiplies up on successive calls, so a length of 2 goes to 3, 4.5 and 6.75
            // before the second leg replaces it.
            Particle_ScaleMotionStep(p, 1.5f);
            if (Particle_TickDelayAndAdvanceLifecycle(p, 4) != 0) {
                Particle_SetStepMagnitudeScaled(p, 10.0f);
                const s32 steps = ParticleMath_ScaleDirectionToLength(
                    &p->motionStep, &p->motionOffset, &gBattleAnimQueue.battleAnimScratchPositionB, p->stepMagnitude);
                // The step count returned by the aiming call becomes the lifetime of the last leg,
                // which ties the child's end to the distance it has to cover.
                Particle_SetParam0(p, static_cast<s16>(steps));
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.1f, 0.02f);
            Particle_ApproachPrimRed(p, 255, 4);
            Particle_ApproachEnvRed(p, 255, 8);
            Particle_ApproachEnvGreen(p, 255, 8);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        })
        .Otherwise(Particle_DisableAndDetach);
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_ApplyMotionStep(p);
    }
}

void BattleAnim_SetupUnusedGrowingSparkVariant(Particle* p) {
    // The factor is 0.75 at index 0 and reaches its cap of 1 at index 5. Start size, target and
    // step are multiplied by it, so smaller sparks grow in proportion to larger ones.
    const f32 a = std::min(1.0f, static_cast<f32>(p->spawnIndex + 15) / 20.0f);
    Particle_SetScaleScaled(p, a);
    Particle_SetScaleTarget(p, 8.0f * a);
    Particle_SetScaleStep(p, a * sBurstEffectFactors.sparkStepFactor);
    Particle_AddPosOffsetYScaled(p, 10.0f);
    Particle_SetTextureFrame(p, 15);
    ParticleGfx_RecolorPrim(p, 8);
    ParticleGfx_RecolorEnv(p, 51);
    Particle_SetPrimAlpha(p, 255);
    Particle_SetParam0(p, static_cast<s16>(8 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackUnusedGrowingSparkVariant(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedGrowingSparkVariant, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, 12); },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 32, 32); })
        .Otherwise(Particle_DisableAndDetach);
    // Growth and the loss of green and blue wait for the delay to end; otherwise a late spark
    // would appear already part-way through its change.
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_ApproachScaleTarget(p);
        Particle_ApproachEnvGreen(p, 0, 16);
        Particle_ApproachEnvBlue(p, 0, 8);
    }
}

/* ---- The charge spiral ---- */

void BattleAnim_SetupQiCharge(Particle* p) {
    Particle_SetRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    const s32 r = ParticleMath_RandomSigned(40);
    // The extra 40 pushes the height away from zero on the side of its sign: a roll of 15 gives
    // 55, -10 gives -50 and 0 gives 40. The child set-up sets neither yaw nor this offset, so both
    // are rolled before the burst.
    Particle_SetMotionOffsetYScaled(p, static_cast<f32>(r + (r < 0 ? -40 : 40)));
    BattleAnim_EmitParticleBurst(p, BattleAnim_RunQiChargeChild, BattleAnim_ParticleDescriptor(68), kBurstQiChildren);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move076Move102BurstEmitter(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SetupQiCharge(p);
    } else {
        Particle_DisableAndDetach(p);
    }
}

void BattleAnim_SetupQiChargeChild(Particle* p) {
    Particle_SetStepMagnitudeScaled(p, 100.0f);
    Particle_SetMagnitudeStepScaled(p, 3.0f);
    Particle_SetMotionTargetYScaled(p, 2.0f);
    // A step of 1024 out of 65536 is a full turn in 64 calls.
    Particle_SetRotationStepY(p, 1024);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetScaleScaled(p, 0.5f - static_cast<f32>(p->spawnIndex) * sBurstEffectFactors.qiChargeShrink);
    // Opacity falls by 16 per index, giving 255, 239, 223, 207 and 191 over the five children.
    // With the smaller size and longer delay of later indices, this forms a tapering tail.
    Particle_SetPrimAlpha(p, static_cast<u8>((16 * p->spawnIndex) ^ 0xFF));
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex + 1));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunQiChargeChild(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupQiChargeChild, [&] { BattleAnim_StaggerThenShow(p, 0, 24); },
        [&] {
            // The child keeps its size until param0 has run out, then shrinks to nothing, and
            // reaching zero size is what ends it.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachScaleThenAdvance(p, 0.0f, 0.05f);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
    if (Particle_IsRenderingEnabled(p) != 0) {
        // The radius closes on the origin while the child winds around it.
        Particle_StepMagnitude_ApproachUsingMagnitudeStep(p, 0.0f);
        Particle_ApplyRotationStepY(p);
        Particle_AddVelocityXZFromRotationYViaHelpers(p);
        Particle_ApproachMotionOffsetY(p, 0.0f);
        Particle_ApproachEnvBlue(p, 255, 4);
        Particle_ApproachEnvGreen(p, 255, 4);
    }
}
