/*
 * Drives the flame and smoke particles of several fire effects through their whole life. Each
 * callback gives Particle_RunStages a setup that hides the particle, a staggered show, one or more
 * fade stages and a last step that makes it inactive; a stage hands over by advancing the
 * lifecycle. Motion is kept out of the stages, in a block that runs just while the particle is
 * rendered, and the steered flames take it from p->phase, which counts apart from the lifecycle.
 * Param0 is shared along the way: setup loads it from the spawn index, and some later stages count
 * it down.
 */
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/fire_fx_internal.h"

/* The breath flames: each steers by phases (a short straight start, then 17 frames turning its pitch, then straight
 * on) and fades its colours channel by channel. */

namespace {

// Phase 1 lasts `first` + 1 frames, phase 2 the 17 frames of the turn; `turn` runs in phase 2.
template <typename Turn> void FlameSteer(Particle* p, s16 first, Turn turn) {
    // Phase 0 matches neither branch, so a waiting flame is not steered. The step to phase 2 is
    // taken inside the first branch, so the first turn comes on the next call.
    if (p->phase == 1) {
        if (Particle_TickPhaseTimer(p, first) != 0) {
            Particle_IncrementPhase(p);
        }
    } else if (p->phase == 2) {
        // The turn comes before the tick, so it also runs on the frame that ends the phase. From
        // phase 3 on nothing here touches the rotation and the flame keeps its last heading.
        turn(p);
        if (Particle_TickPhaseTimer(p, 16) != 0) {
            Particle_IncrementPhase(p);
        }
    }
}

// Fades the first pair of channels. Variant 1 moves its env green at half the step, so 24 gives 12
// and 32 gives 16. Variant -1 matches no branch and keeps its colours.
void FlameColourFadeA(Particle* p, s32 step) {
    const s32 v = FireFx_Variant(p);
    if (v == 1) {
        Particle_ApproachPrimRed(p, 0, step);
        Particle_ApproachEnvGreen(p, 120, step / 2);
    } else if (v == 0) {
        Particle_ApproachPrimBlue(p, 0, step);
        Particle_ApproachEnvGreen(p, 0, step);
    }
}

} // namespace

/* ---- The breath flame ---- */

void BattleAnim_SetupFireBreathFlameFading(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    const s32 pitch = ParticleMath_RandomSignedOffset(1024, 3584);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    // A full turn is 0x10000, so 1024 is about 5.6 degrees of yaw, a narrow breath. The falling
    // flames below use 8192, which is 45 degrees.
    Particle_AddRotationRandomSignedY(p, 1024);
    Particle_SetStepMagnitudeScaled(p, 2.5f);
    FireFx_VariantPair(p, 23, 24);
    // The count grows by 2 with each spawn index, 10 for index 5, so the flames of one emission
    // enter the stagger stage with different counts.
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Steers first and moves second, so the step of a frame already follows the pitch set in that
// frame. Movement needs only phase 1 or later and therefore goes on after the turn is over.
void BattleAnim_ContinueFireBreathFlameFading(Particle* p) {
    // At 512 a frame the 17 turn frames can lower the pitch by 8704 at most; a flame that reaches
    // -1024 sooner stays there for the rest of the phase.
    FlameSteer(p, 2, [](Particle* q) { Particle_DecreaseRotationXTo(q, -1024, 512); });
    if (p->phase >= 1) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_RunFireBreathFlameFading(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupFireBreathFlameFading, [&] { BattleAnim_StaggerThenShow(p, 1, 11); },
        [&] {
            Particle_ApproachScale(p, 0.75f, 0.03f);
            FlameColourFadeA(p, 24);
            // The next stage counts Param0 down as well, so it is loaded with 12 again on the
            // frame that advances. Without this the alpha fade there would start at once.
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                Particle_SetParam0(p, 12);
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.75f, 0.02f);
            const s32 v = FireFx_Variant(p);
            // The other channels follow here. For variant 0 blue and env green went first, and now
            // prim green and env red go to 0; for variant 1 the env green that was raised towards
            // 120 comes back down.
            if (v == 1) {
                Particle_ApproachPrimGreen(p, 120, 12);
                Particle_ApproachEnvGreen(p, 0, 10);
            } else if (v == 0) {
                Particle_ApproachPrimGreen(p, 0, 16);
                Particle_ApproachEnvRed(p, 0, 16);
            }
            // The colours fade from the first frame of this stage, but the alpha waits until
            // Param0 has run out. Reaching alpha 0 then advances to the last step.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 24);
            }
        })
        .Otherwise(Particle_MarkInactive);
    // Tested after the stages, so a flame shown in this call also animates and moves in it, while
    // the setup call, which disables rendering, does neither.
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
        BattleAnim_ContinueFireBreathFlameFading(p);
    }
}

/* ---- Smoke of the breath ---- */

void BattleAnim_SetupFireBreathFlameGeometry(Particle* p) {
    Particle_SetScaleScaled(p, 0.4f);
    const s32 pitch = ParticleMath_RandomSignedOffset(512, 3584);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationRandomSignedY(p, 6144);
    Particle_SetStepMagnitudeScaled(p, 2.0f);
    FireFx_VariantPair(p, 26, 6);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_ContinueFireBreathFlameGeometry(Particle* p) {
    // The smoke goes straight for two frames (first = 1) and then bends at up to 2048 a frame,
    // four times as fast as the breath flame.
    FlameSteer(p, 1, [](Particle* q) { Particle_DecreaseRotationXTo(q, -6144, 2048); });
    if (p->phase >= 1) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

// Uses a single visible stage, whose end is set by the frame animation and not by the alpha or the
// scale.
void BattleAnim_CallbackFireSmokeParticle(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupFireBreathFlameGeometry, [&] { BattleAnim_StaggerThenShow(p, 1, 0); },
        [&] {
            // From the 200 of the setup down to 32 takes 42 steps of 4. If the animation ends
            // sooner, the smoke goes out at whatever alpha it has by then.
            Particle_ApproachPrimAlpha(p, 32, 4);
            Particle_ApproachScale(p, 0.75f, 0.05f);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        BattleAnim_ContinueFireBreathFlameGeometry(p);
    }
}

/* ---- Falling flames ---- */

void BattleAnim_SetupFireBreathFlameColoration(Particle* p) {
    Particle_SetScaleScaled(p, 0.2f);
    const s32 pitch = ParticleMath_RandomSignedOffset(512, 3584);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationRandomSignedY(p, 8192);
    Particle_SetStepMagnitudeScaled(p, 2.0f);
    FireFx_VariantPair(p, 23, 24);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_ContinueFireBreathFlameColoration(Particle* p) {
    // Pitches towards 0x4000, a quarter turn, where the breath flame goes to a small negative
    // pitch. 17 frames of 2048 can cover 34816 units, a little over half a turn. The length of the
    // straight start comes from scratchA, so it differs between flames.
    FlameSteer(p, p->scratchA, [](Particle* q) { Particle_ApproachRotationXTo(q, 0x4000, 2048); });
    if (p->phase >= 1) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_FlameRotatingFallColorCycle(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupFireBreathFlameColoration,
        [&] {
            // The draw is made on the frame the flame is shown, before the motion block below
            // reads scratchA in the same call. A draw of 2 gives three straight frames.
            if (BattleAnim_StaggerThenShow(p, 1, 8) != 0) {
                Particle_SetScratchA(p, static_cast<s16>(ParticleMath_RandomRange(3)));
            }
        },
        [&] {
            FlameColourFadeA(p, 32);
            // Param0 is not loaded again, as the next stage has no count of its own and fades the
            // alpha from its first frame.
            Particle_DecrementParam0ToZeroThenAdvance(p);
        },
        [&] {
            const s32 v = FireFx_Variant(p);
            if (v == 1) {
                Particle_ApproachPrimGreen(p, 120, 12);
                Particle_ApproachEnvGreen(p, 0, 10);
            } else if (v == 0) {
                Particle_ApproachPrimGreen(p, 0, 32);
                Particle_ApproachEnvRed(p, 0, 32);
            }
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 24);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
        // The target is a tenth of the 0.2 given in setup, so this flame shrinks while it falls,
        // where the others grow.
        Particle_ApproachScale(p, 0.02f, 0.015f);
        BattleAnim_ContinueFireBreathFlameColoration(p);
        // The height of the last drawn frame: a flame at the floor goes out whatever its stage.
        if (p->worldPosition.y <= 0.0f) {
            Particle_MarkInactive(p);
        }
    }
}

/* ---- The unused colour-cycle flame ---- */

void BattleAnim_SetupUnusedDesc4FColorCycleScaleFade(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    Particle_AddRotationRandomSignedY(p, 1024);
    Particle_SetStepMagnitudeScaled(p, sFireFlameStepTable[0]);
    // The pair is fixed and byte parameter 1 is not read, so the fades in the callback need no
    // variant test.
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Moves like the other flames but turns without an end: phase 2 is never left, so the pitch keeps
// growing.
void BattleAnim_MotionUnusedDesc4FColorCycleScaleFade(Particle* p) {
    if (p->phase == 1) {
        if (Particle_TickPhaseTimer(p, 2) != 0) {
            // A single roll of 0x2900, about 58 degrees, on the frame that ends phase 1. Raising
            // the phase right after it keeps it from being added again.
            Particle_AddRotationZ(p, 0x2900);
            Particle_IncrementPhase(p);
        }
    } else if (p->phase >= 2) {
        // 3072 a frame makes a full turn in a little over 21 frames.
        Particle_AddRotationX(p, 3072);
    }
    if (p->phase >= 1) {
        Particle_MoveAlongRotationYZAltCopy(p);
    }
}

void BattleAnim_CallbackUnusedDesc4FColorCycleScaleFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupUnusedDesc4FColorCycleScaleFade, [&] { BattleAnim_StaggerThenShow(p, 1, 11); },
        [&] {
            Particle_ApproachScale(p, 0.75f, 0.03f);
            // Blue and env green go first, then green and env red in the next stage, the same
            // order as variant 0 of the breath flame.
            Particle_ApproachPrimBlue(p, 0, 24);
            Particle_ApproachEnvGreen(p, 0, 32);
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                Particle_SetParam0(p, 12);
            }
        },
        [&] {
            Particle_ApproachScale(p, 0.75f, 0.02f);
            Particle_ApproachPrimGreen(p, 0, 16);
            Particle_ApproachEnvRed(p, 0, 16);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // Half the alpha step of the breath flame, so the fade takes about twice as long.
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 12);
            }
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
        BattleAnim_MotionUnusedDesc4FColorCycleScaleFade(p);
    }
}

/* ---- Front flames of the move-126 hit ---- */

void BattleAnim_SetupMove126HitFrontFlames(Particle* p) {
    Particle_SetScaleScaled(p, 0.4f);
    // Offset before the random yaw is added below, so it follows the direction the particle came
    // with and the flames spread from a common point.
    Particle_AddPositionOffsetAlongRotationY(p, 15.0f);
    const s32 pitch = ParticleMath_RandomSignedOffset(512, 3584);
    Particle_AddRotationX(p, static_cast<s16>(pitch));
    Particle_AddRotationRandomSignedYWithHalfTurn(p, 0x3800);
    // 0xC000 is -16384 as s16, a quarter turn the other way. Target and step are stored in the
    // particle here because the turn in phase 2 takes no values of its own.
    Particle_SetRotationTargetX(p, static_cast<s16>(0xC000));
    Particle_SetRotationStepX(p, 4096);
    Particle_SetStepMagnitudeScaled(p, 3.0f);
    FireFx_VariantPair(p, 26, 6);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_ContinueMove126HitFrontFlames(Particle* p) {
    // ApproachRotationX works from the stored target and step. At 4096 a frame, 17 frames cover
    // more than a full turn, so the target is reached before the phase ends.
    FlameSteer(p, 1, [](Particle* q) { Particle_ApproachRotationX(q); });
    if (p->phase >= 1) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_CallbackEnd15And22And59Desc3DSpinFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove126HitFrontFlames, [&] { BattleAnim_StaggerThenShow(p, 1, 0); },
        [&] {
            Particle_ApproachPrimAlpha(p, 32, 4);
            Particle_ApproachScale(p, 1.2f, 0.1f);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        BattleAnim_ContinueMove126HitFrontFlames(p);
    }
}

/* ---- Swirling flames of the move-53 hit ---- */

void BattleAnim_SetupMove053HitRotation(Particle* p, s32 variant) {
    Particle_AddPosOffsetYScaled(p, -10.0f);
    Particle_AddPositionOffsetAlongRotationY(p, 50.0f);
    Particle_SetScaleScaled(p, 0.5f);
    Particle_SetStepMagnitudeScaled(p, 5.0f);
    // This variant is the weak or strong form passed by the caller and selects just the spread of
    // the angles. It is not the flame variant of byte parameter 1, which selects the colours.
    if (variant == 0) {
        Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSigned(2048)));
        Particle_AddRotationRandomSignedYWithHalfTurn(p, 4096);
    } else {
        Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSigned(2560)));
        const s32 r = ParticleMath_RandomSigned(3328);
        // Centres the yaw on the half turn 0x8000, the sum wrapping at 16 bits. r = 1000 gives
        // 63464, which becomes 30696 after the flip of the top bit; r = -1000 gives -30696, the
        // mirrored angle.
        const auto yaw = static_cast<s16>(static_cast<u16>(r + (r < 0 ? -0xF400 : 0xF400)) ^ 0x8000);
        Particle_AddRotationY(p, yaw);
    }
    FireFx_VariantPair(p, 26, 6);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

// Takes the variant along to the setup stage alone; from then on both forms behave alike. There
// are no phases here, so the flame turns for as long as it is rendered.
void BattleAnim_RunMove053HitRotation(Particle* p, s32 variant) {
    Particle_RunStages(
        p, [&] { BattleAnim_SetupMove053HitRotation(p, variant); }, [&] { BattleAnim_StaggerThenShow(p, 0, 0); },
        [&] {
            // A stage of one frame that loads the count for the alpha fade in the next one.
            // Loading it there instead would restart the count on each call.
            Particle_SetParam0(p, 12);
            Particle_AdvanceLifecycle(p);
        },
        [&] {
            const s32 v = FireFx_Variant(p);
            if (v == 1) {
                Particle_ApproachPrimGreen(p, 0, 10);
                Particle_ApproachEnvGreen(p, 0, 5);
            } else if (v == 0) {
                Particle_ApproachPrimGreen(p, 0, 16);
                Particle_ApproachEnvRed(p, 0, 16);
            }
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 24);
            }
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        // 0xF400 is -3072 as s16, about 17 degrees. The pitch is changed before the velocity is
        // added, so each step uses the new heading.
        Particle_ApproachRotationXTo(p, static_cast<s16>(0xF400), 256);
        Particle_ApproachScale(p, 1.2f, 0.04f);
        Particle_AddVelocityFromRotationTemplate1(p);
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
    }
}

void BattleAnim_RunMove053HitRotationWeak(Particle* p) {
    BattleAnim_RunMove053HitRotation(p, 0);
}

void BattleAnim_RunMove053HitRotationStrong(Particle* p) {
    BattleAnim_RunMove053HitRotation(p, 1);
}

/* ---- The five-armed figure of the move-126 hit ---- */

namespace {

// One arm of the figure: its speed and the angles added to the particle's rotation. 0x4000 is a
// quarter turn to one side, 8192 is 45 degrees and -3584 about 20 degrees.
struct FireArm {
    f32 step;
    s16 yaw;
    s16 pitch;
};

// By byte parameter 1; an arm past the table gets no direction and no step.
constexpr FireArm kFireArms[] = {
    {1.5f, 0, -0x4000}, {2.0f, 0x4000, -3584}, {2.0f, -0x4000, -3584}, {2.5f, 0x4000, 8192}, {2.5f, -0x4000, 8192},
};

} // namespace

void BattleAnim_SetupMove126FiveArm(Particle* p) {
    Particle_SetScaleScaled(p, 0.6f);
    Particle_AddPosOffsetYScaled(p, 15.0f);
    // Must come before the arm's yaw is added, so that the arms all start from the same point and
    // not each from its own side.
    Particle_AddPositionOffsetAlongRotationYPlus180(p, 20.0f);
    if (p->byteParam1 < sizeof(kFireArms) / sizeof(kFireArms[0])) {
        // The angles are added and not set, so the figure turns with the rotation the particle
        // came with. Parameter 1 gives step 2.0, yaw 0x4000 and pitch -3584.
        const FireArm& arm = kFireArms[p->byteParam1];
        Particle_SetStepMagnitudeScaled(p, arm.step);
        Particle_AddRotationY(p, arm.yaw);
        Particle_AddRotationX(p, arm.pitch);
    }
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 23);
    Particle_SetParam0(p, static_cast<s16>(2 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_ContinueMove126FiveArm(Particle* p) {
    // The turn is empty, so the arm flies straight; the phases are still counted, but movement
    // asks just for phase 1 or later.
    FlameSteer(p, 2, [](Particle*) {});
    if (p->phase >= 1) {
        Particle_MoveAlongRotationXYZAlt(p);
    }
}

void BattleAnim_RunMove126FiveArm(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove126FiveArm, [&] { BattleAnim_StaggerThenShow(p, 1, 11); },
        [&] {
            Particle_ApproachPrimBlue(p, 0, 24);
            Particle_ApproachEnvGreen(p, 0, 24);
            if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
                Particle_SetParam0(p, 12);
            }
        },
        [&] {
            Particle_ApproachPrimGreen(p, 0, 16);
            Particle_ApproachEnvRed(p, 0, 16);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // At 64 a step even a full alpha of 255 is gone in four frames, much faster than
                // the flames above.
                Particle_ApproachPrimAlphaThenAdvance(p, 0, 64);
            }
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_ApproachScale(p, 0.8f, 0.025f);
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
        BattleAnim_ContinueMove126FiveArm(p);
    }
}

// These flames get a random place around the centre and no step or angle, since their callback
// grows and animates them without moving them.
void BattleAnim_SetupMove126FiveArmColoration(Particle* p) {
    Particle_SetScaleScaled(p, 0.7f);
    Particle_SetPosOffsetXRandomScaled(p, 15);
    Particle_SetPosOffsetYRandomScaledPlus(p, 15, 10);
    Particle_SetPosOffsetZRandomScaled(p, 15);
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, 26);
    Particle_SetPrimAlpha(p, 200);
    Particle_SetParam0(p, static_cast<s16>(4 * p->spawnIndex));
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove126FiveArmColoration(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove126FiveArmColoration, [&] { BattleAnim_StaggerThenShow(p, 1, 8); },
        [&] {
            Particle_ApproachPrimGreen(p, 0, 16);
            Particle_ApproachEnvRed(p, 0, 16);
            if (Particle_DecrementParam0ToZero(p) != 0) {
                // Ends at 32 and not at 0: from 200 that is exactly seven steps of 24, and the
                // flame then goes out at once.
                Particle_ApproachPrimAlphaThenAdvance(p, 32, 24);
            }
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRenderingEnabled(p) != 0) {
        Particle_ApproachScale(p, 1.0f, 0.025f);
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, 1);
    }
}
