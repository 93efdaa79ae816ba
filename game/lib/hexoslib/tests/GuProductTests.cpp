/*
 * Checks matrix products, the point transform and normalisation against results worked out by
 * hand. The float products use whole numbers and the fixed-point ones values that 16.16 holds
 * exactly, so those matrices can be compared without a tolerance; only normalisation needs one.
 */
#include "GuMatrixTestSupport.h"

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using GuTesting::ExpectMatrixEq;

namespace {

// A x A for the matrix of 1 to 16, multiplied out by hand.
constexpr float kCounting[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
// The first element is 1 x 1 + 2 x 5 + 3 x 9 + 4 x 13 = 90.
constexpr float kCountingSquared[4][4] = {
    {90, 100, 110, 120}, {202, 228, 254, 280}, {314, 356, 398, 440}, {426, 484, 542, 600}};

} // namespace

TEST(GuProduct, FloatProductRowsTimesColumns) {
    float a[4][4];
    float b[4][4];
    float res[4][4];
    // Copied because guMtxCatF takes non-const matrices and the table is constexpr.
    std::memcpy(a, kCounting, sizeof a);
    std::memcpy(b, kCounting, sizeof b);
    guMtxCatF(a, b, res);
    ExpectMatrixEq(res, kCountingSquared);
}

TEST(GuProduct, FloatProductMayOverwriteEitherFactor) {
    float a[4][4];
    float b[4][4];
    std::memcpy(a, kCounting, sizeof a);
    std::memcpy(b, kCounting, sizeof b);
    // Works because guMtxCatF finishes the product in a local matrix before it writes res.
    guMtxCatF(a, b, a);
    ExpectMatrixEq(a, kCountingSquared, "into the first");
    // Only a was overwritten, so only a has to be restored before the second product.
    std::memcpy(a, kCounting, sizeof a);
    guMtxCatF(a, b, b);
    ExpectMatrixEq(b, kCountingSquared, "into the second");
}

TEST(GuProduct, FixedProductAppliesTheFirstMatrixFirst) {
    Mtx scale;
    Mtx translate;
    guScale(&scale, 2.0f, 2.0f, 2.0f);
    guTranslate(&translate, 1.5f, -1.5f, 0.25f);
    Mtx product;
    // With row vectors the left factor acts first: a point is doubled and then moved, so the
    // translation stays 1.5, -1.5, 0.25.
    guMtxCatL(&scale, &translate, &product);
    float back[4][4];
    guMtxL2F(back, &product);
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1.5f, -1.5f, 0.25f, 1}};
    ExpectMatrixEq(back, expected);

    // The other order scales the translation too.
    guMtxCatL(&translate, &scale, &translate);
    guMtxL2F(back, &translate);
    const float scaledMove[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {3, -3, 0.5f, 1}};
    ExpectMatrixEq(back, scaledMove, "into the first factor");
}

TEST(GuProduct, PointTransformAddsTheTranslationAndIgnoresTheFourthColumn) {
    // The fourth column holds values that would change the results if w were used. x = -1 x 2 + 10
    // = 8, y = 1 x 1 + 20 = 21 and z = 2 x 3 + 30 = 36.
    float mf[4][4] = {{0, 1, 0, 7}, {-1, 0, 0, 7}, {0, 0, 2, 7}, {10, 20, 30, 5}};
    float x = 0;
    float y = 0;
    float z = 0;
    guMtxXFMF(mf, 1, 2, 3, &x, &y, &z);
    EXPECT_EQ(x, 8.0f);
    EXPECT_EQ(y, 21.0f);
    EXPECT_EQ(z, 36.0f);
}

TEST(GuProduct, NormalizeScalesToUnitLength) {
    struct Case {
        float in[3];
        float out[3];
    };
    const float third = 1.0f / std::sqrt(3.0f);
    for (const Case& c :
         {Case{{3, 4, 0}, {0.6f, 0.8f, 0}}, Case{{0, 0, -2}, {0, 0, -1}}, Case{{5, 5, 5}, {third, third, third}}}) {
        float x = c.in[0];
        float y = c.in[1];
        float z = c.in[2];
        guNormalize(&x, &y, &z);
        // 1e-7 leaves room for one rounding step of a float between 0.5 and 1, which is about
        // 6e-8.
        EXPECT_NEAR(x, c.out[0], 1e-7f);
        EXPECT_NEAR(y, c.out[1], 1e-7f);
        EXPECT_NEAR(z, c.out[2], 1e-7f);
    }
}
