/*
 * Animates the water moves with particles. Entry functions hand emission requests to
 * BattleAnim_Emit, each naming a Run callback; the callback picks a stage from the particle's
 * lifecycle, with its Setup function as the first stage. A Setup function loads size, speed,
 * colours and counters and must advance the lifecycle, or the particle would never leave its
 * set-up. Small values in the request come back as byteParam1 and byteParam2, which choose a
 * palette pair or a variant. A jet is itself a particle, and its running stage emits the rings and
 * droplets as further particles.
 */
#include "game/battle/effects/water_effects.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/water_fx_internal.h"
#include "game/math/vector_math.h"

#include <cmath>

namespace {

// The emitter fades at the user that both jets open with.
void WaterJetEmitterFades(u8 b2) {
    // b2 comes back as byteParam2 in the fade's set-up, where 1 picks the small fade of move 55
    // and 0 the large one of move 56.
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_Emit({3, BattleAnim_RunMove055AndMove056EmitterFade, 1, 15, 17, cur, 0, 0, b2});
    BattleAnim_Emit({3, BattleAnim_RunMove055AndMove056EmitterFade, 1, 26, 17, cur, 0, 0, b2});
}

// The three body rings that trail a jet: L2 fades to 128 and detaches; the scale shrinks every frame.
void WaterJetRing(Particle* p, void (*setup)(Particle*), f32 scaleTarget, f32 scaleSpeed) {
    Particle_RunStages(p, setup, [&] {
        Particle_ApproachPrimAlphaThenAdvance(p, 128, 32);
    }).Otherwise(Particle_DisableAndDetach);
    // Set-up, three fading frames (200 to 168, 136, 128) and the detaching frame make five steps,
    // which is what 0.2 to 0.1 at 0.02 needs for move 55 and 0.6 to 0.35 at 0.05 for move 56.
    Particle_ApproachScale(p, scaleTarget, scaleSpeed);
}

// Strings the rings of one frame out behind the jet by index: 0 stays at the jet, 1 moves back by
// back1, 2 by back2. Move 55 passes 3 and 6 for its three rings; move 56 emits only indexes 0 and
// 1, so its back2 of 0 is never needed.
void WaterJetRingSetup(Particle* p, f32 scale, f32 back1, f32 back2) {
    Particle_SetScaleScaled(p, scale);
    if (p->byteParam2 == 1) {
        Particle_AddPositionOffsetAlongRotationYPlus180(p, back1);
    } else if (p->byteParam2 == 2 && back2 != 0.0f) {
        Particle_AddPositionOffsetAlongRotationYPlus180(p, back2);
    }
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 40);
    Particle_SetPrimAlpha(p, 200);
    Particle_AdvanceLifecycle(p);
}

// The droplets a jet sheds: they spray in all directions and sink.
void WaterJetDropletSetup(Particle* p, f32 scale, f32 step) {
    Particle_SetScaleScaled(p, scale);
    WaterFx_RandomTurn(p);
    Particle_SetStepMagnitudeScaled(p, step);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 39);
    Particle_AdvanceLifecycle(p);
}

// A jet body: L1 set-up, L2 sheds its rings and droplets every frame until `frames` are up, L3 detach; it moves
// along its rotation in every lifecycle. Children the pool cannot take are dropped; the jet still ends on time.
void WaterJetBody(Particle* p, void (*setup)(Particle*), ParticleCallback ring, s32 rings, ParticleCallback droplet,
                  s16 frames) {
    Particle_RunStages(p, setup, [&] {
        // The index tells the rings apart in WaterJetRingSetup. With the four droplets, move 55
        // asks for 7 children a frame, about 224 over its 32 frames, and move 56 for 6, about 120
        // over 20, so raising a count soon weighs on the pool.
        for (s32 i = 0; i < rings; i++) {
            BattleAnim_EmitParticleBurstWithMetadata(p, ring, BattleAnim_ParticleDescriptor(9), 1, 0,
                                                     static_cast<s16>(i));
        }
        BattleAnim_EmitParticleBurst(p, droplet, BattleAnim_ParticleDescriptor(11), 4);
        Particle_TickDelayAndAdvanceLifecycle(p, frames);
    }).Otherwise(Particle_DisableAndDetach);
    Particle_AddVelocityFromRotationTemplate1(p);
}

void WaterJetSetup(Particle* p, f32 scale, f32 step) {
    Particle_SetScaleScaled(p, scale);
    Particle_SetStepMagnitudeScaled(p, step);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 40);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

// Serves as a whole stage of both splashes and relies on the param0 of 24 from their set-ups: at 2
// a frame, env green moves by about 48 at most before the stage advances.
void WaterSplashColourStep(Particle* p) {
    Particle_ApproachEnvGreen(p, 200, 2);
    Particle_DecrementParam0ToZeroThenAdvance(p);
}

} // namespace

/* ---- Shared steps ---- */

s16 WaterFx_AimAngle(void) {
    // Taking |dx| gives the same angle whichever side the user stands on: a dx of -30 and one of
    // 30 both pass 30. The horizontal distance goes first and the height difference second;
    // swapping them would measure from the other axis. Depth plays no part.
    Vec3f user{};
    Vec3f target{};
    BattleAnim_GetSecondaryOwnerAnchorPosition(&user);
    BattleAnim_GetTertiaryOwnerBone9Position(&target);
    return MathUtil_Atan2s(std::fabs(target.x - user.x), target.y - user.y);
}

// Pulls prim and env toward (120, 150, 150) and leaves ending the stage to the caller's alpha
// fade. That fade needs 17 frames from 200 at 12 a frame, so a channel at 255 reaches 120 just in
// time (135 / 8 is 17 steps), while one at 0 gets only to 136.
void WaterFx_SplashColourFade(Particle* p) {
    Particle_ApproachPrimRed(p, 120, 8);
    Particle_ApproachPrimBlue(p, 150, 8);
    Particle_ApproachPrimGreen(p, 150, 8);
    Particle_ApproachEnvRed(p, 120, 8);
    Particle_ApproachEnvBlue(p, 150, 8);
    Particle_ApproachEnvGreen(p, 150, 8);
}

void WaterFx_SpraySetup(Particle* p, f32 scale, f32 step) {
    Particle_SetScaleScaled(p, scale);
    // The offset comes before the random turn, so it follows the rotation the particle was emitted
    // with. BattleAnim_SetupMove056Move055ProjectileHit turns first, which scatters the starting
    // points instead; swapping the order here would do the same.
    Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
    Particle_SetStepMagnitudeScaled(p, step);
    WaterFx_RandomTurn(p);
    Particle_AdvanceLifecycle(p);
}

void WaterFx_SprayRun(Particle* p, void (*setup)(Particle*), f32 stepTarget, f32 stepSpeed) {
    Particle_RunStages(p, setup, [&] {
        Particle_ApproachPrimAlpha(p, 32, 22);
        // Eight frames held for 2 each give the spray about 16 frames, and their end advances the
        // stage. The alpha fade does not: from 255 it is at 32 after 11 frames and stays there.
        WaterFx_FramesOnce(p, 0, 7, 2);
    }).Otherwise(Particle_MarkInactive);
    // The stages above may just have marked the particle inactive, so this is asked afresh before
    // slowing and moving it.
    if (Particle_IsRunning(p) != 0) {
        Particle_ApproachStepMagnitude(p, stepTarget, stepSpeed);
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

extern "C" {

/* ---- Entries ---- */

void BattleAnim_StartMove005Effect(void) {
    BattleAnim_Emit({4, BattleAnim_RunMove025AndPunchProjectile, 4, 9, 17, BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove025Use(void) {
    BattleAnim_Emit({0, BattleAnim_RunMove025AndPunchProjectile, 4, 9, 17, BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove055Use(void) {
    WaterJetEmitterFades(1);
    BattleAnim_Emit({4, BattleAnim_RunMove055Projectile, 1, 0, 17, BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove055Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_Emit({0, BattleAnim_RunMove055HitEffect, 1, 26, 16, cur, 0, 38, 0, 15, 1});
    // In the splash set-up b2 becomes a turn of about a third of a circle per step, so the three
    // splashes face different ways.
    for (u8 b2 = 0; b2 < 3; b2++) {
        BattleAnim_Emit({12, BattleAnim_RunMove055EmitterColoration, 1, 75, 10, 0, 0, 76, b2});
    }
    BattleAnim_Emit({4, BattleAnim_RunMove056Move055ProjectileHit, 2, 11, 17, cur, 0, 76, 0, 16, 1});
}

void BattleAnim_InitializeMove056Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 64, 6);
    WaterJetEmitterFades(0);
    BattleAnim_Emit({4, BattleAnim_RunMove056BurstEmitter, 1, 9, 17, BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove056Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 51, 16, 255);
    BattleAnim_Emit({0, BattleAnim_RunExpandingHitSpark, 1, 5, 16, cur, 0, 51});
    BattleAnim_Emit({0, BattleAnim_RunStrongOutwardMovingLargeHitSpark, 8, 26, 16, cur, 0, 38, 0, 3, 5});
    BattleAnim_Emit({10, BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade, 3, 26, 17, cur, 0, 38, 0, 8, 1});
    BattleAnim_Emit({12, BattleAnim_RunMove056ColorShiftFade, 1, 75, 10, 0, 0, 76});
    BattleAnim_Emit({2, BattleAnim_RunMove056Move055ProjectileHit, 4, 11, 17, cur, 0, 76, 0, 16, 1});
}

/* ---- The move 5 and move 25 projectile ---- */

void BattleAnim_SetupMove025AndPunchProjectile(Particle* p) {
    const s32 spawn = p->spawnIndex;
    // Spawn indexes 0 to 3 give scales 0.75, 0.65, 0.55 and 0.45, so the trail tapers as well as
    // fades.
    Particle_SetScaleScaled(p, 0.75f - 0.1f * static_cast<f32>(spawn));
    Particle_SetStepMagnitudeScaled(p, 10.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 40);
    // Each one further back is fainter: 255, 223, 191, 159.
    Particle_SetPrimAlpha(p, static_cast<u8>(((spawn * 32) & 0xFF) ^ 0xFF));
    // Delays of 1 to 4 frames make the particles appear one after another; each stays hidden, and
    // still, until BattleAnim_StaggerThenShow has let it through.
    Particle_SetParam0(p, static_cast<s16>(spawn + 1));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove025AndPunchProjectile(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove025AndPunchProjectile, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            Particle_AddVelocityFromRotationTemplate1(p);
            Particle_TickDelayAndAdvanceLifecycle(p, 10);
        })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- The move 55 jet ---- */

void BattleAnim_SetupMove055Projectile(Particle* p) {
    WaterJetSetup(p, 0.2f, 10.0f);
}

void BattleAnim_RunMove055Projectile(Particle* p) {
    WaterJetBody(p, BattleAnim_SetupMove055Projectile, BattleAnim_CallbackStart6Desc08MetadataBurstChild, 3,
                 BattleAnim_CallbackStart6Desc0ABurstChild, 32);
}

void BattleAnim_SetupMove055ProjectileMetadata(Particle* p) {
    WaterJetRingSetup(p, 0.2f, 3.0f, 6.0f);
}

void BattleAnim_CallbackStart6Desc08MetadataBurstChild(Particle* p) {
    WaterJetRing(p, BattleAnim_SetupMove055ProjectileMetadata, 0.1f, 0.02f);
}

void BattleAnim_SetupMove055ProjectileChild(Particle* p) {
    WaterJetDropletSetup(p, 0.2f, 0.5f);
}

void BattleAnim_CallbackStart6Desc0ABurstChild(Particle* p) {
    // The 16-frame tick alone ends a droplet. In that time alpha drops by about 12 * 16 = 192, so
    // from 255 it ends near 63 and does not reach 32, and the droplet sinks by about 0.5 * 16 = 8
    // before size scaling.
    Particle_RunStages(p, BattleAnim_SetupMove055ProjectileChild, [&] {
        Particle_ApproachScale(p, 0.1f, 0.02f);
        Particle_ApproachPrimAlpha(p, 32, 12);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AddPosOffsetYScaled(p, -0.5f);
        Particle_TickDelayAndAdvanceLifecycle(p, 16);
    }).Otherwise(Particle_MarkInactive);
}

/* ---- The move 56 jet ---- */

void BattleAnim_SetupMove056BurstEmitter(Particle* p) {
    WaterJetSetup(p, 0.7f, 12.0f);
}

void BattleAnim_RunMove056BurstEmitter(Particle* p) {
    WaterJetBody(p, BattleAnim_SetupMove056BurstEmitter, BattleAnim_CallbackStart58Desc08MetadataBurstChild, 2,
                 BattleAnim_CallbackStart58Desc0ABurstChild, 20);
}

void BattleAnim_SetupMove056MetadataBurstChild(Particle* p) {
    WaterJetRingSetup(p, 0.6f, 6.0f, 0.0f);
}

void BattleAnim_CallbackStart58Desc08MetadataBurstChild(Particle* p) {
    WaterJetRing(p, BattleAnim_SetupMove056MetadataBurstChild, 0.35f, 0.05f);
}

void BattleAnim_SetupMove056BurstChild(Particle* p) {
    WaterJetDropletSetup(p, 0.5f, 1.0f);
}

void BattleAnim_CallbackStart58Desc0ABurstChild(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove056BurstChild, [&] {
        Particle_ApproachScale(p, 0.3f, 0.05f);
        Particle_ApproachPrimAlpha(p, 32, 16);
        // Unlike the move 55 droplets these also slow down, from 1.0 to 0.5 in ten steps. The
        // change comes before the velocity call, so the new speed counts in the same frame.
        Particle_ApproachStepMagnitude(p, 0.5f, 0.05f);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AddPosOffsetYScaled(p, -1.0f);
        Particle_TickDelayAndAdvanceLifecycle(p, 16);
    }).Otherwise(Particle_MarkInactive);
}

/* ---- Emitter fades and sprays ---- */

void BattleAnim_SetupMove055AndMove056EmitterFade(Particle* p) {
    // Scale, target and step go together because the run stage only follows the stored target: 0.5
    // to 1.2 takes seven steps and 0.3 to 0.8 ten, both within the fade's 16 frames. Any other
    // byteParam2 leaves all three as they were.
    if (p->byteParam2 == 0) {
        Particle_SetScaleScaled(p, 0.5f);
        Particle_SetScaleTarget(p, 1.2f);
        Particle_SetScaleStep(p, 0.1f);
    } else if (p->byteParam2 == 1) {
        Particle_SetScaleScaled(p, 0.3f);
        Particle_SetScaleTarget(p, 0.8f);
        Particle_SetScaleStep(p, 0.05f);
    }
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 38);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove055AndMove056EmitterFade(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove055AndMove056EmitterFade, [&] {
        Particle_ApproachScaleTarget(p);
        WaterFx_FramesOnce(p, 0, 7, 2);
        // About 16 frames at 8 take off 128, so a fade that starts at 255 ends near 127; the frame
        // run above ends the stage, not this target.
        Particle_ApproachPrimAlpha(p, 32, 8);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove055HitEffect(Particle* p) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    WaterFx_SpraySetup(p, 0.6f, 3.0f);
}

void BattleAnim_RunMove055HitEffect(Particle* p) {
    WaterFx_SprayRun(p, BattleAnim_SetupMove055HitEffect, 1.5f, 0.4f);
}

void BattleAnim_SetupStrongOutwardMovingLargeHitSpark(Particle* p) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    WaterFx_SpraySetup(p, 1.35f, 5.5f);
}

void BattleAnim_RunStrongOutwardMovingLargeHitSpark(Particle* p) {
    WaterFx_SprayRun(p, BattleAnim_SetupStrongOutwardMovingLargeHitSpark, 3.4f, 1.0f);
}

void BattleAnim_SetupMove059HitUpwardColdAir(Particle* p) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    WaterFx_SpraySetup(p, 1.0f, 4.0f);
}

void BattleAnim_RunMove059HitUpwardColdAir(Particle* p) {
    WaterFx_SprayRun(p, BattleAnim_SetupMove059HitUpwardColdAir, 2.5f, 0.75f);
}

void BattleAnim_SetupWeakBeamHitEffect(Particle* p) {
    // byteParam1 is a colour mode here, not a palette pair as in the other sprays. Mode 2 takes
    // both colours from one draw, so they belong together; mode 1 draws twice, so prim and env can
    // differ in entry; mode 0 fixes prim and varies env. Other values keep the current colours.
    switch (p->byteParam1) {
    case 2:
        ParticleGfx_RecolorPrimEnvFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        break;
    case 1:
        ParticleGfx_RecolorPrimFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        ParticleGfx_RecolorEnvFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        break;
    case 0:
        ParticleGfx_RecolorPrim(p, 8);
        ParticleGfx_RecolorEnvFromPaletteSetA(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        break;
    default:
        break;
    }
    WaterFx_SpraySetup(p, 0.8f, 3.0f);
}

void BattleAnim_RunWeakBeamHitEffect(Particle* p) {
    WaterFx_SprayRun(p, BattleAnim_SetupWeakBeamHitEffect, 1.5f, 0.5f);
    if (Particle_IsRunning(p) == 0) {
        return;
    }
    switch (p->byteParam1) {
    case 2:
        ParticleGfx_RecolorPrimEnvFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        break;
    case 1:
        // The counter belongs to the queue, not to the particle, so mode 1 sparks change colour on
        // the same frame whatever their age.
        if (gBattleAnimQueue.particleFrameMod8 == 0) {
            ParticleGfx_RecolorPrimFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
            ParticleGfx_RecolorEnvFromPaletteSetB(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        }
        break;
    case 0:
        ParticleGfx_RecolorEnvFromPaletteSetA(p, static_cast<s16>(ParticleMath_RandomRange(6)));
        break;
    default:
        break;
    }
}

void BattleAnim_SetupStrongOutwardMovingSmallHitSpark(Particle* p) {
    Particle_SetRandomVelocityXYZ(p, 0, 15, 20);
    Particle_AddPosOffsetYScaled(p, 5.0f);
    Particle_SetScaleScaled(p, 0.2f);
    Particle_SetStepMagnitudeScaled(p, 2.5f);
    Particle_AddRotationRandomSignedXY(p, 8192, 8192);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    // Sparks start four frames apart: the three that BattleAnim_InitializeMove056Hit asks for wait
    // 0, 4 and 8.
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupStrongOutwardMovingSmallHitSpark, [&] { BattleAnim_StaggerThenShow(p, 0, 2); },
        [&] {
            WaterFx_FramesOnce(p, 0, 7, 1);
            Particle_ApproachScale(p, 0.5f, 0.1f);
            Particle_AddVelocityFromRotationTemplate1(p);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlpha(p, 0, 32);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

/* ---- Splashes that shift colour ---- */

void BattleAnim_SetupMove056ColorShiftFade(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, 24);
    // The step magnitude serves as the growth speed of the last stage.
    p->stepMagnitude = 0.02f;
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove056ColorShiftFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove056ColorShiftFade,
        [&] {
            // No call in this behaviour moves the particle along its rotation, which leaves
            // stepMagnitude free to hold a growth speed; adding such a movement would push the
            // splash by that value.
            Particle_ApproachScale(p, 2.0f, 0.02f);
            WaterSplashColourStep(p);
        },
        [&] {
            // Growth slows from 0.02 to 0.008 over twelve frames and then holds. With about 24
            // frames at 0.02 before this stage and 17 in it, the splash goes from 0.2 to roughly
            // 0.9; the target of 2.0 only gives the direction.
            ParticleMath_ApproachFloat(&p->stepMagnitude, 0.008f, 0.001f);
            Particle_ApproachScale(p, 2.0f, p->stepMagnitude);
            WaterFx_SplashColourFade(p);
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 12);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove055EmitterColoration(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    Particle_SetScaleTarget(p, 0.3f);
    Particle_SetScaleStep(p, 0.005f);
    // 21760 is just under a third of 65536, so b2 values 0, 1 and 2 give about 0, 119.5 and 239
    // degrees. The last, 43520, wraps to -22016 as an s16, which is the same angle.
    if (p->byteParam2 <= 2) {
        Particle_SetRotationY(p, static_cast<s16>(p->byteParam2 * 21760));
    }
    Particle_AddVelocityFromDirVector(p, 10.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, 24);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove055EmitterColoration(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove055EmitterColoration, WaterSplashColourStep, [&] {
        WaterFx_SplashColourFade(p);
        Particle_ApproachPrimAlphaThenAdvance(p, 0, 12);
    }).Otherwise(Particle_MarkInactive);
    // Kept outside the stages so that growth runs through all of them. At 0.005 a frame the target
    // is 50 frames away, but the countdown and the fade take about 41, so the splash ends near
    // 0.26.
    Particle_ApproachScaleTarget(p);
}

void BattleAnim_SetupMove056Move055ProjectileHit(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    // Turning first makes the offset follow the random direction, so the drops start spread around
    // the hit point.
    WaterFx_RandomTurn(p);
    Particle_AddPositionOffsetAlongRotationY(p, 5.0f);
    Particle_SetStepMagnitudeScaled(p, 1.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove056Move055ProjectileHit(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove056Move055ProjectileHit, [&] {
        Particle_ApproachScale(p, 0.3f, 0.02f);
        Particle_ApproachPrimAlpha(p, 32, 12);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AddPosOffsetYScaled(p, -1.0f);
        Particle_TickDelayAndAdvanceLifecycle(p, 16);
    }).Otherwise(Particle_MarkInactive);
    // Drops that reach the floor are gone.
    if (p->worldPosition.y < 0.0f) {
        Particle_MarkInactive(p);
    }
}

/* ---- The move 57 hit spray ---- */

void BattleAnim_SetupMove057HitSpark(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f + 0.01f * static_cast<f32>(ParticleMath_RandomRange(10)));
    Particle_SetMotionStepYScaled(p, 1.0f + 0.1f * static_cast<f32>(ParticleMath_RandomRange(30)));
    Particle_SetRotationStepY(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    // The circling starts at magnitude 5. Despite its name, magnitudeStep holds the goal the
    // magnitude grows to, from 5 up to about 19; at 0.5 a frame the widest would need 28 frames.
    Particle_SetStepMagnitudeScaled(p, 5.0f);
    Particle_SetMagnitudeStepScaled(p, 5.0f + static_cast<f32>(ParticleMath_RandomRange(15)));
    Particle_SetScratchA(p, static_cast<s16>(2048 + ParticleMath_RandomRange(4096)));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetParam0(p, p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove057HitSpark(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove057HitSpark, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            if (Particle_DecrementParam0ToZero(p) != 0) {
                WaterFx_FramesOnce(p, 0, 3, 1);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
    // Hidden sparks are still waiting for their turn, so movement hangs on rendering and not on a
    // stage; without the check a late spark would appear away from its start.
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_ApplyMotionStepY(p);
        // The magnitude step was stored scaled; the approach speed is in unscaled units.
        ParticleMath_ApproachFloat(&p->stepMagnitude, p->magnitudeStep, 0.5f * Particle_SizeScale());
        Particle_UpdateRotatingVelocityXZ(p, p->stepMagnitude, p->scratchA);
    }
}

} // extern "C"
