/*
 * Pins the numeric behaviour of the particle math helpers: approaches to a target, wrapping steps,
 * bounces, random draws, distances, rotations and view queries. The approach, step and bounce
 * helpers change a value through a pointer, so those tests check what was stored and, where the
 * helper reports arrival, that result too. The fixture fills the trig tables before a test and
 * clears them after it. Two tests also touch shared state: the random one resets the generator,
 * and the view one sets the effect camera pointer and leaves it null.
 */
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_math.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ParticleMath : public ::testing::Test {
protected:
    void SetUp() override { TrigTables::Fill(); }
    void TearDown() override { TrigTables::Clear(); }

    // The angles an approach passes through until it reports arrival (at most 64 calls).
    static std::vector<u16> AngleSteps(u16 from, u16 to, s16 step) {
        // The arriving angle is included in the list, and an approach that never arrives gives 64
        // entries instead of looping forever.
        std::vector<u16> seen;
        auto a = static_cast<s16>(from);
        for (int i = 0; i < 64; i++) {
            const s32 arrived = ParticleMath_ApproachAngle(&a, static_cast<s16>(to), step);
            seen.push_back(static_cast<u16>(a));
            if (arrived != 0) {
                break;
            }
        }
        return seen;
    }
};

TEST_F(ParticleMath, OneWayApproachAtTheTargetReportsNothingTwoWayReportsArrival) {
    f32 v = 5.0f;
    EXPECT_EQ(ParticleMath_ApproachFloatUp(&v, 5.0f, 1.0f), 0);
    EXPECT_EQ(ParticleMath_ApproachFloatDown(&v, 5.0f, 1.0f), 0);
    EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(ParticleMath_ApproachFloat(&v, 5.0f, 1.0f), 1);
    f32 w = 8.0f;
    EXPECT_EQ(ParticleMath_ApproachFloatUp(&w, 5.0f, 1.0f), 0) << "from the wrong side nothing moves";
    EXPECT_EQ(w, 8.0f);
}

TEST_F(ParticleMath, TwoWayApproachIgnoresTheSignOfTheStep) {
    f32 v = 0.0f;
    // A step of -3 counts as 3, so 0 moves to 3 rather than away from 10.
    EXPECT_EQ(ParticleMath_ApproachFloat(&v, 10.0f, -3.0f), 0);
    EXPECT_EQ(v, 3.0f);
    s32 i = 9;
    // 9 + 3 would pass the target, so the value is cut to 10 and the same call reports arrival.
    EXPECT_EQ(ParticleMath_ApproachS32(&i, 10, -3), 1);
    EXPECT_EQ(i, 10);
}

TEST_F(ParticleMath, OneWayApproachesClampOnTheCallThatArrives) {
    s16 s = 7;
    // 7 + 2 = 9 is short of 10; the next call would give 11, so it stores 10 and returns 1.
    EXPECT_EQ(ParticleMath_ApproachS16Up(&s, 10, 2), 0);
    EXPECT_EQ(ParticleMath_ApproachS16Up(&s, 10, 2), 1);
    EXPECT_EQ(s, 10);
    u16 u = 3;
    // 3 - 10 = -7 lies below -5, so the value clamps to -5 and is stored as 0xFFFB.
    EXPECT_EQ(ParticleMath_ApproachU16Down(&u, -5, 10), 1) << "the difference is taken in 32 bits";
    EXPECT_EQ(u, static_cast<u16>(-5));
    f32 f = 1.0f, step = 0.5f;
    EXPECT_EQ(ParticleMath_ApproachFloatDownByPointer(&f, 0.0f, &step), 0);
    EXPECT_EQ(f, 0.5f);
}

TEST_F(ParticleMath, NarrowStepsWrapAndDoNotArrive) {
    // 32700 + 100 = 32800, which wraps to -32736 in 16 bits. That is below the target again, so no
    // arrival is reported.
    s16 s = 32700;
    EXPECT_EQ(ParticleMath_StepS16Toward(&s, 32767, 100), 0);
    EXPECT_LT(s, 0);
    // The same in 8 bits: 120 + 10 = 130 is stored as -126.
    s8 c = 120;
    EXPECT_EQ(ParticleMath_StepS8Toward(&c, 127, 10), 0);
    EXPECT_LT(c, 0);
    u8 colour = 250;
    EXPECT_EQ(ParticleMath_ApproachU8(&colour, 255, 10), 1) << "colour channels never wrap";
    EXPECT_EQ(colour, 255);
}

TEST_F(ParticleMath, AngleApproachTakesTheShortWay) {
    // The gap of 0x6000 is less than half a turn, so the angle goes straight down in twelve steps.
    EXPECT_EQ(AngleSteps(0x7000, 0x1000, 0x800), (std::vector<u16>{0x6800, 0x6000, 0x5800, 0x5000, 0x4800, 0x4000,
                                                                   0x3800, 0x3000, 0x2800, 0x2000, 0x1800, 0x1000}));
    // Going down through zero is only 0x2000 away, while going up would be 0xE000; the next case
    // is the mirror image.
    EXPECT_EQ(AngleSteps(0x1000, 0xF000, 0x800), (std::vector<u16>{0x0800, 0x0000, 0xF800, 0xF000}));
    EXPECT_EQ(AngleSteps(0xF000, 0x1000, 0x800), (std::vector<u16>{0xF800, 0x0000, 0x0800, 0x1000}));
    EXPECT_EQ(AngleSteps(0, 0x8000, 0x4000).front(), 0xC000) << "half a turn away goes down";
    // Starting on the target, the first call already reports arrival and leaves the angle alone,
    // hence a single entry.
    EXPECT_EQ(AngleSteps(0x1234, 0x1234, 0x100), (std::vector<u16>{0x1234}));
}

TEST_F(ParticleMath, CoarseTurnSteps) {
    struct Case {
        u16 current, target, next;
    };
    // The step depends on the gap: from 0, gaps of 0x80 and 0xC0 close in one call, while 0x300
    // moves by 0x80, 0x500 by 0x200, 0x2000 by 0x400 and 0x6000 by 0x700.
    for (const Case c : {Case{0x0000, 0x0080, 0x0080}, Case{0x0000, 0x00C0, 0x00C0}, Case{0x0000, 0x0500, 0x0200},
                         Case{0x0000, 0x0300, 0x0080}, Case{0x0000, 0x2000, 0x0400}, Case{0x0000, 0x6000, 0x0700},
                         Case{0x1000, 0x0000, 0x1080}}) {
        EXPECT_EQ(
            static_cast<u16>(ParticleMath_ApproachAngleCoarse(static_cast<s16>(c.current), static_cast<s16>(c.target))),
            c.next)
            << std::hex << c.current << " -> " << c.target;
    }
}

TEST_F(ParticleMath, BounceTurnsAtTheEnds) {
    f32 v = 8.0f, vel = 4.0f;
    // 8 + 4 = 12 passes the upper end, so the value is held at 10 and the velocity changes sign;
    // below, 1 - 3 = -2 is held at 0.
    ParticleMath_BounceFloat(&v, 0.0f, 10.0f, &vel);
    EXPECT_EQ(v, 10.0f);
    EXPECT_EQ(vel, -4.0f);
    s16 s = 1, svel = -3;
    ParticleMath_BounceS16(&s, 0, 10, &svel);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(svel, 3);
}

TEST_F(ParticleMath, RandomDrawsOnceEvenForAnEmptyRange) {
    GuRandom::Reset();
    // This draw is thrown away because it stands for the one the empty range uses up further down.
    guRandom();
    const u32 second = static_cast<u32>(guRandom()) / 10u;
    const u32 third = static_cast<u32>(guRandom()) / 10u;
    GuRandom::Reset();
    // An empty range gives 0 yet still consumes a draw; skipping it would shift the later values
    // in a sequence.
    EXPECT_EQ(ParticleMath_RandomSigned(0), 0);
    // The raw draw is divided by 10 before the remainder is taken, so a range of 50 yields -50 to
    // 49, and the unsigned form with 7 yields 0 to 6.
    EXPECT_EQ(ParticleMath_RandomSigned(50), static_cast<s32>(second % 100u) - 50);
    EXPECT_EQ(ParticleMath_RandomRange(7), third % 7u);
    GuRandom::Reset();
}

TEST_F(ParticleMath, DistancesAndSteps) {
    Vec3f a = {0, 0, 0}, b = {0, 6, 8};
    // The distance is 10, and 10 / 3 is cut to the whole number 3.
    EXPECT_EQ(ParticleMath_DistanceScaled(&a, &b, 3.0f), 3);
    Vec3f out;
    // The output is the direction at length 4, so z is 8 / 10 * 4 = 3.2; the result counts the
    // whole steps that fit, 10 / 4 cut to 2.
    EXPECT_EQ(ParticleMath_ScaleDirectionToLength(&out, &a, &b, 4.0f), 2);
    EXPECT_FLOAT_EQ(out.z, 3.2f);
    EXPECT_EQ(ParticleMath_ScaleDirectionToLength(&out, &a, &a, 4.0f), 0) << "two equal points: no steps";
    // A distance of exactly 5 counts as within the radius; 4.1 puts the point just outside.
    EXPECT_EQ(ParticleMath_IsWithinRadius2D(0, 0, 3, 4, 5), 1);
    EXPECT_EQ(ParticleMath_IsWithinRadius2D(0, 0, 3, 4.1f, 5), 0);
}

TEST_F(ParticleMath, RotationAboutYThenX) {
    Vec3f out;
    ParticleMath_RotateVec3fXY(&out, Vec3f{0, 0, 2}, Vec3s{0x4000, 0x4000, 0});
    // About y a quarter turn: (2, 0, 0); about x a quarter turn leaves x.
    EXPECT_NEAR(out.x, 2.0f, 1e-5);
    EXPECT_NEAR(out.y, 0.0f, 1e-5);
    EXPECT_NEAR(out.z, 0.0f, 1e-5);
    // With the x angle alone, a positive quarter turn carries +z to -y.
    ParticleMath_RotateVec3fXY(&out, Vec3f{0, 0, 2}, Vec3s{0x4000, 0, 0});
    EXPECT_NEAR(out.y, -2.0f, 1e-5);
}

TEST_F(ParticleMath, DirectionMatrixPointsLocalYAlongTheDirection) {
    Vec3f dir = {0, 0, 5}, p = {1, 2, 3};
    MtxF m;
    ParticleGfx_BuildDirectionMatrix(&m, &dir, &p, 0x4000, 2.0f);
    // The direction has length 5 but the row has length 2: it is normalised first and then scaled.
    EXPECT_NEAR(m.mf[1][2], 2.0f, 1e-5);
    // Row 0 must stay at right angles to the direction row; row 3 holds the position unscaled.
    EXPECT_NEAR(m.mf[0][0] * m.mf[1][0] + m.mf[0][1] * m.mf[1][1] + m.mf[0][2] * m.mf[1][2], 0.0f, 1e-5);
    EXPECT_EQ(m.mf[3][1], 2.0f);
}

} // namespace

namespace {

TEST_F(ParticleMath, ViewFunctionsFollowTheEffectsCamera) {
    CameraNode cam{};
    cam.view.eyePosition = {1, 2, 3};
    cam.view.targetPosition = {11, 2, 3};
    // The global now points at a local object, so it has to be cleared before the test returns.
    gBattleAnimQueue.battleAnimCamera = &cam;
    EXPECT_EQ(static_cast<u16>(ParticleMath_ComputeViewRotationY()), 0x4000u) << "looking along +x";
    Vec3f out{};
    // The point lies 5 units from the eye toward the target, so x is 1 + 5 = 6, and the function
    // returns its output pointer.
    EXPECT_EQ(ParticleMath_GetPointAlongView(&out, 5.0f), &out);
    EXPECT_FLOAT_EQ(out.x, 6.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    cam.view.targetPosition = {1, 2, -7};
    EXPECT_EQ(static_cast<u16>(ParticleMath_ComputeViewRotationY()), 0x8000u) << "looking along -z";

    // Behaviours may run before the first render has named a camera.
    gBattleAnimQueue.battleAnimCamera = nullptr;
    EXPECT_EQ(ParticleMath_ComputeViewRotationY(), 0);
    // The nines show that the output is overwritten with zeros when there is no camera, not left
    // as it was.
    out = {9, 9, 9};
    ParticleMath_GetPointAlongView(&out, 5.0f);
    EXPECT_EQ(out.x + out.y + out.z, 0.0f);
}

} // namespace
