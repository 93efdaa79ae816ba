/*
 * Sand fans, falling grains and shards, scaling sparkles and a star burst, built from set-ups and
 * per-frame behaviours that Particle_RunStages drives by lifecycle. The fan grains share helpers
 * that split an angle among the emitted particles and keep a rise rate in the particle, and most
 * of them run through SandRun with a small parameter set. The sparkles share SparkleRun, which
 * handles the delay, growth and shrinking, while a callback moves the particle. Set-ups must store
 * rotation, step and delay before the later stages read them. The star burst is begun by an
 * emitter particle that spawns its children and then ends.
 */
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/contact_effects_shared.h"
#include "game/battle/effects/effect_entries.h"
#include "game/math/vector_math.h"

#include <iterator>

namespace {

// A fan's share of its spread per grain. A burst child carries param1 0: it is one grain.
s32 SandFanShare(const Particle* p, s32 spread) {
    // Treating 0 as 1 also avoids a division by zero. The division drops the remainder, so 0x3000
    // over 10 grains gives 1228 each.
    const s32 count = p->param1 != 0 ? p->param1 : 1;
    return spread / count;
}

// Starts at one edge and steps towards the other. With edge 6144, spread 0x3000 and 6 grains the
// share is 2048, giving 6144, 4096, 2048, 0, -2048 and -4096, so the far edge itself is not
// reached. The angle is added to the yaw the particle already has, so the fan follows its heading,
// and an edge of half the spread centres it.
void SandFanYaw(Particle* p, s32 edge, s32 spread) {
    Particle_AddRotationY(p, static_cast<s16>(edge - p->spawnIndex * SandFanShare(p, spread)));
}

// The rise rate lives in the motion target's height.
void SandSetRise(Particle* p, f32 base) {
    // The rate is drawn once per grain, between base and base + 0.5. The motion target is taken up
    // by this, so a sand particle cannot also use its height as a destination.
    Particle_SetMotionTargetYScaled(p, base + 0.5f * MathUtil_Random_ZeroOne());
}

// The stored rate was scaled when it was set, so it is added as it is, once per call.
void SandRise(Particle* p) {
    p->positionOffset.y += p->motionTarget.y;
}

// What differs between the fans that go through SandRun: growth, slowing, animation pace, and
// whether the outward motion goes on during the final fade.
struct SandGrain {
    f32 scaleGoal, scaleSpeed;
    f32 stepSpeed;
    s16 framePeriod;
    bool movesInEveryStage;
};

// Two stages follow the set-up: growing and slowing while the animation plays, then a fade to
// alpha 0 by 32 a frame. From 180 the fade takes 6 frames, from 100 it takes 4.
void SandRun(Particle* p, void (*setup)(Particle*), const SandGrain& g) {
    Particle_RunStages(
        p, setup,
        [&] {
            Particle_ApproachScale(p, g.scaleGoal, g.scaleSpeed);
            // The outward step eases down to 0.5 and not to 0. A start between 3 and 5 with a
            // speed of 0.25 needs 10 to 18 frames.
            Particle_ApproachStepMagnitude(p, 0.5f, g.stepSpeed);
            // With the flag off the outward motion belongs to this stage alone, so a fading grain
            // just rises; with it on, the block after the stages does the moving instead, and the
            // grain is never moved twice in a frame.
            if (!g.movesInEveryStage) {
                Particle_AddVelocityXZFromRotationY(p);
            }
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, g.framePeriod, 1);
        },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); })
        .Otherwise(Particle_MarkInactive);
    // Placed after the stages so that the rise covers both the animation and the fade; the test
    // keeps a grain that has just ended from being moved.
    if (Particle_IsRunning(p)) {
        SandRise(p);
        if (g.movesInEveryStage) {
            Particle_AddVelocityXZFromRotationY(p);
        }
    }
}

} // namespace

/* ---- Sand fans ---- */

void BattleAnim_SetupSmallSand(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    SandSetRise(p, 0.25f);
    // The edge is half the spread, which centres the fan; change the two together.
    SandFanYaw(p, 6144, 0x3000);
    Particle_SetStepMagnitudeScaled(p, 3.0f + 2.0f * MathUtil_Random_ZeroOne());
    ContactPair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 180);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunSmallSand(Particle* p) {
    // Grows from 0.25 to 0.75 by 0.025, which is 20 frames, and stops moving outward once the fade
    // begins.
    SandRun(p, BattleAnim_SetupSmallSand, {0.75f, 0.025f, 0.25f, 2, false});
}

void BattleAnim_SetupLargeSand(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    SandSetRise(p, 0.25f);
    SandFanYaw(p, 6144, 0x3000);
    Particle_SetStepMagnitudeScaled(p, 3.0f + 2.5f * MathUtil_Random_ZeroOne());
    ContactPair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 180);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunLargeSand(Particle* p) {
    // Unlike the small sand, this one keeps spreading while it fades, and its animation advances
    // at period 3 instead of 2.
    SandRun(p, BattleAnim_SetupLargeSand, {1.0f, 0.05f, 0.25f, 3, true});
}

void BattleAnim_SetupMove028UseEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    SandSetRise(p, 0.4f);
    // A third of the small sand's spread, and with a step of 5 to 7 below it makes a narrow, fast
    // jet.
    SandFanYaw(p, 2048, 4096);
    Particle_SetStepMagnitudeScaled(p, 5.0f + 2.0f * MathUtil_Random_ZeroOne());
    ContactPair(p, 50);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move028ParticleUpdate(Particle* p) {
    // One stage does everything, without SandRun: the step is not slowed, and the alpha falls from
    // 255 to 100 by 9 in about 18 frames while the animation plays. There is no separate fade, so
    // the grain vanishes when the animation ends.
    Particle_RunStages(p, BattleAnim_SetupMove028UseEffect, [&] {
        Particle_ApproachPrimAlpha(p, 100, 9);
        Particle_ApproachScale(p, 0.4f, 0.025f);
        SandRise(p);
        Particle_AddVelocityXZFromRotationY(p);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_InitSpreadingParticle(Particle* p) {
    Particle_SetScaleScaled(p, 0.4f);
    Particle_SetPosOffsetZRandomScaled(p, 10);
    SandSetRise(p, 0.25f);
    // The widest of the fans here, again with the edge at half the spread; the slow step of 1 to 2
    // keeps it close to its origin.
    SandFanYaw(p, 8192, 0x4000);
    Particle_SetStepMagnitudeScaled(p, 1.0f + MathUtil_Random_ZeroOne());
    ContactPair(p, 10);
    Particle_SetPrimAlpha(p, 100);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackSpreadingParticle(Particle* p) {
    // At 0.2 a frame the step comes down from 1 to 2 to its floor of 0.5 within 3 to 8 frames.
    SandRun(p, BattleAnim_InitSpreadingParticle, {0.75f, 0.025f, 0.2f, 2, false});
}

void BattleAnim_SetupMove028HitEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.3f);
    Particle_SetPosOffsetXRandomScaled(p, 10);
    Particle_SetPosOffsetYRandomScaledPlus(p, 5, 15);
    Particle_SetPosOffsetZRandomScaled(p, 10);
    // Here the step is the falling speed, at least 1.5 and different from grain to grain, so they
    // do not come down as a sheet.
    Particle_SetStepMagnitudeScaled(p, 1.5f + 0.1f * static_cast<f32>(ParticleMath_RandomRange(10)));
    // Staggers the grains by 2 frames: index 5 stays hidden for 10 frames before it starts to
    // fall.
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    ContactPair(p, 50);
    Particle_SetPrimAlpha(p, 255);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove028HitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove028HitEffect,
        [&] {
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.5f, 0.02f);
            Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, 1);
            Particle_ApproachPrimAlpha(p, 100, 6);
            // The fall decides when this stage ends; the animation call above it does not advance
            // the lifecycle and just loops until then.
            if (Particle_FallAtStepMagnitude(p) != 0) {
                Particle_AdvanceLifecycle(p);
            }
        })
        .Otherwise(Particle_MarkInactive);
}

/* ---- Ice shards ---- */

void BattleAnim_SetupMove058Move008Effect(Particle* p) {
    // Variant 1 makes smaller shards near the origin that fall at 0.4, variant 0 larger ones over
    // a wider area that fall at 1.0. Other values keep the scale, position and step the particle
    // came with, but still get the delay, colour and alpha below.
    if (p->byteParam1 == 1) {
        Particle_SetScaleScaled(p, 0.5f);
        Particle_SetRandomVelocityXYZ(p, 3, 3, 3);
        Particle_SetStepMagnitudeScaled(p, 0.4f);
    } else if (p->byteParam1 == 0) {
        Particle_SetScaleScaled(p, 0.75f);
        Particle_SetPosOffsetXRandomScaled(p, 15);
        Particle_SetPosOffsetYRandomScaledPlus(p, 15, 15);
        Particle_SetPosOffsetZRandomScaled(p, 15);
        Particle_SetStepMagnitudeScaled(p, 1.0f);
    }
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    ContactPair(p, 19);
    Particle_SetPrimAlpha(p, 200);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove058Move008Effect,
        [&] {
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_ApproachPrimAlpha(p, 100, 6);
            // The result of the fall is not used, so the shard ends with its animation, however
            // far it has fallen.
            Particle_FallAtStepMagnitude(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

/* ---- Sparkles ---- */

namespace {

// A sparkle variant's changes to the common part; a negative value keeps the common one.
struct SparkleVariant {
    s32 distBase, distRange; // moved distBase + rand distRange along the random direction; range 0: not moved
    f32 raise;
    f32 target, scaleStep, step, scale, stepIncrease;
    s32 param0PerSpawn; // -1 keeps 2 x spawn
};

// The setters are skipped on exactly this value, so 0 is a real setting: row 9 asks for a step of
// 0.0.
constexpr f32 kSparkleKeep = -1.0f;

// The index is the row number, 0 to 11; from 12 up the result is null and the caller keeps the
// common part. SparkleApplyVariant tests for rows 5 and 11 by number, so inserting a row before
// them would move their special steps to other variants.
const SparkleVariant* SparkleVariantOf(u8 b2) {
    static constexpr SparkleVariant kVariants[] = {
        {10, 30, 0, 0.2f, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, -1},
        {10, 40, 0, 0.3f, 0.04f, kSparkleKeep, kSparkleKeep, kSparkleKeep, -1},
        {5, 12, 0, 0.1f, 0.03f, kSparkleKeep, kSparkleKeep, kSparkleKeep, 1},
        {30, 20, 0, kSparkleKeep, kSparkleKeep, 0.2f, 0.1f, kSparkleKeep, 4},
        {0, 0, 0, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, -1},
        {0, 0, 0, 0.15f, 0.02f, 0.1f, kSparkleKeep, kSparkleKeep, -1},
        {20, 30, 0, kSparkleKeep, kSparkleKeep, 0.3f, kSparkleKeep, kSparkleKeep, -1},
        {2, 10, 0, 0.2f, 0.025f, 1.0f, kSparkleKeep, kSparkleKeep, -1},
        {2, 8, 0, 0.1f, 0.04f, 0.4f, kSparkleKeep, kSparkleKeep, 0},
        {20, 30, 0, 0.3f, 0.025f, 0.0f, kSparkleKeep, 0.02f, -1},
        {5, 25, 10, 0.2f, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, -1},
        {5, 5, 0, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, kSparkleKeep, -1},
    };
    return b2 < std::size(kVariants) ? &kVariants[b2] : nullptr;
}

void SparkleSet(Particle* p, f32 v, void (*set)(Particle*, f32)) {
    if (v != kSparkleKeep) {
        set(p, v);
    }
}

// Changes just what the row names, so the common values must be in place first. The shift along
// the direction also needs the random rotation to be set already. For row 3 the sparkle moves 30
// plus a random part of 20, starts at scale 0.1 with step 0.2, and waits 4 frames per spawn index.
void SparkleApplyVariant(Particle* p, const SparkleVariant& v, u8 b2) {
    if (v.distRange != 0) {
        const s32 dist = v.distBase + static_cast<s32>(ParticleMath_RandomRange(static_cast<u32>(v.distRange)));
        Particle_AddPositionFromRotationTemplate1(p, static_cast<f32>(dist));
    }
    // Row 5 has no distance range, so it is scattered over height and depth here instead of along
    // its direction.
    if (b2 == 5) {
        Particle_SetPosOffsetYRandomScaledPlus(p, 15, 15);
        Particle_SetPosOffsetZRandomScaled(p, 25);
    }
    if (v.raise != 0.0f) {
        Particle_AddPosOffsetYScaled(p, v.raise);
    }
    SparkleSet(p, v.target, Particle_SetScaleTarget);
    SparkleSet(p, v.scaleStep, Particle_SetScaleStep);
    SparkleSet(p, v.scale, Particle_SetScaleScaled);
    SparkleSet(p, v.stepIncrease, Particle_SetMagnitudeStepScaled);
    if (v.step != kSparkleKeep) {
        Particle_SetStepMagnitudeScaled(p, v.step);
    }
    // 0 counts as a setting: with row 8 the delay is 0 for every spawn index, so its sparkles
    // appear together instead of one after another.
    if (v.param0PerSpawn >= 0) {
        p->param0 = static_cast<s16>(v.param0PerSpawn * p->spawnIndex);
    }
    // Row 11 leaves the step in the table at the keep value; its random step of 5 or more replaces
    // the 0 from the common part.
    if (b2 == 11) {
        Particle_SetStepMagnitudeScaled(p, static_cast<f32>(5 + ParticleMath_RandomRange(5)));
    }
}

// Grows to its target, shrinks back to 0, ends; `each` runs every frame while it is shown.
void SparkleRun(Particle* p, void (*setup)(Particle*), void (*each)(Particle*)) {
    Particle_RunStages(
        p, setup,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            if (Particle_ApproachScaleTarget(p) != 0) {
                // The same approach is used in both directions: setting the target to 0 makes the
                // next stage shrink at the speed used for growing. With target 0.3 and step 0.05
                // that is about 6 frames up and 6 down.
                p->scaleTarget = 0.0f;
                Particle_AdvanceLifecycle(p);
            }
        },
        Particle_ApproachScaleTargetThenAdvance)
        .Otherwise(Particle_MarkInactive);
    // A sparkle does not move while it waits hidden, nor after a stage has just ended it; it does
    // move in the frame in which it becomes visible.
    if (!Particle_IsInactive(p) && Particle_IsRenderingEnabled(p)) {
        each(p);
    }
}

// Falls by a step that can grow from frame to frame: row 9 starts at 0 and gains 0.02. Dropping
// below world height 0 ends the sparkle early, before it has finished shrinking.
void SparkleFall(Particle* p) {
    Particle_AccelerateFall(p);
    if (p->worldPosition.y < 0.0f) {
        Particle_MarkInactive(p);
    }
}

// Keeps to the random direction chosen in the set-up and has the same cut-off at world height 0.
void SparkleFly(Particle* p) {
    Particle_AddVelocityFromRotationTemplate1(p);
    if (p->worldPosition.y < 0.0f) {
        Particle_MarkInactive(p);
    }
}

} // namespace

// Writes a full set of defaults first, then lets the variant in byteParam2 override them. Both
// steps start at 0, so without a variant that sets one the sparkle stays where it is and merely
// grows and shrinks.
void BattleAnim_SetupSharedScalePulseFallSetup(Particle* p) {
    Particle_SetRotation(p, static_cast<s16>(MathUtil_Random16()), static_cast<s16>(MathUtil_Random16()), 0);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    Particle_SetMagnitudeStepScaled(p, 0.0f);
    ContactPair(p, p->byteParam1);
    Particle_SetScaleScaled(p, 0.0f);
    Particle_SetScaleTarget(p, 0.3f);
    Particle_SetScaleStep(p, 0.05f);
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    if (const SparkleVariant* v = SparkleVariantOf(p->byteParam2)) {
        SparkleApplyVariant(p, *v, p->byteParam2);
    }
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunSparkleHit(Particle* p) {
    SparkleRun(p, BattleAnim_SetupSharedScalePulseFallSetup, SparkleFall);
}

// Uses the same set-up and variants as BattleAnim_RunSparkleHit; just the motion differs, along
// the rotation instead of downward.
void BattleAnim_Move058ParticleUpdateB(Particle* p) {
    SparkleRun(p, BattleAnim_SetupSharedScalePulseFallSetup, SparkleFly);
}

void BattleAnim_SetupMove059HitEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.0f);
    Particle_SetScaleTarget(p, 0.3f);
    Particle_SetScaleStep(p, 0.05f);
    Particle_SetRandomVelocityXYZ(p, 10, 20, 20);
    // Starts 15 out along its yaw. The run function moves it with the yaw turned by half, so it
    // travels back past the origin.
    Particle_AddPositionOffsetAlongRotationY(p, 15.0f);
    Particle_AddPosOffsetYScaled(p, 7.0f);
    Particle_SetStepMagnitudeScaled(p, static_cast<f32>(8 + ParticleMath_RandomRange(5)));
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    ContactPair(p, p->byteParam1);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// There is no height test in this motion, so the sparkle ends when it has shrunk to 0.
void BattleAnim_RunMove059HitEffect(Particle* p) {
    SparkleRun(p, BattleAnim_SetupMove059HitEffect, Particle_AddVelocityXZFromRotationYPlusHalfTurn);
}

/* ---- The move 129 stars ---- */

void BattleAnim_SetupMove129HitEffect2(Particle* p) {
    // Emits 12 children that run on their own with BattleAnim_Move129BurstChild; the emitter is
    // not needed after this.
    BattleAnim_EmitParticleBurst(p, BattleAnim_Move129BurstChild, BattleAnim_ParticleDescriptor(67), 12);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove129HitEffect2(Particle* p) {
    // Emits on lifecycle 1 only. The advance in the set-up makes the next call take the other
    // branch and end the emitter, so the burst cannot repeat.
    if (p->lifecycle == 1) {
        BattleAnim_SetupMove129HitEffect2(p);
    } else {
        Particle_MarkInactive(p);
    }
}

void BattleAnim_Move129BurstChild_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 0.1f);
    Particle_SetRotationX(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetRotationY(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetRotationStepZ(p, static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(1024, 1024)));
    Particle_SetStepMagnitudeScaled(p, 8.0f);
    ContactPair(p, 23);
    p->param0 = 0;
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move129BurstChild(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_Move129BurstChild_InitParticle,
        [&] {
            // There is no stagger: each star is shown on the first frame after its set-up, so the
            // burst opens at once. The block after the stages also runs in that frame, so the
            // first move is made at the full step of 8.
            Particle_EnableRendering(p);
            Particle_AdvanceLifecycle(p);
        },
        [&] {
            // The scale needs about 4 frames from 0.1 to 0.3, the step 5 from 8 to 3. The scale
            // ends the stage, so the step may stop short of 3, and the later stages keep whatever
            // it had reached.
            Particle_ApproachStepMagnitude(p, 3.0f, 1.0f);
            Particle_ApproachScaleThenAdvance(p, 0.3f, 0.05f);
        },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, 2); },
        [&] { Particle_ApproachScaleThenAdvance(p, 0.05f, 0.05f); })
        .Otherwise(Particle_MarkInactive);
    // Kept outside the stages so that the star flies on through growth, pause and shrinking. The
    // motion step has to be worked out from the rotation before it is applied, or the star would
    // move by the previous frame's value.
    if (!Particle_IsInactive(p) && Particle_IsRenderingEnabled(p)) {
        Particle_Rotation_AddXFromRotationStep_0A4B4(p);
        Particle_SetMotionStepFromRotationXY(p);
        Particle_ApplyMotionStep(p);
    }
}
