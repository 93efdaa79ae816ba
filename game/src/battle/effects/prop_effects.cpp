/*
 * Starts and runs battle effects built mostly around models. Entry functions queue emissions that
 * name a behaviour with its counts, delays and parameters; the behaviours then step each particle
 * through p->lifecycle. Common stages are a stagger counted in param0, a model set-up, and a wait
 * for the animation or a fade. Past the listed stages some behaviours mark the particle inactive
 * through Otherwise, while others leave it holding until clean-up. Several entries read the
 * current owner or anchor from the shared queue, so those have to be set before the call.
 */
#include "game/battle/effects/prop_effects.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/effects/owner_tints.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/prop_fx_internal.h"
#include "game/battle/effects/water_effects.h"

#include <algorithm>

namespace {

// Used by the two props that BattleAnim_PlacePropAlongView positions, which take their place from
// the camera and not from an anchor.
constexpr u8 kPropModeNoAnchor = 20;
constexpr s16 kPropSeedModel = 159;

// A model that has played its animation through ends; a stage that holds waits for outside.
void PropAdvanceWhenAnimFinished(Particle* p) {
    if (PropModelAnimFinished(p)) {
        Particle_AdvanceLifecycle(p);
    }
}

// A sparkle that bursts from a particle, as the seed thrower and the sprout let one out.
void PropEmitSparkle(Particle* p) {
    BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_RunSparkleHit, BattleAnim_ParticleDescriptor(67), 1, 23, 4);
}

} // namespace

extern "C" {

// ---- Placement along the view ----

s32 BattleAnim_PlacePropAlongView(Particle* p, f32 distance) {
    // The result is 1 when the particle was placed and 0 when it was ended here, so a caller that
    // goes on to use the particle should look at it.
    if (BattleAnim_GetCameraContext() == nullptr) {
        // Before the first render there is no view: at the world origin the model would stand mid-stage.
        Battle_ReportFault(BattleFault::NoEffectCamera,
                           "battle effects: a model held in front of the camera has no effect camera; skipped");
        Particle_DisableAndDetach(p);
        return 0;
    }
    Vec3f at{};
    ParticleMath_GetPointAlongView(&at, distance);
    // Replaces the offset instead of adding to it. Calling this on each frame therefore keeps the
    // model at a fixed distance as the camera moves, and any drift put into motionOffset in
    // between is lost.
    p->motionOffset = at;
    return 1;
}

// ---- Entries ----

void BattleAnim_InitializeMove133Use(void) {
    BattleAnim_SpawnCategory17MarkerSlot(85, 1);
    ParticleEffect_CreateTypeX();
}

void ParticleEffect_CreateTypeX(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_Move109Move133ModelAnimWait, .count = 3, .mode = 6, .p0 = 30});
}

void BattleAnim_StartEffect123ModelBurst(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStartEffect125ModelBurstEmitter, .mode = 7, .p0 = 30});
    BattleAnim_Emit({.delay = 20, .behaviour = BattleAnim_CallbackModelBurstAlphaFade, .mode = 0, .p0 = 80, .b1 = 51});
}

void BattleAnim_InitializeMove073Use(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStartEffect8ModelBurstEmitter,
                     .count = 2,
                     .mode = 17,
                     .anchor = cur,
                     .repeats = 5,
                     .interval = 4});
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackSharedAnimatedVerticalFade,
                     .desc = 74,
                     .mode = 17,
                     .anchor = cur,
                     .b1 = 51,
                     .b2 = 6,
                     .repeats = 3,
                     .interval = 8});
}

void BattleAnim_InitializeMove073Hit(void) {
    // Taken from the queue and not passed in; without an owner there are no anchors to grow from.
    ActiveVorplin* owner = gBattleAnimQueue.battleAnimCurrentOwner;
    if (owner == nullptr) {
        return;
    }
    const DisplayObject& body = owner->displayObject;
    // The count is the model's; the record holds 12 anchors and the effect grows at most 8.
    const s32 n = std::min<s32>({body.anchorCount, PROP_SPROUT_ANCHORS_MAX, MODEL_ANCHOR_MAX});
    // One sprout per anchor, so a model with 5 anchors gets 5. A count of zero or less skips the
    // loop.
    for (s32 i = 0; i < n; i++) {
        // The emission's anchor is a byte, so just the low byte of the id is kept: 0x0105 becomes
        // 5.
        BattleAnim_Emit({.behaviour = BattleAnim_CallbackMove73End31SpawnDesc42,
                         .mode = 16,
                         .anchor = static_cast<u8>(body.anchors[i].id & 0xFF)});
    }
}

void BattleAnim_InitializeMove146Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    // The three copies differ only in b1, which tells them apart in the model set-up.
    for (u8 i = 0; i < 3; i++) {
        BattleAnim_Emit({.behaviour = BattleAnim_RunMove146HitEffect, .mode = 6, .anchor = cur, .p0 = 30, .b1 = i});
    }
}

void ParticleEffect_RegisterColorAnim(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackEnd49Model33Anim34WaitCleanup,
                     .mode = 2,
                     .anchor = BattleAnim_CurrentAnchorByte(),
                     .b1 = 1});
}

void BattleAnim_InitializeDrainingMoveHit(void) {
    const s16 move = BattleAnim_GetQueuedMoveId();
    // Zero doubles as the mark for no hue change: moves 141, 72 and 71 get one with their own
    // value, and any other move goes straight to the model emission below, which all of them
    // share.
    const u8 from = move == 141 ? 10 : move == 72 ? 39 : move == 71 ? 53 : 0;
    if (from != 0) {
        BattleAnim_SpawnDrainFlameHueChange(0, from, 62, 2, 200, 16);
    }
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackEndEffect21ModelAnimWait,
                     .mode = 2,
                     .anchor = BattleAnim_CurrentAnchorByte()});
}

void BattleAnim_InitializeMove019Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove019UpwardMovementEffect, .mode = 10, .p0 = 10});
}

void BattleAnim_InitializeMove100Use(void) {
    // Same behaviour as move 19 with a larger p0. param0 counts the hold between the two fades, so
    // the shape stays up longer here: 64 against 10.
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove019UpwardMovementEffect, .mode = 10, .p0 = 64});
    BattleAnim_SpawnInvisibility(0, 255, 0, 16);
    // Runs the 255 to 0 change of the call above the other way round, so the two belong together.
    BattleAnim_SpawnInvisibility(45, 0, 255, 32);
}

void BattleAnim_InitializeMove088Move157Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_RockModelAnimWait, .mode = 10});
    BattleAnim_Emit({.behaviour = BattleAnim_RockModelFadeIn, .mode = 10});
}

void BattleAnim_InitializeMove070Use(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_RockModelAnimWait, .mode = 10, .b1 = 1});
    BattleAnim_Emit({.behaviour = BattleAnim_RockModelFadeIn, .mode = 10});
}

void BattleAnim_InitializeMove157Move088Hit(void) {
    // (delay, rock) in the order they are requested.
    static constexpr u8 kRocks[][2] = {{0, 1}, {2, 2}, {5, 3}, {8, 0}, {9, 5}, {10, 6}, {13, 7}};
    // The table covers rocks 0 to 7 without 4; rock 8 is the one move 70 drops.
    for (const auto& rock : kRocks) {
        BattleAnim_Emit({.delay = rock[0], .behaviour = BattleAnim_RunFallingRock, .mode = 10, .b1 = rock[1]});
    }
    BattleAnim_Emit({.delay = 10,
                     .behaviour = BattleAnim_HeavyHitAnimatedRiseFade,
                     .count = 16,
                     .desc = 64,
                     .mode = 10,
                     .b1 = 17,
                     .repeats = 2,
                     .interval = 3});
}

void BattleAnim_InitializeMove070Hit(void) {
    BattleAnim_Emit({.behaviour = BattleAnim_RunFallingRock, .mode = 10, .b1 = 8});
    // Matches the rise emission of the entry above except for the descriptor, 63 instead of 64, so
    // a timing change usually belongs in both.
    BattleAnim_Emit({.delay = 10,
                     .behaviour = BattleAnim_HeavyHitAnimatedRiseFade,
                     .count = 16,
                     .desc = 63,
                     .mode = 10,
                     .b1 = 17,
                     .repeats = 2,
                     .interval = 3});
}

// Runs move 13's entry whole and adds one model held in front of the camera, so a change to move
// 13 shows here too.
void BattleAnim_InitializeStrongWind(void) {
    BattleAnim_InitializeMove013Use();
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackStartEffect10Model60AlphaFadeIn, .mode = kPropModeNoAnchor});
}

void BattleAnim_InitializeMove013Use(void) {
    // b1 is the variant for the shared model table in particle_models.cpp: row 37 gives model 64
    // with animation 65 at scale 1.0.
    BattleAnim_Emit({.behaviour = BattleAnim_CallbackInitModelAnimWait, .mode = 14, .b1 = 37});
}

void BattleAnim_InitializeMove059Use(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 51);
    BattleAnim_SpawnDesc25AlphaFadeInHold(0, 255, 16, 8, 150);
    BattleAnim_Emit({.behaviour = BattleAnim_Move059ParticleUpdate, .mode = kPropModeNoAnchor, .p0 = 30});
}

void BattleAnim_InitializeMove059Hit(void) {
    // Variant 42 is the last row of the shared model table, which pushes the model 300 behind its
    // heading. This emission stands ahead of BattleAnim_SetSpawnDelay, so it keeps the delay
    // running at entry; moving it below that call would change when it starts.
    BattleAnim_Emit(
        {.behaviour = BattleAnim_CallbackInitModelAnimWait, .mode = 12, .b1 = 42, .repeats = 3, .interval = 8});
    BattleAnim_SpawnMove058Move059HitHueChange(4, 8, 51, 8, 200, 24);
    // Set, not added: the puffs start 4 frames after the entry whatever delay was running.
    BattleAnim_SetSpawnDelay(4);
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove059,
                     .count = 4,
                     .desc = 74,
                     .mode = 11,
                     .anchor = 9,
                     .b1 = 19,
                     .repeats = 6,
                     .interval = 4});
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove059HitEffect,
                     .count = 4,
                     .desc = 68,
                     .mode = 11,
                     .anchor = 9,
                     .b1 = 24,
                     .b2 = 11,
                     .repeats = 12,
                     .interval = 2});
    BattleAnim_Emit({.behaviour = BattleAnim_RunMove059HitUpwardColdAir,
                     .count = 6,
                     .desc = 26,
                     .mode = 16,
                     .anchor = BattleAnim_CurrentAnchorByte(),
                     .b1 = 38,
                     .repeats = 4,
                     .interval = 5});
    BattleAnim_SpawnGlobalTintColorFadeDetach(50, 32, 8);
}

// ---- Behaviours ----

void BattleAnim_Move109Move133ModelAnimWait(Particle* p) {
    Particle_RunStages(
        p,
        [&] {
            // Copies start in turn: spawn indexes 0, 1 and 2 wait 0, 8 and 16.
            Particle_SetParam0(p, static_cast<s16>(p->spawnIndex * 8));
            Particle_AdvanceLifecycle(p);
        },
        [&] {
            if (Particle_DecrementParam0ToZero(p)) {
                // This stage has no advance of its own, so leaving it rests with the set-up call.
                // The model is bound after the wait, which keeps a waiting copy from showing one
                // early.
                BattleAnim_InitModelAnimationSlot(p, p->spawnIndex);
            }
        },
        PropAdvanceWhenAnimFinished)
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStartEffect125ModelBurstEmitter(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitEffect125Model,
        [&] {
            // Bursts go on until something outside moves the model to its fade.
            if (Particle_DecrementParam0ToZero(p)) {
                BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_RunSparkleHit, BattleAnim_ParticleDescriptor(67),
                                                         8, 24, 3);
                // Reloads the counter that has just run out. param0 sets the wait for the first
                // burst, and this 16 spaces the later ones.
                Particle_SetParam0(p, 16);
            }
        },
        [&] {
            Particle_ApproachScaleThenAdvance(p, 0.0f, 0.05f);
            Particle_ApproachPrimAlpha(p, 0, 8);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove073UseEffect2(Particle* p) {
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetStepMagnitudeScaled(p, 4.5f);
    // The pitch lands between -16384 and -12288, which is 90 to 67.5 degrees of a turn measured as
    // 0x10000, so the seed leaves steeply and the sum still fits an s16.
    Particle_AddRotationX(p, static_cast<s16>(-14336 + ParticleMath_RandomSigned(2048)));
    Particle_AddRotationY(p, static_cast<s16>(ParticleMath_RandomSigned(5120)));
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex * 2));
    // Hidden until its stagger is over. The flight code in the behaviour tests this same flag, so
    // a waiting seed does not move either.
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Stage 1 sets up, 2 waits out the stagger and borrows a display context, 3 waits briefly and lets
// out a sparkle, 4 lets the seed fly on for a delay of 30, and anything later ends it. The flight
// below the switch is shared by all stages in which the seed is shown.
void BattleAnim_CallbackStartEffect8ModelBurstEmitter(Particle* p) {
    switch (p->lifecycle) {
    case 1:
        BattleAnim_SetupMove073UseEffect2(p);
        break;
    case 2:
        if (Particle_DecrementParam0ToZero(p)) {
            DisplayObject* d = BattleAnim_AllocOwnerDisplayContext(p);
            if (d == nullptr) {
                Particle_DisableAndDetach(p);
                // Returns past the flight code, since this seed has no model to move.
                return;
            }
            p->displayObject = d;
            BattleAnim_InitModel(d, kPropSeedModel);
            Particle_EnableRendering(p);
            // param0 has finished as the stagger and is loaded again, now as the short random wait
            // before the sparkle.
            Particle_SetParam0(p, static_cast<s16>(ParticleMath_RandomRange(3)));
            Particle_AdvanceLifecycle(p);
        }
        break;
    case 3:
        if (Particle_DecrementParam0ToZero(p)) {
            PropEmitSparkle(p);
            Particle_AdvanceLifecycle(p);
        }
        break;
    case 4:
        Particle_TickDelayAndAdvanceLifecycle(p, 30);
        break;
    default:
        Particle_MarkInactive(p);
        break;
    }
    if (Particle_IsRenderingEnabled(p)) {
        // Arcs over: the pitch turns down while it flies, spinning, leaving a puff a frame.
        Particle_ApproachRotationXTo(p, 6144, 1024);
        // Follows the pitch change so that the velocity uses the new angle. From -14336 the pitch
        // takes 20 steps of 1024 to reach 6144, so the path bends through most of the flight.
        Particle_AddVelocityFromRotationTemplate1(p);
        // An eighth of a turn per call, so one full spin takes eight.
        Particle_AddRotationZ(p, 8192);
        BattleAnim_EmitParticleBurst(p, BattleAnim_Move073ParticleUpdate, BattleAnim_ParticleDescriptor(74), 1);
    }
}

void BattleAnim_SetupMove073UseEffect1(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 13);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move073ParticleUpdate(Particle* p) {
    // The frame animation decides when the puff ends. Alpha stops at 32 and never ends the stage:
    // from 255 by 24 it gets there in ten steps, about as long as the shrink below from 0.2 to
    // 0.1.
    Particle_RunStages(p, BattleAnim_SetupMove073UseEffect1, [&] {
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        Particle_ApproachPrimAlpha(p, 32, 24);
    }).Otherwise(Particle_MarkInactive);
    Particle_ApproachScale(p, 0.1f, 0.01f);
}

// Past its stages the sprout keeps its last frame until the effects are cleaned up.
void BattleAnim_CallbackMove73End31SpawnDesc42(Particle* p) {
    // The random wait, drawn below 24, keeps sprouts on neighbouring anchors from coming up
    // together. No Otherwise follows, which is what lets the finished sprout stay.
    Particle_RunStages(
        p,
        [&] {
            Particle_SetParam0(p, static_cast<s16>(ParticleMath_RandomRange(24)));
            Particle_AdvanceLifecycle(p);
        },
        [&] {
            if (Particle_DecrementParam0ToZero(p)) {
                // The sparkle requested below names p->vorplin outright, because this runs frames
                // after the entry, when the queue's current owner may be another one.
                BattleAnim_InitEffect31Model(p);
                // The sparkle is its own emitter on the same anchor: it shows whether or not the sprout found a
                // context.
                BattleAnim_CreateEffectSlot(0, 0, 1, BattleAnim_RunSparkleHit, BattleAnim_ParticleDescriptor(67),
                                            p->vorplin, 0, 1, 16, p->byteParam0, 23, 4);
            }
        },
        PropAdvanceWhenAnimFinished);
}

void BattleAnim_RunMove146HitEffect(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitMove146Model, PropAdvanceWhenAnimFinished).Otherwise(Particle_MarkInactive);
}

// Shares its model set-up with BattleAnim_CallbackEndEffect21ModelAnimWait but tests the end with
// PropModelAnimComplete instead of PropModelAnimFinished.
void BattleAnim_CallbackEnd49Model33Anim34WaitCleanup(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitEffect49Model, [&] {
        if (PropModelAnimComplete(p)) {
            Particle_AdvanceLifecycle(p);
        }
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackEndEffect21ModelAnimWait(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitEffect49Model, PropAdvanceWhenAnimFinished).Otherwise(Particle_MarkInactive);
}

// Past its stages it holds, invisible, until the effects are cleaned up.
void BattleAnim_RunMove019UpwardMovementEffect(Particle* p) {
    // Fades in to half alpha, eight steps of 16 from 0, holds while param0 counts down, then fades
    // out in four steps of 32.
    Particle_RunStages(
        p, BattleAnim_SetupMove019UpwardMovementEffect, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 128, 16); },
        Particle_DecrementParam0ToZeroThenAdvance, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); });
}

void BattleAnim_RockModelAnimWait(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitRockModel, PropAdvanceWhenAnimFinished).Otherwise(Particle_MarkInactive);
}

// Reaches 255 in 64 steps of 4 from 0 and then holds, since no Otherwise ends it. Its companion
// BattleAnim_RockModelAnimWait ends with its own animation.
void BattleAnim_RockModelFadeIn(Particle* p) {
    Particle_RunStages(p, BattleAnim_InitRockModel38, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 255, 4); });
}

// After a delay of 10 the rock darkens while its animation plays on. Green falls twice as fast as
// red and blue is left alone, so the tint shifts on the way. The end of the animation, not the
// colour, closes the stage.
void BattleAnim_RunFallingRock(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitEffects10And50Model, [&] { Particle_TickDelayAndAdvanceLifecycle(p, 10); },
        [&] {
            Particle_ApproachPrimRed(p, 0, 16);
            Particle_ApproachPrimGreen(p, 0, 32);
            PropAdvanceWhenAnimFinished(p);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStartEffect10Model60AlphaFadeIn(Particle* p) {
    // The second stage never advances, so the model holds at alpha 155 until its lifecycle is
    // moved on from outside, and Otherwise then ends it.
    Particle_RunStages(p, BattleAnim_SetupStrongWinds, [&] {
        Particle_ApproachPrimAlpha(p, 155, 8);
    }).Otherwise(Particle_MarkInactive);
    // Tested after the stages, because one of them may just have ended the particle.
    if (Particle_IsRunning(p)) {
        BattleAnim_PlacePropAlongView(p, 200.0f);
    }
}

void BattleAnim_Move059ParticleUpdate(Particle* p) {
    // With no Otherwise the model stays at full alpha after the fade, and it is still re-placed
    // below for as long as it runs.
    Particle_RunStages(p, BattleAnim_SetupMove059HitSpark, [&] { Particle_ApproachPrimAlphaThenAdvance(p, 255, 32); });
    if (Particle_IsRunning(p)) {
        BattleAnim_PlacePropAlongView(p, 3700.0f);
    }
}

void BattleAnim_SetupMove059(Particle* p) {
    // Staggers the four puffs of a batch by 0, 2, 4 and 6; BattleAnim_StaggerThenShow counts this
    // down and turns rendering back on.
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex * 2));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetScaleScaled(p, 1.2f);
    // Target and step are just stored here. The third stage of BattleAnim_RunMove059 applies them
    // a step at a time, shrinking the puff from 1.2 toward 1.0.
    Particle_SetScaleTarget(p, 1.0f);
    Particle_SetScaleStep(p, 0.02f);
    Particle_SetRandomVelocityXYZ(p, 5, 15, 15);
    Particle_AddPosOffsetYScaled(p, 10.0f);
    // Speeds run from 8.0 to 12.5 in halves, so a draw of 3 gives 9.5 and the puffs spread out
    // instead of flying as one.
    Particle_SetStepMagnitudeScaled(p, 8.0f + 0.5f * static_cast<f32>(ParticleMath_RandomRange(10)));
    Particle_SetPrimAlpha(p, 200);
    Particle_SetScratchA(p, 4);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Once shown, the puff lives as long as its frame animation. Scale and alpha move alongside
// without ending the stage: alpha goes from 200 to 64 in 17 steps of 8 and would stay there.
void BattleAnim_RunMove059(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove059, [&] { BattleAnim_StaggerThenShow(p, 0, 4); },
        [&] {
            Particle_ApproachScaleTarget(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 1, 7, 1, 2, 1);
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
            Particle_ApproachPrimAlpha(p, 64, 8);
        })
        .Otherwise(Particle_MarkInactive);
}

} // extern "C"
