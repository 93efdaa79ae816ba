/*
 * Per-frame behaviours and set-ups for glows, flames, powder clouds and rising bubbles.
 * Particle_RunStages picks a stage by the particle's lifecycle: the set-up runs first and advances
 * it, later stages advance it when a counter, an animation or a fade finishes, and Otherwise then
 * marks the particle inactive. Staggered particles are set up hidden with a delay in param0
 * derived from spawnIndex, and are shown when that delay runs out. The two flame behaviours share
 * one set-up and one run function, and the powder takes its colours from the queued move.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/contact_effects_shared.h"
#include "game/math/vector_math.h"

// Starts at zero and is read in the set-ups below, which store the results in the particle, so a
// value written later affects just the particles set up after it.
ContactEffectConstants sContactEffectConstants = {};

// Reads the queued move at the moment of the call, so it has to run while the powder's own move is
// still the queued one.
void BattleAnim_RecolorParticleByQueuedMoveId(Particle* p) {
    u16 pair;
    switch (BattleAnim_GetQueuedMoveId()) {
    case 28:
        pair = 49;
        break;
    case 54:
        pair = 29;
        break;
    case 78:
    case 147:
        pair = 5;
        break;
    case 79:
        pair = 12;
        break;
    case 108:
        pair = 28;
        break;
    case 114:
    case 123:
    case 139:
        pair = 30;
        break;
    default:
        pair = 67;
        break;
    }
    ContactPair(p, pair);
}

/* ---- Fists ---- */

void BattleAnim_SetupMove007UseEffect1(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    ContactPair(p, 7);
    Particle_SetPrimAlpha(p, 255);
    // This counter, not the animation, ends the glow. Growing from 0.05 to 0.3 by 0.01 takes about
    // 25 frames, so the glow holds its full size for roughly the second half of the 50.
    p->param0 = 50;
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove007UseEffect1(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove007UseEffect1, [&] {
        Particle_AnimateFramesForwardLooped(p, 0, 5, 1, 1, -1);
        Particle_ApproachScale(p, 0.3f, 0.01f);
        Particle_DecrementParam0ToZeroThenAdvance(p);
    }).Otherwise(Particle_MarkInactive);
}

namespace {

// Common set-up of both flame behaviours. The start point cycles through three offsets and the
// delay grows by 4 per spawn: index 5 takes offset 2, which is (0, 2, -2), and waits 20 frames.
void FistFlameSetup(Particle* p) {
    static constexpr Vec3f kOffsets[3] = {{0, -2, 0}, {0, 2, 2}, {0, 2, -2}};
    Particle_SetScaleScaled(p, 0.4f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    Particle_SetRotationX(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetRotationY(p, static_cast<s16>(MathUtil_Random16()));
    // A negative index would give a negative remainder and read before the table, so such a
    // particle keeps its position.
    if (p->spawnIndex >= 0) {
        const Vec3f& o = kOffsets[p->spawnIndex % 3];
        Particle_SetPosition(p, o.x, o.y, o.z);
    }
    ContactPair(p, 23);
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    // Hidden until the first stage of FistFlameRun has waited out param0; without this the flame
    // would stand still in view during its delay.
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Flames around the fist: they burn down to red (blue and green gone) and thin out from frame 6.
void FistFlameRun(Particle* p, void (*setup)(Particle*)) {
    Particle_RunStages(
        p, setup,
        [&] {
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            // The speed drops before the move below uses it, so from 1.0 the flame travels at
            // 0.75, 0.5, 0.25 and then stays at 0.2.
            Particle_ApproachStepMagnitude(p, 0.2f, 0.25f);
            Particle_ApproachScale(p, 0.5f, 0.02f);
            Particle_ApproachPrimBlue(p, 0, 32);
            Particle_ApproachEnvGreen(p, 0, 32);
            if (p->textureFrame >= 6) {
                Particle_ApproachPrimGreen(p, 0, 32);
                Particle_ApproachPrimAlpha(p, 100, 78);
            }
            Particle_AddVelocityXZFromRotationY(p);
            // The end of the animation is what advances the lifecycle, so the colour and alpha
            // fades are cut off there whether or not they have reached their goals.
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 1, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

} // namespace

void BattleAnim_SetupMove007UseEffect2(Particle* p) {
    FistFlameSetup(p);
}

// The set-up passed here must be the one that belongs to this behaviour, because the run function
// calls it for lifecycle 1.
void BattleAnim_Move007ParticleUpdate(Particle* p) {
    FistFlameRun(p, BattleAnim_SetupMove007UseEffect2);
}

void BattleAnim_SetupMove009UseEffect(Particle* p) {
    FistFlameSetup(p);
}

void BattleAnim_CallbackStart73Desc15ColorImpulseFade(Particle* p) {
    FistFlameRun(p, BattleAnim_SetupMove009UseEffect);
}

/* ---- Powder ---- */

void BattleAnim_PowderCloudScaleMotion_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetRotationX(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetRotationY(p, static_cast<s16>(MathUtil_Random16()));
    // Variant 1 scatters over 10 and stands still, variant 0 scatters over 15 and drifts at 1.0.
    // Another value skips the whole block, so position, step and the delay in param0 stay as they
    // were on entry.
    if (p->byteParam1 == 0 || p->byteParam1 == 1) {
        const s32 spread = p->byteParam1 == 1 ? 10 : 15;
        Particle_SetPosOffsetXRandomScaled(p, spread);
        Particle_SetPosOffsetYRandomScaledPlus(p, spread, 10);
        Particle_SetPosOffsetZRandomScaled(p, spread);
        Particle_SetStepMagnitudeScaled(p, p->byteParam1 == 1 ? 0.0f : 1.0f);
        p->param0 = static_cast<s16>(2 * p->spawnIndex);
    }
    BattleAnim_RecolorParticleByQueuedMoveId(p);
    // Set after the recolouring, so the starting alpha is 200 whichever pair was chosen.
    Particle_SetPrimAlpha(p, 200);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_PowderCloudScaleMotion(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_PowderCloudScaleMotion_InitParticle,
        [&] {
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
                Particle_EnableRendering(p);
            }
        },
        [&] {
            // Going from 200 to 100 by 6 takes about 17 frames and growing from 1.0 to 2.0 by
            // 0.075 about 14, so the cloud reaches full size while it is still thinning.
            Particle_ApproachPrimAlpha(p, 100, 6);
            Particle_ApproachScale(p, 2.0f, 0.075f);
            Particle_AddVelocityFromRotationTemplate1(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

/* ---- The move 151 glow and bubbles ---- */

void BattleAnim_Move151ParticleUpdateB(Particle* p) {
    // Set-up half of the glow; BattleAnim_Move151ParticleUpdateA runs it for lifecycle 1. The step
    // stored here is not used until the second stage, where it is the growth speed.
    Particle_SetScaleScaled(p, 0.2f);
    ContactPair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    p->param0 = 24;
    Particle_SetStepMagnitudeScaled(p, sContactEffectConstants.move151Step);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move151ParticleUpdateA(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_Move151ParticleUpdateB,
        [&] {
            // For the 24 frames in param0 the growth is steady, from 0.2 to about 0.68; the next
            // stage carries on from there with the eased speed.
            Particle_ApproachScale(p, 2.0f, 0.02f);
            Particle_ApproachEnvGreen(p, 200, 2);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] {
            // The scale eases out: its speed (the step magnitude, already sized) slows toward 0.008.
            Particle_ApproachStepMagnitude(p, 0.008f, 0.001f);
            // This works on the raw scale field, so the goal has to be multiplied by the size
            // scale here.
            ParticleMath_ApproachFloat(&p->scale, 2.0f * Particle_SizeScale(), p->stepMagnitude);
            Particle_ApproachEnvGreen(p, 200, 2);
            // The fade ends the glow: 200 down by 12 takes about 17 frames, and growth stops there
            // even if 2.0 was not reached.
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 12);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove151UseEffect2(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetRandomVelocityXYZ(p, 15, 15, 15);
    // The random part gives the bubbles different rise speeds, with 0.5 as the base, so they
    // spread out in height.
    Particle_SetStepMagnitudeScaled(p, 0.5f + static_cast<f32>(ParticleMath_RandomRange(50)) *
                                                  sContactEffectConstants.move151BubbleUnit);
    ContactPair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 100);
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove151UseEffect2(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove151UseEffect2,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                // param0 has just run down to zero as the start delay, so it is loaded again as
                // the length of the next stage: 4 frames plus a random few at constant alpha.
                p->param0 = static_cast<s16>(4 + ParticleMath_RandomRange(4));
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_RiseByStepMagnitude(p);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] {
            Particle_RiseByStepMagnitude(p);
            // From 100 to 64 by 4 takes 9 frames; the bubble then stays at 64 until the animation
            // ends it.
            Particle_ApproachPrimAlpha(p, 64, 4);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
}
