/*
 * Plays the Boom animation as two timelines, one on the user and one on the target. An entry
 * queues spawns and tints with start delays and returns; after that a particle is driven by its
 * behaviour, which runs the stage its lifecycle has reached and marks it inactive when the stages
 * are used up. Spawn values reach the particle as p0 in param0, b1 in byteParam1 and b2 in
 * byteParam2. Successive stages share param0 as their countdown, so a stage that relies on it must
 * find it loaded beforehand.
 */
#include "game/battle/effects/boom_effects.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/prop_fx_internal.h"

namespace {

// What sets the three expanding models of the Boom apart; the rest of their stages is shared.
struct BoomExpandingKind {
    // Applied once in the set-up. The goal and rate are used in both growing stages, so a model
    // does not stop growing when its colours start to change.
    f32 startScale;
    f32 goal;
    f32 rate;
};

constexpr BoomExpandingKind kBoomExpandingUse = {0.5f, 7.0f, 0.25f};
constexpr BoomExpandingKind kBoomExpandingSide = {0.5f, 5.0f, 0.15f};
constexpr BoomExpandingKind kBoomExpandingHit = {0.25f, 5.0f, 0.3f};

// L1 after the caller's own placement: the model without its animation, pair 23, environment alpha 100.
bool BoomExpandingSetup(Particle* p, const BoomExpandingKind& k) {
    // A lifecycle of 2 afterwards means that the selection has moved the particle on. With another
    // value, scale, colours and countdown stay untouched, and the false result tells the caller to
    // leave its own placement undone too.
    BattleAnim_SelectParticleModelFrames(p, 2);
    if (p->lifecycle != 2) {
        return false;
    }
    Particle_SetScaleScaled(p, k.startScale);
    Particle_SetScratchB(p, 100);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetParam0(p, 5);
    return true;
}

// The caller's set-up, then grow toward the goal for 5 frames, dim and fade while still growing, end.
template <typename Setup> void BoomExpandingStages(Particle* p, const BoomExpandingKind& k, Setup&& setup) {
    Particle_RunStages(
        p, setup,
        [&] {
            Particle_ApproachScale(p, k.goal, k.rate);
            if (Particle_DecrementParam0ToZero(p)) {
                // Reloaded before the advance, so that the next stage gets its own 5 counts of
                // colour change before the fade. With param0 left at zero, the fade would start on
                // that stage's first frame.
                Particle_SetParam0(p, 5);
                Particle_AdvanceLifecycle(p);
            }
        },
        [&] {
            Particle_ApproachScale(p, k.goal, k.rate);
            ParticleGfx_ApproachPrimEnvPalettePair(p, 26, 25);
            // The material's environment alpha dims before the whole model fades.
            if (Particle_DecrementParam0ToZero(p)) {
                Particle_ApproachScratchB(p, 0, 8);
                // The prim alpha alone decides the end, because its result moves the lifecycle
                // past the last stage; the scratchB step runs beside it and its result is ignored.
                if (Particle_ApproachPrimAlpha(p, 0, 16)) {
                    Particle_AdvanceLifecycle(p);
                }
            }
        })
        .Otherwise(Particle_MarkInactive);
}

// The puffs that slide over the ground away from their facing; they differ in their colours.
void BoomGroundPuffSetup(Particle* p, f32 scale, f32 scaleTarget, f32 scaleStep) {
    // Staggers a group: index 0 waits 0 and index 3 waits 6. Callers have to hide the particle
    // themselves, as nothing here disables rendering.
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex * 2));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetScaleScaled(p, scale);
    // Target and step are only stored here, for Particle_ApproachScaleTarget to use later. Both
    // callers pass a target below their start scale, so the puffs shrink as they slide.
    Particle_SetScaleTarget(p, scaleTarget);
    Particle_SetScaleStep(p, scaleStep);
}

f32 BoomGroundPuffStep(void) {
    // A draw of 0 gives 8.0 and a draw of 9 gives 12.5, so the puffs of a group drift apart
    // instead of moving as one.
    return 8.0f + 0.5f * static_cast<f32>(ParticleMath_RandomRange(10));
}

} // namespace

extern "C" {

// ---- Entries ----

void BattleAnim_InitializeBoomUse(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6);
    // p0 is the hold time: the behaviour reads it back from param0 and keeps the model for 25
    // counts.
    BattleAnim_Emit({.behaviour = BattleAnim_RunBoomUseEffect1, .mode = 14, .p0 = 25, .b1 = 39});
    BattleAnim_SpawnDesc25AlphaFadeInHold(0, 0, 4, 8, 128);
    // The pulse starts at 22, while the model held for 25 is still present, so the two overlap
    // before the large expanding model comes in at 27.
    BattleAnim_Emit({.delay = 22, .behaviour = BattleAnim_RunBoomUseEffect2, .desc = 84, .mode = 12, .b1 = 51});
    BattleAnim_SpawnDesc25AlphaHoldFadeOut(26, 3, 32, 8, 200);
    BattleAnim_Emit({.delay = 27, .behaviour = BattleAnim_CallbackStart50And82ModelScalePalFade, .mode = 9, .b1 = 33});
    for (u8 side = 0; side < 3; side++) {
        // Sides 0, 1 and 2 start at 30, 34 and 38. The same number goes out as b2, and the
        // behaviour has offsets for just these three values, so a longer loop would stack further
        // models on the spawn point.
        BattleAnim_Emit(
            {.delay = 30 + 4 * side, .behaviour = BattleAnim_RunBoomUseEffect6, .mode = 9, .b1 = 33, .b2 = side});
    }
    BattleAnim_Emit({.delay = 40,
                     .behaviour = BattleAnim_RunBoomUseEffect3,
                     .count = 6,
                     .desc = 72,
                     .mode = 16,
                     .anchor = 9,
                     .b1 = 26});
    // These puffs get their spread in time from the four delays and the repeats, because their
    // set-up does not stagger by spawnIndex.
    for (s32 delay : {50, 51, 52, 54}) {
        BattleAnim_Emit({.delay = delay,
                         .behaviour = BattleAnim_RunBoomUseEffect4,
                         .desc = 74,
                         .mode = 9,
                         .b1 = 26,
                         .repeats = 2,
                         .interval = 2});
    }
    // The owner tints form a chain in which a call picks up the number the one before ended on:
    // 255 and then 220 for the ramps, and 8, 23, 17, 14 for the colours. Changing one of them
    // means adjusting its neighbour, or the tint jumps.
    BattleAnim_SpawnOwnerTintRampDetach(22, 8, 0, 255, 64);
    BattleAnim_SpawnOwnerTintRampDetach(36, 8, 255, 220, 12);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(40, 8, 23, 16, 220);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(56, 23, 17, 16, 220);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(64, 17, 14, 16, 220);
    BattleAnim_SpawnOwnerTintRampDetach(72, 14, 220, 180, 6);
}

void BattleAnim_InitializeBoomHit(void) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 255, 6);
    // Two models of the same kind start 4 frames apart, so the later one trails the first in size
    // while both grow.
    BattleAnim_Emit({.behaviour = BattleAnim_RunBoomHitEffect1, .mode = 11, .b1 = 33});
    BattleAnim_Emit({.delay = 4, .behaviour = BattleAnim_RunBoomHitEffect1, .mode = 11, .b1 = 33});
    BattleAnim_Emit({.delay = 10,
                     .behaviour = BattleAnim_CallbackInitModelAnimWait,
                     .mode = 12,
                     .b1 = 8,
                     .repeats = 4,
                     .interval = 8});
    BattleAnim_Emit({.delay = 12,
                     .behaviour = BattleAnim_RunBoomSmallMove153,
                     .count = 5,
                     .desc = 70,
                     .mode = 16,
                     .anchor = 9,
                     .b1 = 72,
                     .repeats = 5,
                     .interval = 8});
    // Both kinds of ground puff use delay 12, count 4, repeats 10 and interval 4, so they mix over
    // the target for the same time. This one passes no b1 because its set-up fixes its own
    // colours.
    BattleAnim_Emit({.delay = 12,
                     .behaviour = BattleAnim_RunBoomHitEffect2,
                     .count = 4,
                     .desc = 74,
                     .mode = 11,
                     .anchor = 9,
                     .repeats = 10,
                     .interval = 4});
    BattleAnim_Emit({.delay = 12,
                     .behaviour = BattleAnim_RunBoomHitEffect3,
                     .count = 4,
                     .desc = 79,
                     .mode = 14,
                     .anchor = 9,
                     .b1 = 26,
                     .repeats = 10,
                     .interval = 4});
    // The colours chain as in the use entry, here 8, 23, 9, 14, while the levels fall from 255
    // through 230, 220, 210 and 200 to 180.
    BattleAnim_SpawnOwnerTintRampDetach(3, 8, 0, 255, 64);
    BattleAnim_SpawnOwnerTintRampDetach(10, 8, 255, 230, 5);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(16, 8, 23, 16, 220);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(24, 23, 9, 16, 210);
    BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(40, 9, 14, 16, 200);
    BattleAnim_SpawnOwnerTintRampDetach(48, 14, 200, 180, 6);
}

// ---- Behaviours ----

void BattleAnim_RunBoomUseEffect1(Particle* p) {
    Particle_RunStages(
        p, [&] { BattleAnim_SelectParticleModelFrames(p, 0); },
        [&] { Particle_TickDelayAndAdvanceLifecycle(p, p->param0); })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStart50And82Pulse_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 2.0f);
    Particle_AddPositionOffsetAlongRotationYPlus180(p, 10.0f);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 255);
    Particle_SetTextureFrame(p, 1);
    // The draw covers a full turn. Values above 0x7FFF wrap to negative angles, so 0xC000 becomes
    // -0x4000, which is the same direction.
    Particle_SetRotationZ(p, static_cast<s16>(ParticleMath_RandomRange(0x10000)));
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomUseEffect2(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_CallbackStart50And82Pulse_InitParticle,
        [&] { Particle_ApproachScaleThenAdvance(p, 10.0f, 1.0f); },
        [&] {
            // The scale ends this stage, not the alpha. The alpha halts at 64, so the pulse goes
            // out by shrinking to nothing rather than by fading.
            Particle_ApproachScaleThenAdvance(p, 0.0f, 1.0f);
            Particle_ApproachPrimAlpha(p, 64, 32);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_CallbackStart50And82ModelScalePalFade(Particle* p) {
    // The set-up's result can be ignored here because this kind adds no placement of its own.
    BoomExpandingStages(p, kBoomExpandingUse, [&] { BoomExpandingSetup(p, kBoomExpandingUse); });
}

void BattleAnim_RunBoomUseEffect6(Particle* p) {
    BoomExpandingStages(p, kBoomExpandingSide, [&] {
        if (!BoomExpandingSetup(p, kBoomExpandingSide)) {
            return;
        }
        // The three offsets lie on different sides of the spawn point. An axis that a case does
        // not write keeps the offset it already had, as z does in case 0 and y in case 2.
        switch (p->byteParam2) {
        case 0:
            Particle_SetPosOffsetXScaled(p, 15.0f);
            Particle_SetPosOffsetYScaled(p, 15.0f);
            break;
        case 1:
            Particle_SetPosOffsetXScaled(p, -15.0f);
            Particle_SetPosOffsetZScaled(p, 15.0f);
            Particle_SetPosOffsetYScaled(p, -10.0f);
            break;
        case 2:
            Particle_SetPosOffsetXScaled(p, -10.0f);
            Particle_SetPosOffsetZScaled(p, -15.0f);
            break;
        default:
            break;
        }
    });
}

void BattleAnim_RunBoomHitEffect1(Particle* p) {
    BoomExpandingStages(p, kBoomExpandingHit, [&] {
        // The offset is added, not set, so it must be applied once. Without the test, a set-up
        // that ran again after falling short of lifecycle 2 would push the model another 30 out.
        if (BoomExpandingSetup(p, kBoomExpandingHit)) {
            Particle_AddPositionOffsetAlongRotationY(p, 30.0f);
        }
    });
}

void BattleAnim_SetupBoomUseEffect3(Particle* p) {
    Particle_SetRandomVelocityXYZ(p, 5, 5, 5);
    Particle_SetScaleScaled(p, 1.5f);
    Particle_SetStepMagnitudeScaled(p, 1.5f);
    // Centred on zero: a draw of 0 gives -4096, a sixteenth of a turn down from level, and a draw
    // of 4096 gives 0. The yaw is free over the full turn.
    const s16 pitch = static_cast<s16>(static_cast<s32>(ParticleMath_RandomRange(8192)) - 4096);
    const s16 yaw = static_cast<s16>(ParticleMath_RandomRange(0x10000));
    Particle_AddRotationXYZ(p, pitch, yaw, 0);
    // Rotation and target get the same angles and the step is 0, so the puff holds its drawn
    // heading. Drawing separately for the two would make them disagree.
    Particle_AddRotationTargetXY(p, pitch, yaw);
    Particle_SetRotationStepXY(p, 0, 0);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 128);
    Particle_SetParam0(p, static_cast<s16>(p->spawnIndex * 2));
    // Hidden until the stagger runs out; otherwise the waiting puffs would sit visibly at their
    // spawn point.
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomUseEffect3(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBoomUseEffect3, [&] { BattleAnim_StaggerThenShow(p, 0, 10); },
        [&] {
            // The animation ends this stage. The alpha below halts at 32 and does not advance
            // anything, so a change to the frame range also changes how long the puff lives.
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
            Particle_ApproachScale(p, 2.5f, 0.25f);
            Particle_AddVelocityFromRotationTemplate1(p);
            Particle_AddMotionOffsetYScaled(p, 0.5f);
            // param0 serves twice: first as the wait before showing, then here as the count before
            // the colours fade.
            if (Particle_DecrementParam0ToZero(p)) {
                Particle_ApproachPrimAlpha(p, 32, 16);
                Particle_ApproachPrimGreen(p, 0, 20);
                Particle_ApproachEnvRed(p, 0, 20);
            }
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupBoomUseEffect4(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetRandomVelocityXYZ(p, 15, 15, 20);
    // A draw of 25 gives 1.5. This is the speed at which the puff rises in the last stage, so
    // neighbours separate vertically.
    Particle_SetStepMagnitudeScaled(p, 1.0f + 0.02f * static_cast<f32>(ParticleMath_RandomRange(50)));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 128);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomUseEffect4(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBoomUseEffect4, [&] { BattleAnim_StaggerThenShow(p, 0, 5); },
        [&] {
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
            Particle_RiseByStepMagnitude(p);
            if (Particle_DecrementParam0ToZero(p)) {
                Particle_ApproachPrimGreen(p, 0, 20);
                Particle_ApproachEnvRed(p, 0, 20);
                // The alpha moves by 4 here against 16 for the outward puffs, so these thin out
                // more gently toward the same 32.
                Particle_ApproachPrimAlpha(p, 32, 4);
            }
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupBoomHitEffect2(Particle* p) {
    BoomGroundPuffSetup(p, 1.2f, 1.0f, 0.02f);
    Particle_SetRandomVelocityXYZ(p, 5, 15, 15);
    Particle_AddPosOffsetYScaled(p, 10.0f);
    Particle_SetStepMagnitudeScaled(p, BoomGroundPuffStep());
    // Replaces the colours that BoomGroundPuffSetup has just taken from byteParam1, so it has to
    // come after that call.
    ParticleGfx_RecolorPrim(p, 23);
    ParticleGfx_RecolorEnv(p, 23);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetScratchA(p, 4);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomHitEffect2(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBoomHitEffect2, [&] { BattleAnim_StaggerThenShow(p, 0, 4); },
        [&] {
            Particle_ApproachScaleTarget(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 1, 7, 1, 2, 1);
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
            // Green leaves both colours from the first visible frame, with no countdown in front
            // of it as in the use puffs.
            Particle_ApproachPrimGreen(p, 0, 32);
            Particle_ApproachEnvGreen(p, 0, 32);
            Particle_DecrementParam0ToZero(p);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupBoomHitEffect3(Particle* p) {
    BoomGroundPuffSetup(p, 1.0f, 0.5f, 0.01f);
    Particle_SetRandomVelocityXYZ(p, 10, 0, 15);
    // The puff starts 10 along its facing, and its later movement runs the opposite way, so it
    // slides back across the point it was placed from.
    Particle_AddPositionOffsetAlongRotationY(p, 10.0f);
    Particle_AddPosOffsetYScaled(p, 5.0f);
    Particle_SetStepMagnitudeScaled(p, BoomGroundPuffStep());
    Particle_SetPrimAlpha(p, 180);
    Particle_SetScratchA(p, 4);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunBoomHitEffect3(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupBoomHitEffect3, [&] { BattleAnim_StaggerThenShow(p, 0, 4); },
        [&] {
            // Reaching 64 ends the particle. From 180 that is 116 to go, or 8 steps of 16, and the
            // colour change and the slowing to 4.0 have to show within that time.
            Particle_ApproachPrimAlphaThenAdvance(p, 64, 16);
            if (Particle_DecrementParam0ToZero(p)) {
                ParticleGfx_ApproachPrimEnvPalettePair(p, 22, 32);
            }
            Particle_ApproachStepMagnitude(p, 4.0f, 0.5f);
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
        })
        .Otherwise(Particle_MarkInactive);
    // Scale and frames run outside the stages because the alpha, not the animation, ends this
    // puff. The rendering test keeps them from moving on during the stagger, so a late puff still
    // appears at its first frame and full size.
    if (Particle_IsRenderingEnabled(p)) {
        Particle_ApproachScaleTarget(p);
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
    }
}

} // extern "C"
