/*
 * Checks the vector, angle, random, stepping and bit-field helpers of the math library against
 * worked values. Tests that need the arctangent table, the sine data or the debug message run on a
 * fixture that holds the synthetic tables as a member, so the tables exist before the test body
 * starts; the rest are plain tests without that set-up. Value-driven suites pair a small case
 * struct with one parameterised body, so a new case is one more line in the suite's value list.
 * Expected angles count 65536 to a turn and are compared unsigned, while expected vectors go
 * through one shared helper that is exact unless it is given a tolerance.
 */
#include "MathTablesFixture.h"

#include "game/math/vector_math.h"

#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// atan(0.5) and atan(0.75) in 65536ths of a turn: the synthetic table's entries 512 and 768.
constexpr u16 kAtanHalf = 4836;
constexpr u16 kAtanThreeQuarters = 6712;

class VectorMath : public ::testing::Test {
protected:
    MathTesting::LiftedMathTables mTables;
};

// The fields follow the argument order of MathUtil_Atan2s, y first. The angle is unsigned so that
// half a turn and more can be written as 0x8000 to 0xFFFF instead of as negative numbers.
struct AtanCase {
    f32 y;
    f32 x;
    u16 angle;
};

class Atan2s : public ::testing::TestWithParam<AtanCase> {
protected:
    MathTesting::LiftedMathTables mTables;
};

struct PackedCase {
    s32 offset;
    s32 length;
    s16 value;
};

class PackedBits : public ::testing::TestWithParam<PackedCase> {};

// All values are signed sixteen-bit angles, so the distance from current to target is taken modulo
// 65536 and can run through 0x7FFF to -0x8000.
struct StepCase {
    s16 current;
    s16 target;
    s16 delta;
    s16 result;
};

class StepToS : public ::testing::TestWithParam<StepCase> {};

struct RoundCase {
    f32 value;
    s16 result;
};

class RoundToVec3s : public ::testing::TestWithParam<RoundCase> {};

// With the default tolerance of 0 the components must match exactly. Pass a tolerance wherever the
// expected value is rounded, as with square roots or table lookups.
void ExpectVec(const Vec3f& v, f32 x, f32 y, f32 z, f32 tolerance = 0.0f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST_P(Atan2s, MeasuresFromPlusYTowardPlusX) {
    const AtanCase& c = GetParam();
    // The cast brings results of half a turn and more into the unsigned range of the case; a
    // negative sixteen-bit result would otherwise differ from 0x8000 and up.
    EXPECT_EQ(static_cast<u16>(MathUtil_Atan2s(c.y, c.x)), c.angle) << "y " << c.y << " x " << c.x;
}

// The first eight cases sit on the axes and diagonals, and the zero vector must give 0. Inside an
// octant the table angle is added to or taken from the nearest axis: y 1, x 2 lies short of +x by
// atan(1/2), so it is 16384 - 4836 = 11548.
INSTANTIATE_TEST_SUITE_P(Octants, Atan2s,
                         ::testing::Values(AtanCase{1, 0, 0}, AtanCase{0, 1, 0x4000}, AtanCase{-1, 0, 0x8000},
                                           AtanCase{0, -1, 0xC000}, AtanCase{1, 1, 0x2000}, AtanCase{-1, 1, 0x6000},
                                           AtanCase{-1, -1, 0xA000}, AtanCase{1, -1, 0xE000}, AtanCase{0, 0, 0},
                                           // One point inside each of the eight octants, clockwise from +y.
                                           AtanCase{2, 1, kAtanHalf}, AtanCase{1, 2, 0x4000 - kAtanHalf},
                                           AtanCase{-1, 2, 0x4000 + kAtanHalf}, AtanCase{-2, 1, 0x8000 - kAtanHalf},
                                           AtanCase{-2, -1, 0x8000 + kAtanHalf}, AtanCase{-1, -2, 0xC000 - kAtanHalf},
                                           AtanCase{1, -2, 0xC000 + kAtanHalf}, AtanCase{2, -1, 0x10000 - kAtanHalf}));

TEST_F(VectorMath, ArctanLookupRoundsTheRatioToTheTable) {
    // The lookup divides the first argument by the second and scales by 1024 to get an entry. A
    // zero divisor must select entry 0, not the entry for a large ratio.
    EXPECT_EQ(MathUtil_Atan2Lookup(3, 0), gArctanTable[0]);
    EXPECT_EQ(MathUtil_Atan2Lookup(1, 3), MathTesting::LiftedMathTables::Arctan(341)); // 341.33 rounds down
    EXPECT_EQ(MathUtil_Atan2Lookup(1, 2), kAtanHalf);
    EXPECT_EQ(MathUtil_Atan2Lookup(1, 1), 0x2000);
}

TEST_F(VectorMath, ArctanLookupStaysOnTheTableForRatiosOutsideZeroToOne) {
    constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
    constexpr f32 kInf = std::numeric_limits<f32>::infinity();
    // Ratios above 1 end on the last entry, 0x2000, and negative ones on entry 0. A NaN ratio,
    // including infinity over infinity, also has to land on entry 0, because converting it to an
    // index would otherwise be undefined.
    EXPECT_EQ(MathUtil_Atan2Lookup(5, 1), 0x2000);
    EXPECT_EQ(MathUtil_Atan2Lookup(-5, 1), 0);
    EXPECT_EQ(MathUtil_Atan2Lookup(kNaN, 1), 0);
    EXPECT_EQ(MathUtil_Atan2Lookup(kInf, kInf), 0);
    // A NaN coordinate must still produce a definite angle, here half a turn.
    EXPECT_EQ(static_cast<u16>(MathUtil_Atan2s(kNaN, 1)), 0x8000);
}

TEST_F(VectorMath, DistanceAnglesGiveElevationAndHeading) {
    Vec3f origin{0, 0, 0};
    struct Case {
        Vec3f from;
        f32 distance;
        u16 elevation;
        u16 heading;
    };
    // For (0, 3, 4) the distance is sqrt(9 + 16) = 5, the elevation is atan(3/4) and the heading
    // is 0 because the horizontal part points along +z. Points straight above or below have no
    // horizontal part, and their heading must be 0. An elevation of 0xC000 is a quarter turn
    // downward.
    for (Case c : {Case{{0, 3, 4}, 5, kAtanThreeQuarters, 0}, Case{{1, 0, 0}, 1, 0, 0x4000},
                   Case{{0, 2, 0}, 2, 0x4000, 0}, Case{{0, 0, -3}, 3, 0, 0x8000}, Case{{0, -1, 0}, 1, 0xC000, 0}}) {
        f32 distance = 0;
        s16 elevation = 0;
        s16 heading = 0;
        // The angles describe the second point as seen from the first, so the point stored in the
        // case's from field is the one being looked at.
        Vec3f_CalculateDistanceAngles(&origin, &c.from, &distance, &elevation, &heading);
        EXPECT_FLOAT_EQ(distance, c.distance);
        EXPECT_EQ(static_cast<u16>(elevation), c.elevation);
        EXPECT_EQ(static_cast<u16>(heading), c.heading);
    }
}

TEST_F(VectorMath, EyeFromAnglesPlacesThePointAroundTheTarget) {
    Vec3f from{1, 2, 3};
    Vec3f to{};
    // At an elevation of a quarter turn the horizontal part vanishes, so the arbitrary heading
    // 0x1234 must not matter and only y moves, from 2 to 12.
    Camera_ComputeEyeFromAngles(&from, &to, 10, 0x4000, 0x1234);
    ExpectVec(to, 1, 12, 3, 1e-5f);
    ExpectVec(from, 1, 2, 3);
    Camera_ComputeEyeFromAngles(&from, &to, 10, 0, 0);
    ExpectVec(to, 1, 2, 13, 1e-5f);
    Camera_ComputeEyeFromAngles(&from, &to, 10, 0, 0x4000);
    ExpectVec(to, 11, 2, 3, 1e-5f);
    // An eighth of a turn down and a heading toward -x split the distance evenly: x and y each
    // lose 10 * sqrt(0.5), about 7.07, and z stays at 3.
    Camera_ComputeEyeFromAngles(&from, &to, 10, -0x2000, -0x4000);
    ExpectVec(to, 1 - 10 * std::sqrt(0.5f), 2 - 10 * std::sqrt(0.5f), 3, 1e-5f);
}

TEST(VectorMathRandom, DrawsTheLowSixteenBitsOfTheGraphicsSequence) {
    Port_GuRandomSeed(174823885); // then 0x3B2CB9A6, 0x16A4FECF
    // Each call takes one value from the sequence, so the order of the calls matters. 0x3B2CB9A6
    // leaves 0xB9A6 here, and the next value, 0x16A4FECF, leaves 0xFECF, which divided by 65536
    // stays below 1.
    EXPECT_EQ(MathUtil_Random16(), 0xB9A6);
    EXPECT_FLOAT_EQ(MathUtil_Random_ZeroOne(), 0xFECF / 65536.0f);
    Port_GuRandomSeed(0x40000000); // next value 1
    EXPECT_EQ(MathUtil_Random16(), 1);
    Port_GuRandomSeed(0); // 1, then 10
    EXPECT_FLOAT_EQ(MathUtil_Random_ZeroOne(), 1 / 65536.0f);
    EXPECT_FLOAT_EQ(MathUtil_Random_ZeroOne(), 10 / 65536.0f);
}

TEST_P(StepToS, MovesAtMostDeltaTheShorterWay) {
    const StepCase& c = GetParam();
    EXPECT_EQ(Math_StepToS(c.current, c.target, c.delta), c.result);
}

// From 0x7FF0 to -0x7FF0 the wrapped distance is only 0x20, so a delta of 0x40 arrives while 0x10
// stops at 0x8000, read as -0x8000. In the last case both ways are equally long; the wrapped
// difference is negative, so the step goes down.
INSTANTIATE_TEST_SUITE_P(Steps, StepToS,
                         ::testing::Values(StepCase{0, 100, 10, 10}, StepCase{0, 5, 10, 5}, StepCase{100, 0, 30, 70},
                                           StepCase{5, 0, 30, 0}, StepCase{10, 10, 5, 10},
                                           StepCase{0x7FF0, -0x7FF0, 0x40, -0x7FF0}, // through 0x7FFF
                                           StepCase{0x7FF0, -0x7FF0, 0x10, -0x8000},
                                           StepCase{-0x7FF0, 0x7FF0, 0x10, -0x8000},
                                           StepCase{0, -0x8000, 0x100, -0x100}));

TEST(VectorMathSteps, IntegerStepsStopAtTheTargetEvenAtTheLimits) {
    // The third argument is the step used when rising and the fourth the step used when falling: 0
    // toward 100 moves by 30, and 100 toward 0 moves by 5.
    EXPECT_EQ(Math_StepToS32(0, 100, 30, 5), 30);
    EXPECT_EQ(Math_StepToS32(90, 100, 30, 5), 100);
    EXPECT_EQ(Math_StepToS32(100, 0, 30, 5), 95);
    EXPECT_EQ(Math_StepToS32(3, 0, 30, 5), 0);
    EXPECT_EQ(Math_StepToS32(100, 100, 30, 5), 100);
    // At the limits neither the sum nor the distance fits in 32 bits: INT_MAX - 1 plus INT_MAX
    // would overflow, yet the result has to stop at the target. From INT_MIN a step of INT_MAX
    // falls short and gives exactly -1.
    EXPECT_EQ(Math_StepToS32(INT_MAX - 1, INT_MAX, INT_MAX, 0), INT_MAX);
    EXPECT_EQ(Math_StepToS32(INT_MIN + 1, INT_MIN, 0, INT_MAX), INT_MIN);
    EXPECT_EQ(Math_StepToS32(INT_MIN, INT_MAX, INT_MAX, 0), -1);
}

TEST(VectorMathSteps, FloatStepsStopAtTheTarget) {
    // Exact comparison works because 0.25 and 0.5 have exact binary forms and the overshooting
    // cases must return the target itself: 0.9 + 0.25 passes 1, so the result is 1.
    EXPECT_EQ(Math_StepToF(0, 1, 0.25f, 0.5f), 0.25f);
    EXPECT_EQ(Math_StepToF(0.9f, 1, 0.25f, 0.5f), 1.0f);
    EXPECT_EQ(Math_StepToF(1, 0, 0.25f, 0.5f), 0.5f);
    EXPECT_EQ(Math_StepToF(0.25f, 0, 0.25f, 0.5f), 0.0f);
    EXPECT_EQ(Math_StepToF(3, 3, 1, 1), 3.0f);
}

TEST_P(PackedBits, ReadsSignedFieldsMostSignificantBitFirst) {
    // Read as one bit string, the words are fifteen zeros and a one, four ones and twelve zeros, a
    // zero and fifteen ones, then a one and fifteen zeros.
    s16 packed[] = {0x0001, static_cast<s16>(0xF000), 0x7FFF, static_cast<s16>(0x8000), 0};
    const PackedCase& c = GetParam();
    EXPECT_EQ(PackedBits_ReadSigned(packed, c.offset, c.length), c.value)
        << "field " << c.offset << " of " << c.length << " bits";
}

// The first number counts fields, not bits, so a field starts at offset * length. Field 1 of 12
// bits covers bits 12 to 23: the low four bits of the first word, 0001, and the top eight of the
// second, 11110000, give 0x1F0. A one-bit field that is set reads as -1, because its only bit is
// the sign.
INSTANTIATE_TEST_SUITE_P(Fields, PackedBits,
                         ::testing::Values(PackedCase{3, 5, -1}, // bits 15-19 across the first two words
                                           PackedCase{4, 5, 0}, PackedCase{0, 16, 1}, PackedCase{1, 16, -4096},
                                           PackedCase{2, 16, 32767}, PackedCase{3, 16, -32768}, PackedCase{0, 1, 0},
                                           PackedCase{15, 1, -1}, PackedCase{1, 12, 0x1F0}, PackedCase{2, 12, 7},
                                           PackedCase{5, 7, -1}, PackedCase{6, 8, -128}));

TEST_P(RoundToVec3s, RoundsHalfAwayFromZeroAndKeepsSixteenBits) {
    Vec3f in{GetParam().value, -GetParam().value, 0};
    // The output starts at 9 so that a component left unwritten shows up, z included.
    Vec3s out{9, 9, 9};
    EXPECT_EQ(Vec3s_FromVec3f(&out, &in), &out);
    EXPECT_EQ(out.x, GetParam().result);
    // Negating -32768 gives 32768, which the cast wraps back to -32768; both signs of 32767.6
    // therefore expect the same value.
    EXPECT_EQ(out.y, static_cast<s16>(-GetParam().result));
    EXPECT_EQ(out.z, 0);
}

// Values are rounded first and then cut to sixteen bits: 32767.6 becomes 32768 and wraps to
// -32768, and 65537 leaves 1. 1e10 does not fit in 32 bits and must give 0, although its own low
// sixteen bits are 0xE400.
INSTANTIATE_TEST_SUITE_P(Values, RoundToVec3s,
                         ::testing::Values(RoundCase{2.5f, 3}, RoundCase{2.49f, 2}, RoundCase{0.49f, 0},
                                           RoundCase{0, 0}, RoundCase{32767.6f, -32768}, RoundCase{65537.0f, 1},
                                           RoundCase{1e10f, 0}));

TEST(VectorMathVectors, RectangleBoundsAreStoredInTheGamesFieldOrder) {
    Rectangle r{};
    // The arguments come as y1, y2, x1, x2, which differs from the order of the fields checked
    // below.
    EXPECT_EQ(GfxRect_SetBounds(&r, 10, 20, 5, 40), &r);
    EXPECT_EQ(r.x1, 5);
    EXPECT_EQ(r.y1, 10);
    EXPECT_EQ(r.x2, 40);
    EXPECT_EQ(r.y2, 20);
}

TEST(VectorMathVectors, SumsAndDifferencesReturnTheirFirstArgument) {
    Vec3f a{1, 2, 3};
    Vec3f b{0.5f, -1, 4};
    Vec3f out{};
    EXPECT_EQ(Vec3f_Add(&out, &a, &b), &out);
    ExpectVec(out, 1.5f, 1, 7);
    EXPECT_EQ(Vec3f_Subtract(&out, &a, &b), &out);
    ExpectVec(out, 0.5f, 3, -1);
    // Adding b and then subtracting it must restore a exactly, which holds because these small
    // values have exact float forms.
    EXPECT_EQ(Vec3f_AddInPlace(&a, &b), &a);
    ExpectVec(a, 1.5f, 1, 7);
    EXPECT_EQ(Vec3f_SubtractInPlace(&a, &b), &a);
    ExpectVec(a, 1, 2, 3);
    EXPECT_EQ(Vec3f_SetComponents(&out, 4, 5, 6), &out);
    ExpectVec(out, 4, 5, 6);
    EXPECT_EQ(Vec3f_SetComponentsDuplicate(&out, 7, 8, 9), &out);
    ExpectVec(out, 7, 8, 9);
    Vec3s s{-3, 0, 32000};
    EXPECT_EQ(Vec3f_FromVec3s(&out, &s), &out);
    ExpectVec(out, -3, 0, 32000);
}

TEST(VectorMathVectors, SixteenBitSumsWrap) {
    Vec3s a{0x7FFF, 1, -0x8000};
    Vec3s b{1, 1, -1};
    Vec3s out{};
    EXPECT_EQ(Vec3s_Add(&out, &a, &b), &out);
    EXPECT_EQ(out.x, -0x8000);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.z, 0x7FFF);
    // The output is also the first operand here, so the function must cope with that overlap. The
    // subtraction undoes the wraps above: -0x8000 - 1 gives 0x7FFF.
    EXPECT_EQ(Vec3s_Subtract(&out, &out, &b), &out);
    EXPECT_EQ(out.x, 0x7FFF);
    EXPECT_EQ(out.z, -0x8000);
    EXPECT_EQ(Vec3s_AddInPlace(&a, &b), &a);
    EXPECT_EQ(a.x, -0x8000);
    EXPECT_EQ(Vec3s_SubtractInPlace(&a, &b), &a);
    EXPECT_EQ(a.x, 0x7FFF);
    EXPECT_EQ(Vec3s_SetComponents(&out, 1, -2, 3), &out);
    EXPECT_EQ(out.y, -2);
}

TEST(VectorMathVectors, CrossProductsAndTriangleNormals) {
    Vec3f a{1, 2, 3};
    Vec3f b{4, 5, 6};
    Vec3f out{};
    EXPECT_EQ(Vec3f_CrossProduct(&out, &a, &b), &out);
    // The components are 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    ExpectVec(out, -3, 6, -3);
    f32 o[3];
    Vec3f_CrossProductComponents(1, 2, 3, 4, 5, 6, &o[0], &o[1], &o[2]);
    ExpectVec({o[0], o[1], o[2]}, -3, 6, -3);
    const f32 p[3] = {1, 0, 0};
    const f32 q[3] = {0, 1, 0};
    Vec3f_CrossProductArrays(p, q, o);
    ExpectVec({o[0], o[1], o[2]}, 0, 0, 1);

    // (b - a) x (c - b), not normalised.
    Vec3f t0{1, 1, 1};
    Vec3f t1{3, 1, 1};
    Vec3f t2{3, 4, 1};
    // The edges are (2, 0, 0) and (0, 3, 0), so the product is (0, 0, 6), whose length is twice
    // the triangle's area. Swapping two corners would flip the sign.
    EXPECT_EQ(Vec3f_TriangleNormal(&out, &t0, &t1, &t2), &out);
    ExpectVec(out, 0, 0, 6);
}

TEST(VectorMathVectors, NormalisingComponentsTreatsZeroLengthAsOne) {
    f32 x = 0;
    f32 y = 3;
    f32 z = 4;
    Vec3f_NormalizeComponents(&x, &y, &z);
    ExpectVec({x, y, z}, 0, 0.6f, 0.8f, 1e-7f);
    x = y = z = 0;
    // A zero length would divide 0 by 0 and give NaN; taking the length as 1 keeps the zeros.
    Vec3f_NormalizeComponents(&x, &y, &z);
    ExpectVec({x, y, z}, 0, 0, 0);

    Vec3f v{0, 0, -2};
    EXPECT_EQ(Vec3f_Normalize(&v), &v);
    ExpectVec(v, 0, 0, -1);
    EXPECT_EQ(Math_AbsF32(-2.5f), 2.5f);
    EXPECT_EQ(Math_AbsF32(2.5f), 2.5f);
}

TEST_F(VectorMath, SafeNormaliseLeavesAZeroVectorAndTellsTheDebugMonitor) {
    Vec3f v{0, 0, 0};
    {
        // This block ends before the second half starts, so its variable and its capture are both
        // released before new ones are set up. With the variable unset the zero vector must not
        // print anything.
        Fakes::ScopedEnv quiet("PORT_RMON", std::nullopt);
        Fakes::StderrCapture err;
        Vec3f_NormalizeSafe(&v);
        EXPECT_EQ(err.Text(), "");
    }
    Fakes::ScopedEnv monitor("PORT_RMON", "1");
    Fakes::StderrCapture err;
    Vec3f_NormalizeSafe(&v);
    ExpectVec(v, 0, 0, 0);
    EXPECT_EQ(err.Text(), MathTesting::LiftedMathTables::kMessage);

    Vec3f w{0, -5, 0};
    Vec3f_NormalizeSafe(&w);
    ExpectVec(w, 0, -1, 0);
    // The captured text still holds just the one message, so normalising a vector that has a
    // length adds nothing to it.
    EXPECT_EQ(err.Text(), MathTesting::LiftedMathTables::kMessage);
}

TEST(VectorMathVectors, ProjectionOntoALineIsNotLimitedToTheSegment) {
    struct Case {
        f32 p[3];
        f32 a[3];
        f32 b[3];
        f32 out[3];
    };
    // The point (10, 1, 1) gives t = 40 / 16 = 2.5 on a segment of length 4, and the result stays
    // at x 10 rather than stopping at 4. When both ends of the line coincide there is no direction
    // to divide by, and the first end is returned.
    for (const Case& c :
         {Case{{2, 5, 0}, {0, 0, 0}, {4, 0, 0}, {2, 0, 0}}, Case{{10, 1, 1}, {0, 0, 0}, {4, 0, 0}, {10, 0, 0}},
          Case{{0, 0, 0}, {1, 1, 0}, {3, 3, 0}, {0, 0, 0}}, Case{{5, 5, 5}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}) {
        // Starting at -1, which no case expects, exposes an output that was never written.
        f32 x = -1;
        f32 y = -1;
        f32 z = -1;
        Math_ProjectPointOntoLine(c.p[0], c.p[1], c.p[2], c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2], &x, &y, &z);
        ExpectVec({x, y, z}, c.out[0], c.out[1], c.out[2], 1e-6f);
    }
}
