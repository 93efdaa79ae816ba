/*
 * Makes particles circle about an anchor while they rise, sink or scatter. The entries queue
 * emitter requests, and each request names the behaviour that steps its particles. A behaviour
 * hands its particle to Particle_RunStages: the set-up comes first, then one stage at a time as
 * the lifecycle advances, and the Otherwise handler ends the particle when the stages run out. The
 * code after the stages does the moving, mostly chosen by phase, so a stage that changes phase
 * already changes the motion of that frame. param0 is shared between steps: first the wait before
 * showing, then often the length of the next stage.
 */
#include "game/battle/effects/spin_scatter_effects.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/hit_spark_effects.h"

namespace {

constexpr u8 kSpinAnchorHeadAtSpawn = 10;
constexpr u8 kSpinAnchorHead = 2;
constexpr u8 kSpinAnchorLowered = 14;
constexpr u8 kSpinAnchorNamed = 16;
constexpr u8 kSpinAnchorScreenOrigin = 24;

// Angles here are binary, 0x10000 to a full turn. A draw over 0x10000 does not fit s16, but the
// wrap to a negative value names the same direction, so the cast loses nothing.
s16 SpinRand(u32 n) {
    return static_cast<s16>(ParticleMath_RandomRange(n));
}

s16 SpinPush(s32 n, s32 gap) {
    return static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(n, gap));
}

// Pitch, yaw (here the orbit angle, see Particle_UpdateRotatingVelocityXZ) and roll turned by their steps.
void SpinTurn(Particle* p, s16 yawStep) {
    // The yaw step is an argument because rotationStep.y is already taken by the orbit angle;
    // pitch and roll still use their own steps.
    Particle_AddRotationXYZ(p, p->rotationStep.x, yawStep, p->rotationStep.z);
}

// Petals and feathers end as soon as they sink through the floor.
void SpinEndBelowFloor(Particle* p) {
    // The test is strict: a particle exactly at height 0 lives on for another frame.
    if (p->worldPosition.y < 0.0f) {
        Particle_MarkInactive(p);
    }
}

void SpinLift(Particle* p, f32 h) {
    Particle_AddMotionOffsetYScaled(p, h);
}

} // namespace

extern "C" {

/* ---- Entries ---- */

void BattleAnim_OrphanDescriptor2BAnd2EEmitterSequence(void) {
    BattleAnim_SpawnCategory17MarkerSlot(128, 1);
    // Three batches of 16 two frames apart, then a smaller one of 8 at delay 8, so 56 spiral
    // particles are requested in all.
    for (s32 delay : {0, 2, 4}) {
        BattleAnim_RequestEmitter(delay, BattleAnim_CallbackOrphanDescriptor2BSpinFade, 44, 0, 16,
                                  kSpinAnchorHeadAtSpawn, 0, 0, 0);
    }
    BattleAnim_RequestEmitter(8, BattleAnim_CallbackOrphanDescriptor2BSpinFade, 44, 0, 8, kSpinAnchorHeadAtSpawn, 0, 0,
                              0);
    // The scatter requests below pass delay 0, so this added 58 is what holds them back behind the
    // spiral.
    BattleAnim_AddSpawnDelay(58);
    // Four requests of 16 rather than one of 64, because the stagger is 4 frames per spawn index:
    // each request spreads over indices 0 to 15, waits of 0 to 60, and four particles appear
    // together. A single request would stretch the last wait to 252.
    for (s32 i = 0; i < 4; i++) {
        BattleAnim_RequestEmitter(0, BattleAnim_CallbackOrphanDescriptor2EScatterFade, 47, 0, 16, kSpinAnchorHead, 0, 0,
                                  0);
    }
}

void BattleAnim_InitializeMove080Hit(void) {
    // The petals of a batch wait 0, 2, 4 and 6 frames by spawn index while batches come 2 frames
    // apart, so neighbouring batches overlap into a steady stream.
    BattleAnim_RequestRepeatEmitter(0, 2, 20, BattleAnim_RunMove080LingeringHitEffect, 45, 0, 4, kSpinAnchorLowered, 0,
                                    0, 0);
    BattleAnim_InitializeMove080HitSequence();
}

void BattleAnim_InitializeMove017Hit(void) {
    // Each emission is a single feather with spawn index 0 and so no stagger; the spacing comes
    // from the repeat intervals alone, 2 frames here and 4 in the next request. The final 1 picks
    // the large, slow variant.
    BattleAnim_RequestRepeatEmitter(0, 2, 5, BattleAnim_RunSlowFallingHitEffect, 46, 0, 1, kSpinAnchorLowered, 0, 0, 1);
    BattleAnim_RequestRepeatEmitter(0, 4, 5, BattleAnim_RunSlowFallingHitEffect, 46, 0, 1, kSpinAnchorLowered, 0, 0, 1);
}

void BattleAnim_InitializeMove022Hit(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 2, 16, 39, 255);
    BattleAnim_RequestEmitter(3, BattleAnim_Move163GrowFade, 43, 0, 1, kSpinAnchorNamed, BattleAnim_CurrentAnchorByte(),
                              13, 2);
    BattleAnim_RequestEmitter(3, BattleAnim_RunMove163MoveWhiteMove148Overlay, 66, 0, 1, kSpinAnchorScreenOrigin, 0, 13,
                              1);
    // Doubling the request keeps the waits at 0 and 2 frames for each pair of feathers. One
    // request of four would spread them over 0 to 6 frames.
    for (s32 i = 0; i < 2; i++) {
        BattleAnim_RequestRepeatEmitter(0, 1, 5, BattleAnim_RunSlowFallingHitEffect, 44, 0, 2, kSpinAnchorLowered, 0, 0,
                                        0);
    }
    BattleAnim_RequestRepeatEmitter(0, 2, 15, BattleAnim_RunSlowFallingHitEffect, 44, 0, 1, kSpinAnchorLowered, 0, 0,
                                    0);
}

/* ---- The move 80 petals: circle out, are drawn in, then fall circling ---- */

void BattleAnim_SetupMove080LingeringHitEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.12f);
    // Rise per frame, from 0.25 to about 0.65; a draw of 10 gives 0.45. The same field turns
    // negative later, and that alone makes the petal fall.
    p->motionStep.y = 0.25f + 0.02f * static_cast<f32>(SpinRand(20));
    Particle_SetRotationX(p, SpinRand(0x10000));
    Particle_SetRotationZ(p, SpinRand(0x10000));
    Particle_SetStepMagnitudeScaled(p, 5.0f);
    // Turn of the orbit per frame. At 3072 a circle takes about 21 frames, at 5120 about 13.
    p->scratchA = static_cast<s16>(3072 + SpinRand(2048));
    Particle_SetRotationStepX(p, SpinPush(2048, 768));
    // The petal's own yaw step is kept in scratchB, since the next line fills rotationStep.y with
    // a random starting point on the circle.
    p->scratchB = SpinPush(2048, 768);
    Particle_SetRotationStepY(p, SpinRand(0x10000));
    Particle_SetRotationStepZ(p, SpinPush(2048, 768));
    Particle_AddPosOffsetYScaled(p, static_cast<f32>(SpinRand(30)));
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Steps a petal through a hidden wait, a widening climb (phase 1), a short slowing (phase 2) and a
// circling fall (phase 3). param0 times the first three in turn, so each stage must load it before
// the next one counts it down.
void BattleAnim_RunMove080LingeringHitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove080LingeringHitEffect,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p)) {
                Particle_EnableRendering(p);
                Particle_BeginPhase(p);
                // Length of the climb, 30 to about 40 frames; it may overwrite param0 because the
                // wait has just used it up.
                p->param0 = static_cast<s16>(30 + SpinRand(10));
            }
        },
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p)) {
                p->param0 = 8;
                p->phase = 2;
            }
        },
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p)) {
                Particle_SetRotationStepX(p, SpinPush(4096, 1536));
                p->scratchB = SpinPush(1024, 1024);
                Particle_SetRotationStepZ(p, SpinPush(4096, 1536));
                // The circling so far becomes the petal's place; the fall circles about it.
                p->positionOffset.x += p->motionOffset.x;
                p->positionOffset.z += p->motionOffset.z;
                // Cleared only after both values were added to the position offset, so the petal
                // does not jump. The y part is left alone because the lift goes on building on it,
                // and moving it is not needed to keep the height.
                p->motionOffset.x = 0.0f;
                p->motionOffset.z = 0.0f;
                p->phase = 3;
                // A fall of 0.5 to about 1.3 per frame; a draw of 3 gives -0.8.
                p->motionStep.y = -(0.5f + 0.1f * static_cast<f32>(SpinRand(8)));
            }
        },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, 70); })
        .Otherwise(Particle_MarkInactive);
    switch (p->phase) {
    case 1:
        Particle_ApproachStepMagnitude(p, 20.0f, 0.5f);
        SpinLift(p, p->motionStep.y);
        Particle_UpdateRotatingVelocityXZ(p, p->stepMagnitude, p->scratchA);
        break;
    case 2:
        // The orbit loses 512 of its turn each frame while the circle's magnitude stays as it was.
        // A turn of 4096 is gone after 8 frames, about as long as this phase lasts; 3072 is gone
        // after 6.
        Particle_ApproachScratchA(p, 0, 512);
        SpinLift(p, p->motionStep.y);
        Particle_UpdateRotatingVelocityXZ(p, p->stepMagnitude, p->scratchA);
        break;
    case 3:
        SpinLift(p, p->motionStep.y);
        // Fixed values replace the petal's own from here. A turn of 1024 needs 64 frames for a
        // circle, so the 70-frame fall covers little more than one.
        Particle_UpdateRotatingVelocityXZ(p, 5.0f, 1024);
        break;
    default:
        break;
    }
    // A petal still waiting its turn neither tumbles nor meets the floor test, so it cannot be
    // ended before it was ever shown.
    if (Particle_IsRenderingEnabled(p)) {
        SpinTurn(p, p->scratchB);
        SpinEndBelowFloor(p);
    }
}

/* ---- The move 17 and move 22 feathers: float down while circling ---- */

void BattleAnim_SetupSlowFallingHitEffect(Particle* p) {
    p->motionStep.y = 0.5f;
    // Variant 1 is the larger feather, sinking 0.2 to about 0.6 per frame; variant 0 is smaller,
    // starts 30 to about 70 higher and sinks 0.5 to about 1.5. The fall speed sits in
    // motionTarget.y and must be negative, as it is passed straight to the lift.
    if (p->byteParam2 == 1) {
        Particle_SetScaleScaled(p, 0.2f);
        p->motionTarget.y = -(0.2f + 0.1f * static_cast<f32>(SpinRand(4)));
        Particle_AddPosOffsetYScaled(p, static_cast<f32>(ParticleMath_RandomSignedOffset(20, 30)));
        Particle_SetRandomPositionOffsetXWithGap(p, 15, 5);
        Particle_SetRandomPositionOffsetZWithGap(p, 20, 5);
    } else if (p->byteParam2 == 0) {
        Particle_SetScaleScaled(p, 0.12f);
        p->motionTarget.y = -(0.5f + 0.1f * static_cast<f32>(SpinRand(10)));
        Particle_AddPosOffsetYScaled(p, static_cast<f32>(30 + SpinRand(40)));
        Particle_SetPosOffsetXRandomScaled(p, 30);
        Particle_SetPosOffsetZRandomScaled(p, 30);
    }
    Particle_SetRotationX(p, SpinRand(0x10000));
    Particle_SetRotationZ(p, SpinRand(0x10000));
    Particle_SetStepMagnitudeScaled(p, static_cast<f32>(15 + SpinRand(20)));
    p->scratchA = static_cast<s16>(1024 + SpinRand(768));
    Particle_SetRotationStepY(p, SpinRand(0x10000));
    Particle_SetRotationStepX(p, SpinPush(2048, 1024));
    Particle_SetRotationStepZ(p, SpinPush(2048, 1024));
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// After the stagger a feather has one moving stage, timed by param0 according to its variant. It
// ends when that count runs out or when it sinks below the floor, whichever comes first.
void BattleAnim_RunSlowFallingHitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupSlowFallingHitEffect,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p)) {
                Particle_EnableRendering(p);
                Particle_BeginPhase(p);
                // Other variants keep param0 0: their countdown ends at once.
                if (p->byteParam2 == 1) {
                    p->param0 = static_cast<s16>(100 + SpinRand(30));
                } else if (p->byteParam2 == 0) {
                    p->param0 = static_cast<s16>(50 + SpinRand(30));
                }
            }
        },
        Particle_DecrementParam0ToZeroThenAdvance)
        .Otherwise(Particle_MarkInactive);
    if (p->phase == 1) {
        SpinLift(p, p->motionTarget.y);
        Particle_UpdateRotatingVelocityXZ(p, 5.0f, 1024);
    }
    if (Particle_IsRenderingEnabled(p)) {
        // Unlike the petals, which have a separate yaw step, the feather passes the orbit angle
        // itself. Changing how it circles therefore also changes how it spins.
        SpinTurn(p, p->rotationStep.y);
        SpinEndBelowFloor(p);
    }
}

/* ---- A spiral that gives way to a scatter ---- */

void BattleAnim_SetupOrphanDescriptor2BSpinFade(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    p->motionStep.y = 1.0f;
    Particle_SetRotationX(p, SpinRand(0x10000));
    Particle_SetRotationZ(p, SpinRand(0x10000));
    Particle_SetRotationStepY(p, SpinRand(0x10000));
    Particle_SetStepMagnitudeScaled(p, 5.0f);
    // With 16 to a batch the last particle waits 60 frames, longer than the 50-frame climb of the
    // first, so the spiral is seen at all its heights at once.
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Climbs while widening for 50 frames, then drops for 20 while the circle closes again. Phase 1
// comes from the stagger helper's second argument and phase 2 from the end of the climb.
void BattleAnim_CallbackOrphanDescriptor2BSpinFade(Particle* p) {
    const bool stageRan =
        Particle_RunStages(
            p, BattleAnim_SetupOrphanDescriptor2BSpinFade, [&] { BattleAnim_StaggerThenShow(p, 1, 0); },
            [&] {
                if (Particle_TickDelayAndAdvanceLifecycle(p, 50)) {
                    p->phase = 2;
                }
            },
            [&] { Particle_TickDelayAndAdvanceLifecycle(p, 20); })
            .Otherwise(Particle_DisableAndDetach);
    // False means the clean-up has just run; the particle is detached and must not be moved any
    // more.
    if (!stageRan) {
        return;
    }
    if (p->phase == 1 || p->phase == 2) {
        if (p->phase == 1) {
            Particle_ApproachStepMagnitude(p, 50.0f, 0.5f);
            // Lifts of 1.0 over about 50 frames against -2.0 over about 20 leave the particle
            // roughly 10 above the height it started from.
            SpinLift(p, 1.0f);
        } else {
            Particle_ApproachStepMagnitude(p, 0.0f, 1.0f);
            SpinLift(p, -2.0f);
        }
        // A turn of 4096 closes a circle every 16 frames.
        Particle_UpdateRotatingVelocityXZ(p, p->stepMagnitude, 4096);
        Particle_AddRotationX(p, 8192);
        Particle_AddRotationZ(p, 0x3000);
    }
}

void BattleAnim_SetupOrphanDescriptor2EScatterFade(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetStepMagnitudeScaled(p, 10.0f);
    // The velocity later follows the rotation, so this small random pitch and yaw is what spreads
    // the particles apart.
    Particle_AddRotationRandomSignedXY(p, 4096, 4096);
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    ParticleGfx_RecolorPrim(p, 34);
    ParticleGfx_RecolorEnv(p, 34);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackOrphanDescriptor2EScatterFade(Particle* p) {
    const bool stageRan =
        Particle_RunStages(
            p, BattleAnim_SetupOrphanDescriptor2EScatterFade, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
            [&] { Particle_TickDelayAndAdvanceLifecycle(p, 70); })
            .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // The stagger leaves phase at 0 here, so visibility decides when the motion starts.
    if (Particle_IsRenderingEnabled(p)) {
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AddRotationZ(p, 8192);
    }
}

/* ---- A fade no entry emits ---- */

void BattleAnim_UnusedResetAppearanceAndAdvance(Particle* p) {
    Particle_SetPrimColor(p, 255, 255, 255);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackUnusedGenericFadeApproach(Particle* p) {
    const bool stageRan = Particle_RunStages(
                              p, BattleAnim_UnusedResetAppearanceAndAdvance,
                              [&] {
                                  // Scale can change by at most 7.5 in 300 frames. Growing from
                                  // nothing to 3.0 takes 120, and the rest of the stage holds that
                                  // size.
                                  Particle_ApproachScale(p, 3.0f, 0.025f);
                                  Particle_TickDelayAndAdvanceLifecycle(p, 300);
                              },
                              [&] { Particle_ApproachPrimAlphaThenAdvance(p, 32, 32); })
                              .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    Particle_UpdateRotatingVelocityXZ(p, 32.0f, 1024);
}

} // extern "C"
