/*
 * Moves debris, dust, splashes and rising columns that share one table-driven set-up. The set-up
 * takes its row by byteParam2, leaves the alpha step in scratch A, an animation argument in
 * scratch B and a delay in param0, then hides the particle and advances it. The run functions show
 * it after the delay, animate and fade it, and either raise it or let it fall. Falling works on
 * the motion step, which only rows with a pitch spread fill in.
 */
#include "game/battle/effects/burst_effects.h"

#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/fire_fx_internal.h"
#include "game/battle/participants.h"

BurstEffectFactors sBurstEffectFactors = {};

namespace {

struct BurstFadeVariant {
    f32 scale;
    s16 dx, dy, dz; // random offset ranges
    f32 forward;    // along the facing
    f32 height;     // added height
    f32 stepBase;   // step = stepBase + stepFactor x rand stepRange
    f32 stepFactor;
    u32 stepRange;
    // Signed and wider than a byte so that both -1 and 255 fit.
    s16 alpha;       // -1: kept
    s16 alphaStep;   // into scratch A
    s16 pitchSpread; // not 0: a steep random direction with this spread
    // 0 writes nothing and so keeps the 2 x spawn the shared set-up has already stored.
    s8 param0;       // 0: 2 x spawn, 1: spawn, 2: 0
};

// The vertical-fade variants by byte parameter 2.
constexpr BurstFadeVariant kBurstFadeVariants[BURST_VERTICAL_FADE_VARIANTS] = {
    {1.0f, 10, 10, 10, 0.0f, 0.0f, 0.5f, 0.02f, 50, 100, 4, 0, 0},
    {1.0f, 10, 15, 60, 0.0f, 0.0f, 1.0f, 0.04f, 50, 100, 4, 0, 0},
    {1.5f, 15, 20, 25, 0.0f, 0.0f, 4.0f, 0.07f, 50, 160, 10, 0, 1},
    {1.0f, 10, 0, 25, 10.0f, 5.0f, 0.2f, 0.05f, 10, 255, 2, 0, 0},
    {0.5f, 10, 0, 20, 0.0f, 0.0f, 0.5f, 0.05f, 10, 255, 2, 0, 0},
    {1.0f, 15, 15, 15, 0.0f, 0.0f, 1.0f, 0.02f, 50, 128, 4, 0, 0},
    {0.5f, 5, 5, 5, 0.0f, 0.0f, 0.5f, 0.0f, 0, 200, 4, 0, 0},
    {0.5f, 10, 0, 5, 0.0f, 10.0f, 0.5f, 0.02f, 20, 200, 4, 0, 0},
    {1.2f, 10, 0, 35, 10.0f, 5.0f, 0.2f, 0.05f, 10, 255, 2, 0, 1},
    {1.0f, 10, 0, 10, 0.0f, 0.0f, 3.0f, 0.15f, 20, -1, 10, 6144, 1},
    {0.8f, 15, 0, 15, 0.0f, 0.0f, 4.0f, 0.15f, 20, -1, 10, 4096, 2},
    {0.05f, 10, 0, 10, 0.0f, 0.0f, 6.0f, 0.3f, 20, 255, 10, 4096, 1},
    {1.2f, 10, 0, 40, 10.0f, 5.0f, 0.2f, 0.05f, 10, 255, 2, 0, 1},
};

struct BurstSplashPlace {
    s32 species;
    f32 forward;
    f32 height;
};

constexpr BurstSplashPlace kBurstSplashPlaces[] = {
    {3, 40.0f, 30.0f},   {115, 40.0f, 30.0f}, {95, 25.0f, 30.0f},  {103, 35.0f, 30.0f},
    {113, 50.0f, 35.0f}, {130, 20.0f, 30.0f}, {131, 30.0f, 30.0f},
};
// The species of this row is never compared; it only fills the field.
constexpr BurstSplashPlace kBurstSplashDefault = {0, 50.0f, 30.0f};

void BurstApplyFadeVariant(Particle* p, const BurstFadeVariant& v) {
    Particle_SetScaleScaled(p, v.scale);
    Particle_SetRandomVelocityXYZ(p, v.dx, v.dy, v.dz);
    if (v.forward != 0.0f) {
        // Uses the facing as spawned, so it must stay ahead of the random turn about Y below, or a
        // row with both would be pushed in a random direction.
        Particle_AddPositionOffsetAlongRotationY(p, v.forward);
    }
    if (v.height != 0.0f) {
        Particle_AddPosOffsetYScaled(p, v.height);
    }
    // A range of 0 is a fixed step: no draw.
    const f32 extra = v.stepRange != 0 ? v.stepFactor * static_cast<f32>(ParticleMath_RandomRange(v.stepRange)) : 0.0f;
    // With the first row and a draw of 25 this is 0.5 + 0.02 x 25 = 1.0.
    Particle_SetStepMagnitudeScaled(p, v.stepBase + extra);
    if (v.alpha >= 0) {
        Particle_SetPrimAlpha(p, static_cast<u8>(v.alpha));
    }
    Particle_SetScratchA(p, v.alphaStep);
    if (v.pitchSpread != 0) {
        // Centred a quarter turn from the facing: with a spread of 4096 the pitch stays between
        // -20480 and -12288, which fits s16.
        const s32 pitch = ParticleMath_RandomSigned(v.pitchSpread) - 0x4000;
        Particle_AddRotationX(p, static_cast<s16>(pitch));
        Particle_AddRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
        // Derived from the rotation, so both turns must be made first.
        Particle_SetMotionStepFromRotationXY(p);
    }
    if (v.param0 == 1) {
        Particle_SetParam0(p, p->spawnIndex);
    } else if (v.param0 == 2) {
        Particle_SetParam0(p, 0);
    }
}

// Gravity on the vertical motion step down to a floor, then the whole step applied.
void BurstFall(Particle* p, f32 floor, f32 gravity) {
    // The floor limits the speed, not the height: with a floor of -2.0 and a gravity of 0.3, a
    // step of 1.0 becomes 0.7, then 0.4, and goes on down to about -2.0. The particle then keeps
    // falling at that rate.
    Particle_MotionStep_DecrementXUntilAtMost_0B050(p, floor, gravity);
    Particle_ApplyMotionStep(p);
}

} // namespace

/* ---- Shared set-ups ---- */

void BattleAnim_InitSharedVerticalFadeParticle(Particle* p) {
    Particle_SetScratchB(p, 2);
    // Stored before the row is applied, because the row may replace it: spawn 3 waits 6, 3 or 0
    // depending on the row's param0 code.
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    // Guards the table. A larger value keeps the spawn scale, position and alpha, and scratch A is
    // not written, but the particle is still hidden and advanced.
    if (p->byteParam2 < BURST_VERTICAL_FADE_VARIANTS) {
        BurstApplyFadeVariant(p, kBurstFadeVariants[p->byteParam2]);
    }
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Runs after the shared set-up and adds to its offsets. Without a vorplin, or with a species the
// table does not list, the default of 50 forward and 30 up applies; species 95 gets 25 forward
// instead.
void BattleAnim_ApplySpeciesKeyedSpawnOffset(Particle* p) {
    BurstSplashPlace place = kBurstSplashDefault;
    if (p->vorplin != nullptr) {
        const s32 species = BattleAnim_GetOwnerSpecies(p->vorplin);
        for (const BurstSplashPlace& row : kBurstSplashPlaces) {
            if (row.species == species) {
                place = row;
                break;
            }
        }
    }
    Particle_AddPositionOffsetAlongRotationY(p, place.forward);
    Particle_AddPosOffsetYScaled(p, place.height);
    // Starting value for the first phase in BattleAnim_RunMove150OfWater.
    Particle_SetMagnitudeStepScaled(p, 0.4f);
}

/* ---- Columns and debris ---- */

void BattleAnim_CallbackSharedAnimatedVerticalFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitSharedVerticalFadeParticle, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // Alpha stops at 64 and the particle is removed when its frames run out, not when it
            // is invisible. The first row goes from 100 to 64 in nine steps of 4.
            Particle_ApproachPrimAlpha(p, 64, p->scratchA & 0xFF);
            Particle_RiseByStepMagnitude(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, p->scratchB, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_RunMove150OfWater(Particle* p) {
    Particle_RunStages(
        p,
        [&] {
            BattleAnim_InitSharedVerticalFadeParticle(p);
            // The shared set-up has already advanced the lifecycle, so this must not advance it
            // again.
            BattleAnim_ApplySpeciesKeyedSpawnOffset(p);
        },
        [&] {
            if (BattleAnim_StaggerThenShow(p, 0, 0) != 0) {
                // Phase and life start only when the particle is shown, so the stagger uses up
                // none of the throw. param0, the delay until now, becomes the life of 20 frames.
                Particle_BeginPhase(p);
                Particle_SetParam0(p, 20);
            }
        },
        [&] {
            // This form only loops; param0 alone ends the stage.
            Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, 1);
            Particle_ApproachPrimAlpha(p, 64, 2);
            Particle_AccelerateFall(p);
            Particle_StepBackwardAlongRotationY(p, 10.0f);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        })
        .Otherwise(Particle_MarkInactive);
    // Thrown up, then falling back.
    if (p->phase == 1) {
        Particle_MagnitudeStep_Approach_0ADBC(p, 1.0f, 0.1f);
        if (Particle_TickPhaseTimer(p, 4) != 0) {
            // Restarts from 0.2 rather than from the value reached, so the second phase soon turns
            // negative: 0.0, -0.2, -0.4, then -0.5.
            Particle_SetMagnitudeStepScaled(p, 0.2f);
            Particle_IncrementPhase(p);
        }
    } else if (p->phase == 2) {
        Particle_MagnitudeStep_Approach_0ADBC(p, -0.5f, 0.2f);
    }
}

void BattleAnim_RunMove091HitDust(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitSharedVerticalFadeParticle, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            Particle_ApproachPrimAlpha(p, 64, p->scratchA & 0xFF);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, p->scratchB, 1);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRunning(p) != 0) {
        // Needs a row with a pitch spread, since no other row sets the motion step.
        BurstFall(p, -2.0f, 0.3f);
    }
}

void BattleAnim_RunMove091HitRocks(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitSharedVerticalFadeParticle, [&] {
        BattleAnim_StaggerThenShow(p, 0, 0);
    }).Otherwise([&] {
        // Height ends a rock, not frames or alpha, so its life depends on how high it was thrown.
        // The test comes before this call's fall, so a rock that drops below 0 is removed in the
        // next call.
        if (p->worldPosition.y < 0.0f) {
            Particle_MarkInactive(p);
        }
    });
    if (Particle_IsRunning(p) != 0) {
        BurstFall(p, -10.0f, 0.8f);
    }
}

void BattleAnim_CallbackVerticalFadeBurstChild(Particle* p) {
    Particle_RunStages(
        p,
        [&] {
            BattleAnim_InitSharedVerticalFadeParticle(p);
            // The shared set-up leaves the growth unset: grow as the descriptor-80 child does.
            Particle_SetScaleTarget(p, 0.25f);
            Particle_SetScaleStep(p, 0.02f);
        },
        [&] {
            // param0 is no start delay here: it holds back the fade towards alpha 100.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlpha(p, 100, 16);
            }
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 1, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRunning(p) != 0) {
        // From the 0.05 of the row with that scale, steps of 0.02 reach 0.25 after ten frames.
        Particle_ApproachScaleTarget(p);
        BurstFall(p, -1.5f, 0.2f);
    }
}
