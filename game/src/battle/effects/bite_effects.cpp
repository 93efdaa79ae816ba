/*
 * Spawns and steps the particles of a group of battle move animations, among them bites, slime,
 * spotlights, spears and burrowing. The entry functions run once per animation and emit particles
 * with a delay, a behaviour callback and byte parameters; the behaviours then step each particle
 * by its lifecycle, where 1 means set-up. Most behaviours end by marking the particle inactive,
 * either after their last stage or when the model's animation finishes. The slime entries share
 * one table looked up by the queued move, so that move must still be the current one when they
 * run.
 */
#include "game/battle/effects/bite_effects.h"

#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/prop_effects.h"
#include "game/battle/effects/prop_fx_internal.h"

namespace {

// Emit mode for the biting models, which name no anchor because their behaviour places them along
// the view on every running frame.
constexpr u8 kBiteModeNoAnchor = 20;

// The slime moves in the order their values are listed; any other move takes the last row.
struct BiteSlimeRow {
    // The key, compared with the queued move id; the other three fields are plain results.
    s16 move;
    // Handed to the slime particle and to each puddle as b1, narrowed to a byte, so it must stay
    // within 0 to 255.
    s32 variant;
    // Second argument of the owner tint ramps in the multi-burst, also narrowed to a byte there.
    s32 tint;
    // Goes out as b1 of the two repeating vertical-fade emitters, again as a byte.
    s32 trail;
};

// The fallback must stay last and at index 3, because the lookup returns that index by number. A
// new row goes before it and moves that index.
constexpr BiteSlimeRow kBiteSlimeRows[] = {{51, 1, 41, 51}, {92, 2, 59, 51}, {122, 3, 54, 51}, {0, 0, 16, 8}};

// Linear search by the queued move. Move 92 matches the second row and gives variant 2, tint 59
// and trail 51; an unlisted move falls through the loop to the last row. The reference points into
// the constant table, so it stays valid after the call.
const BiteSlimeRow& BiteSlimeRowForQueuedMove() {
    const s16 move = BattleAnim_GetQueuedMoveId();
    for (const BiteSlimeRow& row : kBiteSlimeRows) {
        if (row.move == move) {
            return row;
        }
    }
    return kBiteSlimeRows[3];
}

// "Faces the camera": the view's yaw turned round.
void BiteFaceCamera(Particle* p) {
    // Adding 0x8000 is half a turn in 16-bit angle units, and the cast wraps the sum: a yaw of
    // 0x1000 becomes 0x9000, stored as -0x7000, which is the same direction.
    Particle_SetRotationY(p, static_cast<s16>(ParticleMath_ComputeViewRotationY() + 0x8000));
}

void BiteEmitTrailChild(Particle* p) {
    BattleAnim_EmitParticleBurst(p, BattleAnim_CallbackStart101End65Desc4ABurstChild, BattleAnim_ParticleDescriptor(74),
                                 1);
}

// Polled each frame by behaviours whose life is as long as their model's animation; until it
// finishes the particle is left alone.
void BiteEndWhenAnimFinished(Particle* p) {
    if (PropModelAnimFinished(p)) {
        Particle_MarkInactive(p);
    }
}

} // namespace

extern "C" {

// ---- Values keyed by the queued move ----

s32 BattleAnim_GetSlimeVariantIndex(void) {
    return BiteSlimeRowForQueuedMove().variant;
}

s32 BattleAnim_GetMoveKeyedTintRampParam(void) {
    return BiteSlimeRowForQueuedMove().tint;
}

s32 BattleAnim_GetMoveKeyedTrailVariantParam(void) {
    return BiteSlimeRowForQueuedMove().trail;
}

// ---- Entries ----

void BattleAnim_InitializeMove128Move011Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStart71And74And111ColorCycle, .mode = kBiteModeNoAnchor});
}

void BattleAnim_InitializeMove012Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 0);
    BattleAnim_InitializeMove128Move011Use();
}

void BattleAnim_InitializeBitingMoveUse(void) {
    // b1 = 1 makes the shared behaviour hold the model at 140 units along the view instead of 170.
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStart71And74And111ColorCycle, .mode = kBiteModeNoAnchor, .b1 = 1});
}

void BattleAnim_InitializeBitingMoveHit(void) {
    BattleAnim_InitializeBitingMoveEndEffect();
}

// Brackets the shared bite ending with two owner tint ramps that mirror each other: 0 to 255 at
// once, then 255 back to 0 from delay 48. Changing one end value without the other leaves the tint
// unbalanced.
void BattleAnim_InitializeMove012Hit(void) {
    BattleAnim_SpawnOwnerTintRampDetach(0, 10, 0, 255, 64);
    BattleAnim_InitializeBitingMoveEndEffect();
    BattleAnim_SpawnOwnerTintRampDetach(48, 10, 255, 0, 2);
}

void BattleAnim_InitializeSlimeMove(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_Move124ModelAnimFinish,
                     .mode = 17,
                     .anchor = BattleAnim_CurrentAnchorByte(),
                     .b1 = static_cast<u8>(BattleAnim_GetSlimeVariantIndex())});
}

void ParticleEffect_PaletteMultiBurst(void) {
    // Looked up once, so the tints, puddles and trails of this burst all come from the same row.
    const BiteSlimeRow& row = BiteSlimeRowForQueuedMove();
    const u8 tint = static_cast<u8>(row.tint);
    const u8 trail = static_cast<u8>(row.trail);
    BattleAnim_SpawnOwnerTintRampDetach(4, tint, 0, 255, 16);
    // Staggers four puddles by their index: k = 0, 1, 2, 3 gives delays 0, 4, 8, 12, and k also
    // serves as the anchor byte.
    for (u8 k = 0; k < 4; k++) {
        BattleAnim_Emit({.delay = 4 * k,
                         .behaviour = BattleAnim_RunSlimePuddle,
                         .mode = 10,
                         .anchor = k,
                         .b1 = static_cast<u8>(row.variant)});
    }
    // Takes the owner tint back from 255 to 0, undoing the ramp that started at delay 4 with the
    // same tint.
    BattleAnim_SpawnOwnerTintRampDetach(40, tint, 255, 0, 16);
    // This emitter and the next cover the same span at different densities: 10 repeats at interval
    // 4 and 5 at interval 8 both come to 40 frames, and the start delays of 6 and 7 keep them a
    // frame apart.
    BattleAnim_Emit({.delay = 6,
                     .behaviour = BattleAnim_CallbackSharedAnimatedVerticalFade,
                     .desc = 62,
                     .mode = 9,
                     .b1 = trail,
                     .repeats = 10,
                     .interval = 4});
    BattleAnim_Emit({.delay = 7,
                     .behaviour = BattleAnim_CallbackSharedAnimatedVerticalFade,
                     .desc = 62,
                     .mode = 9,
                     .b1 = trail,
                     .repeats = 5,
                     .interval = 8});
}

void ParticleEffect_WaterAnimBurst(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 3);
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStart21And93ModelAlphaAnchor, .mode = 10});
}

void BattleAnim_EndEffect51GlobalTintFade(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(16, 16, 8);
}

void BattleAnim_InitializeMove109Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStart21And93ModelAlphaAnchor, .mode = 10});
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64);
    BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(12, 5, 16, 8);
    BattleAnim_Emit({.delay = 12,
                     .behaviour = BattleAnim_RunDefaultHitSpark,
                     .count = 4,
                     .desc = 53,
                     .mode = 9,
                     .b1 = 24,
                     .b2 = 13});
    // Moves the spawn delay on by 33 for what follows. The two closing spawns pass delay 0 and
    // depend on this, so they must stay after it; placed before, they would undo the fade-in and
    // tint while these are still starting.
    BattleAnim_AddSpawnDelay(33);
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16);
}

// Same sparks and owner tint as the use entry, but the desc 25 hold and fade-out comes at the
// start, with no fade-in before it, and the spotlight uses its own behaviour.
void BattleAnim_InitializeMove109Hit(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_Move109ParticleUpdate, .mode = 10});
    BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 3);
    BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64);
    BattleAnim_Emit({.delay = 12,
                     .behaviour = BattleAnim_RunDefaultHitSpark,
                     .count = 4,
                     .desc = 53,
                     .mode = 9,
                     .b1 = 24,
                     .b2 = 13});
    // As in the use entry, the tint's way back to 0 takes its real start from this added delay.
    BattleAnim_AddSpawnDelay(33);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16);
}

void BattleAnim_InitializeMove140Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStartEffect101ModelBurstEmitter,
                     .mode = 17,
                     .anchor = BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove140Hit(void) {
    BattleAnim_Emit(
        {.behaviour = BattleAnim_CallbackMove140End65EmitDesc4A, .mode = 17, .anchor = BattleAnim_CurrentAnchorByte()});
    BattleAnim_Emit(
        {.delay = 5, .behaviour = BattleAnim_RunDefaultHitSpark, .desc = 53, .mode = 17, .anchor = 9, .b2 = 6});
    BattleAnim_Emit({.delay = 7,
                     .behaviour = BattleAnim_RunPhysicalHitPurpleSmoke,
                     .count = 8,
                     .desc = 62,
                     .mode = 17,
                     .anchor = 9});
}

void BattleAnim_InitializeMove149Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 0);
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove149Effect, .mode = 9});
}

void BattleAnim_InitializeMove149Hit(void) {
    BattleAnim_SpawnOwnerTintPulseDetach(0, 2, 8, 255, 0, 16);
    // The same behaviour as in the use entry, told apart by b1 = 1.
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove149Effect, .mode = 9, .b1 = 1});
    BattleAnim_Emit({.delay = 4,
                     .behaviour = BattleAnim_RunDefaultHitSpark,
                     .count = 3,
                     .desc = 53,
                     .mode = 9,
                     .b1 = 24,
                     .b2 = 13,
                     .repeats = 4,
                     .interval = 4});
}

void BattleAnim_InitializeMove031Move064Use(void) {
    BattleAnim_Emit(
        {.behaviour = BattleAnim_RunWeakSpear, .mode = 17, .anchor = 7, .b1 = 32, .repeats = 3, .interval = 2});
}

// b2 = 1 selects the enlarged, shifted spear in the behaviour's set-up; the entry for moves 31 and
// 64 leaves it 0 and repeats the plain spear instead.
void BattleAnim_InitializeMove030Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_RunWeakSpear, .mode = 17, .anchor = 7, .b1 = 32, .b2 = 1});
}

void BattleAnim_InitializeLargePhysicalHitSpark(void) {
    BattleAnim_SpawnOwnerTintRampDetach(4, 8, 255, 0, 32);
    BattleAnim_Emit({.delay = 4, .behaviour = BattleAnim_MegaHitModelFade, .mode = 9, .b1 = 25});
}

void BattleAnim_InitializeVerticalLandingHitSpark(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackEnd79DefaultDescPaletteFade, .mode = 10, .b1 = 31});
}

void BattleAnim_InitializeMove091BurrowUse(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStartEffect69ModelPhaseWait, .mode = 10, .b1 = 41});
    // The dust repeats 10 times at interval 2, about 20 frames from delay 5, while the rocks below
    // repeat 6 times at interval 5, about 30 frames from delay 10, so the rocks go on after the
    // dust has stopped.
    BattleAnim_Emit({.delay = 5,
                     .behaviour = BattleAnim_RunMove091HitDust,
                     .count = 2,
                     .desc = 74,
                     .mode = 10,
                     .b1 = 68,
                     .b2 = 9,
                     .repeats = 10,
                     .interval = 2});
    BattleAnim_Emit({.delay = 10,
                     .behaviour = BattleAnim_RunMove091HitRocks,
                     .count = 3,
                     .desc = 49,
                     .mode = 10,
                     .b1 = 68,
                     .b2 = 11,
                     .repeats = 6,
                     .interval = 5});
}

// ---- Behaviours ----

void BattleAnim_CallbackStart71And74And111ColorCycle(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBitingEffect,
        [&] {
            // Green climbs by only 7 a step, at most 98 over the 14 ticks, while the channels at
            // 19 a step can cover 266 and so reach 255 from any start. The second stage leaves
            // primary green where it is.
            Particle_ApproachPrimGreen(p, 255, 7);
            Particle_ApproachPrimBlue(p, 255, 19);
            Particle_ApproachEnvGreen(p, 255, 19);
            Particle_ApproachPrimAlpha(p, 255, 19);
            Particle_TickDelayAndAdvanceLifecycle(p, 14);
        },
        [&] {
            // At 17 a step a full 255 takes 15 steps, so these channels are at 0 within the 16
            // ticks. The particle then stays until its model animation ends.
            Particle_ApproachPrimBlue(p, 0, 17);
            Particle_ApproachEnvGreen(p, 0, 17);
            Particle_ApproachPrimAlpha(p, 0, 17);
            Particle_TickDelayAndAdvanceLifecycle(p, 16);
        })
        .Otherwise(BiteEndWhenAnimFinished);
    // Tested after the stages, since they may have ended the particle in this same call.
    if (Particle_IsRunning(p)) {
        // Held in front of the camera whatever the camera does.
        BattleAnim_PlacePropAlongView(p, p->byteParam1 != 0 ? 140.0f : 170.0f);
    }
}

// Only the set-up is special to this behaviour; afterwards the model's animation alone decides
// when it ends.
void BattleAnim_Move124ModelAnimFinish(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_Move124ModelAnimFinish_InitParticle(p);
    } else {
        BiteEndWhenAnimFinished(p);
    }
}

void BattleAnim_RunSlimePuddle(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupSlimePuddle, Particle_DecrementParam0ToZeroThenAdvance, [&] {
        // The alpha arrives first and ends the puddle before its scale does.
        Particle_ApproachScaleThenAdvance(p, 0.0f, 0.05f);
        // From a full 255 the alpha needs 16 steps, in which the scale drops by 0.8, so the order
        // holds for puddles that start larger than that.
        Particle_ApproachPrimAlphaThenAdvance(p, 0, 16);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStart21And93ModelAlphaAnchor(Particle* p) {
    // The single stage never advances the lifecycle, so alpha and scratch value A settle at 255
    // and 200 and stay there.
    Particle_RunStages(p, BattleAnim_SetupMove109UseSpotlight, [&] {
        Particle_ApproachPrimAlpha(p, 255, 8);
        Particle_ApproachScratchA(p, 200, 6);
    });
    if (Particle_IsRunning(p)) {
        BiteFaceCamera(p);
    }
}

void BattleAnim_Move109ParticleUpdate(Particle* p) {
    if (p->lifecycle == 1) {
        // Runs before the facing step so that the spotlight is already turned to the camera on its
        // first frame.
        BattleAnim_SetupMove109HitSpotlight(p);
    }
    if (Particle_IsRunning(p)) {
        BiteFaceCamera(p);
    }
}

// Prepares the flight but hides the particle, because its model is not allocated until the start
// delay has run out. The yaw target set here is what the last flight stage turns toward.
void BattleAnim_SetupMove140UseEffect1(Particle* p) {
    Particle_SetScaleScaled(p, 0.3f);
    Particle_SubRotationX(p, 4096);
    Particle_SetRotationTargetY(p, BattleAnim_GetParticleAngleYToTertiaryOwner(p));
    Particle_SetRotationStepY(p, 128);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStartEffect101ModelBurstEmitter(Particle* p) {
    switch (p->lifecycle) {
    case 1:
        BattleAnim_SetupMove140UseEffect1(p);
        break;
    case 2:
        if (Particle_DecrementParam0ToZero(p)) {
            DisplayObject* d = BattleAnim_AllocOwnerDisplayContext(p);
            // Without a display object there is nothing to draw, so the particle is detached and
            // the function returns before the model set-up and the movement below.
            if (d == nullptr) {
                Particle_DisableAndDetach(p);
                return;
            }
            p->displayObject = d;
            BattleAnim_InitModelWithAnim(d, 160, 161);
            // Comes after the model is initialised, and also switches on the movement at the end
            // of the function, which is tied to rendering.
            Particle_EnableRendering(p);
            Particle_AdvanceLifecycle(p);
        }
        break;
    case 3:
        // True once, when the 10-tick wait ends: the speed is set and the one-off burst goes out
        // with the first trail child.
        if (Particle_TickDelayAndAdvanceLifecycle(p, 10)) {
            Particle_SetStepMagnitudeScaled(p, 8.0f);
            BiteEmitTrailChild(p);
            BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_RunMove140UseEffect2,
                                                     BattleAnim_ParticleDescriptor(62), 12, 51, 0);
        }
        break;
    case 4:
        // One trail child every frame for the 15 ticks of this stage, while pitch and yaw turn by
        // their steps; pitch can move at most 15 * 512 = 7680.
        BiteEmitTrailChild(p);
        Particle_ApproachRotationXTo(p, 4096, 512);
        Particle_ApproachRotationY(p);
        Particle_TickDelayAndAdvanceLifecycle(p, 15);
        break;
    default:
        Particle_MarkInactive(p);
        break;
    }
    if (Particle_IsRenderingEnabled(p)) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_SetupMove140Effect(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 51);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackStart101End65Desc4ABurstChild(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove140Effect, [&] {
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        // Fades only to 32, not to 0; from 255 it goes 191, 127, 63, 32. The looped frame
        // animation, not the alpha, ends the stage.
        Particle_ApproachPrimAlpha(p, 32, 64);
    }).Otherwise(Particle_MarkInactive);
    // Outside the stages, so the growth already starts in the set-up call.
    Particle_ApproachScale(p, 0.5f, 0.1f);
}

void BattleAnim_CallbackMove140End65EmitDesc4A(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove140HitEffect, [&] {
        BiteEmitTrailChild(p);
        Particle_ApproachRotationXTo(p, 4096, 128);
        Particle_TickDelayAndAdvanceLifecycle(p, 7);
    }).Otherwise(Particle_MarkInactive);
    // The lifecycle test keeps a particle that has dropped to lifecycle 0 from being moved while
    // its rendering flag is still set.
    if (Particle_IsRenderingEnabled(p) && p->lifecycle != 0) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_RunMove149Effect(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove149Effect, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 128, 8); });
}

void BattleAnim_RunWeakSpear(Particle* p) {
    Particle_RunStages(
        p,
        [&] {
            BattleAnim_SelectParticleModelFrames(p, 0);
            // Lifecycle 2 here means the model selection has just advanced it from 1, so the scale
            // and the 40-unit shift are applied once, and only after the model is in place.
            if (p->lifecycle == 2 && p->byteParam2 == 1) {
                Particle_SetScaleScaled(p, 1.5f);
                Particle_AddPositionOffsetAlongRotationYPlus180(p, 40.0f);
            }
        },
        [&] {
            ParticleGfx_ApproachPrimEnvPalettePair(p, 51, 64);
            // Alpha drives both stages: 0 to 255 at 64 a step takes 4 steps, as does the way back,
            // so a spear shows for about 8 frames.
            Particle_ApproachPrimAlphaThenAdvance(p, 255, 64);
        },
        [&] {
            ParticleGfx_ApproachPrimEnvPalettePair(p, 0, 64);
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 64);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_MegaHitModelFade(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SelectParticleModelFrames(p, 0);
        Particle_SetParam0(p, 2);
        // Returns so that the fade begins on the next call, with the model set up. Alpha then
        // takes up to 8 steps of 32 to reach 0, but the particle lives until its animation
        // finishes.
        return;
    }
    Particle_ApproachPrimGreen(p, 0, 32);
    Particle_ApproachPrimAlpha(p, 0, 32);
    BiteEndWhenAnimFinished(p);
}

void BattleAnim_CallbackEnd79DefaultDescPaletteFade(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SelectParticleModelFrames(p, 0);
        return;
    }
    ParticleGfx_ApproachPrimEnvPalettePair(p, 51, 36);
    // Fades in rather than out: 9 steps of 29 cover the full 255, and the end of the animation
    // removes the model at whatever alpha it has.
    Particle_ApproachPrimAlpha(p, 255, 29);
    BiteEndWhenAnimFinished(p);
}

// The second stage has no code, so the model is left as selected until its lifecycle passes that
// stage, and then it is marked inactive.
void BattleAnim_CallbackStartEffect69ModelPhaseWait(Particle* p) {
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, 0); }, nullptr)
        .Otherwise(Particle_MarkInactive);
}

} // extern "C"
