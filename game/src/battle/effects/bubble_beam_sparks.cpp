/*
 * Steps the particles at both ends of a beam: emanators that swell or throb at the user, and
 * sparks that burst, roll and fade at the target. A run function hands its particle to
 * Particle_RunStages, which goes by the lifecycle: the set-up first, then the motion stages, then
 * the Otherwise branch, which ends the particle or loops it. A set-up must advance the lifecycle
 * itself, or it would run again. Code after the stages runs in every call, whatever the stage.
 * param0 often serves twice, first as the start delay and then as a life or fade delay.
 */
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/water_fx_internal.h"

/* The emanators at a beam's user, the sparks at its target and the family's behaviours that no entry emits. */

namespace {

// The strong beam hit's stages: the set-up, grow to 5, shrink to 0 while fading, detach.
void BubbleBeamSparkGrowShrink(Particle* p, ParticleCallback setup) {
    // Both callers start at scale 2, so growing takes three steps of 1 and shrinking five. Alpha
    // loses 32 a step meanwhile: from 255 it is only down to about 95 when the scale reaches 0, so
    // the scale, not the alpha, decides when the spark ends.
    Particle_RunStages(
        p, setup, [&] { Particle_ApproachScaleThenAdvance(p, 5.0f, 1.0f); },
        [&] {
            Particle_ApproachScaleThenAdvance(p, 0.0f, 1.0f);
            Particle_ApproachPrimAlpha(p, 64, 32);
        })
        .Otherwise(Particle_DisableAndDetach);
}

// Run this before any roll is added, so that the push of 10 is taken from the facing the particle
// was spawned with.
void BubbleBeamSparkBase(Particle* p) {
    Particle_SetScaleScaled(p, 2.0f);
    Particle_AddPositionOffsetAlongRotationYPlus180(p, 10.0f);
}

// Closes a set-up, because it advances the lifecycle; a second advance in the same set-up would
// skip a stage. The roll covers a full turn: a draw of 0xC000 wraps to -0x4000 as s16, which is
// the same angle.
void BubbleBeamSparkRandomRoll(Particle* p) {
    Particle_SetTextureFrame(p, 1);
    Particle_SetRotationZ(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_AdvanceLifecycle(p);
}

// Prim and env are drawn separately, so a spark may get the same index for both.
void BubbleBeamSetBPrimEnv(Particle* p) {
    ParticleGfx_RecolorPrimFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
    ParticleGfx_RecolorEnvFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
}

// The unused fades' common set-up: "as variant A" with its own scale and colours.
void BubbleBeamIndexedFadeSetup(Particle* p, f32 scale) {
    // First half of the set-up. The caller sets its colours next and then closes with
    // BubbleBeamIndexedFadeStagger.
    Particle_SetRandomVelocityXYZ(p, 10, 20, 20);
    Particle_SetScaleScaled(p, scale);
    Particle_SetStepMagnitudeScaled(p, 2.5f);
    Particle_AddRotationRandomSignedXY(p, 8192, 8192);
}

// Second half of the set-up. The particle stays hidden while param0 counts down, so the sparks
// appear one after another: spawn 0 has a delay of 0, spawn 3 one of 12.
void BubbleBeamIndexedFadeStagger(Particle* p) {
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Both tables are indexed by byteParam2 and must keep the same length as the bound tested in the
// set-up. The first holds a single turn, the second a roll added again in each frame.
constexpr s16 kBubbleBeamRotatingPitchTurns[4] = {0x0800, -0x1000, 0x0C00, -0x0A00};
constexpr s16 kBubbleBeamRotatingRollSteps[4] = {0x1800, 0x1000, -0x1400, -0x2000};

} // namespace

extern "C" {

/* ---- Beam emanators ---- */

void BattleAnim_SetupInitialBeamEmanator(Particle* p) {
    // Scale goes from 1.0 to 1.75 and then to the target of 2.0, the second step being cut short.
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetScaleTarget(p, 2.0f);
    Particle_SetScaleStep(p, 0.75f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunInitialBeamEmanator(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupInitialBeamEmanator, [&] {
        WaterFx_FramesOnce(p, 0, 3, 1);
        // The result is dropped on purpose of timing: reaching 2.0 does not end the stage, the
        // frame run beside it does.
        Particle_ApproachScaleTarget(p);
    }).Otherwise(Particle_DisableAndDetach);
}

// param0 is not written here. It is the life that BattleAnim_RunPulsingBeamEmanator counts down,
// so it has to arrive with the particle.
void BattleAnim_SetupPulsingBeamEmanator(Particle* p) {
    Particle_SetScaleScaled(p, 0.4f);
    Particle_SetScaleTarget(p, 0.7f);
    Particle_SetScaleStep(p, 0.1f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetTextureFrame(p, 1);
    Particle_SetRotationZ(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunPulsingBeamEmanator(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupPulsingBeamEmanator,
        [&] {
            // The new target has to be set together with the advance. The next stage only
            // approaches whatever target it finds, and with 0.7 still in place it would be
            // finished at once. The first swell is three steps of 0.1 from 0.4, the fall to 0.2
            // five.
            if (Particle_ApproachScaleTarget(p) != 0) {
                Particle_SetScaleTarget(p, 0.2f);
                Particle_AdvanceLifecycle(p);
            }
        },
        Particle_ApproachScaleTargetThenAdvance)
        .Otherwise([&] {
            Particle_SetScaleTarget(p, 0.7f);
            Particle_SetScaleStep(p, 0.1f);
            // Written directly to go back among the running stages without passing the set-up,
            // which would recolour and roll the emanator again.
            p->lifecycle = 2;
        });
    // Its life is param0 frames, whatever stage of the throb it is in.
    if (Particle_DecrementParam0ToZero(p) != 0) {
        Particle_DisableAndDetach(p);
    }
}

/* ---- Hit sparks at the target ---- */

void BattleAnim_SetupStrongBeamHitEffect(Particle* p) {
    BubbleBeamSparkBase(p);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    // The later fade starts from this value.
    Particle_SetPrimAlpha(p, 255);
    BubbleBeamSparkRandomRoll(p);
}

void BattleAnim_RunStrongBeamHitEffect(Particle* p) {
    BubbleBeamSparkGrowShrink(p, BattleAnim_SetupStrongBeamHitEffect);
}

void BattleAnim_SetupMove060HitSparkFlicker(Particle* p) {
    BubbleBeamSparkBase(p);
    BubbleBeamSetBPrimEnv(p);
    BubbleBeamSparkRandomRoll(p);
}

void BattleAnim_RunMove060HitSparkFlicker(Particle* p) {
    BubbleBeamSparkGrowShrink(p, BattleAnim_SetupMove060HitSparkFlicker);
    // The counter is global, not the particle's own, so sparks alive together change colour in the
    // same frame, though each draws its own colours. The flicker goes on through growing and
    // shrinking alike.
    if (gBattleAnimQueue.particleFrameMod16 == 0) {
        BubbleBeamSetBPrimEnv(p);
    }
}

void BattleAnim_SetupMove062HitSpark(Particle* p) {
    const s32 spawn = p->spawnIndex;
    BubbleBeamSparkBase(p);
    ParticleGfx_RecolorPrim(p, 8);
    // Six palette entries serve nine sparks: spawns 6 to 8 reuse entries 0 to 2.
    ParticleGfx_RecolorEnvFromPaletteSetA(p, static_cast<s16>(spawn % 6));
    Particle_SetTextureFrame(p, 1);
    Particle_SetParam0(p, static_cast<s16>(2 * spawn));
    // Nine sparks at tenths of a turn.
    Particle_AddRotationZ(p, static_cast<s16>(spawn * 0x10000 / 10));
    Particle_SetRotationStepZ(p, static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(2048, 1024)));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Waits 2 frames per spawn index, grows from 2 to 4 in two steps, holds for a delay of 8 and
// shrinks to 0 in four steps.
void BattleAnim_RunMove062HitSpark(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove062HitSpark, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] { Particle_ApproachScaleThenAdvance(p, 4.0f, 1.0f); }, [&] { Particle_TickDelayAndAdvanceLifecycle(p, 8); },
        [&] { Particle_ApproachScaleThenAdvance(p, 0.0f, 1.0f); })
        .Otherwise(Particle_DisableAndDetach);
    // Outside the stages, so the spark also rolls while hidden and while held at full size. The
    // step is drawn in the set-up, which has already run by the first time this line is reached.
    Particle_AddRotationZ(p, p->rotationStep.z);
}

void BattleAnim_SetupMove161HitSpark(Particle* p) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetScaleScaled(p, 0.6f);
    Particle_SetScaleTarget(p, 1.2f);
    Particle_SetScaleStep(p, 0.2f);
    // The three emitters of the hit burst from the corners of a triangle.
    switch (p->byteParam2) {
    case 0:
        // SetPosition replaces the spawn position, so the push of 5 must follow the switch. The
        // three corners average to the origin, which keeps the burst centred; other values of
        // byteParam2 keep the spawn position.
        Particle_SetPosition(p, 0.0f, 10.0f, 0.0f);
        break;
    case 1:
        Particle_SetPosition(p, 0.0f, -5.0f, 10.0f);
        break;
    case 2:
        Particle_SetPosition(p, 0.0f, -5.0f, -10.0f);
        break;
    default:
        break;
    }
    Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    // Turned only after the push of 5, so the push follows the spawn facing and only the later
    // flight is scattered.
    WaterFx_RandomTurn(p);
    Particle_SetParam0(p, p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove161HitSpark(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove161HitSpark, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // Scale needs three steps of 0.2 from 0.6 to 1.2, speed five of 0.1 from 1.0 to 1.5.
            // Neither ends the stage; the frame run does.
            Particle_ApproachScaleTarget(p);
            Particle_ApproachPrimAlpha(p, 32, 22);
            Particle_ApproachStepMagnitude(p, 1.5f, 0.1f);
            Particle_AddVelocityFromRotationTemplate1(p);
            WaterFx_FramesOnce(p, 0, 7, 2);
        })
        .Otherwise(Particle_MarkInactive);
}

/* ---- Behaviours no entry emits ---- */

void BattleAnim_SetupUnusedRotatingSparkVariant(Particle* p) {
    Particle_SetEffectList(p, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    Particle_SetScaleScaled(p, 0.1f);
    const s16 aim = WaterFx_AimAngle();
    Particle_AddRotationRandomSignedY(p, 1024);
    // Past the four variants the turns stay at their spawn values: the spark flies straight.
    if (p->byteParam2 < 4) {
        // The aim is taken off the table's turn here, once, so a later change of aim does not bend
        // the flight. Variant 0 with an aim of 0x0200 stores 0x0600.
        Particle_SetScratchA(p, static_cast<s16>(kBubbleBeamRotatingPitchTurns[p->byteParam2] - aim));
        Particle_SetScratchB(p, kBubbleBeamRotatingRollSteps[p->byteParam2]);
    }
    Particle_SetStepMagnitudeScaled(p, 5.25f);
    ParticleGfx_RecolorEnvRandomPalette(p);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_MotionUnusedRotatingSparkVariant(Particle* p) {
    // A hidden spark must not move, or it would leave its spawn point during the stagger.
    if (Particle_IsRenderingEnabled(p) == 0) {
        return;
    }
    // Flies straight in phase 1, then takes its one pitch turn as the timer runs out. That call
    // still moves the spark, already on the new pitch; the roll starts with the next call, and
    // from then on curves the path.
    if (p->phase == 1) {
        if (Particle_TickPhaseTimer(p, 2) != 0) {
            Particle_IncrementPhase(p);
            Particle_AddRotationX(p, p->scratchA);
        }
    } else if (p->phase == 2) {
        Particle_AddRotationZ(p, p->scratchB);
    }
    if (p->phase >= 1) {
        Particle_MoveAlongRotationXYZAlt(p);
    }
}

void BattleAnim_CallbackUnusedRotatingSpark(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedRotatingSparkVariant, [&] { BattleAnim_StaggerThenShow(p, 1, 30); },
        Particle_DecrementParam0ToZeroThenAdvance)
        .Otherwise(Particle_MarkInactive);
    BattleAnim_MotionUnusedRotatingSparkVariant(p);
}

void BattleAnim_SetupUnusedAimedSparkVariant(Particle* p) {
    Particle_SetEffectList(p, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    Particle_SetScaleScaled(p, 0.1f);
    Particle_SetScaleTarget(p, 0.1f);
    Vec3f user{};
    Vec3f target{};
    BattleAnim_GetSecondaryOwnerAnchorPosition(&user);
    BattleAnim_GetTertiaryOwnerBone9Position(&target);
    // The angle from user to target is the base for both variants, whose pitches lie 0x4000, a
    // quarter turn, apart. Other values of byteParam2 get no turn at all.
    const s16 e = ParticleMath_AngleXBetweenPoints(&user, &target);
    if (p->byteParam2 == 0) {
        Particle_AddRotationXYZ(p, static_cast<s16>(e + 0x2000), static_cast<s16>(0xC000), 0);
    } else if (p->byteParam2 == 1) {
        Particle_AddRotationXYZ(p, static_cast<s16>(e + 0x6000), static_cast<s16>(0xC000), 0);
    }
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackUnusedAimedSparkVariant(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedAimedSparkVariant, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 255, 4); },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, 70); }, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 16); })
        .Otherwise(Particle_DisableAndDetach);
    // Growth is not tied to a stage, so it carries on through the fade in, the hold and the fade
    // out.
    Particle_ApproachScale(p, 50.0f, 0.2f);
    Particle_StepScaleTarget(p, 1.0f, 0.1f);
}

void BattleAnim_SetupUnusedIndexedFadeVariantA(Particle* p) {
    BubbleBeamIndexedFadeSetup(p, 0.25f);
    ParticleGfx_RecolorPrimRandomPalette(p);
    BubbleBeamIndexedFadeStagger(p);
}

void BattleAnim_CallbackUnusedIndexedFadeA(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedIndexedFadeVariantA, [&] { BattleAnim_StaggerThenShow(p, 0, 2); },
        [&] {
            WaterFx_FramesOnce(p, 0, 7, 1);
            Particle_ApproachScale(p, 0.4f, 0.1f);
            Particle_AddVelocityFromRotationTemplate1(p);
            // param0 has finished its work as the stagger by now and delays the fade instead. From
            // alpha 200, steps of 32 need seven frames to reach 0.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlpha(p, 0, 32);
            }
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupUnusedIndexedFadeVariantB(Particle* p) {
    BubbleBeamIndexedFadeSetup(p, 0.4f);
    Particle_SetPrimColor(p, 255, 255, 255);
    ParticleGfx_RecolorEnvRandomPalette(p);
    BubbleBeamIndexedFadeStagger(p);
}

void BattleAnim_CallbackUnusedIndexedFadeB(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedIndexedFadeVariantB,
        [&] {
            // Nonzero marks the call in which the spark appears. It shows frame 1 then, and the
            // next stage carries on from frame 2.
            if (BattleAnim_StaggerThenShow(p, 0, 0) != 0) {
                Particle_SetTextureFrame(p, 1);
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.5f, 0.025f);
            WaterFx_FramesOnce(p, 2, 7, 1);
            Particle_AddVelocityFromRotationTemplate1(p);
        })
        .Otherwise(Particle_MarkInactive);
}

} // extern "C"
