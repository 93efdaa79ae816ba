/*
 * Steps the electric particles through a set-up stage, a growing stage and a fading stage, then
 * detaches them. Each callback passes its own set-up function either to one of three shared
 * runners or straight to Particle_RunStages, which picks the stage from the particle's lifecycle.
 * Set-up leaves scale, scale target, rotation and colours in the particle, and the later stages
 * work from those values, so nothing is kept between calls outside the particle. Every set-up ends
 * by advancing the lifecycle; without that it would run again and add its rotations twice. No
 * set-up writes param0, so the growing time is whatever the particle arrived with.
 */
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/contact_effects_shared.h"
#include "game/battle/effects/electric_effects.h"
#include "game/math/vector_math.h"

namespace {

// The cast wraps large rolls: a roll of 0x9000 out of 0x10000 becomes -0x7000, which is the same
// angle in sixteen bits.
s16 BoltRand(u32 n) {
    return static_cast<s16>(ParticleMath_RandomRange(n));
}

// Sprays point up and fan out over sixteen rolls 0x800 apart.
void BoltSprayRotation(Particle* p) {
    Particle_AddRotationX(p, static_cast<s16>(0xC000));
    // The sum passes 0x10000 and wraps on the cast: a roll of 0 gives -0x4000, 8 gives 0 and 15
    // gives 0x3800, so the fan covers half a turn.
    Particle_AddRotationZ(p, static_cast<s16>(0xC000 + 0x800 * BoltRand(16)));
}

// A bolt stands at its spawn's eighth of a turn, waits a frame per index past 1, grows for param0 frames toward its
// scale target, then fades; it turns 1024 a frame all along.
void BoltRun(Particle* p, void (*setup)(Particle*)) {
    Particle_RunStages(
        p, setup,
        [&] {
            // Set-up hid the particle, so it stays unseen until the tick reports that its delay
            // has run out.
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->spawnIndex) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_ApproachScaleTarget(p);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 64); })
        .Otherwise(Particle_DisableAndDetach);
    // The result of the stages is not tested here, so turn and move are applied on every call, the
    // set-up and waiting frames included. At 1024 a frame a full turn takes 64 frames.
    Particle_AddRotationY(p, 1024);
    Particle_MoveAlongRotationXYZAlt(p);
}

// Shared by both bolt set-ups; step is the speed along the rotation, while the growth step is
// fixed at 0.1.
void BoltSetup(Particle* p, f32 step, s32 pitchHalfRange, f32 target) {
    Particle_SetPosOffsetYScaled(p, 15.0f);
    Particle_SetScaleScaled(p, 0.1f);
    Particle_SetScaleTarget(p, target);
    Particle_SetScaleStep(p, 0.1f);
    Particle_SetStepMagnitudeScaled(p, step);
    // The pitch falls between plus and minus pitchHalfRange: for 0x4000 the roll is 0 to 0x7FFF,
    // giving 0x4000 down to -0x3FFF. A half range above 0x4000 could roll past what s16 holds.
    Particle_AddRotationX(p, static_cast<s16>(pitchHalfRange - BoltRand(static_cast<u32>(2 * pitchHalfRange))));
    // Eight spawn indices fill the circle; index 8 wraps back to the angle of index 0.
    Particle_AddRotationY(p, static_cast<s16>(p->spawnIndex * 0x2000));
    ContactPair(p, p->byteParam1);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Grows toward its scale target while param0 counts down, fades by `fade`, detaches; moves along its rotation.
void BoltRunSpray(Particle* p, void (*setup)(Particle*), s32 fade) {
    // The result is false once the fallback has detached the particle, and the early return then
    // keeps the motion below off it.
    const bool stageRan = Particle_RunStages(
                              p, setup,
                              [&] {
                                  // Growth belongs to this stage alone, so a short param0 leaves
                                  // the spray below its target and it fades at the size it
                                  // reached.
                                  Particle_ApproachScaleTarget(p);
                                  Particle_DecrementParam0ToZeroThenAdvance(p);
                              },
                              [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, static_cast<u8>(fade)); })
                              .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    Particle_MoveAlongRotationXYZAlt(p);
}

// The streams grow toward their target in every stage, not only while param0 runs.
void BoltRunStream(Particle* p, void (*setup)(Particle*), s32 fade) {
    const bool stageRan = Particle_RunStages(p, setup, Particle_DecrementParam0ToZeroThenAdvance, [&] {
                              Particle_ApproachPrimAlphaThenAdvance(p, 0, static_cast<u8>(fade));
                          }).Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // Placed after the stages so that it also runs during the fade; a stream can therefore still
    // be growing while it disappears.
    Particle_ApproachScaleTarget(p);
    Particle_MoveAlongRotationXYZAlt(p);
}

// Here speed is the scale added per frame, not movement. From 0.5 to 2.0 at 0.2, growth needs
// eight frames.
void BoltSetGrowth(Particle* p, f32 scale, f32 target, f32 speed) {
    Particle_SetScaleScaled(p, scale);
    Particle_SetScaleTarget(p, target);
    Particle_SetScaleStep(p, speed);
}

} // namespace

/* ---- Bolts ---- */

void BattleAnim_SetupDelayedRisingColumnFade(Particle* p) {
    // A step of 0 leaves the bolt standing where it spawned, although the runner calls the move
    // every frame.
    BoltSetup(p, 0.0f, 0x4000, 3.0f);
}

void BattleAnim_RunDeterministicRotatingBoltOfLightning(Particle* p) {
    BoltRun(p, BattleAnim_SetupDelayedRisingColumnFade);
}

void BattleAnim_SetupDelayedRisingColumnRandomScale(Particle* p) {
    // Each particle draws its own speed between 0 and 1, so these bolts drift apart. The pitch
    // range is narrower and the target larger than for the standing bolts.
    BoltSetup(p, MathUtil_Random_ZeroOne(), 0x3000, 3.5f);
}

void BattleAnim_RunRandomRotatingBoltOfLightning(Particle* p) {
    BoltRun(p, BattleAnim_SetupDelayedRisingColumnRandomScale);
}

void BattleAnim_SetupStrongElectricSpark(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    // Gives -0x4000 to 0x3FFF, a quarter turn either way.
    Particle_AddRotationX(p, static_cast<s16>(BoltRand(0x8000) - 0x4000));
    Particle_AddRotationY(p, BoltRand(0x10000));
    Particle_AddRotationZ(p, static_cast<s16>(BoltRand(2048) - 1024));
    // The scatter of 0 to 9 units follows the rotation built so far, so it has to come before the
    // quarter turn below, which is meant for the shape and not for the direction of the offset.
    Particle_AddPositionFromRotationTemplate1(p, static_cast<f32>(BoltRand(10)));
    Particle_AddRotationX(p, 0x4000);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStart18And73Desc11ScatterRise(Particle* p) {
    const bool stageRan =
        Particle_RunStages(p, BattleAnim_SetupStrongElectricSpark, Particle_DecrementParam0ToZeroThenAdvance, [&] {
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 64);
        }).Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // The target is given here because the set-up stores none. From 0.05 at 0.05 a frame, full
    // size takes 19 frames. The set-up leaves the step magnitude alone as well, so the move uses
    // the value the particle already has.
    Particle_ApproachScale(p, 1.0f, 0.05f);
    Particle_MoveAlongRotationXYZAlt(p);
}

void BattleAnim_SetupMove087Move085UseEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.1f);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    BattleAnim_ApplyMove087Move085UseRadialOffset(p);
    // The pair is fixed at 23; byte parameter 1 has no say here, unlike in the other set-ups.
    ContactPair(p, 23);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove087Move085UseEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove087Move085UseEffect,
        [&] {
            // Growing from 0.1 to 4.0 takes eight frames; a smaller param0 cuts it short.
            Particle_ApproachScale(p, 4.0f, 0.5f);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] {
            // Scale is stepped before the test so that both shrink and fade run every frame; the
            // particle moves on when both report that they have arrived.
            const s32 shrunk = Particle_ApproachScale(p, 0.1f, 0.5f);
            if ((Particle_ApproachPrimAlpha(p, 0, 32) & shrunk) != 0) {
                Particle_AdvanceLifecycle(p);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- Sprays and streams ---- */

void BattleAnim_SetupSharedDirectionalSprayFade(Particle* p) {
    BoltSetGrowth(p, 0.5f, 2.0f, 0.2f);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    BoltSprayRotation(p);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackSharedDirectionalSprayFade(Particle* p) {
    BoltRunSpray(p, BattleAnim_SetupSharedDirectionalSprayFade, 64);
}

void BattleAnim_SetupDirectionalSprayScaledFade(Particle* p) {
    // The target lies between 1 and 6. At 0.2 a frame the smallest needs three frames and the
    // largest 28, so param0 may well end the growth first.
    BoltSetGrowth(p, 0.5f, 1.0f + 5.0f * MathUtil_Random_ZeroOne(), 0.2f);
    Particle_SetStepMagnitudeScaled(p, 4.0f * MathUtil_Random_ZeroOne());
    BoltSprayRotation(p);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackSharedDesc13DirSprayScaledFade(Particle* p) {
    BoltRunSpray(p, BattleAnim_SetupDirectionalSprayScaledFade, 64);
}

void BattleAnim_SetupMove084OuterJolts(Particle* p) {
    BoltSetGrowth(p, 0.1f, 1.4f, 0.1f);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    BoltSprayRotation(p);
    // Moves the jolt 150 units out along its fanned rotation. The flip comes afterwards, as
    // flipping first would change the direction the offset reads.
    Particle_AddPositionFromRotationTemplate1(p, 150.0f);
    Particle_FlipRotationZ(p);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStart59End28DirStreamFade(Particle* p) {
    // Fading by 16 takes 16 frames from full alpha, against four for the callbacks that fade by
    // 64.
    BoltRunStream(p, BattleAnim_SetupMove084OuterJolts, 16);
}

void BattleAnim_SetupUnregisteredStraightDirStreamFade(Particle* p) {
    BoltSetGrowth(p, 0.1f, 1.4f, 0.1f);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    // A single pitch with no random roll: particles that start with equal rotation all land on the
    // same line.
    Particle_AddRotationX(p, static_cast<s16>(0xC000));
    Particle_AddPositionFromRotationTemplate1(p, 150.0f);
    Particle_FlipRotationZ(p);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackUnregisteredStraightStreamFade(Particle* p) {
    BoltRunStream(p, BattleAnim_SetupUnregisteredStraightDirStreamFade, 16);
}

void BattleAnim_SetupEnd28Desc10UpwardBurstFade(Particle* p) {
    BoltSetGrowth(p, 0.1f, 2.0f, 0.1f);
    Particle_FlipRotationZ(p);
    // Both offsets run from -50 to 49, while the height is fixed at 200.
    const f32 x = static_cast<f32>(BoltRand(100) - 50);
    const f32 z = static_cast<f32>(BoltRand(100) - 50);
    Particle_SetPosition(p, x, 200.0f, z);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEndEffect28StreamA(Particle* p) {
    BoltRunStream(p, BattleAnim_SetupEnd28Desc10UpwardBurstFade, 64);
}

void BattleAnim_SetupEnd28Desc10WideScatterBurstFade(Particle* p) {
    BoltSetGrowth(p, 0.1f, 2.0f, 0.1f);
    // The pitch runs from -0x1000 to -0x6FFF, so it stays on one side of level.
    Particle_AddRotationX(p, static_cast<s16>(-4096 - BoltRand(0x6000)));
    Particle_AddRotationY(p, BoltRand(0x10000));
    Particle_AddRotationZ(p, static_cast<s16>(BoltRand(2048) - 1024));
    Particle_AddPositionFromRotationTemplate1(p, 200.0f);
    // Added after the 200 unit offset, so it turns the shape without moving the spawn point.
    Particle_AddRotationX(p, static_cast<s16>(0xC000));
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEndEffect28StreamB(Particle* p) {
    BoltRunStream(p, BattleAnim_SetupEnd28Desc10WideScatterBurstFade, 64);
}
