/*
 * Checks the rotation, scale and translation builders in float and fixed-point form. Expected
 * matrices are written for row vectors, so each row shows where an axis goes and the last row
 * holds the translation. The fixed-point results are compared as 16 words, with the integer halves
 * of all elements in the first eight and the fraction halves in the last eight.
 */
#include "GuMatrixTestSupport.h"

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <vector>

using GuTesting::ExpectMatrixEq;
using GuTesting::ExpectMatrixNear;
using GuTesting::WordsOf;

TEST(GuTransform, RotationAxisNeedNotBeUnitLength) {
    float longAxis[4][4];
    float unitAxis[4][4];
    guRotateF(longAxis, 90, 0, 0, 2);
    guRotateF(unitAxis, 90, 0, 0, 1);
    ExpectMatrixEq(longAxis, unitAxis);
    // Row vectors: the x axis turns into the y axis.
    const float quarterTurn[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The cosine of 90 degrees is not exactly zero in single precision, hence the tolerance.
    ExpectMatrixNear(longAxis, quarterTurn, 1e-7f);
}

TEST(GuTransform, QuarterTurnAboutXTakesYToZ) {
    float mf[4][4];
    guRotateF(mf, 90, 1, 0, 0);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(mf, expected, 1e-7f);
}

TEST(GuTransform, FixedQuarterTurnDropsTheCosineResidue) {
    Mtx m;
    guRotate(&m, 90, 0, 0, 1);
    // Elements 1, 4, 10 and 15 are 1, -1, 1 and 1; cos(90 degrees) in single precision is below 1/65536.
    const std::vector<u32> expected = {0x00000001, 0, 0xFFFF0000, 0, 0, 0x00010000, 0, 0x00000001,
                                       0,          0, 0,          0, 0, 0,          0, 0};
    EXPECT_EQ(WordsOf(m), expected);
}

TEST(GuTransform, RollPitchHeadingIsRollThenPitchThenHeading) {
    const float r = 30;
    const float p = 45;
    const float h = 60;
    float roll[4][4];
    float pitch[4][4];
    float heading[4][4];
    guRotateF(roll, r, 1, 0, 0);
    guRotateF(pitch, p, 0, 1, 0);
    guRotateF(heading, h, 0, 0, 1);
    float product[4][4];
    // With row vectors the left matrix acts first, so the factors stand in the order roll, pitch,
    // heading.
    guMtxCatF(roll, pitch, product);
    // The product is both input and output here, so guMtxCatF has to cope with that overlap.
    guMtxCatF(product, heading, product);
    float rpy[4][4];
    guRotateRPYF(rpy, r, p, h);
    ExpectMatrixNear(rpy, product, 1e-6f);

    Mtx fixed;
    guRotateRPY(&fixed, r, p, h);
    float back[4][4];
    guMtxL2F(back, &fixed);
    // A fixed-point element has 16 fraction bits, so the round trip may lose up to one step of
    // 1/65536.
    ExpectMatrixNear(back, rpy, 1.0f / 65536);
}

TEST(GuTransform, ScaleAndTranslate) {
    float mf[4][4];
    guScaleF(mf, 2, -3, 0.5f);
    const float scale[4][4] = {{2, 0, 0, 0}, {0, -3, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0, 1}};
    ExpectMatrixEq(mf, scale, "scale");
    guTranslateF(mf, 7, -8, 9.5f);
    const float translate[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, -8, 9.5f, 1}};
    ExpectMatrixEq(mf, translate, "translate");

    Mtx m;
    guScale(&m, 2, -3, 0.5f);
    // -3 is the integer half 0xFFFD with no fraction. 0.5 has integer half 0 and fraction 0x8000,
    // which puts it in word 13, the fraction word for elements 10 and 11.
    EXPECT_EQ(WordsOf(m),
              (std::vector<u32>{0x00020000, 0, 0x0000FFFD, 0, 0, 0, 0, 0x00000001, 0, 0, 0, 0, 0, 0x80000000, 0, 0}));
    guTranslate(&m, 7, -8, 9.5f);
    EXPECT_EQ(WordsOf(m), (std::vector<u32>{0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0x0007FFF8, 0x00090001, 0, 0,
                                            0, 0, 0, 0, 0, 0x80000000}));
}
