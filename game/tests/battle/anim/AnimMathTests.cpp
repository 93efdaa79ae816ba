/*
 * Checks the arithmetic under the battle effects: spline weights, stepping and easing toward a
 * target, random ranges, and conversions between points, angles and distances. The stepping
 * functions change a value through a pointer, so the tests call them repeatedly and follow that
 * value until it arrives. The angle functions rely on the sine and arctangent tables, which the
 * fixture fills before a test and clears after it. Angles are 16-bit, with 0x4000 a quarter turn.
 */
#include "game/battle/anim/anim_math.h"

#include "fakes/TrigTables.h"

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The sine and arctangent tables with the values the ROM holds; zeros again afterwards.
class EffectMath : public ::testing::Test {
protected:
    void SetUp() override {
        TrigTables::Fill();
        // Restarts the random source, so a test's draws do not depend on those of the tests before
        // it.
        GuRandom::Reset();
    }
    void TearDown() override {
        TrigTables::Clear();
        GuRandom::Reset();
    }
};

using Weights = std::array<f32, 4>;
using WeightsOf = void (*)(f32*, f32);

// Returns the four control point weights at t, which runs from 0 to 1 within one segment.
Weights At(WeightsOf weights, f32 t) {
    Weights w{};
    weights(w.data(), t);
    return w;
}

// A point on the path is a weighted sum of four control points. Weights that did not add up to 1
// would pull it toward or away from the origin.
TEST_F(EffectMath, SplineWeightsSumToOneAndJoinTheNextSegment) {
    struct Variant {
        const char* name;
        WeightsOf weights;
    };
    // The segments of a path in order: first, second, interior, second to last, last.
    const Variant path[] = {{"B", Battle_ComputeSplineWeightsVariantB},
                            {"C", Battle_ComputeSplineWeightsVariantC},
                            {"A", Battle_ComputeSplineWeightsVariantA},
                            {"D", Battle_ComputeSplineWeightsVariantD},
                            {"E", Battle_ComputeSplineWeightsVariantE}};
    for (const Variant& variant : path) {
        // Counting in whole steps reaches t = 1 exactly, which adding 0.05 over and over might
        // not.
        for (int step = 0; step <= 20; step++) {
            const Weights w = At(variant.weights, step / 20.0f);
            EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f) << variant.name << " at t " << step / 20.0f;
        }
    }
    // Where one segment ends the next begins, one control point further on.
    for (size_t i = 0; i + 1 < std::size(path); i++) {
        const Weights end = At(path[i].weights, 1.0f);
        const Weights start = At(path[i + 1].weights, 0.0f);
        // The window of four control points moves on by one here, so the point it drops must
        // already weigh nothing or the path would jump.
        EXPECT_NEAR(end[0], 0.0f, 1e-6f) << path[i].name;
        for (int k = 0; k < 3; k++) {
            // For example, B's weights for its second to fourth points at t = 1 must equal C's
            // weights for its first to third points at t = 0.
            EXPECT_NEAR(end[k + 1], start[k], 1e-5f) << path[i].name << " to " << path[i + 1].name << " weight " << k;
        }
    }
    // The clamped ends pass through the first and the last control point.
    EXPECT_EQ(At(Battle_ComputeSplineWeightsVariantB, 0.0f), (Weights{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(At(Battle_ComputeSplineWeightsVariantE, 1.0f), (Weights{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(EffectMath, StepToLandsOnTheTargetAndSaysWhenItHas) {
    struct Case {
        s16 from, target, step;
        std::vector<std::pair<s16, s32>> steps; // value and result after each call
    };
    // From 10 to 0 by 4 gives 6, then 2; the 2 left is less than a step, so the value lands on 0
    // and the result is 0. The sign of the step makes no difference. The last row spans 64000,
    // more than an s16 holds, and 28000 + 30000 would overflow, so the value has to stop at 32000
    // instead of wrapping.
    const Case cases[] = {
        {10, 0, 4, {{6, 1}, {2, 1}, {0, 0}}},
        {10, 0, -4, {{6, 1}, {2, 1}, {0, 0}}},
        {-5, 3, 8, {{3, 0}}},
        {7, 7, 3, {{7, 0}}},
        {-32000, 32000, 30000, {{-2000, 1}, {28000, 1}, {32000, 0}}},
    };
    for (const Case& c : cases) {
        s16 v = c.from;
        for (const auto& [value, result] : c.steps) {
            EXPECT_EQ(BattleAnim_StepToS16(&v, c.target, c.step), result) << c.from << " to " << c.target;
            EXPECT_EQ(v, value) << c.from << " to " << c.target;
        }
    }
}

// Halving 1.0 nine times leaves 1/512, about 0.00195. The tenth step would give about 0.00098,
// which is under 0.001, so the value becomes exactly 0 and the count is 10.
TEST_F(EffectMath, ApproachEndsExactlyAtZeroOnceWithinAThousandth) {
    f32 v = 1.0f;
    int steps = 0;
    // The bound of 100 keeps a value that does not snap from hanging the test.
    while (v != 0.0f && steps < 100) {
        const f32 before = v;
        BattleAnim_ApproachF(&v, 0.0f, 0.5f);
        if (v != 0.0f) {
            EXPECT_GE(std::fabs(v), 0.001f) << "a value within a thousandth of 0 stays";
        } else {
            // v is already 0 here, so the distance that caused the snap is worked out again from
            // the value before the call.
            EXPECT_LT(std::fabs(before * 0.5f), 0.001f) << "snapped from " << before;
        }
        steps++;
    }
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(steps, 10);
    // One call covers the given share of the distance: 10 * 0.25 = 2.5.
    f32 toward = 0.0f;
    BattleAnim_ApproachF(&toward, 10.0f, 0.25f);
    EXPECT_FLOAT_EQ(toward, 2.5f);
}

TEST_F(EffectMath, IntegerApproachJumpsWithFactorOneAndHoldsWithZero) {
    s16 s = -300;
    BattleAnim_ApproachS16(&s, 500, 0);
    EXPECT_EQ(s, -300);
    BattleAnim_ApproachS16(&s, 500, 1);
    EXPECT_EQ(s, 500);
    // 60000 lies beyond an s16 and the target is below it, so the difference is negative although
    // the type is unsigned.
    u16 u = 60000;
    BattleAnim_ApproachU16(&u, 10, 1);
    EXPECT_EQ(u, 10);
}

TEST_F(EffectMath, RandomRangeCoversZeroToNWithTheTopOnlyAtTheLargestDraw) {
    std::array<int, 3> counts{};
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; i++) {
        const s32 r = BattleAnim_RandomRange(2);
        // These are ASSERTs because r becomes an index into counts right after.
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 2);
        counts[static_cast<size_t>(r)]++;
    }
    // The two halves may be off by 1000 from 10000. One draw in 65536 gives a 2, so 20000 draws
    // yield about 0.3 of them on average, and up to 3 are accepted.
    EXPECT_NEAR(counts[0], kDraws / 2, kDraws / 20);
    EXPECT_NEAR(counts[1], kDraws / 2, kDraws / 20);
    EXPECT_LE(counts[2], 3) << "2 comes only from the largest 16-bit draw";
}

TEST_F(EffectMath, PolarOffsetsFollowTheAngleConvention) {
    struct Case {
        s16 angle;
        Vec3f polar;  // SetPolarXZ of (9, 5, 9) by 2
        Vec3f offset; // OffsetByPolarXZ of (1, 5, 1) by 2
    };
    // The two functions put angle 0 on different axes: SetPolarXZ sets the radius on x,
    // OffsetByPolarXZ adds it to z. At 0x4000 it is the other way round.
    const Case cases[] = {
        {0, {2, 5, 0}, {1, 5, 3}},
        {0x4000, {0, 5, 2}, {3, 5, 1}},
        {static_cast<s16>(0x8000), {-2, 5, 0}, {1, 5, -1}},
    };
    for (const Case& c : cases) {
        // X and z start at 9 to show that they are overwritten, while y keeps its 5.
        Vec3f polar{9, 5, 9};
        BattleAnim_Vec3fSetPolarXZ(&polar, c.angle, 2.0f);
        Vec3f base{1, 5, 1};
        Vec3f offset{};
        BattleAnim_Vec3fOffsetByPolarXZ(&offset, &base, c.angle, 2.0f);
        for (const auto& [got, want] : {std::pair{polar, c.polar}, std::pair{offset, c.offset}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f) << c.angle;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << c.angle;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << c.angle;
        }
    }
    // The output may be the base itself.
    Vec3f same{1, 5, 1};
    BattleAnim_Vec3fOffsetByPolarXZ(&same, &same, 0x4000, 2.0f);
    EXPECT_NEAR(same.x, 3.0f, 1e-4f);
    EXPECT_NEAR(same.z, 1.0f, 1e-4f);
}

// The distances use whole-number triangles: 3 and 4 give 5 in the plane, and differences of 2, 3
// and 6 give 7 in space.
TEST_F(EffectMath, DistancesAndAnglesBetweenPoints) {
    EXPECT_EQ(BattleAnim_Distance2D(4.0f, -2.0f, 4.0f, -2.0f), 0.0f);
    EXPECT_FLOAT_EQ(BattleAnim_Distance2D(0.0f, 0.0f, 3.0f, 4.0f), 5.0f);
    EXPECT_FLOAT_EQ(BattleAnim_Vec3fDistance({1, 2, 3}, {3, 5, 9}), 7.0f);
    Vec3f from{0, 0, 0};
    // Straight up has no horizontal direction, so yaw is not checked for this point.
    Vec3f up{0, 10, 0};
    f32 dist = 0;
    s16 pitch = 0;
    s16 yaw = 0;
    BattleAnim_CalculateDistanceAngles(&from, &up, &dist, &pitch, &yaw);
    EXPECT_FLOAT_EQ(dist, 10.0f);
    EXPECT_EQ(pitch, 0x4000) << "straight up";
    Vec3f ahead{0, 0, 5};
    BattleAnim_CalculateDistanceAngles(&from, &ahead, &dist, &pitch, &yaw);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(yaw, 0) << "along +z";
    // Yaw 0 along z and 0x4000 along x are the axes of OffsetByPolarXZ too, so a yaw from here
    // fits there.
    Vec3f side{5, 0, 0};
    BattleAnim_CalculateDistanceAngles(&from, &side, &dist, &pitch, &yaw);
    EXPECT_EQ(yaw, 0x4000) << "along +x";
}

} // namespace
