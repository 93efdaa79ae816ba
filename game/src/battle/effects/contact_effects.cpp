/*
 * Animates contact effects: sparks, smoke, needles, claw marks, leaves and screen-wide slashes. A
 * callback runs its set-up first, then plays its stages, and finally marks the particle inactive
 * or detaches it. Set-ups turn byte parameters and spawn index into colour pair, size, direction
 * and delay; where there is a delay, param0 holds it and the particle stays hidden until it has
 * passed. Sparks with children use the phase to emit them at set moments, and some rewrite byte
 * parameter 1 for those children, so set-up must come before emission.
 */
#include "game/battle/effects/contact_effects.h"

#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/effects/contact_effects_shared.h"
#include "game/battle/effects/effect_entries.h"
#include "game/math/vector_math.h"

#include <iterator>

namespace {

// What a hit-spark size or heavy-hit variant sets; a field left at its "keep" value changes nothing.
struct ContactSparkSize {
    // Scale and step are written whatever their value, so a step of 0 keeps a spark in place.
    // Height and the spreads are skipped at zero.
    f32 scale;
    f32 step;
    s32 height; // added to the height offset
    // One non-zero spread is enough to set the offsets on all three axes, and spreadBase counts
    // only in that case.
    s32 spreadX, spreadY, spreadZ;
    s32 spreadBase; // the height the random offset is raised by
};

constexpr ContactSparkSize kContactPlainSpark = {1.0f, 0.2f, 0, 0, 0, 0, 0};

// The height comes after the spread because the spread sets the vertical offset, while the height
// is added to whatever is there.
void ContactApplySparkSize(Particle* p, const ContactSparkSize& s) {
    Particle_SetScaleScaled(p, s.scale);
    Particle_SetStepMagnitudeScaled(p, s.step);
    if (s.spreadX != 0 || s.spreadY != 0 || s.spreadZ != 0) {
        Particle_SetPosOffsetXRandomScaled(p, s.spreadX);
        Particle_SetPosOffsetYRandomScaledPlus(p, s.spreadY, s.spreadBase);
        Particle_SetPosOffsetZRandomScaled(p, s.spreadZ);
    }
    if (s.height != 0) {
        Particle_AddPosOffsetYScaled(p, static_cast<f32>(s.height));
    }
}

// Byte parameter 2 of the default hit spark; null keeps scale 1 and step 0.
const ContactSparkSize* ContactHitSparkSize(u8 b2) {
    // These entries are static so that the returned pointer stays valid after the function ends.
    static constexpr ContactSparkSize kSmall = {1.0f, 0.2f, 0, 0, 0, 0, 0};
    static constexpr ContactSparkSize kMedium = {1.5f, 0.4f, 0, 0, 0, 0, 0};
    static constexpr ContactSparkSize kMediumLow = {1.5f, 0.4f, -10, 0, 0, 0, 0};
    static constexpr ContactSparkSize kScattered = {0.75f, 0.4f, 0, 8, 10, 8, 0};
    static constexpr ContactSparkSize kWide = {1.0f, 0.0f, 0, 30, 20, 30, 10};
    static constexpr ContactSparkSize kWideNarrow = {1.0f, 0.0f, 0, 20, 20, 15, 10};
    static constexpr ContactSparkSize kLarge = {1.5f, 0.3f, 0, 10, 10, 10, 0};
    static constexpr ContactSparkSize kHuge = {2.0f, 0.4f, 0, 0, 0, 0, 0};
    // Values in the gaps (0, 2 to 4, 9 to 11) and above 16 give null, and the caller then leaves
    // size and offsets alone.
    switch (b2) {
    case 1:
    case 5:
        return &kSmall;
    case 6:
    case 7:
        return &kMedium;
    case 8:
        return &kMediumLow;
    case 12:
        return &kScattered;
    case 13:
        return &kWide;
    case 14:
        return &kWideNarrow;
    case 15:
        return &kLarge;
    case 16:
        return &kHuge;
    default:
        return nullptr;
    }
}

// The delay is compared with param0 on successive calls, so param0 must keep its value until the
// particle is shown.
void ContactHoldThenShow(Particle* p) {
    if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
        Particle_EnableRendering(p);
    }
}

// Here param0 is itself the counter and is used up by the wait, unlike in the hold variant, which
// leaves it intact.
void ContactStaggerThenShow(Particle* p) {
    if (Particle_DecrementParam0ToZeroThenAdvance(p) != 0) {
        Particle_EnableRendering(p);
    }
}

// Slash direction by byte parameter 2, cut direction by spawn index: (pitch, yaw, roll) added at spawn.
const Vec3s* ContactSlashDirection(u8 b2) {
    // Angles are 16-bit with 0x10000 as a full turn, so 0x4000 is 90 degrees and 8192 is 45.
    // Values from 0x8000 up need the cast to fit and act as negative turns: 0xD000 is -0x3000, or
    // -67.5 degrees.
    static constexpr Vec3s kSlash[] = {
        {0x4000, 0, 0},
        {static_cast<s16>(0xD000), 0x4000, 8192},
        {8192, 8192, 8192},
        {static_cast<s16>(0x8000), 8192, 0x6000},
        {static_cast<s16>(0xC000), 0x4000, 0x4000},
    };
    // Byte values from 5 up give null, which means no added rotation.
    return b2 < std::size(kSlash) ? &kSlash[b2] : nullptr;
}

const Vec3s* ContactCutDirection(s16 spawn) {
    static constexpr Vec3s kCut[] = {
        {0x5800, 0x5800, static_cast<s16>(0xA000)},
        {0x6000, 0, 0x5800},
        {8192, 8192, 8192},
        {0x6000, 0, 0},
        {0, 0, 0},
        {0x6000, 10240, 0x5800},
    };
    // The index is signed, so it is tested at both ends. Indices past 5 get null and keep their
    // spawn rotation; index 4 has an entry of zeros with the same result.
    return spawn >= 0 && spawn < static_cast<s16>(std::size(kCut)) ? &kCut[spawn] : nullptr;
}

void ContactAddDirection(Particle* p, const Vec3s* d) {
    if (d != nullptr) {
        Particle_AddRotationXYZ(p, d->x, d->y, d->z);
    }
}

// Shown when param0 frames have passed, then thrown out from the facing while its four frames play once; phase 1
// marks its first moving frame for the caller's children.
void ContactRunThrownSpark(Particle* p, ParticleCallback setup) {
    Particle_RunStages(
        p, setup,
        [&] {
            if (Particle_TickDelayAndAdvanceLifecycle(p, p->param0) != 0) {
                Particle_EnableRendering(p);
                p->param0 = 2;
            }
        },
        [&] {
            // The phase is started once only. Callers raise it past 1 after emitting, and
            // restarting it on a later frame would send their children out again.
            if (p->phase == 0) {
                Particle_BeginPhase(p);
            }
            Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 3, 1, 1, 1);
        })
        .Otherwise(Particle_MarkInactive);
}

} // namespace

/* ---- Impact sparks and smoke ---- */

void BattleAnim_SetupDefaultHitSpark(Particle* p) {
    ContactPair(p, p->byteParam1);
    if (const ContactSparkSize* size = ContactHitSparkSize(p->byteParam2)) {
        ContactApplySparkSize(p, *size);
    }
    Particle_SetPrimAlpha(p, 255);
    // Sparks of one burst appear 4 frames apart: index 0 has no delay and index 3 has 12.
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunDefaultHitSpark(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupDefaultHitSpark, ContactHoldThenShow, [&] {
        Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 3, 1, 1, 1);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupHeavyHitSparksAndSmoke(Particle* p) {
    static constexpr struct {
        u8 pair;
        ContactSparkSize size;
    } kVariants[] = {
        {0, {1.0f, 0.2f, 15, 0, 0, 0, 0}},
        {0, {1.0f, 0.2f, 0, 0, 0, 0, 0}},
        {0, {1.0f, 0.2f, -10, 0, 0, 0, 0}},
        {1, {0.5f, 0.4f, 0, 0, 0, 0, 0}},
        {2, {0.5f, 0.4f, 0, 0, 0, 0, 0}},
        {3, {1.0f, 0.2f, 0, 0, 0, 0, 0}},
        {0, {1.5f, 0.4f, 0, 0, 0, 0, 0}},
        {0, {}},
        {0, {}},
        {0, {1.0f, 0.2f, 0, 15, 15, 15, 10}},
    };
    // Byte parameter 1 selects the whole variant here, and the colour pair comes from the table
    // instead of from the parameter itself.
    const u8 v = p->byteParam1;
    // Entries 7 and 8 are fillers that keep variant 9 at its own index. Those two values, and
    // values above 11, set no colour, size or delay and receive just the shared opacity and hiding
    // below.
    if (v <= 6 || v == 9) {
        ContactPair(p, kVariants[v].pair);
        ContactApplySparkSize(p, kVariants[v].size);
        p->param0 = static_cast<s16>(2 * p->spawnIndex);
    } else if (v == 10 || v == 11) {
        // On the ground ring (10) or stacked down from 30 (11).
        ContactPair(p, 0);
        ContactApplySparkSize(p, kContactPlainSpark);
        const s32 spread = v == 10 ? 20 : 10;
        Particle_SetPosOffsetXRandomScaled(p, spread);
        Particle_SetPosOffsetZRandomScaled(p, spread);
        // In the stacked variant, index 0 sits at 30, index 2 at 20 and index 6 at 0; higher
        // indices go below zero.
        Particle_SetPosOffsetYScaled(p, v == 10 ? 0.0f : static_cast<f32>(30 - 5 * p->spawnIndex));
        p->param0 = static_cast<s16>(2 * p->spawnIndex);
    }
    Particle_SetPrimAlpha(p, 255);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunHeavyHitSparksAndSmoke(Particle* p) {
    ContactRunThrownSpark(p, BattleAnim_SetupHeavyHitSparksAndSmoke);
    if (Particle_IsRunning(p) && p->phase == 1) {
        // One smoke puff per spark.
        BattleAnim_EmitParticleBurstWithMetadata(p, BattleAnim_HeavyHitBurstChild, BattleAnim_ParticleDescriptor(62), 1,
                                                 8, 0);
        // Leaving phase 1 right after the emission is what limits the spark to a single puff,
        // since this check runs again on later frames.
        Particle_IncrementPhase(p);
    }
}

void BattleAnim_HeavyHitBurstChild_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetStepMagnitudeScaled(p, 0.4f);
    ContactPair(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 100);
    // Several puffs from one burst would start 4 frames apart, by their index within that burst.
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_HeavyHitBurstChild(Particle* p) {
    Particle_RunStages(p, BattleAnim_HeavyHitBurstChild_InitParticle, ContactHoldThenShow, [&] {
        Particle_ApproachPrimAlpha(p, 100, 6);
        Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupPhysicalHitPurpleSmoke(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    s32 spread = 0;
    const u8 v = p->byteParam1;
    // Variants 0 to 2 share colour, opacity and speed, with 2 placed 10 lower. Values above 4 keep
    // the colour, opacity and speed they arrived with.
    if (v <= 4) {
        static constexpr struct {
            u8 pair, alpha;
            s32 spread;
            f32 step;
        } kSmoke[] = {{8, 100, 8192, 5}, {8, 100, 8192, 5}, {8, 100, 8192, 5}, {9, 150, 8192, 3}, {5, 150, 0x3000, 4}};
        ContactPair(p, kSmoke[v].pair);
        Particle_SetPrimAlpha(p, kSmoke[v].alpha);
        Particle_SetStepMagnitudeScaled(p, kSmoke[v].step);
        spread = kSmoke[v].spread;
        if (v == 2) {
            Particle_AddPosOffsetYScaled(p, -10.0f);
        }
    }
    Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSigned(spread)));
    // The half turn of 0x8000 sends the puff opposite to its facing. A spread of 8192 allows about
    // 45 degrees to either side, and 0x3000 about 67.5.
    Particle_AddRotationY(p, static_cast<s16>(0x8000 + ParticleMath_RandomSigned(spread)));
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunPhysicalHitPurpleSmoke(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupPhysicalHitPurpleSmoke, [&] {
        // All variants brake as they fly, but differ in colour and opacity: 4 also drifts upward
        // while fading toward 50, 3 loses its red while fading the same way, and the rest shift
        // their green toward 100.
        if (p->byteParam1 == 4) {
            Particle_ApproachStepMagnitude(p, 1.0f, 0.75f);
            Particle_AddPosOffsetYScaled(p, 0.5f);
            Particle_ApproachPrimAlpha(p, 50, 6);
        } else if (p->byteParam1 == 3) {
            Particle_ApproachPrimRed(p, 0, 9);
            Particle_ApproachStepMagnitude(p, 1.0f, 0.75f);
            Particle_ApproachPrimAlpha(p, 50, 6);
        } else {
            Particle_ApproachPrimGreen(p, 100, 6);
            Particle_ApproachStepMagnitude(p, 2.0f, 0.5f);
        }
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_MarkInactive);
    // Movement comes after the stage so that it uses the speed just reduced, and it is skipped
    // once the animation has ended the puff.
    if (Particle_IsRunning(p)) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

void BattleAnim_SetupPointyMoveHitSpark(Particle* p) {
    // The incoming value is needed for the spark's own colour before it is replaced. An incoming 4
    // gives the spark pair 2, becomes 1, and leads the needles to pair 27; an incoming 3 gives
    // pair 1, becomes 0 and leads to pair 21. Other values leave colour, size, speed and delay as
    // they were.
    if (p->byteParam1 == 3 || p->byteParam1 == 4) {
        // The needles read byte parameter 1 as their colour: 0 and 1.
        const bool second = p->byteParam1 == 4;
        ContactPair(p, second ? 2 : 1);
        p->byteParam1 = second ? 1 : 0;
        Particle_SetScaleScaled(p, 1.5f);
        Particle_SetStepMagnitudeScaled(p, 0.4f);
        p->param0 = static_cast<s16>(2 * p->spawnIndex);
    }
    Particle_SetPrimAlpha(p, 255);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunPointyMoveHitSpark(Particle* p) {
    ContactRunThrownSpark(p, BattleAnim_SetupPointyMoveHitSpark);
    // A spark that has just finished must not emit, so the phase is looked at only while it is
    // running.
    if (!Particle_IsRunning(p)) {
        return;
    }
    // 8 needles at once, then 4 and 4 on every second frame.
    if (p->phase == 1) {
        BattleAnim_EmitParticleBurst(p, BattleAnim_RunPointyMoveHitSparkChild, BattleAnim_ParticleDescriptor(57), 8);
        Particle_IncrementPhase(p);
    } else if ((p->phase == 2 || p->phase == 3) && Particle_TickPhaseTimer(p, 1) != 0) {
        BattleAnim_EmitParticleBurst(p, BattleAnim_RunPointyMoveHitSparkChild, BattleAnim_ParticleDescriptor(57), 4);
        Particle_IncrementPhase(p);
    }
}

namespace {

// Needle motion shared by two callbacks, which supply the set-up and the braking. The set-up must
// load param0, because it decides how long the needle stays opaque while it shrinks and slows.
void ContactRunNeedle(Particle* p, void (*setup)(Particle*), f32 stepGoal, f32 stepSpeed) {
    Particle_RunStages(p, setup, [&] {
        Particle_ApproachScale(p, 0.1f, 0.01f);
        Particle_ApproachStepMagnitude(p, stepGoal, stepSpeed);
        if (Particle_DecrementParam0ToZero(p) != 0) {
            // At 64 per step, a full opacity of 255 is gone in 4 steps, and reaching zero ends the
            // needle.
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 64);
        }
    }).Otherwise(Particle_MarkInactive);
    if (Particle_IsRunning(p)) {
        Particle_AddVelocityFromRotationTemplate1(p);
    }
}

} // namespace

void BattleAnim_SetupPointyMoveHitSparkChild(Particle* p) {
    Particle_AddRotationX(p, static_cast<s16>(ParticleMath_RandomSigned(8192)));
    // Needles fly opposite to the facing they start with, scattered up to about 45 degrees in yaw
    // and in pitch.
    Particle_AddRotationY(p, static_cast<s16>(0x8000 + ParticleMath_RandomSigned(8192)));
    Particle_SetScaleScaled(p, 0.2f);
    if (p->byteParam1 == 0 || p->byteParam1 == 1) {
        ContactPair(p, p->byteParam1 == 0 ? 21 : 27);
    }
    Particle_SetPrimAlpha(p, 255);
    // The random part keeps needles from one burst from vanishing together: a roll of 3 means 11
    // counts before the fade.
    p->param0 = static_cast<s16>(8 + ParticleMath_RandomRange(5));
    Particle_SetStepMagnitudeScaled(p, 6.0f);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunPointyMoveHitSparkChild(Particle* p) {
    ContactRunNeedle(p, BattleAnim_SetupPointyMoveHitSparkChild, 3.0f, 0.75f);
}

void BattleAnim_SetupUnusedGlitterVariant(Particle* p) {
    // The rotation is replaced, not added to, so these particles spread in all directions whatever
    // way the spawn was facing.
    Particle_SetRotationX(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetRotationY(p, static_cast<s16>(MathUtil_Random16()));
    Particle_SetScaleScaled(p, 0.1f);
    ContactPair(p, 21);
    Particle_SetPrimAlpha(p, 255);
    p->param0 = static_cast<s16>(8 + ParticleMath_RandomRange(5));
    Particle_SetStepMagnitudeScaled(p, 5.0f);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackAccelerateFadeParticle(Particle* p) {
    ContactRunNeedle(p, BattleAnim_SetupUnusedGlitterVariant, 2.0f, 0.5f);
}

void BattleAnim_SetupGroundedCircularHitSpark(Particle* p) {
    Particle_SetScaleScaled(p, 0.1f);
    ContactPair(p, 20);
    Particle_SetPrimAlpha(p, 255);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunGroundedCircularHitSpark(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupGroundedCircularHitSpark, [&] {
        // Growth and fade are matched: 0.65 of scale at 0.08125 per step takes 8 steps, and 255 of
        // opacity at 32 per step also takes 8. Changing one rate alone would make the ring vanish
        // before full size or linger at it.
        Particle_ApproachScale(p, 0.75f, 0.08125f);
        Particle_ApproachPrimAlphaThenAdvance(p, 0, 32);
    }).Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_HeavyHitAnimatedRiseFade_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 0.25f);
    // Each index turns the dust by 4096, a sixteenth of a turn, so 16 particles close a full
    // circle.
    Particle_AddRotationY(p, static_cast<s16>(4096 * p->spawnIndex));
    // The outward speed starts between 6 and 8, and the separate upward step between 1 and 4, so
    // the ring looks uneven.
    Particle_SetStepMagnitudeScaled(p, 6.0f + 2.0f * MathUtil_Random_ZeroOne());
    Particle_SetMotionStepYScaled(p, 1.0f + 3.0f * MathUtil_Random_ZeroOne());
    ContactPair(p, 10);
    Particle_SetPrimAlpha(p, 100);
    p->param0 = 7;
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_HeavyHitAnimatedRiseFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_HeavyHitAnimatedRiseFade_InitParticle,
        [&] {
            Particle_ApproachScale(p, 0.8f, 0.1f);
            // The outward speed drops by 1 per frame toward 1, so the dust bursts out and then
            // creeps.
            Particle_ApproachStepMagnitude(p, 1.0f, 1.0f);
            // The dust flies flat for 7 frames, then settles into a slow rise.
            if (Particle_DecrementParam0ToZero(p) != 0) {
                Particle_ApproachMotionStepY(p, 0.5f, 0.4f);
                Particle_ApplyMotionStepY(p);
            }
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        },
        [&] {
            // The rise continues through the fade; without this the dust would stop climbing when
            // its frames run out. From an opacity of 100, the fade takes 4 steps.
            Particle_ApplyMotionStepY(p);
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 32);
        })
        .Otherwise(Particle_MarkInactive);
    if (Particle_IsRunning(p)) {
        Particle_AddVelocityXZFromRotationY(p);
    }
}

void BattleAnim_CallbackOrphanDesc34Fade_InitParticle(Particle* p) {
    Particle_SetRandomRotatedVelocityXY(p, 15, 15);
    Particle_SetScaleScaled(p, 1.0f);
    Particle_SetStepMagnitudeScaled(p, 0.2f);
    Particle_SetPrimColor(p, 255, 255, 255);
    Particle_SetEnvColor(p, 255, 100, 0);
    Particle_SetPrimAlpha(p, 255);
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackOrphanDesc34ColorFadeDetach(Particle* p) {
    Particle_RunStages(p, BattleAnim_CallbackOrphanDesc34Fade_InitParticle, ContactHoldThenShow, [&] {
        Particle_ApproachPrimRed(p, 100, 9);
        // The environment colour goes from orange (255, 100, 0) to blue (0, 50, 255). The rates
        // are chosen by distance: red and blue need 16 steps, green 17, so the channels arrive
        // almost together.
        Particle_ApproachEnvRed(p, 0, 16);
        Particle_ApproachEnvGreen(p, 50, 3);
        Particle_ApproachEnvBlue(p, 255, 16);
        // This delay does not advance the lifecycle. It only holds back the fade, while colour,
        // movement and frames go on from the first visible frame.
        if (Particle_TickDelayTimer(p, 8) != 0) {
            Particle_ApproachPrimAlpha(p, 0, 32);
        }
        Particle_AddVelocityXZFromRotationYPlusHalfTurn(p);
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
    }).Otherwise(Particle_DisableAndDetach);
}

void BattleAnim_SetupMove009HitEffect(Particle* p) {
    Particle_SetScaleScaled(p, 0.7f);
    Particle_SetPosOffsetYScaled(p, 10.0f);
    ContactPair(p, 25);
    Particle_SetPrimAlpha(p, 255);
    p->param0 = static_cast<s16>(4 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove009HitEffect(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove009HitEffect, ContactHoldThenShow, [&] {
        // The effect plays frames 0 to 5 where it stands; no velocity is added, so later indices
        // differ just in their start, 4 frames apart.
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 5, 1, 1, 2);
    }).Otherwise(Particle_MarkInactive);
}

/* ---- Claws, cuts, leaves and screen slashes ---- */

void BattleAnim_SetupSlashingMoveUse(Particle* p) {
    // The direction has to be added before the sideways placement, because that offset is measured
    // along the rotated axis.
    ContactAddDirection(p, ContactSlashDirection(p->byteParam2));
    Particle_AddPosOffsetYScaled(p, 10.0f);
    // Three marks side by side: -10, 0 and +10 along the slash.
    Particle_AddPositionFromRotationTemplate1(p, static_cast<f32>((p->spawnIndex - 1) * 10));
    Particle_SetScaleScaled(p, 1.0f);
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackSharedDescriptor29ScaleAnimFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupSlashingMoveUse, [&] { Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 1, 1); },
        [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 64); })
        .Otherwise(Particle_MarkInactive);
    // Growth sits outside the stages so that it carries on from the frame animation into the fade
    // without a break.
    if (Particle_IsRunning(p)) {
        Particle_ApproachScale(p, 3.5f, 0.25f);
    }
}

void BattleAnim_SetupMove013HitEffect(Particle* p) {
    // The spawn index picks both angle and timing here, so a burst crosses the target in a fixed
    // sequence, with index 5 starting after a count of 15.
    ContactAddDirection(p, ContactCutDirection(p->spawnIndex));
    Particle_AddPosOffsetYScaled(p, 10.0f);
    Particle_SetScaleScaled(p, 1.0f);
    ContactPair(p, 12);
    p->param0 = static_cast<s16>(3 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove013HitEffect(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupMove013HitEffect, ContactStaggerThenShow,
        [&] {
            // The scale call is repeated in both visible stages instead of following them, so a
            // cut still waiting to be shown does not grow early.
            Particle_ApproachScale(p, 3.5f, 0.25f);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 1, 1);
        },
        [&] {
            Particle_ApproachScale(p, 3.5f, 0.25f);
            Particle_ApproachPrimAlphaThenAdvance(p, 0, 64);
        })
        .Otherwise(Particle_MarkInactive);
}

void BattleAnim_SetupMove080Move075HitEffect(Particle* p) {
    ContactAddDirection(p, ContactCutDirection(p->spawnIndex));
    // Other values of byte parameter 1 get neither the scatter nor a colour pair, and keep those
    // from the spawn. Petals are raised by 5 and leaves by 10 on top of the random height.
    if (p->byteParam1 == 1) {
        // Petals.
        Particle_SetRandomPositionOffsetXWithGap(p, 10, 5);
        Particle_SetPosOffsetYRandomScaledPlus(p, 20, 5);
        Particle_SetRandomPositionOffsetZWithGap(p, 10, 5);
        ContactPair(p, 14);
    } else if (p->byteParam1 == 0) {
        // Leaves.
        Particle_SetRandomPositionOffsetXWithGap(p, 10, 3);
        Particle_SetPosOffsetYRandomScaledPlus(p, 15, 10);
        Particle_SetRandomPositionOffsetZWithGap(p, 15, 3);
        ContactPair(p, 13);
    }
    Particle_SetScaleScaled(p, 1.0f);
    // Pieces appear 2 counts apart, so index 4 waits for 8.
    p->param0 = static_cast<s16>(2 * p->spawnIndex);
    Particle_DisableRendering(p);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove080Move075HitEffect(Particle* p) {
    Particle_RunStages(p, BattleAnim_SetupMove080Move075HitEffect, ContactStaggerThenShow, [&] {
        Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 2, 1, 1);
    }).Otherwise(Particle_MarkInactive);
}

namespace {

// The screen slashes: 20 frames held while growing, bleached to the red channel unless b2 asks otherwise.
void ContactRunScreenSlash(Particle* p, void (*setup)(Particle*), f32 scaleGoal, bool fades) {
    // The result says whether a stage handled this call; when the ending step ran instead, it is
    // false. The fades flag also picks that ending: marked inactive for fading slashes, disabled
    // and detached for the others.
    const bool stageRan =
        Particle_RunStages(p, setup, [&] { Particle_TickDelayAndAdvanceLifecycle(p, 20); }).Otherwise([&] {
            if (fades) {
                Particle_MarkInactive(p);
            } else {
                Particle_DisableAndDetach(p);
            }
        });
    // Leaving here keeps a particle that has just been retired from being scaled or recoloured.
    if (!stageRan) {
        return;
    }
    Particle_ApproachScale(p, scaleGoal, 1.0f);
    // At 24 per frame a full channel reaches zero in 11 frames, well within the 20-frame hold.
    if (p->byteParam2 == 0) {
        Particle_ApproachPrimGreen(p, 0, 24);
        Particle_ApproachPrimBlue(p, 0, 24);
        Particle_ApproachEnvGreen(p, 0, 24);
        Particle_ApproachEnvBlue(p, 0, 24);
    }
    if (fades) {
        // A full opacity of 255 is used up in 16 steps, so the slash is already invisible when the
        // hold ends.
        Particle_ApproachPrimAlpha(p, 0, 16);
    }
}

} // namespace

void BattleAnim_SetupSlashingMoveFullScreenMove148(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    ContactPair(p, p->byteParam1);
    // A roll of 9472 is about 52 degrees.
    Particle_AddRotationZ(p, 9472);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunSlashingMoveFullScreenMove148(Particle* p) {
    // Without the fade, the slash keeps its opacity through the hold and then disappears at once.
    ContactRunScreenSlash(p, BattleAnim_SetupSlashingMoveFullScreenMove148, 6.2f, false);
}

void BattleAnim_SetupMove163MoveWhiteMove148Overlay(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    ContactPair(p, p->byteParam1);
    Particle_SetPosOffsetXScaled(p, 320.0f);
    // Read as signed, 0xD800 is -10240, about -56 degrees, so this slash leans opposite to the
    // 9472 roll of the other one. The 320 offset starts it off to one side.
    Particle_AddRotationZ(p, static_cast<s16>(0xD800));
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_RunMove163MoveWhiteMove148Overlay(Particle* p) {
    ContactRunScreenSlash(p, BattleAnim_SetupMove163MoveWhiteMove148Overlay, 6.0f, true);
}

void BattleAnim_Move163GrowFade_InitParticle(Particle* p) {
    Particle_SetScaleScaled(p, 1.0f);
    Particle_AddRotationX(p, 8192);
    Particle_AddRotationY(p, 0x4000);
    // Byte parameter 2 spreads the marks vertically: 0 is 10 below, 2 is 10 above, and other
    // values stay at the spawn height.
    if (p->byteParam2 == 0) {
        Particle_AddPosOffsetYScaled(p, -10.0f);
    } else if (p->byteParam2 == 2) {
        Particle_AddPosOffsetYScaled(p, 10.0f);
    }
    ContactPair(p, p->byteParam1);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_Move163GrowFade(Particle* p) {
    const bool stageRan =
        Particle_RunStages(
            p, BattleAnim_Move163GrowFade_InitParticle, [&] { Particle_TickDelayAndAdvanceLifecycle(p, 8); },
            [&] { Particle_ApproachPrimAlphaThenAdvance(p, 0, 32); })
            .Otherwise(Particle_DisableAndDetach);
    if (!stageRan) {
        return;
    }
    // This frame helper loops without advancing the lifecycle, so the hold and fade alone set the
    // length. Like the growth, it runs in both stages.
    Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, 1);
    Particle_ApproachScale(p, 5.0f, 0.4f);
}
