/*
 * Runs each fireball, smoke puff or bomb as a short list of stages: set-up, in most cases a hidden
 * wait, then growth and colour change while the texture frames play. The end of the frame
 * animation usually moves a particle on to its last step, which detaches it or marks it inactive.
 * Set-up writes everything the later stages read, including param0, which rises with the spawn
 * index so that the particles of one burst appear one after another. Set-up must advance the
 * lifecycle at its end, or its random offsets and rotations would be added again on the next
 * frame.
 */
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/fire_fx_internal.h"

/* Fireballs, smoke puffs and bomb explosions: the move-52 projectile and its trail, the explosion colours cycling
 * by spawn index, the bombs sized by byte parameter 2. */

namespace {

// One row of bomb growth. Every row in the table needs five frames to reach its target, for
// example 0.5 to 1.0 at 0.1 or 1.0 to 2.0 at 0.2, so a change to one value alone alters the timing
// against the other sizes.
struct FireBombSize {
    f32 start;
    f32 target;
    f32 step;
};

// By byte parameter 2; the entries pass 0 to 2 only.
constexpr FireBombSize kFireBombSizes[FIRE_BOMB_SIZE_ROWS] = {
    {0.5f, 1.0f, 0.1f}, {0.75f, 1.5f, 0.15f}, {1.0f, 2.0f, 0.2f}};
// The small boom grows as the middle bomb does: its set-up names no size of its own.
constexpr FireBombSize kFireBoomSmallSize = kFireBombSizes[1];

// Offsets by spawn index of the three-part bursts; later indices stay where they are.
void FireOffsetBySpawn(Particle* p, f32 down, f32 side) {
    // With 3.0 for both distances the three particles sit at (0, -3, 0), (0, 3, 3) and (0, 3, -3),
    // a triangle in the YZ plane.
    switch (p->spawnIndex) {
    case 0:
        Particle_SetPosition(p, 0.0f, -down, 0.0f);
        break;
    case 1:
        Particle_SetPosition(p, 0.0f, down, side);
        break;
    case 2:
        Particle_SetPosition(p, 0.0f, down, -side);
        break;
    default:
        break;
    }
}

void FireExplosionColourBySpawn(Particle* p) {
    // The remainder keeps the row between 0 and 3, so the "other" column is not reached and the
    // fifth particle repeats the colour of the first. The call also overwrites byte parameter 1
    // with that row.
    BattleAnim_GetMove153ParticleColor(p, p->spawnIndex % 4);
}

// From texture frame 6 on the explosion frames fade out fast.
void FireLateFade(Particle* p) {
    // The floor is 100, not 0: an alpha of 200 drops to 122 and then to 100 in two frames, and the
    // particle leaves the screen when its animation ends.
    if (p->textureFrame >= 6) {
        Particle_ApproachPrimAlpha(p, 100, 78);
    }
}

// The lingering spark's stages, shared with the secondary bomb.
void FireLingeringStages(Particle* p, f32 scaleTarget, f32 scaleStep, void (*setup)(Particle*)) {
    Particle_RunStages(
        p, setup, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            // Red and green are pulled down first, then the fade pair pulls both colours its own
            // way. The two act on the same primitive colour every frame, so swapping them changes
            // the blend.
            Particle_ApproachPrimRed(p, 0, 12);
            Particle_ApproachPrimGreen(p, 0, 32);
            Particle_ApproachScale(p, scaleTarget, scaleStep);
            BattleAnim_Move007Move052Move121ColorChange(p);
            Particle_AddVelocityFromRotationTemplate1(p);
            Particle_AddPosOffsetYScaled(p, 0.4f);
            // Alpha is left alone until param0 has run out, which lets the spark linger at full
            // strength while it grows and rises.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // The stage ends at alpha 32, not at 0. From the 200 that both set-ups give, that
                // takes eleven frames at 16 each.
                Particle_ApproachPrimAlphaThenAdvance(p, 32, 16);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

} // namespace

/* ---- The move-52 fireball ---- */

void BattleAnim_SetupMove052Projectile(Particle* p) {
    Particle_SetScaleScaled(p, 0.4f);
    Particle_SetStepMagnitudeScaled(p, 8.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 41);
    Particle_SetTextureFrame(p, 2);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove052Projectile(Particle* p) {
    // The two middle stages differ just in how they end, one by its frame animation and the other
    // by a delay of 15. Flight, colour change and trail sit below the stages because they are
    // common to both.
    const bool stageRan = Particle_RunStages(
                              p, BattleAnim_SetupMove052Projectile,
                              [&] { Particle_AnimateFramesForwardLoopedThenAdvance(p, 3, 5, 1, 1, 1); },
                              [&] { Particle_TickDelayAndAdvanceLifecycle(p, 15); })
                              .Otherwise(Particle_DisableAndDetach);
    // After the detach the particle must not move or emit another afterimage.
    if (!stageRan) {
        return;
    }
    // A hidden fireball neither moves nor leaves a trail.
    if (Particle_IsRenderingEnabled(p) != 0) {
        ParticleGfx_ApproachPrimEnvPalettePair(p, 42, 28);
        Particle_AddVelocityFromRotationTemplate1(p);
        // One afterimage a frame, left where the fireball now is.
        BattleAnim_EmitParticleBurst(p, BattleAnim_Move052ParticleUpdateB, BattleAnim_ParticleDescriptor(74), 1);
    }
}

void BattleAnim_SetupMove052ProjectileAfterimages(Particle* p) {
    // Starts at the fireball's own scale of 0.4, so the trail joins it without a visible step in
    // size; the lower alpha of 160 sets it apart.
    Particle_SetScaleScaled(p, 0.4f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 160);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move052ParticleUpdateB(Particle* p) {
    const bool stageRan = Particle_RunStages(p, BattleAnim_SetupMove052ProjectileAfterimages, [&] {
                              // From 160 to 32 at 24 a frame takes six frames. The stage itself
                              // ends with the texture animation and not with the alpha.
                              Particle_ApproachPrimAlpha(p, 32, 24);
                              Particle_AnimateFramesForwardLoopedThenAdvance(p, 2, 7, 1, 2, 1);
                          }).Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // Runs after the early return, so it grows from the set-up frame on and reaches 0.6 in four
    // frames.
    Particle_ApproachScale(p, 0.6f, 0.05f);
}

void BattleAnim_SetupMove052BurstEmitter(Particle* p) {
    Particle_SetStepMagnitudeScaled(p, 0.2f);
    Particle_SetScaleScaled(p, 1.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 29);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move052ParticleUpdateA(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove052BurstEmitter, [&] { Particle_TickDelayAndAdvanceLifecycle(p, 1); },
        [&] {
            // The motion follows yaw alone and ignores any pitch.
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
            ParticleGfx_ApproachPrimEnvPalettePair(p, 0, 32);
            Particle_ApproachScale(p, 1.5f, 0.1f);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 3, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove052UseEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.45f);
    // Pitch spreads up to 8192, an eighth of a turn, to either side; the yaw below spreads wider,
    // up to 0x3000.
    const s32 pitch = ParticleMath_RandomSigned(8192);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationRandomSignedY(p, 0x3000);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 29);
    Particle_SetPrimAlpha(p, 100);
    Particle_SetStepMagnitudeScaled(p, 2.5f);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove052UseEffect(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove052UseEffect, [&] {
        // The puff slows from 2.5 to 0.5 in four frames, so most of its travel comes at the start.
        Particle_ApproachStepMagnitude(p, 0.5f, 0.5f);
        Particle_ApproachPrimAlpha(p, 32, 4);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
    // The result of the stages is not kept here, so the particle is asked whether it still runs;
    // once marked inactive it gets no more growth, motion or colour.
    if (Particle_IsRunning(p) != 0) {
        Particle_ApproachScale(p, 0.75f, 0.1f);
        Particle_AddVelocityFromRotationTemplate1(p);
        ParticleGfx_ApproachPrimEnvPalettePair(p, 26, 16);
    }
}

/* ---- Fireballs and smoke of the hits ---- */

void BattleAnim_SetupMove052HitFireball(Particle* p) {
    Particle_SetPosOffsetXRandomScaled(p, 25);
    Particle_SetPosOffsetYRandomScaledPlus(p, 15, 5);
    Particle_SetPosOffsetZRandomScaled(p, 10);
    Particle_SetScaleScaled(p, 0.15f);
    Particle_SetStepMagnitudeScaled(p, 0.5f);
    // The two angles are drawn in separate statements because C++ does not fix the order in which
    // call arguments are evaluated. Drawn inside the call, pitch and yaw could swap their random
    // numbers.
    const s16 pitch = FireFx_SpreadAngle();
    const s16 yaw = FireFx_SpreadAngle();
    FireFx_AddTrackedRotation(p, pitch, yaw);
    FireExplosionColourBySpawn(p);
    Particle_SetPrimAlpha(p, 200);
    // One step per spawn index, the tightest stagger among these bursts; the others multiply the
    // index by 2, 3 or 4.
    Particle_SetParam0(p, p->spawnIndex);
    Particle_SetTextureFrame(p, 2);
    // Hidden here and shown by the stagger stage, so that a late particle is not seen waiting at
    // its spawn point.
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove052HitFireball, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            Particle_ApproachScale(p, 0.45f, 0.075f);
            // Alpha stops at 100 after seven frames, so the fireball is still visible when its
            // animation ends the stage.
            Particle_ApproachPrimAlpha(p, 100, 16);
            Particle_AddVelocityFromRotationTemplate1(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 2, 7, 1, 1, 1);
        })
        .Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_SetupMove052HitSmoke(Particle* p) {
    Particle_SetRandomVelocityXYZ(p, 5, 10, 10);
    Particle_SetScaleScaled(p, 0.9f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    const s32 pitch = ParticleMath_RandomSigned(8192);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    FireExplosionColourBySpawn(p);
    Particle_SetPrimAlpha(p, 200);
    // No stagger for this smoke: the whole burst shows together, and the next stage loads param0
    // with a different count.
    Particle_SetParam0(p, 0);
    Particle_SetTextureFrame(p, 2);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move052SpreadScaleAlphaRise(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove052HitSmoke,
        [&] {
            // Does by hand what the stagger stage does elsewhere. The 5 is the number of frames
            // the smoke spreads before it starts to rise and fade.
            Particle_EnableRendering(p);
            Particle_SetParam0(p, 5);
            Particle_AdvanceLifecycle(p);
        },
        [&] {
            Particle_ApproachScale(p, 1.05f, 0.075f);
            Particle_ApproachStepMagnitude(p, 0.5f, 0.5f);
            Particle_AddVelocityFromRotationTemplate1(p);
            // Rise and fade wait for the count to run out. Spreading, growth and slowing go on
            // from the first frame, so the puff opens outward before it lifts.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_AddMotionOffsetYScaled(p, 0.5f);
                Particle_ApproachPrimAlpha(p, 100, 16);
            }
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove007LingeringHitSpark(Particle* p) {
    Particle_SetRandomVelocityXYZ(p, 5, 5, 5);
    Particle_SetScaleScaled(p, 0.75f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    const s16 pitch = FireFx_SpreadAngle();
    // Yaw covers the full turn while pitch comes from the narrower spread, which sends the sparks
    // out in all horizontal directions.
    const auto yaw = static_cast<s16>(ParticleMath_RandomRange(0x10000));
    FireFx_AddTrackedRotation(p, pitch, yaw);
    FireExplosionColourBySpawn(p);
    Particle_SetPrimAlpha(p, 200);
    // For a burst of four this gives 0, 3, 6 and 9.
    Particle_SetParam0(p, static_cast<s16>(3 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove007LingeringHitSpark(Particle* p) {
    // From 0.75 to 1.5 at 0.15 a frame takes five frames.
    FireLingeringStages(p, 1.5f, 0.15f, BattleAnim_SetupMove007LingeringHitSpark);
}

void BattleAnim_SetupSecondaryBombMove153(Particle* p) {
    Particle_SetRandomVelocityXYZ(p, 5, 5, 5);
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    const s16 pitch = FireFx_SpreadAngle();
    const s16 yaw = FireFx_SpreadAngle();
    FireFx_AddTrackedRotation(p, pitch, yaw);
    // Byte parameter 1 stays the emitter's: every particle fades toward that one colour.
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(3 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunSecondaryBombMove153(Particle* p) {
    // Also five frames of growth, from 0.5 to 1.0, so the secondary bomb keeps the spark's timing
    // at a smaller size.
    FireLingeringStages(p, 1.0f, 0.1f, BattleAnim_SetupSecondaryBombMove153);
}

void BattleAnim_SetupAfterImpactSmoke(Particle* p) {
    Particle_SetPosOffsetXRandomScaled(p, 20);
    Particle_SetPosOffsetYRandomScaledPlus(p, 15, 10);
    Particle_SetPosOffsetZRandomScaled(p, 15);
    Particle_SetScaleScaled(p, 0.1f);
    // Set and not added: the rotation the particle spawned with is dropped, and each puff faces a
    // random way. Nothing moves along it, so it affects the look alone.
    Particle_SetRotationX(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_SetRotationY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    FireExplosionColourBySpawn(p);
    Particle_SetPrimAlpha(p, 200);
    // In a burst of eight the values run from 0 to 14, so the smoke builds up gradually.
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_SetTextureFrame(p, 2);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunAfterImpactSmoke(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupAfterImpactSmoke, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            Particle_ApproachScale(p, 0.3f, 0.05f);
            Particle_ApproachPrimAlpha(p, 100, 16);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 2, 7, 1, 1, 1);
        })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- Bursts and bombs ---- */

void BattleAnim_SetupMove007HitEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.75f);
    FireOffsetBySpawn(p, 3.0f, 3.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetPrimAlpha(p, 255);
    // Gives 0, 4 and 8 for a burst of three, the widest stagger here.
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove007HitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove007HitEffect, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // The slow step of 0.02 needs 13 frames to get from 0.75 to 1.0.
            Particle_ApproachScale(p, 1.0f, 0.02f);
            // Primary blue and environment green drain from the first frame, while primary green
            // is held back until texture frame 6. The burst therefore turns yellowish first and
            // reddens late.
            Particle_ApproachPrimBlue(p, 0, 32);
            Particle_ApproachEnvGreen(p, 0, 32);
            if (p->textureFrame >= 6) {
                Particle_ApproachPrimGreen(p, 0, 32);
            }
            FireLateFade(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 1, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupBackgroundBombMove153(Particle* p) {
    FireOffsetBySpawn(p, 5.0f, 5.0f);
    // Keeps the index inside the table. Past row 2 nothing is written, and the scale, target and
    // step the particle already has stay in force.
    if (p->byteParam2 < FIRE_BOMB_SIZE_ROWS) {
        const FireBombSize& size = kFireBombSizes[p->byteParam2];
        Particle_SetScaleScaled(p, size.start);
        Particle_SetScaleTarget(p, size.target);
        Particle_SetScaleStep(p, size.step);
    }
    // Byte parameter 1 is itself the palette pair here, not a row of the colour tables, so this
    // particle must not go through the fade step that looks up a row.
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetTextureFrame(p, 1);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBackgroundBombMove153(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBackgroundBombMove153, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // Target and step were stored by the set-up, so one behaviour serves all three sizes.
            Particle_ApproachScaleTarget(p);
            FireLateFade(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 2, 7, 1, 1, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupBoomSmallMove153(Particle* p) {
    Particle_SetPosOffsetXRandomScaled(p, 10);
    Particle_SetPosOffsetYRandomScaledPlus(p, 15, 10);
    Particle_SetPosOffsetZRandomScaled(p, 15);
    // The speed is 3.0 to 4.0 in steps of 0.25, so the small booms do not spread in an even ring.
    Particle_SetStepMagnitudeScaled(p, 3.0f + 0.25f * static_cast<f32>(ParticleMath_RandomRange(5)));
    // The start is written out but equals the middle row's 0.75; change both together to keep the
    // growth at five frames.
    Particle_SetScaleScaled(p, 0.75f);
    Particle_SetScaleTarget(p, kFireBoomSmallSize.target);
    Particle_SetScaleStep(p, kFireBoomSmallSize.step);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 255);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomSmallMove153(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBoomSmallMove153, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // The boom travels by yaw alone and keeps its height, while growth and the late fade
            // work as for the background bombs.
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
            Particle_ApproachScaleTarget(p);
            FireLateFade(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 1, 7, 1, 1, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove121HitEffect(Particle* p) {
    Particle_SetPosOffsetXRandomScaled(p, 10);
    Particle_SetPosOffsetYRandomScaledPlus(p, 10, 5);
    Particle_SetPosOffsetZRandomScaled(p, 10);
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetStepMagnitudeScaled(p, 0.5f);
    // Both angles are added to the spawn rotation, each within 8192 either way, so the particles
    // keep roughly to the direction they were given.
    Particle_AddRotationRandomSignedXY(p, 8192, 8192);
    // Takes the pair straight from the emitter, so all particles of one request share a colour.
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_SetTextureFrame(p, 2);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEnd40Desc48SpreadScaleAlphaFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove121HitEffect, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // Growth is slight, from 1.0 to 1.2 in four frames; most of the spreading comes from
            // the motion along the rotation below.
            Particle_ApproachScale(p, 1.2f, 0.05f);
            Particle_ApproachPrimAlpha(p, 100, 16);
            Particle_AddVelocityFromRotationTemplate1(p);
            // This call ends the stage, whatever alpha has been reached by then.
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 2, 7, 1, 1, 1);
        })
        .Otherwise(Particle_DisableAndDetach);
}
