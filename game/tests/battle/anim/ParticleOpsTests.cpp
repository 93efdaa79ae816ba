// The particle operations behaviours are written with: the size-scale rule, the members whose names do not match
// the component they change, the exponential and clamped approaches, the timed arc and the order of random draws.

#include "fakes/EffectEntryWorld.h"

#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::SpawnSpec;

// Each test gets one particle with no behaviour, so nothing but the operation under test changes
// it. The size scale is 2 on all axes, which makes a scaled result differ from a plain one; tests
// whose numbers should read directly set it back to 1.
class ParticleOps : public ::testing::Test {
protected:
    void SetUp() override {
        mParticle = EffectEntryWorld::Spawn(nullptr);
        // A fatal failure here keeps the test body from running on a particle that was never
        // spawned.
        ASSERT_FALSE(BattleAnim_IsNoRecord(mParticle));
        gParticleSystem.particleRenderContext = Vec3f{2.0f, 2.0f, 2.0f};
    }
    Particle& P() { return *mParticle; }

    EffectEntryWorld mWorld;
    Particle* mParticle = nullptr;
};

// One operation and the single field it is judged by. The operation runs on a particle just reset
// to its defaults, so the expected value depends only on the arguments and on what the case itself
// seeds.
struct ScaleRuleCase {
    const char* name;
    std::function<void(Particle*)> op;
    std::function<f32(const Particle&)> field;
    f32 expected; // under size scale 2
};

// Every family stores ×s where marked and the argument as given where not: a member that scales when it should not
// (or the reverse) doubles or halves its effect on large creatures.
TEST_F(ParticleOps, ScaledMembersMultiplyBySizeScaleAndPlainOnesDoNot) {
    // Where the particle starts at zero, the expected value is the argument for a plain member and
    // twice the argument for a scaled one: 0.5 becomes 1.0 through SetScaleScaled and stays 0.5
    // through SetScale. SetPosition and SetPositionOffset write the same field and differ only in
    // this: a z of 3 is stored as 6 by the first and as 3 by the second.
    const std::vector<ScaleRuleCase> cases = {
        {"SetScaleScaled", [](Particle* p) { Particle_SetScaleScaled(p, 0.5f); }, [](auto& p) { return p.scale; },
         1.0f},
        {"SetScale", [](Particle* p) { Particle_SetScale(p, 0.5f); }, [](auto& p) { return p.scale; }, 0.5f},
        {"SetScaleTarget", [](Particle* p) { Particle_SetScaleTarget(p, 3.0f); }, [](auto& p) { return p.scaleTarget; },
         6.0f},
        {"SetPosition", [](Particle* p) { Particle_SetPosition(p, 1, 2, 3); },
         [](auto& p) { return p.positionOffset.z; }, 6.0f},
        {"SetPositionOffset", [](Particle* p) { Particle_SetPositionOffset(p, 1, 2, 3); },
         [](auto& p) { return p.positionOffset.z; }, 3.0f},
        {"AddVecFromVec3f",
         [](Particle* p) {
             // The vector form adds 5 as given, while the three-argument form in the next case
             // adds 5 * 2 = 10.
             Particle_PositionOffset_AddVecFromVec3f_08DD8(p, Vec3f{0, 5, 0});
         },
         [](auto& p) { return p.positionOffset.y; }, 5.0f},
        {"AddVecScaled_08E18", [](Particle* p) { Particle_PositionOffset_AddVecScaled_08E18(p, 0, 5, 0); },
         [](auto& p) { return p.positionOffset.y; }, 10.0f},
        {"SetOrigin", [](Particle* p) { Particle_SetOrigin(p, 7, 0, 0); }, [](auto& p) { return p.origin.x; }, 7.0f},
        {"SetMotionOffset", [](Particle* p) { Particle_SetMotionOffset(p, 0, 0, 4); },
         [](auto& p) { return p.motionOffset.z; }, 8.0f},
        {"SubMotionOffsetY", [](Particle* p) { Particle_SubMotionOffsetYScaled(p, 4); },
         [](auto& p) { return p.motionOffset.y; }, -8.0f},
        {"SetMotionStep", [](Particle* p) { Particle_SetMotionStep(p, 1, 0, 0); },
         [](auto& p) { return p.motionStep.x; }, 2.0f},
        {"ScaleMotionStep",
         [](Particle* p) {
             // 3 * 0.5 = 1.5; the factor is a pure ratio, so applying the size scale as well would
             // wrongly give 3.
             p->motionStep.x = 3;
             Particle_ScaleMotionStep(p, 0.5f);
         },
         [](auto& p) { return p.motionStep.x; }, 1.5f},
        {"SetVelocityTarget", [](Particle* p) { Particle_SetVelocityTarget(p, 0, 1.5f, 0); },
         [](auto& p) { return p.motionTarget.y; }, 3.0f},
        {"SetStepMagnitude", [](Particle* p) { Particle_SetStepMagnitudeScaled(p, 2.5f); },
         [](auto& p) { return p.stepMagnitude; }, 5.0f},
        {"SetMagnitudeStep", [](Particle* p) { Particle_SetMagnitudeStepScaled(p, 0.25f); },
         [](auto& p) { return p.magnitudeStep; }, 0.5f},
        // Target ×s, speed from motionTarget as stored (not scaled again).
        {"ApproachMotionOffsetX",
         [](Particle* p) {
             p->motionTarget.x = 1;
             Particle_ApproachMotionOffsetX(p, 10);
         },
         [](auto& p) { return p.motionOffset.x; }, 1.0f},
        {"ApproachScale",
         [](Particle* p) {
             // Here the step is an argument and is scaled, 0.5 * 2 = 1.0.
             p->scale = 0;
             Particle_ApproachScale(p, 10, 0.5f);
         },
         [](auto& p) { return p.scale; }, 1.0f},
        {"ApproachScaleTarget",
         [](Particle* p) {
             // The target and step are stored fields used as they stand, so one call moves by 0.5.
             p->scale = 0;
             p->scaleTarget = 10;
             p->scaleStep = 0.5f;
             Particle_ApproachScaleTarget(p);
         },
         [](auto& p) { return p.scale; }, 0.5f},
        {"AlongRotationY",
         [](Particle* p) {
             // At yaw 0x4000 forward is +x, so a distance of 3 becomes 3 * 2 = 6 on x.
             p->rotation.y = 0x4000;
             Particle_AddPositionOffsetAlongRotationY(p, 3);
         },
         [](auto& p) { return p.positionOffset.x; }, 6.0f},
        {"StepBackwardAlongRotationY",
         [](Particle* p) {
             // The backward step goes to the motion offset instead and is not scaled, giving -3.
             p->rotation.y = 0x4000;
             Particle_StepBackwardAlongRotationY(p, 3);
         },
         [](auto& p) { return p.motionOffset.x; }, -3.0f},
    };
    for (const ScaleRuleCase& c : cases) {
        // The reset removes what the previous case left behind; without it the adding members
        // would build on old values.
        Particle_ResetDefaults(&P());
        c.op(&P());
        EXPECT_NEAR(c.field(P()), c.expected, 1e-4f) << c.name;
    }
}

// One operation with the axis it really changes. The flag selects which vector is compared: the
// rotation when set, the motion step otherwise.
struct ComponentCase {
    const char* name;
    std::function<s32(Particle*)> op;
    int component; // 0 x, 1 y, 2 z of the field the case reads
    bool rotation;
};

// Members whose names say one component and change another: the effects were tuned against the component changed.
TEST_F(ParticleOps, MembersChangeTheComponentTheirTableGivesNotTheirName) {
    // At scale 1, a step of 1 toward a limit of 10 or -10 cannot arrive in a single call, so the
    // motion step cases show a plain move with no clamping.
    gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
    const std::vector<ComponentCase> cases = {
        {"IncreaseMotionStepXTo", [](Particle* p) { return Particle_IncreaseMotionStepXTo(p, 10, 1); }, 0, false},
        {"IncrementXUntilAtLeast_0AF54",
         [](Particle* p) { return Particle_MotionStep_IncrementXUntilAtLeast_0AF54(p, 10, 1); }, 1, false},
        {"IncrementYUntilAtLeast_0AFA8",
         [](Particle* p) { return Particle_MotionStep_IncrementYUntilAtLeast_0AFA8(p, 10, 1); }, 2, false},
        {"DecrementYUntilAtMost", [](Particle* p) { return Particle_MotionStep_DecrementYUntilAtMost(p, -10, 1); }, 0,
         false},
        {"DecrementXUntilAtMost_0B050",
         [](Particle* p) { return Particle_MotionStep_DecrementXUntilAtMost_0B050(p, -10, 1); }, 1, false},
        {"DecrementYUntilAtMost_0B0A4",
         [](Particle* p) { return Particle_MotionStep_DecrementYUntilAtMost_0B0A4(p, -10, 1); }, 2, false},
        {"Rotation_AddXFromRotationStep_0A4B4",
         [](Particle* p) {
             // All three components of the rotation step are non-zero, so it is the function alone
             // that decides which angle moves.
             p->rotationStep = Vec3s{1, 1, 1};
             Particle_Rotation_AddXFromRotationStep_0A4B4(p);
             return 0;
         },
         2, true},
        {"Rotation_SubX_0A63C",
         [](Particle* p) {
             Particle_Rotation_SubX_0A63C(p, -1);
             return 0;
         },
         2, true},
        {"Rotation_DecrementXTo_0A7DC",
         [](Particle* p) {
             p->rotation = Vec3s{0, 0, 10};
             Particle_Rotation_DecrementXTo_0A7DC(p, 0, 4);
             return 0;
         },
         2, true},
    };
    for (const ComponentCase& c : cases) {
        Particle_ResetDefaults(&P());
        P().rotationTarget = Vec3s{0, 0, 0};
        // Copies are taken before the operation, because it changes the particle in place.
        const Vec3f stepBefore = P().motionStep;
        const Vec3s rotBefore = P().rotation;
        c.op(&P());
        for (int axis = 0; axis < 3; axis++) {
            // Indexing from the address of x treats the vector as an array, which relies on x, y
            // and z lying next to each other with the same type.
            const bool changed = c.rotation ? (&P().rotation.x)[axis] != (&rotBefore.x)[axis]
                                            : (&P().motionStep.x)[axis] != (&stepBefore.x)[axis];
            // This demands that the listed axis changed and also that the other two did not.
            EXPECT_EQ(changed, axis == c.component) << c.name << " axis " << axis;
        }
    }
}

// The step raise clamps at the limit and reports the unclamped value having reached it.
TEST_F(ParticleOps, MotionStepRaiseClampsAtItsScaledLimit) {
    P().motionStep.x = 0.0f;
    std::vector<std::pair<f32, s32>> seen;
    for (int i = 0; i < 4; i++) {
        const s32 r = Particle_IncreaseMotionStepXTo(&P(), 2.5f, 1.0f); // limit 5, +2 a call under scale 2
        seen.emplace_back(P().motionStep.x, r);
    }
    // The third call would reach 6 and is cut to 5. The fourth starts on the limit and reports 1
    // again, so a caller that acts on the result must expect it to repeat; the rotation decrease
    // tested below reports only once.
    EXPECT_EQ(seen, (std::vector<std::pair<f32, s32>>{{2.0f, 0}, {4.0f, 0}, {5.0f, 1}, {5.0f, 1}}));
}

TEST_F(ParticleOps, PositionApproachClosesFortyPercentAndStopsWithinAHundredth) {
    std::vector<f32> moves;
    f32 last = 0.0f;
    // The gap shrinks to 0.6 of itself on each call, so from 10 it falls below 0.01 after 14
    // calls, and 40 calls leave plenty of calls that should not move at all.
    for (int i = 0; i < 40; i++) {
        Particle_ApproachPosition(&P(), Vec3f{10.0f, 0.0f, 0.0f});
        moves.push_back(P().positionOffset.x - last);
        last = P().positionOffset.x;
    }
    // 40% of 10 is 4, then 40% of the remaining 6 is 2.4, then 40% of 3.6 is 1.44.
    EXPECT_NEAR(moves[0], 4.0f, 1e-4f);
    EXPECT_NEAR(moves[1], 2.4f, 1e-4f);
    EXPECT_NEAR(moves[2], 1.44f, 1e-4f);
    // The gap stops at most 0.01 short and never crosses; the target is not scaled.
    EXPECT_GE(10.0f - P().positionOffset.x, 0.0f);
    EXPECT_LE(10.0f - P().positionOffset.x, 0.01f);
    // The last move has to be exactly zero: the approach stops near the target instead of creeping
    // on by ever smaller amounts.
    EXPECT_EQ(moves.back(), 0.0f);
    EXPECT_EQ(P().positionOffset.y, 0.0f);
    // A gap of exactly a hundredth is left too.
    P().positionOffset.z = 0.0f;
    // The x target is the current x, which leaves z as the only component with a gap.
    Particle_ApproachPosition(&P(), Vec3f{P().positionOffset.x, 0.0f, 0.01f});
    EXPECT_EQ(P().positionOffset.z, 0.0f);
}

TEST_F(ParticleOps, ClampedRotationDecreaseReportsOnlyTheCallThatReachesTheFloor) {
    P().rotation.y = 0x1800;
    std::vector<std::pair<s16, s32>> seen;
    for (int i = 0; i < 3; i++) {
        const s32 r = Particle_DecreaseRotationYTo(&P(), 0x1000, 0x400);
        seen.emplace_back(P().rotation.y, r);
    }
    // 0x1800 falls to 0x1400 and then lands on 0x1000, which is reported. The third call finds the
    // angle already on the floor and returns 0, so a behaviour must act on the one call that
    // arrives.
    EXPECT_EQ(seen, (std::vector<std::pair<s16, s32>>{{0x1400, 0}, {0x1000, 1}, {0x1000, 0}}));
    // Angles above 0x7FFF are negative here: 0x9000 is already below a floor of 0.
    P().rotation.x = static_cast<s16>(0x9000);
    EXPECT_EQ(Particle_DecreaseRotationXTo(&P(), 0, 0x400), 0);
    // As a signed value 0x9000 is -28672, so it is neither moved nor reported.
    EXPECT_EQ(static_cast<u16>(P().rotation.x), 0x9000);
}

TEST_F(ParticleOps, RotationApproachesStopAtTheirTargetAndAdditionsWrap) {
    // Adding has no limit: 0x7F00 + 0x200 passes 0x7FFF and continues as the negative angle
    // 0x8100.
    P().rotation.x = 0x7F00;
    Particle_AddRotationX(&P(), 0x200);
    EXPECT_EQ(static_cast<u16>(P().rotation.x), 0x8100);
    P().rotation.y = 0x100;
    // A range of 0 removes the random part and leaves just the half turn, 0x100 + 0x8000.
    Particle_AddRotationRandomSignedYWithHalfTurn(&P(), 0);
    EXPECT_EQ(static_cast<u16>(P().rotation.y), 0x8100);
    // Pitch toward -1024 by at most 512, never overshooting.
    P().rotation.x = 0;
    std::vector<s16> pitch;
    for (int i = 0; i < 4; i++) {
        Particle_ApproachRotationXTo(&P(), -1024, 512);
        pitch.push_back(P().rotation.x);
    }
    // Two steps of 512 reach -1024 exactly, and further calls hold it there.
    EXPECT_EQ(pitch, (std::vector<s16>{-512, -1024, -1024, -1024}));
}

TEST_F(ParticleOps, ColourApproachesNeverOvershoot) {
    P().prim_a = 100;
    // 100 - 64 = 36. The next call would go to -28, which as an unsigned byte would wrap to a
    // bright 228; it has to stop at 0 and report arrival.
    const s32 first = Particle_ApproachPrimAlpha(&P(), 0, 64);
    EXPECT_EQ(P().prim_a, 36);
    EXPECT_EQ(first, 0);
    const s32 second = Particle_ApproachPrimAlpha(&P(), 0, 64);
    EXPECT_EQ(P().prim_a, 0);
    EXPECT_EQ(second, 1);
    // Upward too, and the channel functions touch only their channel.
    P().env_g = 250;
    // 250 + 24 = 274 is cut to 255 in the same way, and arrival is reported on the first call.
    EXPECT_EQ(Particle_ApproachEnvGreen(&P(), 255, 24), 1);
    EXPECT_EQ(P().env_g, 255);
    EXPECT_EQ(P().env_r, 255);
    P().lifecycle = 3;
    P().prim_a = 10;
    // 10 - 24 lands on 0 at once, and the lifecycle moves from 3 to 4 in that same call.
    Particle_ApproachPrimAlphaThenAdvance(&P(), 0, 24);
    EXPECT_EQ(P().lifecycle, 4);
}

TEST_F(ParticleOps, StageTintTakesAndGivesThePrimitiveColour) {
    Particle_SetPrimColor(&P(), 10, 20, 30);
    // The colour goes into a global shared by all particles, not into a field of this one.
    Particle_StorePrimColorInTemp(&P());
    EXPECT_EQ(gBattleAnimColors.savedPrimColorR, 10);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorB, 30);
    gBattleAnimColors.savedPrimColorG = 0x1C8; // only the low byte reaches the particle
    BattleAnim_LoadGlobalTintToParticle(&P());
    EXPECT_EQ(P().prim_g, 0xC8);
    // The global outlives the test, so it is put back to white for whatever runs next.
    gBattleAnimColors.savedPrimColorR = gBattleAnimColors.savedPrimColorG = gBattleAnimColors.savedPrimColorB = 255;
}

TEST_F(ParticleOps, RandomOffsetsDrawXThenYThenZ) {
    // The expected draws are made by hand in x, y, z order, then the seed is set again so the
    // operation sees the same sequence. The three ranges differ, so drawing in another order would
    // give other offsets.
    Port_GuRandomSeed(1234);
    const s32 x = ParticleMath_RandomSigned(100);
    const s32 y = ParticleMath_RandomSigned(200);
    const s32 z = ParticleMath_RandomSigned(300);
    Port_GuRandomSeed(1234);
    Particle_AddRandomPositionOffsetXYZ(&P(), 100, 200, 300);
    // The size scale multiplies the finished draw, not the range, so with scale 2 the offsets are
    // even numbers.
    EXPECT_EQ(P().positionOffset.x, 2.0f * x);
    EXPECT_EQ(P().positionOffset.y, 2.0f * y);
    EXPECT_EQ(P().positionOffset.z, 2.0f * z);
    // The unsigned form draws 0 to n - 1, in the same order.
    Port_GuRandomSeed(99);
    const u32 rx = ParticleMath_RandomRange(7);
    const u32 ry = ParticleMath_RandomRange(70);
    Port_GuRandomSeed(99);
    // This form replaces the offset left by the addition above instead of adding to it. A range of
    // 1 can only draw 0, so z has to return to 0.
    Particle_SetRandomPositionOffsetXYZ(&P(), 7, 70, 1);
    EXPECT_EQ(P().positionOffset.x, 2.0f * rx);
    EXPECT_EQ(P().positionOffset.y, 2.0f * ry);
    EXPECT_EQ(P().positionOffset.z, 0.0f);
}

TEST_F(ParticleOps, GapOffsetsKeepClearOfTheMiddle) {
    gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
    std::set<int> seen;
    // There are 20 allowed values, so 2000 draws are practically certain to hit each of them,
    // which the exact comparison of the sets needs.
    for (int i = 0; i < 2000; i++) {
        Particle_SetRandomPositionOffsetXWithGap(&P(), 10, 5);
        seen.insert(static_cast<int>(P().positionOffset.x));
    }
    std::set<int> allowed;
    // The two bands are a signed draw of -10 to 9 pushed outward by the gap of 5: -10 becomes -15
    // and -1 becomes -6, while 0 becomes 5 and 9 becomes 14. A draw of 0 therefore belongs to the
    // upper band, and the bands are not symmetrical.
    for (int v = -15; v <= -6; v++) {
        allowed.insert(v);
    }
    for (int v = 5; v <= 14; v++) {
        allowed.insert(v);
    }
    EXPECT_EQ(seen, allowed);
}

TEST_F(ParticleOps, TimedArcMovesOnItsFramesThenReportsTheEnd) {
    gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
    // Non-zero offsets make the arc's own reset visible.
    P().motionOffset = Vec3f{5.0f, 5.0f, 5.0f};
    // With a length of 0 frames the arc is over on its first call, and it stays over on the next.
    EXPECT_EQ(Particle_MotionOffset_StepArcWithTimer(&P(), 4.0f, 1.0f, 2.0f, 0, 0), 1);
    EXPECT_EQ(P().motionOffset.y, 0.0f); // reset, not moved
    EXPECT_EQ(Particle_MotionOffset_StepArcWithTimer(&P(), 4.0f, 1.0f, 2.0f, 0, 0), 1);

    // The particle itself remembers how far the arc has run, so the phase must be reset before
    // another one can start.
    Particle_ResetPhase(&P());
    std::vector<s32> results;
    std::vector<f32> heights;
    for (int i = 0; i < 4; i++) {
        // The numbers are a rise of 4 that loses 1 per frame, a forward speed of 2, yaw 0 and a
        // length of 3 frames.
        results.push_back(Particle_MotionOffset_StepArcWithTimer(&P(), 4.0f, 1.0f, 2.0f, 0, 3));
        heights.push_back(P().motionOffset.y);
    }
    EXPECT_EQ(results, (std::vector<s32>{0, 0, 0, 1}));
    // The rise is reduced before it is applied, so the frames add 3, 2 and 1, giving 3, 5 and 6.
    // The fourth call reports the end without moving.
    EXPECT_EQ(heights, (std::vector<f32>{3.0f, 5.0f, 6.0f, 6.0f}));
    EXPECT_EQ(P().motionOffset.z, 6.0f); // 3 frames at 2 along yaw 0
}

TEST_F(ParticleOps, OrbitPlacesThePointAndKeepsTheMoveInTheStep) {
    gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
    // The angle advances by 0x4000 before the point is placed, so the first call puts it a quarter
    // turn round at (10, 0) and not at the starting angle.
    Particle_UpdateRotatingVelocityXZ(&P(), 10.0f, 0x4000);
    EXPECT_NEAR(P().motionOffset.x, 10.0f, 1e-3f);
    EXPECT_NEAR(P().motionOffset.z, 0.0f, 1e-3f);
    Particle_UpdateRotatingVelocityXZ(&P(), 10.0f, 0x4000);
    EXPECT_NEAR(P().motionOffset.z, -10.0f, 1e-3f);
    // The step holds the difference between the two points: from (10, 0) to (0, -10) is -10 on
    // both axes.
    EXPECT_NEAR(P().motionStep.x, -10.0f, 1e-3f);
    EXPECT_NEAR(P().motionStep.z, -10.0f, 1e-3f);
    // The running angle is kept in the y rotation step, here after two quarter turns; other code
    // that writes this field would shift the orbit.
    EXPECT_EQ(static_cast<u16>(P().rotationStep.y), 0x8000);
}

// Set forms store the vector; move forms store it and add the same components to the motion offset, and the
// two-component forms leave the third alone.
TEST_F(ParticleOps, MoveFormsAddWhatTheirSetFormsStore) {
    // A set form and the move form that should compute the same vector; the name is only for
    // failure messages.
    struct Pair {
        const char* name;
        void (*set)(Particle*);
        void (*move)(Particle*);
    };
    const Pair pairs[] = {
        {"XZ from yaw", Particle_SetMotionStepXZFromRotationY, Particle_MoveXZAlongRotationY},
        {"roll", Particle_SetMotionStepFromRotationXZ, Particle_AddVelocityFromRotationTemplate2},
        {"pitch yaw", Particle_SetMotionStepFromRotationXY, Particle_AddVelocityFromRotationTemplate1},
        {"pitch roll", Particle_MotionStep_SetVecFromRotationXZ, Particle_MoveAlongRotationXZ},
        {"pitch yaw alt", Particle_SetMotionStepFromRotationXYAlt, Particle_MoveAlongRotationXYAlt},
        {"yaw roll", Particle_SetMotionStepFromRotationYZ, Particle_MoveAlongRotationYZ},
        {"template 1", Particle_SetMotionStepFromRotationXYZAlt, Particle_MoveAlongRotationXYZAlt},
        {"full", Particle_SetMotionStepFromRotationXYZ, Particle_MoveAlongRotationXYZ},
        {"yaw roll alt", Particle_SetMotionStepFromRotationYZAlt, Particle_MoveAlongRotationYZAlt},
    };
    for (const Pair& c : pairs) {
        Particle_ResetDefaults(&P());
        // Three unlike angles make any mix-up of axes give a different vector.
        P().rotation = Vec3s{0x1234, 0x2345, 0x3456};
        P().stepMagnitude = 3.0f;
        // 100 is far beyond what a magnitude of 3 can produce, so a component that still reads 100
        // was left alone by the function.
        P().motionStep = Vec3f{100.0f, 100.0f, 100.0f};
        c.set(&P());
        const Vec3f step = P().motionStep;
        // The set form stores a step but must not move the particle.
        EXPECT_EQ(P().motionOffset.x, 0.0f) << c.name;
        // The marks are put back so that the move form has to compute the step itself and cannot
        // pass on what the set form left.
        P().motionStep = Vec3f{100.0f, 100.0f, 100.0f};
        P().motionOffset = Vec3f{1.0f, 1.0f, 1.0f};
        c.move(&P());
        EXPECT_EQ(P().motionStep.x, step.x) << c.name;
        EXPECT_EQ(P().motionStep.y, step.y) << c.name;
        EXPECT_EQ(P().motionStep.z, step.z) << c.name;
        for (int axis = 0; axis < 3; axis++) {
            const f32 s = (&step.x)[axis];
            // An unwritten component must not be added either: its offset stays at 1 instead of
            // becoming 101.
            const f32 expected = s == 100.0f ? 1.0f : 1.0f + s;
            EXPECT_FLOAT_EQ((&P().motionOffset.x)[axis], expected) << c.name << " axis " << axis;
        }
    }
    // The pitch-yaw vector: straight ahead along z at yaw 0, pitch 0; up (negative y) at pitch -0x4000.
    Particle_ResetDefaults(&P());
    P().stepMagnitude = 2.0f;
    // With this pitch the whole magnitude of 2 goes into y, as +2, and none is left for z.
    P().rotation = Vec3s{-0x4000, 0, 0};
    Particle_AddVelocityFromRotationTemplate1(&P());
    EXPECT_NEAR(P().motionOffset.y, 2.0f, 1e-3f);
    EXPECT_NEAR(P().motionOffset.z, 0.0f, 1e-3f);
}

// The floor test reads the world position the pool computed after the previous frame: a particle is reported on
// the floor one frame after it is drawn there.
void FallingBehaviour(Particle* p) {
    // The call both moves the particle and returns the floor test, so it has to run once in each
    // frame.
    if (Particle_FallAtStepMagnitude(p)) {
        Particle_MarkInactive(p);
    }
}

TEST_F(ParticleOps, FallReportsTheFloorOneFrameAfterTheDrawnPositionReachesIt) {
    Particle* p = EffectEntryWorld::Spawn(&FallingBehaviour, SpawnSpec{.origin = Vec3f{0.0f, 10.0f, 0.0f}});
    // From a height of 10 at 5 per frame, the particle is drawn at 5 and then at 0. The world
    // position is seeded with the origin so that the first floor test reads 10.
    p->stepMagnitude = 5.0f;
    p->worldPosition = p->origin; // as the pool leaves a particle drawn at its origin
    // Ten frames are allowed but the trace ends with the particle, so its length of 3 is itself
    // part of the result and is asserted before the entries are read.
    const auto trace = EffectEntryWorld::Trace(p, 10);
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1].world.y, 0.0f); // drawn on the floor on the second frame
    EXPECT_TRUE(trace[1].alive);
    EXPECT_FALSE(trace[2].alive); // and ended on the third
}

} // namespace
