/*
 * Builds the effects around the ball and the explosion out of emitter requests, screen and owner
 * tints, and the behaviours that step the resulting particles. Entries share static helpers for
 * the parts they have in common, and one entry ends by running another behind a spawn delay. The
 * delays inside an entry form a timeline: tints and invisibility are placed against the length of
 * the burst, which the request passes in param0. Behaviours run a set-up and then one stage at a
 * time through Particle_RunStages, each stage deciding when to advance. Several set-ups reuse
 * param0 as a stagger by spawn index, while others leave the requested value for a later stage.
 */
#include "game/battle/effects/start_effects.h"

#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"

namespace {

// The ball's aim point, taken once at spawn (the pool's anchor rules handle it beside mode 29).
constexpr u8 kStartAnchorBallAim = 30;
constexpr u8 kStartAnchorHead = 2;
constexpr u8 kStartAnchorLowered = 7;
constexpr u8 kStartAnchorHeadAtSpawn = 9;

// The scale constants are fractions of 76, kept as the f32 values the battle data has.
constexpr f32 kStartScale5 = 0.065789476f;
constexpr f32 kStartScale12_5 = 0.16447368f;
constexpr f32 kStartScale25 = 0.32894737f;
constexpr f32 kStartScale50 = 0.65789473f;
constexpr f32 kStartScale100 = 1.3157895f;
constexpr f32 kStartScale500 = 6.5789475f;

// As an angle a draw over 0x10000 wraps into the negative half of s16 and still names the same
// direction.
s16 StartRand(u32 n) {
    return static_cast<s16>(ParticleMath_RandomRange(n));
}

// A random pitch first, then a random yaw; roll 0.
void StartRandomFacing(Particle* p) {
    const s16 pitch = StartRand(0x10000);
    const s16 yaw = StartRand(0x10000);
    Particle_SetRotation(p, pitch, yaw, 0);
}

// Takes repeats before interval, the reverse of BattleAnim_RequestRepeatEmitter, so check the
// order when adding calls. (24, 8, 2, 4, 1) means delay 24, 8 sparks per emission, variant 2, 4
// repeats, 1 frame apart.
void StartOrbitEmitter(s32 delay, s16 count, u8 variant, s8 repeats, s32 interval) {
    BattleAnim_RequestRepeatEmitter(delay, interval, repeats, BattleAnim_Move153OrbitSwirl, 68, 0, count,
                                    kStartAnchorHeadAtSpawn, 0, 60, variant);
}

// p0 reaches the burst as param0, the number of frames it grows before it collapses; entries place
// their invisibility by it.
void StartBurstEmitter(s32 delay, s16 p0) {
    BattleAnim_RequestEmitter(delay, BattleAnim_Move153BurstEmitter, 57, p0, 1, kStartAnchorHead, 0, 60, 0);
}

// Start effect 134's opening: the screen tint and the five orbit emitters.
void StartOrbitOpening() {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    StartOrbitEmitter(0, 4, 1, 5, 4);
    // The doubled requests are deliberate in effect: the variant draws its radii and facings at
    // random, so the second set fills other places at the same moments.
    StartOrbitEmitter(0, 4, 1, 5, 4);
    StartOrbitEmitter(24, 8, 2, 4, 1);
    StartOrbitEmitter(30, 8, 3, 8, 1);
    StartOrbitEmitter(30, 8, 3, 8, 1);
}

// The 16 of the first request is the sparkle's whole life and matches its fade from alpha 128 by
// 8. The second behaviour replaces param0 with its spawn index.
void StartRiseFadePair() {
    BattleAnim_RequestRepeatEmitter(0, 1, 30, BattleAnim_CallbackStartEffect137RiseFade, 35, 16, 1, kStartAnchorBallAim,
                                    0, 59, 0);
    BattleAnim_RequestRepeatEmitter(0, 1, 30, BattleAnim_CallbackStart139Desc42FallingScaleFade, 67, 16, 2,
                                    kStartAnchorBallAim, 0, 59, 0);
}

void StartSparkleGridRise() {
    BattleAnim_RequestRepeatEmitter(11, 1, 5, BattleAnim_RunSparkleHit, 67, 0, 5, kStartAnchorBallAim, 0, 59, 8);
    // Must follow the sparkle request, which carries its own delay of 11. The two calls below pass
    // 0 and rely on this 16.
    BattleAnim_SetSpawnDelay(16);
    BattleAnim_RequestEmitter(0, BattleAnim_CallbackStart141Desc1CGridRiseFade, 29, 0, 64, kStartAnchorBallAim, 0, 8,
                              0);
    BattleAnim_SpawnDesc25AlphaFadeInHold(0, 2, 44, 8, 255);
}

} // namespace

extern "C" {

/* ---- Entries ---- */

void BattleAnim_StartEffect137RiseFadePair(void) {
    StartRiseFadePair();
}

void BattleAnim_StartEffect138(void) {
    StartRiseFadePair();
}

void BattleAnim_StartEffect139SparkleGridRise(void) {
    StartSparkleGridRise();
}

void BattleAnim_StartEffect140(void) {
    StartSparkleGridRise();
}

void BattleAnim_Start135ExpandingMove148AndRisingScale(void) {
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 255, 255);
    BattleAnim_SpawnInvisibility(0, 255, 255, 255);
    BattleAnim_SpawnOwnerTintRampDetach(20, 8, 255, 0, 8);
    // Three descriptors share one behaviour, anchor and start, so they grow as stacked layers of a
    // single flash. The 8 is the hold between growth and fade.
    for (s32 desc : {34, 36, 24}) {
        BattleAnim_RequestEmitter(0, BattleAnim_CallbackStart135ExpandingMove148Fade, desc, 8, 1, kStartAnchorHead, 0,
                                  60, 0);
    }
    // The count of 16 also sets the ring's spacing in the set-up, and the 5 is the number of
    // frames each spark grows.
    BattleAnim_RequestRepeatEmitter(0, 1, 4, BattleAnim_CallbackStart135Desc1CRisingScaleFade, 29, 5, 16,
                                    kStartAnchorLowered, 0, 54, 0);
    BattleAnim_SpawnGlobalTintColorFadeDetach(50, 16, 8);
}

// The burst starts at 45 and grows for 26 frames, to about 71, and the invisibility follows at 72.
// Moving one of these numbers means moving the others.
void BattleAnim_StartEffect134ModeOrbitAndMetadataBurst(void) {
    StartOrbitOpening();
    BattleAnim_SpawnOwnerTintRampDetach(38, 8, 0, 255, 4);
    StartBurstEmitter(45, 26);
    BattleAnim_SpawnInvisibility(72, 64, 0, 255);
    BattleAnim_SpawnGlobalTintColorFadeDetach(85, 6, 8);
}

// A shorter form without the first, slower orbits: the later ones start at 0 and 6 instead of 24
// and 30, keeping their gap of 6. The burst's growth ends at about 20 + 26 = 46, close to the
// invisibility at 45.
void BattleAnim_StartEffect143ModeOrbitAndMetadataBurst(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    StartOrbitEmitter(0, 8, 2, 4, 1);
    StartOrbitEmitter(6, 8, 3, 8, 1);
    StartOrbitEmitter(6, 8, 3, 8, 1);
    BattleAnim_SpawnOwnerTintRampDetach(14, 8, 0, 255, 4);
    StartBurstEmitter(20, 26);
    BattleAnim_SpawnInvisibility(45, 64, 0, 255);
    BattleAnim_SpawnGlobalTintColorFadeDetach(50, 6, 8);
}

void BattleAnim_Start133OrbitBurstThenStart135(void) {
    StartOrbitOpening();
    BattleAnim_SpawnOwnerTintRampDetach(38, 8, 0, 255, 8);
    // Growth is 24 frames here, so it ends at about 64, together with the invisibility below.
    StartBurstEmitter(40, 24);
    BattleAnim_SpawnWhiteHueChange(60, 0, 64, 8, 255);
    BattleAnim_SpawnInvisibility(64, 255, 0, 255);
    // Set only after the explosion's own requests, whose delays count from the entry's start. The
    // flash entry called next uses delays of 0, 20 and 50, which then fall at 80, 100 and 130.
    BattleAnim_SetSpawnDelay(80);
    BattleAnim_Start135ExpandingMove148AndRisingScale();
}

void BattleAnim_StartEffect122GlobalAndOwnerTintFade(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 255, 0);
    BattleAnim_SpawnOwnerTintRampDetach(20, 0, 0, 255, 16);
}

void BattleAnim_DefaultStartEffect_Draw(void) {}

/* ---- The explosion ---- */

void BattleAnim_InitMove153Orbit(Particle* p) {
    StartRandomFacing(p);
    Particle_SetScaleScaled(p, 0.01f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    // The variant sets three values used together: scratchA is the orbit radius, scratchB how much
    // the radius loses per frame in phase 2, and countdown the frames at full size.
    switch (p->byteParam2) {
    case 1:
        p->scratchA = static_cast<s16>(20 + StartRand(40));
        p->scratchB = 1;
        p->countdown = 16;
        break;
    case 2:
        p->scratchA = static_cast<s16>(20 + StartRand(30));
        p->scratchB = 2;
        p->countdown = 10;
        break;
    case 3:
        // Radius by spawn index instead of at random: a group of 8 gets 30 down to 23, an even
        // series of shells.
        p->scratchA = static_cast<s16>(30 - p->spawnIndex);
        p->scratchB = 2;
        p->countdown = 10;
        break;
    default:
        p->scratchA = static_cast<s16>(20 + StartRand(20));
        // With a step of 0 the radius is never drawn in; the spark only grows, orbits and shrinks.
        p->scratchB = 0;
        p->countdown = 8;
        break;
    }
    Particle_SetRotationStepX(p, static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(512, 512)));
    Particle_SetRotationStepY(p, static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(512, 512)));
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// A spark swells to 0.3, holds for its countdown and shrinks to nothing while its radius closes.
// Phase 2 covers just the shrinking, about 6 frames, so a step of 2 draws it in by only a dozen or
// so, not to the centre.
void BattleAnim_Move153OrbitSwirl(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitMove153Orbit, [&] { BattleAnim_StaggerThenShow(p, 1, 0); },
        [&] { Particle_ApproachScaleThenAdvance(p, 0.3f, 0.05f); },
        [&] {
            if (Particle_Countdown_TickToZeroAndStepState(p)) {
                p->phase = 2;
            }
        },
        [&] { Particle_ApproachScaleThenAdvance(p, 0.0f, 0.05f); })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p)) {
        Particle_AddRotationX(p, p->rotationStep.x);
        // Turn and radius are updated before the position is worked out from them, so the spark is
        // placed with this frame's values.
        if (p->phase == 2) {
            Particle_ApproachScratchA(p, 0, p->scratchB);
        }
        Particle_SetPositionFromRotationTemplate1(p, static_cast<f32>(p->scratchA));
    }
    Particle_AddPosOffsetYScaled(p, 10.0f);
}

// Starts small and faint, alpha 64, so that the growth stage can raise both.
void BattleAnim_InitMove153Burst(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    Particle_AddPosOffsetYScaled(p, 5.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 64);
    Particle_AdvanceLifecycle(p);
}

// Grows, collapses in six frames, then shoots upwards. Each stage has exactly one call that can
// advance the lifecycle; the scale and alpha calls beside it only approach their targets, so
// timing stays with the counters.
void BattleAnim_Move153BurstEmitter(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitMove153Burst,
        [&] {
            Particle_ApproachScale(p, 4.0f, 0.1f);
            // From 64 to 200 by 8 takes 17 frames, done well before the 24 or 26 frames of growth
            // are over.
            Particle_ApproachPrimAlpha(p, 200, 8);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] {
            // A step of 0.5 over six frames removes up to 3.0, enough to undo the 2.6 that 26
            // frames of growth by 0.1 can add.
            Particle_ApproachScale(p, 0.25f, 0.5f);
            BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_RunSparkleHit, BattleAnim_ParticleDescriptor(67), 6,
                                                     24, 7);
            // From here the burst stays where it is while the owner moves on.
            if (Particle_TickDelayAndAdvanceLifecycle(p, 6)) {
                Particle_SetAnchorMode(p, kStartAnchorHeadAtSpawn);
            }
        },
        [&] {
            // 15 a frame for 10 frames carries it 150 upwards, and since sparkles go on being
            // emitted each frame, they are left along the way.
            Particle_AddMotionOffsetYScaled(p, 15.0f);
            Particle_TickDelayAndAdvanceLifecycle(p, 10);
            BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_RunSparkleHit, BattleAnim_ParticleDescriptor(67), 6,
                                                     24, 7);
        })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- The flash and the ring of rising sparks ---- */

void BattleAnim_InitStart135Desc1CRisingScale(Particle* p) {
    Particle_SetPosOffsetYScaled(p, 2.5f);
    Particle_SetScaleScaled(p, kStartScale5);
    Particle_SetStepMagnitudeScaled(p, 0.0f);
    // An emission of no particles makes none; keep the ring's spacing defined anyway.
    const s32 perRing = p->param1 > 0 ? p->param1 : 1;
    const auto pitch = static_cast<s16>(ParticleMath_RandomSigned(20480));
    // Even spacing round the circle: 16 sparks are 4096 apart, so index 3 gets 12288. Index 15
    // gives 61440, which wraps to -4096 in s16 and is the same direction.
    Particle_Rotation_AddVecFromVec3s_0A4F0(p, Vec3s{pitch, static_cast<s16>(p->spawnIndex * (0x10000 / perRing)), 0});
    ParticleGfx_RecolorPrim(p, p->byteParam1);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStart135Desc1CRisingScaleFade(Particle* p) {
    const bool stageRan = Particle_RunStages(
                              p, BattleAnim_InitStart135Desc1CRisingScale,
                              [&] {
                                  // The stagger uses the tick delay, not param0, because param0
                                  // still holds the growth time from the request and the next
                                  // stage needs it.
                                  if (Particle_TickDelayAndAdvanceLifecycle(p, p->spawnIndex)) {
                                      Particle_EnableRendering(p);
                                  }
                              },
                              [&] {
                                  Particle_ApproachScale(p, kStartScale100, kStartScale12_5);
                                  Particle_DecrementParam0ToZeroThenAdvance(p);
                              },
                              [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 16); })
                              .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // Not tied to visibility: hidden sparks turn along with the shown ones, which keeps the ring
    // evenly spaced although its sparks appear one by one.
    Particle_AddRotationY(p, 1024);
    Particle_AddVelocityFromRotationTemplate1(p);
}

void BattleAnim_InitStartEffect135ExpandingMove148(Particle* p) {
    Particle_SetScaleScaled(p, kStartScale50);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetTextureFrame(p, 2);
    Particle_AdvanceLifecycle(p);
}

// Grows for 15 frames, holds for param0 frames, then fades. The growth step of 25/76 adds at most
// 375/76, about 4.93, in that time, so the frame count and the step together decide the final
// size.
void BattleAnim_CallbackStart135ExpandingMove148Fade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitStartEffect135ExpandingMove148,
        [&] {
            Particle_ApproachScale(p, kStartScale500, kStartScale25);
            Particle_TickDelayAndAdvanceLifecycle(p, 15);
        },
        Particle_DecrementParam0ToZeroThenAdvance, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- The sparkle pairs and the rising fan about the ball ---- */

void BattleAnim_InitStartEffect139Descriptor22SpinFade(Particle* p) {
    Particle_SetScaleScaled(p, 0.175f);
    StartRandomFacing(p);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 128);
    Particle_AdvanceLifecycle(p);
}

// A single stage does everything, and only param0 ends it. Alpha 128 falling by 8 needs 16 frames,
// so a request with fewer would cut the sparkle off while it is still visible.
void BattleAnim_CallbackStartEffect137RiseFade(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitStartEffect139Descriptor22SpinFade, [&] {
        Particle_ApproachScale(p, 0.1f, 0.01f);
        Particle_ApproachPrimAlpha(p, 0, 8);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_DecrementParam0ToZeroThenAdvance(p);
    }).Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_InitStart139Desc42FallingScale(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    StartRandomFacing(p);
    Particle_SetStepMagnitudeScaled(p, 1.2f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    // Replaces the requested value with a stagger of one frame per index, so the two sparkles of
    // an emission do not appear together.
    p->param0 = p->spawnIndex;
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Has no frame count once shown: each stage lasts until its scale is reached, about 4 frames up
// from 0.05 to 0.15 and 4 down to 0.
void BattleAnim_CallbackStart139Desc42FallingScaleFade(Particle* p) {
    const bool stageRan =
        Particle_RunStages(
            p, BattleAnim_InitStart139Desc42FallingScale, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
            [&] { Particle_ApproachScaleThenAdvance(p, 0.15f, 0.025f); },
            [&] { Particle_ApproachScaleThenAdvance(p, 0.0f, 0.04f); })
            .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // The outward push weakens each frame while the drop below stays at 1.0, so the path bends
    // from flying out to sinking.
    Particle_ApproachStepMagnitude(p, 0.2f, 0.2f);
    Particle_AddVelocityFromRotationTemplate1(p);
    Particle_AddPosOffsetYScaled(p, -1.0f);
}

void BattleAnim_InitStartEffect141Descriptor1CGridRise(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    // Eight by eight, so the set-up expects 64 particles; index 19 is row 2, column 3.
    const s32 row = p->spawnIndex / 8;
    const s32 column = p->spawnIndex % 8;
    Particle_Rotation_AddVecFromVec3s_0A4F0(
        p, Vec3s{static_cast<s16>(0x6000 - 3072 * row), static_cast<s16>(4096 * column - 0x5000), 0});
    Particle_SetPrimColor(p, 200, 255, 255);
    Particle_SetPrimAlpha(p, 200);
    // The wait depends on the row alone, so a whole row of eight appears at once and the fan
    // unfolds row by row.
    p->param0 = static_cast<s16>(row);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// The 10 given to the stagger helper is the length of the turning stage that follows. In that time
// scale gains only about 0.1 towards its target of 2.0 and the yaw moves by 5120; the fade from
// 200 by 32 then takes 7 frames.
void BattleAnim_CallbackStart141Desc1CGridRiseFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitStartEffect141Descriptor1CGridRise, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            Particle_AddRotationY(p, 512);
            Particle_ApproachScale(p, 2.0f, 0.01f);
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); })
        .Otherwise(Particle_MarkInactive);
}

} // extern "C"
