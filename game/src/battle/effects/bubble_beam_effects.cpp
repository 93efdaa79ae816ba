/*
 * Queues the particles and tints of the beam and bubble moves, and drives the bubbles. The entries
 * are timelines built from small helpers, which hold the spawns that several moves share and take
 * the delay, colour or repeats that differ. A typical bubble is hidden in its set-up with a
 * stagger in param0, then shown with param0 reloaded as a lifetime, then moved until its frames or
 * alpha run out. Where movement spans several stages, it runs after the stage call. Use entries
 * spawn at the current anchor, while hit entries also use bone 9.
 */
#include "game/battle/effects/bubble_beam_effects.h"

#include "game/battle/anim/particle_stages.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/water_effects.h"
#include "game/battle/effects/water_fx_internal.h"

/* The entries of the family and its bubbles; the emanators and sparks are in bubble_beam_sparks.cpp. */

namespace {

// The white flash and screen tint every beam opens with.
void BubbleBeamOpeningTints(u8 tint) {
    BattleAnim_SpawnWhiteHueChange(0, 0, 32, 8, 160);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, tint);
}

void BubbleBeamInitialEmanator(u8 pair) {
    // The pair travels as b1, and p0 is 0 because no length is passed; the pulsing emanator sends
    // its frame count in that slot.
    BattleAnim_Emit({0, BattleAnim_RunInitialBeamEmanator, 1, 83, 16, BattleAnim_CurrentAnchorByte(), 0, pair});
}

void BubbleBeamPulsingEmanator(s16 frames, u8 pair) {
    // The delay of 6 puts this behind the initial emanator whatever the order of the calls. The
    // frames go out as p0: 110 for move 58 and 70 for the other users.
    BattleAnim_Emit({6, BattleAnim_RunPulsingBeamEmanator, 1, 83, 16, BattleAnim_CurrentAnchorByte(), frames, pair, 1});
}

// The opening flash and both emanators of moves 60 and 62 and start effect 70.
void BubbleBeamUseBody(u8 tint, u8 pair) {
    BubbleBeamOpeningTints(tint);
    BubbleBeamInitialEmanator(pair);
    BubbleBeamPulsingEmanator(70, pair);
}

// Sixteen bubbles at 0 and sixteen more at 8, fanning out at the target's bone 9.
void BubbleSpinBounceFans() {
    for (s32 delay : {0, 8}) {
        // The count of 16 belongs with the set-up, which turns a bubble by 4096 per spawnIndex: 16
        // times 4096 is 0x10000, one full turn. Another count would leave a gap in the fan or make
        // bubbles overlap.
        BattleAnim_Emit({delay, BattleAnim_CallbackEnd34And53Desc45SpinBounceFade, 16, 69, 17, 9});
    }
}

void BubbleBeamSmallSparks(s32 delay, u8 pair) {
    // The last two values are repeats and interval. At interval 1 the waves come almost together,
    // where the large sparks leave 5 between theirs.
    BattleAnim_Emit({delay, BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade, 8, 26, 17,
                     BattleAnim_CurrentAnchorByte(), 0, pair, 0, 3, 1});
}

void BubbleBeamLargeSparks(s32 delay, u8 pair, s8 repeats) {
    BattleAnim_Emit({delay, BattleAnim_RunStrongOutwardMovingLargeHitSpark, 8, 26, 16, BattleAnim_CurrentAnchorByte(),
                     0, pair, 0, repeats, 5});
}

void BubbleBeamExpandingSpark(s32 delay, u8 colour) {
    BattleAnim_Emit({delay, BattleAnim_RunExpandingHitSpark, 1, 5, 16, BattleAnim_CurrentAnchorByte(), 0, colour});
}

void BubbleBeamWeakSparks(u8 variant) {
    BattleAnim_Emit(
        {3, BattleAnim_RunWeakBeamHitEffect, 8, 26, 16, BattleAnim_CurrentAnchorByte(), 0, variant, 0, 3, 5});
}

// The bubble shapes count their stagger down, then rise toward the end of their lives.
void BubbleStaggerSetup(Particle* p) {
    // A bubble with index 0 does not wait, and a group of four waits 0, 2, 4 and 6. Set-ups call
    // this last because it advances the lifecycle; the stage that follows must enable rendering,
    // or the bubble stays hidden.
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

} // namespace

extern "C" {

/* ---- Bubble entries ---- */

void BattleAnim_InitializeMove145Use(void) {
    // The stream comes from 60 repeats of a single bubble at interval 1, so the stagger by
    // spawnIndex does not spread it.
    BattleAnim_Emit({0, BattleAnim_RunMove145Bubbles, 1, 69, 17, BattleAnim_CurrentAnchorByte(), 0, 0, 0, 60, 1});
}

void BattleAnim_InitializeMove145Hit(void) {
    BattleAnim_Emit({0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5});
    BubbleSpinBounceFans();
}

void BattleAnim_InitializeMove061Use(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6);
    // Fast and slow bubbles share 60 repeats at interval 1, so four fast ones go out with one slow
    // one throughout. Changing the repeats of one line alone would leave the other kind running on
    // by itself.
    BattleAnim_Emit({0, BattleAnim_RunMove061BubblesFast, 4, 69, 17, cur, 0, 0, 0, 60, 1});
    BattleAnim_Emit({0, BattleAnim_RunMove061BubblesSlow, 1, 69, 17, cur, 0, 0, 0, 60, 1});
}

/* ---- Beam entries at the user ---- */

void BattleAnim_InitializeMove058Use(void) {
    BubbleBeamOpeningTints(51);
    BubbleBeamInitialEmanator(64);
    BubbleBeamPulsingEmanator(110, 64);
    // Thirty repeats at interval 3 spread the breath over about 90 frames, within the 110 given to
    // the pulsing emanator. The 19 is the palette pair that the breath's set-up reads from
    // byteParam1.
    BattleAnim_Emit({0, BattleAnim_Move058ParticleUpdateA, 1, 74, 17, BattleAnim_CurrentAnchorByte(), 0, 19, 0, 30, 3});
}

void BattleAnim_InitializeMove060Use(void) {
    BubbleBeamUseBody(6, 13);
}

void BattleAnim_InitializeMove062Use(void) {
    BubbleBeamUseBody(6, 65);
}

void BattleAnim_InitializeMove063Use(void) {
    // Written out instead of calling BubbleBeamOpeningTints, because the screen fade here passes
    // 32 and 14 while the helper fixes its first colour at 8. The owner ramp is also particular to
    // this move.
    BattleAnim_SpawnWhiteHueChange(0, 0, 32, 8, 160);
    BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16);
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 14);
    BubbleBeamInitialEmanator(44);
    BattleAnim_InitializeMove063UseSequence();
    BubbleBeamPulsingEmanator(70, 44);
}

void BattleAnim_StartEffect70PulsingBeam(void) {
    BubbleBeamUseBody(32, 23);
}

void BattleAnim_InitializeMove161Use(void) {
    // Tint and pair match start effect 70, but there is no pulsing emanator, so this beam has just
    // the opening part.
    BubbleBeamOpeningTints(32);
    BubbleBeamInitialEmanator(23);
}

/* ---- Hit entries at the target ---- */

void BattleAnim_InitializeMove127UseB(void) {
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 51, 12, 255);
    // Starts at once, while the hit entries that use this spark hold it back by 3.
    BubbleBeamExpandingSpark(0, 51);
    BubbleBeamLargeSparks(0, 38, 3);
    // Equal to BubbleBeamSmallSparks(10, 38) written out in full, so a change to that helper does
    // not reach this spawn.
    BattleAnim_Emit({10, BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade, 8, 26, 17, BattleAnim_CurrentAnchorByte(),
                     0, 38, 0, 3, 1});
}

void BattleAnim_InitializeMove058Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    // The delays set the order, not the lines: the large sparks and the bone 9 particles start at
    // 0, the expanding spark at 3, the strong one at 4, the small sparks at 12 and the last group
    // at 14. The closing tint waits until 48.
    BattleAnim_SpawnMove058Move059HitHueChange(0, 8, 51, 16, 220, 32);
    BubbleBeamExpandingSpark(3, 51);
    BubbleBeamLargeSparks(0, 38, 3);
    BattleAnim_Emit({4, BattleAnim_RunStrongBeamHitEffect, 1, 84, 16, cur, 0, 51, 0, 2, 4});
    BubbleBeamSmallSparks(12, 38);
    BattleAnim_Emit({14, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 6, 62, 16, 100, 0, 0, 0, 2, 4});
    BattleAnim_Emit({0, BattleAnim_Move058ParticleUpdateB, 8, 67, 17, 9, 0, 24, 11, 6, 2});
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
}

void BattleAnim_InitializeMove060Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnRainbowHueChange(4, 50, 32, 160);
    BattleAnim_Emit({4, BattleAnim_RunMove060HitSparkFlicker, 1, 84, 16, cur, 0, 0, 0, 3, 4});
    BattleAnim_Emit({3, BattleAnim_RunMove060HitSparkDrift, 1, 28, 16, cur, 0, 33});
    // Move 60 passes 1 here, while moves 61 and 62 pass 0; the number reaches the behaviour as b1.
    BubbleBeamWeakSparks(1);
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
}

void BattleAnim_InitializeMove061Hit(void) {
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 33, 16, 255);
    BubbleBeamExpandingSpark(3, 51);
    BubbleBeamWeakSparks(0);
    // The same two fans as in the hit of move 145, so a change to their count or spacing shows in
    // both moves.
    BubbleSpinBounceFans();
    BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8);
}

void BattleAnim_InitializeMove062Hit(void) {
    BattleAnim_SpawnRainbowHueChange(4, 50, 32, 160);
    BattleAnim_Emit({4, BattleAnim_RunMove062HitSpark, 9, 84, 16, BattleAnim_CurrentAnchorByte()});
    BubbleBeamWeakSparks(0);
    BubbleBeamSmallSparks(12, 57);
    // Closes at 22, earlier than the 48 of moves 58, 60 and 61. The weak sparks start at 3 and
    // repeat 3 times at interval 5, so they are all out by 18 and the tint still comes after them.
    BattleAnim_SpawnGlobalTintColorFadeDetach(22, 32, 8);
}

void BattleAnim_InitializeMove063Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnOwnerTintRampDetach(0, 23, 255, 0, 8);
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 23, 23, 16, 255);
    BubbleBeamExpandingSpark(3, 23);
    // One behaviour and pair 44 are spawned twice, with descriptor 53 at 0 and descriptor 84 four
    // frames later. The entry for effect 71 has the same arrangement with pair 23.
    BattleAnim_Emit({0, BattleAnim_RunStrongBeamHitEffect, 1, 53, 16, cur, 0, 44});
    BattleAnim_Emit({4, BattleAnim_RunStrongBeamHitEffect, 1, 84, 16, cur, 0, 44});
    BattleAnim_Emit({3, BattleAnim_RunStrongOutwardMovingLargeHitSpark, 8, 26, 16, cur, 0, 15, 0, 2, 5});
    BattleAnim_InitializeMove063HitSequence();
}

void BattleAnim_End71PaletteApproachExpandingScaleFades(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 23, 16, 255);
    BattleAnim_Emit({0, BattleAnim_RunStrongBeamHitEffect, 1, 53, 16, cur, 0, 23});
    BattleAnim_Emit({4, BattleAnim_RunStrongBeamHitEffect, 1, 84, 16, cur, 0, 23});
    BubbleBeamExpandingSpark(3, 24);
    BubbleBeamLargeSparks(3, 23, 3);
    BubbleBeamSmallSparks(12, 23);
    BattleAnim_SpawnGlobalTintColorFadeDetach(22, 32, 8);
}

void BattleAnim_InitializeMove161Hit(void) {
    const u8 cur = BattleAnim_CurrentAnchorByte();
    for (u8 k = 0; k < 3; k++) {
        // k gives b1 the values 73, 74 and 75 and b2 the values 0, 1 and 2. The cast is needed
        // because 73 + k is an int, and brace initialisation rejects narrowing it to u8.
        BattleAnim_Emit({0, BattleAnim_RunMove161HitSpark, 1, 26, 17, cur, 0, static_cast<u8>(73 + k), k, 8, 2});
    }
}

/* ---- Bubbles ---- */

void BattleAnim_SetupMove145Bubbles(Particle* p) {
    // The bubbles that put themselves on this list end through Particle_DisableAndDetach, while
    // the others here end through Particle_MarkInactive. Keep the two choices together when
    // copying a behaviour.
    Particle_SetEffectList(p, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    Particle_SetScaleScaled(p, 0.1f);
    Particle_AddRotationRandomSignedXY(p, 3072, 4096);
    ParticleGfx_RecolorEnvRandomPalette(p);
    Particle_SetStepMagnitudeScaled(p, 4.0f + 0.5f * static_cast<f32>(ParticleMath_RandomRange(6)));
    BubbleStaggerSetup(p);
}

void BattleAnim_RunMove145Bubbles(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove145Bubbles,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                // Turns param0 from a stagger into a lifetime; a draw of 9 gives 34. Left at zero,
                // it would start the fade on the first frame of the next stage.
                Particle_SetParam0(p, static_cast<s16>(25 + ParticleMath_RandomRange(10)));
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.15f, 0.01f);
            Particle_AddVelocityFromRotationTemplate1(p);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // The bubble ends when its alpha gets to 32, so it disappears while still faintly
                // visible. It keeps moving and growing during the fade.
                Particle_ApproachPrimAlphaThenAdvance(p, 32, 32);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_SetupMove061BubblesSlow(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    Particle_SetRandomVelocityXYZ(p, 4, 2, 2);
    Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSignedOffset(512, 3584)));
    Particle_SetRotationStepX(p, static_cast<s16>(256 + ParticleMath_RandomRange(4096)));
    // scratchB holds the pitch at which the downward count stops, and rotationStep.x how far it
    // moves at a time. A draw of 0 gives -6144 and a draw of 4095 gives -10239, so the bubbles of
    // a stream curve by different amounts.
    Particle_SetScratchB(p, static_cast<s16>(-6144 - static_cast<s32>(ParticleMath_RandomRange(4096))));
    Particle_AddRotationRandomSignedY(p, 0x3000);
    Particle_SetStepMagnitudeScaled(p, 1.0f + 0.1f * static_cast<f32>(ParticleMath_RandomRange(15)));
    ParticleGfx_RecolorEnvRandomPalette(p);
    BubbleStaggerSetup(p);
}

void BattleAnim_ContinueMove061BubblesSlow(Particle* p) {
    // Holds the bubble still through its stagger. Without the test, a hidden bubble would use up
    // part of its curve and appear away from its spawn point.
    if (Particle_IsRenderingEnabled(p) == 0 || p->phase != 1) {
        return;
    }
    Particle_DecreaseRotationXTo(p, p->scratchB, p->rotationStep.x);
    Particle_AddVelocityFromRotationTemplate1(p);
}

void BattleAnim_RunMove061BubblesSlow(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove061BubblesSlow,
        [&] {
            if (BattleAnim_StaggerThenShow(p, 1, 0) != 0) {
                Particle_SetParam0(p, static_cast<s16>(8 + ParticleMath_RandomRange(10)));
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.15f, 0.02f);
            // Once the count is out, frames 0 to 3 play, and nothing else in this stage can end
            // the bubble. Growth carries on in the meantime.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                WaterFx_FramesOnce(p, 0, 3, 1);
            }
        })
        .Otherwise(Particle_MarkInactive);
    // Called after the stages so that the curve continues unbroken from the lifetime into the
    // closing frames.
    BattleAnim_ContinueMove061BubblesSlow(p);
}

void BattleAnim_SetupMove061BubblesFast(Particle* p) {
    Particle_SetEffectList(p, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    Particle_SetScaleScaled(p, 0.1f);
    // Stored for Particle_ApproachScaleTarget in the last stage; the fast bubbles grow to twice
    // their start scale.
    Particle_SetScaleTarget(p, 0.2f);
    Particle_SetScaleStep(p, 0.02f);
    const s16 aim = WaterFx_AimAngle();
    // The aim angle is taken off the pitch only, and the yaw is pure scatter around the facing
    // from the spawn. With 0x10000 as a full turn, 2048 is a little over 11 degrees.
    const auto pitch = static_cast<s16>(ParticleMath_RandomSigned(2048) - aim);
    const auto yaw = static_cast<s16>(ParticleMath_RandomSigned(2048));
    Particle_AddRotationXYZ(p, pitch, yaw, 0);
    Particle_SetRandomVelocityXYZ(p, 4, 2, 2);
    ParticleGfx_RecolorEnvRandomPalette(p);
    Particle_SetStepMagnitudeScaled(p, 5.0f + 0.5f * static_cast<f32>(ParticleMath_RandomRange(6)));
    BubbleStaggerSetup(p);
}

void BattleAnim_RunMove061BubblesFast(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove061BubblesFast,
        [&] {
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                Particle_SetParam0(p, static_cast<s16>(15 + ParticleMath_RandomRange(20)));
                Particle_EnableRendering(p);
            }
        },
        [&] {
            Particle_ApproachScaleTarget(p);
            Particle_AddVelocityFromRotationTemplate1(p);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                WaterFx_FramesOnce(p, 0, 3, 1);
            }
        })
        .Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_SetupMove145Move061SharedEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.05f);
    // Taken before the random yaw is added below, so the target is half a turn from the spawn's
    // own facing and the same for the whole fan. Moved after that call, it would shift with each
    // bubble's draw.
    Particle_SetRotationTargetXY(p, p->rotation.x, static_cast<s16>(p->rotation.y - 0x8000));
    Particle_SetRotationStepXY(p, 2048, 768);
    const auto yaw = static_cast<s16>(ParticleMath_RandomSignedOffsetBySign(0x3000, 4096));
    // Index 4 is a quarter turn. From index 8 on the product no longer fits in s16 and wraps to a
    // negative angle, 15 giving -4096, which still points the right way.
    Particle_AddRotationXYZ(p, static_cast<s16>(p->spawnIndex * 4096), yaw, 0);
    ParticleGfx_RecolorEnvRandomPalette(p);
    // param0 is a lifetime from the start here. The bubbles do not wait or hide, so a fan of
    // sixteen appears at once.
    Particle_SetParam0(p, static_cast<s16>(8 + ParticleMath_RandomRange(16)));
    Particle_SetStepMagnitudeScaled(p, 4.0f);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackEnd34And53Desc45SpinBounceFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove145Move061SharedEffect,
        [&] {
            Particle_ApproachScale(p, 0.15f, 0.01f);
            // The bubble shoots out at 4.0 and is braked toward 1.0 while its yaw swings to the
            // target, which gives the bounce.
            Particle_ApproachStepMagnitude(p, 1.0f, 0.7f);
            Particle_ApproachRotationY(p);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // Loads the length of the next stage before advancing: a draw of 0 gives 32 and a
                // draw of 11 gives 43.
                Particle_SetParam0(p, static_cast<s16>(32 + ParticleMath_RandomRange(12)));
                // Turned back: the bubble now rises or sinks, by which side of its turn it ended on.
                Particle_SetRotationTargetX(p, static_cast<s16>(p->rotation.y < p->rotationTarget.y ? 0x4000 : 0xC000));
                Particle_AdvanceLifecycle(p);
            }
        },
        [&] {
            // Uses the pitch step of 2048 from the set-up, so from level a quarter turn of 0x4000
            // takes 8 steps. The stage outlasts that, and the bubble then drifts on in its new
            // direction.
            Particle_ApproachRotationX(p);
            Particle_ApproachStepMagnitude(p, 0.5f, 0.2f);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_AdvanceLifecycle(p);
            }
        },
        [&] {
            Particle_ApproachRotationX(p);
            WaterFx_FramesOnce(p, 0, 3, 1);
        })
        .Otherwise(Particle_MarkInactive);
    // One movement call serves the stages above, which just change heading and speed. The test
    // stops the movement once the particle has been ended in this same call.
    if (Particle_IsRunning(p) != 0) {
        Particle_MoveAlongRotationXYAlt(p);
    }
}

void BattleAnim_SetupMove058ColdBreath(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    Particle_SetRandomVelocityXYZ(p, 4, 2, 2);
    Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSignedOffset(512, -3584)));
    Particle_SetRotationStepX(p, static_cast<s16>(256 + ParticleMath_RandomRange(1024)));
    // Same scheme as the slow bubbles of move 61 but bent the other way: the pitch limit is
    // positive, 4096 for a draw of 0, and is approached rather than counted down to.
    Particle_SetScratchB(p, static_cast<s16>(4096 + ParticleMath_RandomRange(4096)));
    Particle_AddRotationRandomSignedY(p, 6144);
    Particle_SetStepMagnitudeScaled(p, 1.0f + 0.1f * static_cast<f32>(ParticleMath_RandomRange(40)));
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 200);
    BubbleStaggerSetup(p);
}

void BattleAnim_ContinueMove058ColdBreath(Particle* p) {
    if (Particle_IsRenderingEnabled(p) == 0 || p->phase != 1) {
        return;
    }
    Particle_ApproachRotationXTo(p, p->scratchB, p->rotationStep.x);
    Particle_AddVelocityFromRotationTemplate1(p);
    // A constant pull of 0.2 down on top of the movement along the heading, so the breath sags as
    // it travels.
    Particle_AddPosOffsetYScaled(p, -0.2f);
}

void BattleAnim_Move058ParticleUpdateA(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove058ColdBreath, [&] { BattleAnim_StaggerThenShow(p, 1, 0); },
        [&] {
            Particle_ApproachScale(p, 0.7f, 0.1f);
            // There is no lifetime count in front of the frames as the bubbles have, so the run
            // from 0 to 7 starts as soon as the puff is shown and sets how long it lasts.
            WaterFx_FramesOnce(p, 0, 7, 2);
        })
        .Otherwise(Particle_MarkInactive);
    BattleAnim_ContinueMove058ColdBreath(p);
}

} // extern "C"
