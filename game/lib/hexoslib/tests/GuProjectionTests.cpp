/*
 * Checks the projection and view matrix builders against hand-worked matrices. The float forms are
 * compared with literals, and the fixed-point forms must match the float result sent through
 * guMtxF2L, word for word. The matrices act on row vectors, so translation sits in the last row.
 * The parameterised cases cover the perspective norm alone, and the reflection tests also check
 * the direction bytes written to a LookAt.
 */
#include "GuMatrixTestSupport.h"

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using GuTesting::ExpectMatrixEq;
using GuTesting::ExpectMatrixNear;
using GuTesting::WordsOf;

namespace {

std::vector<u32> FixedOf(float mf[4][4]) {
    Mtx m;
    guMtxF2L(mf, &m);
    return WordsOf(m);
}

struct NormCase {
    float near;
    float far;
    u16 norm;
};

class PerspectiveNorm : public ::testing::TestWithParam<NormCase> {};

} // namespace

TEST(GuProjection, OrthoMapsTheBoxOntoTheUnitCube) {
    float mf[4][4];
    guOrthoF(mf, -160, 160, -120, 120, -1, 1, 1);
    const float centred[4][4] = {{2.0f / 320, 0, 0, 0}, {0, 2.0f / 240, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    ExpectMatrixEq(mf, centred, "centred");

    // Every element is scaled, the corner's 1 included.
    guOrthoF(mf, 0, 320, 0, 240, 0, 100, 2);
    // Scale 2 gives 2 * 2/320 = 0.0125 for x and 2 * -2/100 = -0.04 for z. Each offset is -(sum /
    // difference) = -1, doubled to -2.
    const float offset[4][4] = {{0.0125f, 0, 0, 0}, {0, 4.0f / 240, 0, 0}, {0, 0, -0.04f, 0}, {-2, -2, -2, 2}};
    ExpectMatrixNear(mf, offset, 1e-7f, "offset and scaled");

    Mtx m;
    guOrtho(&m, 0, 320, 0, 240, 0, 100, 2);
    // mf still holds the offset, scaled matrix, so the arguments of the guOrtho call must stay the
    // same as those behind it.
    EXPECT_EQ(WordsOf(m), FixedOf(mf));
}

TEST(GuProjection, PerspectiveFromFieldOfViewAndDepthRange) {
    float mf[4][4];
    u16 norm = 0;
    guPerspectiveF(mf, &norm, 90, 2, 1, 3, 1);
    // The cotangent of half of 90 degrees is 1, and aspect 2 halves it for x. Depth gives (1 + 3)
    // / (1 - 3) = -2 and 2 * 1 * 3 / (1 - 3) = -3.
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -1}, {0, 0, -3, 0}};
    ExpectMatrixNear(mf, expected, 1e-6f);
    EXPECT_EQ(norm, 32768);

    // A null norm pointer is accepted. The scale also reaches the -1 that feeds w, which becomes
    // -2.
    guPerspectiveF(mf, nullptr, 90, 2, 1, 3, 2);
    const float scaled[4][4] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -4, -2}, {0, 0, -6, 0}};
    ExpectMatrixNear(mf, scaled, 2e-6f, "scaled");

    Mtx m;
    guPerspective(&m, &norm, 60, 4.0f / 3.0f, 10, 1000, 1);
    guPerspectiveF(mf, nullptr, 60, 4.0f / 3.0f, 10, 1000, 1);
    EXPECT_EQ(WordsOf(m), FixedOf(mf));
}

TEST_P(PerspectiveNorm, IsTheDepthScaleInSixteenBits) {
    const NormCase& c = GetParam();
    float mf[4][4];
    // None of the expected norms is 0x1234, so a call that leaves the value unwritten fails.
    u16 norm = 0x1234;
    guPerspectiveF(mf, &norm, 60, 1, c.near, c.far, 1);
    EXPECT_EQ(norm, c.norm);
}

INSTANTIATE_TEST_SUITE_P(Ranges, PerspectiveNorm,
                         ::testing::Values(NormCase{1, 1, 65535},       // a sum of 2 would not fit
                                           NormCase{0.5f, 1, 65535},    // nor anything below
                                           NormCase{1, 3, 32768},       // 131072 / 4
                                           NormCase{1.5f, 1.5f, 43690}, // truncated
                                           NormCase{10, 1000, 129}, NormCase{65536, 65536, 1},
                                           NormCase{70000, 70000, 1}, // 0 becomes 1
                                           NormCase{1, 200000, 1}));

TEST(GuProjection, LookAtReflectFacesTheTargetAndFillsTheReflectionDirections) {
    LookAt l;
    // The fill shows which bytes the call leaves alone: the last five of each 16-byte half must
    // still be 0xAA.
    std::memset(&l, 0xAA, sizeof l);
    float mf[4][4];
    guLookAtReflectF(mf, &l, 0, 0, 10, 0, 0, 0, 0, 1, 0);
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
    ExpectMatrixEq(mf, view);

    const auto* bytes = reinterpret_cast<const u8*>(&l);
    const std::vector<u8> record(bytes, bytes + sizeof l);
    // Right (1, 0, 0): 128 does not fit and becomes 127. Up (0, 1, 0) likewise.
    const std::vector<u8> expected = {0, 0,    0, 0, 0, 0,    0, 0, 127, 0,   0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                      0, 0x80, 0, 0, 0, 0x80, 0, 0, 0,   127, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(record, expected);
}

TEST(GuProjection, LookAtReflectKeepsMinusOneAsMinus128) {
    LookAt l{};
    float mf[4][4];
    guLookAtReflectF(mf, &l, 0, 0, -10, 0, 0, 0, 0, 1, 0);
    // Seen from behind, right is (-1, 0, 0). Scaled by 128 that is -128, which fits a signed byte,
    // so only the positive end is clamped.
    EXPECT_EQ(l.l[0].l.dir[0], -128);
    EXPECT_EQ(l.l[0].l.dir[1], 0);
    EXPECT_EQ(l.l[0].l.dir[2], 0);
    EXPECT_EQ(l.l[1].l.dir[1], 127);
    const float view[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, -10, 1}};
    ExpectMatrixEq(mf, view);

    Mtx m;
    guLookAtReflect(&m, &l, 3, 4, 5, -2, 1, 0, 0, 1, 0);
    guLookAtReflectF(mf, &l, 3, 4, 5, -2, 1, 0, 0, 1, 0);
    EXPECT_EQ(WordsOf(m), FixedOf(mf));
}

TEST(GuProjection, LookAtReflectWithEyeOnTheTargetStaysDefined) {
    LookAt l{};
    float mf[4][4];
    // The view direction has zero length here, so normalising it without a check would divide by
    // zero.
    guLookAtReflectF(mf, &l, 1, 1, 1, 1, 1, 1, 0, 1, 0);
    EXPECT_EQ(l.l[0].l.dir[0], 0);
    EXPECT_EQ(l.l[1].l.dir[2], 0);
}
