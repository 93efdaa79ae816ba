/*
 * Checks the float matrix builders, products, billboards and fixed-point conversions against
 * hand-worked matrices or a second way of computing them. Points are row vectors: a product
 * applies its left matrix first, and translation sits in the fourth row unless a test says
 * otherwise. Rotation angles are 16-bit and go through the sine table, so the helpers build their
 * expected values from the same table steps. The fixture lifts that table and the billboard offset
 * before each test, since the matrix code reads them from globals. Fixed-point results are turned
 * back into floats before they are compared, or checked word by word.
 */
#include "MathTablesFixture.h"

#include "game/math/matrix.h"

#include "gu/gu.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Rows3 = std::array<std::array<f32, 3>, 3>;

class Matrix : public ::testing::Test {
protected:
    MathTesting::LiftedMathTables mTables;
};

// The low four bits are dropped, leaving 4096 steps a turn. The unsigned cast makes negative
// angles count back from the table's end: -0x0010 becomes 0xFFF0 and entry 4095, where a signed
// shift would give -1.
f32 TableSin(s16 a) {
    return MathTesting::LiftedMathTables::Sine(static_cast<u16>(a) >> 4);
}

// Cosine is sine a quarter turn, or 1024 entries, further on. The highest index is 4095 + 1024 =
// 5119, the last of the table's 5120 entries, so no wrap is needed.
f32 TableCos(s16 a) {
    return MathTesting::LiftedMathTables::Sine((static_cast<u16>(a) >> 4) + 1024);
}

// The elementary row-vector rotations.
Rows3 Rx(s16 a) {
    const f32 s = TableSin(a);
    const f32 c = TableCos(a);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}

Rows3 Ry(s16 a) {
    const f32 s = TableSin(a);
    const f32 c = TableCos(a);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

Rows3 Rz(s16 a) {
    const f32 s = TableSin(a);
    const f32 c = TableCos(a);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// With row vectors, a acts before b. The sums run in double, which keeps the reference's own
// rounding well below the tolerances.
Rows3 Times(const Rows3& a, const Rows3& b) {
    Rows3 out{};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            double sum = 0;
            for (int k = 0; k < 3; k++) {
                sum += static_cast<double>(a[i][k]) * b[k][j];
            }
            out[i][j] = static_cast<f32>(sum);
        }
    }
    return out;
}

void ExpectRows3Near(const MtxF& m, const Rows3& expected, f32 tolerance, const std::string& what) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(m.mf[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
        }
    }
}

// A tolerance of 0 asks for equal values, though 0 and -0 still match.
void ExpectMtxNear(const MtxF& m, const f32 (&expected)[4][4], f32 tolerance, const std::string& what = "") {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(m.mf[i][j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
        }
    }
}

MtxF FromRows(const f32 (&rows)[4][4]) {
    MtxF m;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m.mf[i][j] = rows[i][j];
        }
    }
    return m;
}

MtxF FromFixed(Mtx* fixed) {
    MtxF m;
    guMtxL2F(m.mf, fixed);
    return m;
}

// Takes the point through as a row vector with w = 1, adding the fourth row; the fourth column is
// ignored and there is no division.
std::array<f32, 3> Through(const MtxF& m, f32 x, f32 y, f32 z) {
    std::array<f32, 3> out{};
    for (int j = 0; j < 3; j++) {
        out[static_cast<size_t>(j)] = x * m.mf[0][j] + y * m.mf[1][j] + z * m.mf[2][j] + m.mf[3][j];
    }
    return out;
}

// Covers the table's edges as well as ordinary angles: 0x000F still reads entry 0, -0x0010 reads
// the last step of the turn, and 0x7FFF reads entry 2047, just short of half a turn. The rest are
// exact quarter turns.
const Vec3s kRotations[] = {{0x1000, 0x2000, 0x3000},
                            {-0x1234, 0x4567, -0x7ABC},
                            {0x000F, -0x0010, 0x7FFF},
                            {0, 0x4000, 0},
                            {0x4000, 0, 0x4000}};

// A 16.16 number in two halves. The whole part is rounded down and the fraction is positive, so
// -1.5 is -2 + 0.5: 0xFFFE and 0x8000.
struct FixedCase {
    f32 value;
    u16 whole;
    u16 frac;
};

class ToFixed : public ::testing::TestWithParam<FixedCase> {};

} // namespace

TEST_F(Matrix, EulerRowsAreTheElementaryRotationsMultipliedOut) {
    for (Vec3s r : kRotations) {
        const std::string what = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z);
        Vec3f t{4, 5, 6};
        MtxF m;
        MtxF_SetRotationTranslationF(&m, &t, &r);
        ExpectRows3Near(m, Times(Times(Rz(r.z), Rx(r.x)), Ry(r.y)), 1e-6f, "ZXY " + what);
        const f32 affine[4] = {0, 0, 0, 1};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(m.mf[i][3], affine[i]);
        }
        EXPECT_EQ(m.xw, 4.0f);
        EXPECT_EQ(m.yw, 5.0f);
        EXPECT_EQ(m.zw, 6.0f);

        // With unit scale, what differs from the matrix above is the order of the rotations: x, y,
        // z here against z, x, y there.
        Vec3f one{1, 1, 1};
        MtxF_SetRotationScaleTranslation(&m, &t, &r, &one);
        ExpectRows3Near(m, Times(Times(Rx(r.x), Ry(r.y)), Rz(r.z)), 1e-6f, "XYZ " + what);
    }
}

// One builder scales the rotation rows and leaves the translation alone. The other leaves the
// rotation unscaled and multiplies the translation, so (1, 2, 3) becomes (2, -2, 1.5).
TEST_F(Matrix, ScaledEulerRowsAndScaledTranslation) {
    Vec3s r{0x1000, -0x2000, 0x0800};
    Vec3f t{1, 2, 3};
    Vec3f scale{2, -1, 0.5f};
    MtxF scaled;
    MtxF_SetRotationScaleTranslation(&scaled, &t, &r, &scale);
    MtxF plain;
    MtxF_SetRotationAndScaledTranslation(&plain, &t, &r, &scale);
    const f32 factors[3] = {2, -1, 0.5f};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_FLOAT_EQ(scaled.mf[i][j], plain.mf[i][j] * factors[i]);
        }
    }
    EXPECT_EQ(Through(scaled, 0, 0, 0), (std::array<f32, 3>{1, 2, 3}));
    EXPECT_EQ(Through(plain, 0, 0, 0), (std::array<f32, 3>{2, -2, 1.5f}));
    EXPECT_EQ(plain.ww, 1.0f);
}

TEST_F(Matrix, TransposedLayoutsOfTheZxyRotation) {
    Vec3s r{-0x1234, 0x4567, 0x0ABC};
    // Whole numbers, so the short vector below can hold the same translation.
    Vec3f t{3, -4, 5};
    MtxF rows;
    MtxF_SetRotationTranslationF(&rows, &t, &r);

    Vec3s ts{3, -4, 5};
    MtxF columns;
    MtxF_SetRotationTranslation(&columns, &ts, &r);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(columns.mf[i][j], rows.mf[j][i]);
        }
        EXPECT_EQ(columns.mf[3][i], 0.0f);
    }
    // In this layout the translation stands in the fourth column, and the fourth row is 0, 0, 0,
    // 1.
    EXPECT_EQ(columns.wx, 3.0f);
    EXPECT_EQ(columns.wy, -4.0f);
    EXPECT_EQ(columns.wz, 5.0f);
    EXPECT_EQ(columns.ww, 1.0f);

    // The inverse rotation with the translation taken through it: rotating that translation back gives t again.
    MtxF inverse;
    MtxF_SetRotationAndTransformTranslation(&inverse, &t, &r);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            EXPECT_EQ(inverse.mf[i][j], rows.mf[j][i]);
        }
        EXPECT_EQ(inverse.mf[i][3], 0.0f);
    }
    const std::array<f32, 3> back = Through(rows, inverse.xw, inverse.yw, inverse.zw);
    EXPECT_NEAR(back[0], 3 + 3, 1e-5f); // rows' own translation (3, -4, 5) is added by Through
    EXPECT_NEAR(back[1], -4 - 4, 1e-5f);
    EXPECT_NEAR(back[2], 5 + 5, 1e-5f);
}

// The 9s and 7s would spoil the result if a fourth column were read; the output gets 0, 0, 0, 1
// there instead. The last row is (1, 2, 3) scaled by (2, 3, 4) plus (10, 20, 30), which is (12,
// 26, 42).
TEST_F(Matrix, AffineProductIgnoresTheFourthColumns) {
    const MtxF a = FromRows({{0, 1, 0, 9}, {-1, 0, 0, 9}, {0, 0, 1, 9}, {1, 2, 3, 9}});
    const MtxF b = FromRows({{2, 0, 0, 7}, {0, 3, 0, 7}, {0, 0, 4, 7}, {10, 20, 30, 7}});
    MtxF out;
    MtxF_Multiply(&out, const_cast<MtxF*>(&a), const_cast<MtxF*>(&b));
    ExpectMtxNear(out, {{0, 3, 0, 0}, {-2, 0, 0, 0}, {0, 0, 4, 0}, {12, 26, 42, 1}}, 0);
}

TEST_F(Matrix, RowScalesAndLengths) {
    MtxF m = FromRows({{3, 4, 0, 1}, {0, 0, 2, 1}, {1, 2, 2, 1}, {7, 8, 9, 1}});
    Vec3f lengths{};
    // Lengths cover the first three columns: row 0 gives sqrt(9 + 16) = 5, and the 1 in its fourth
    // column does not count.
    MtxF_GetScale(&m, &lengths);
    EXPECT_EQ(lengths.x, 5.0f);
    EXPECT_EQ(lengths.y, 2.0f);
    EXPECT_EQ(lengths.z, 3.0f);
    Vec3f again{};
    MtxF_GetScaleVector(&m, &again);
    EXPECT_EQ(again.z, 3.0f);

    Vec3f scale{2, -1, 0.5f};
    MtxF out;
    // Unlike the lengths, scaling does include the fourth column, so its 1 becomes 2, -1 and 0.5.
    // The translation row is copied as it is.
    MtxF_ScaleRows(&out, &m, &scale);
    ExpectMtxNear(out, {{6, 8, 0, 2}, {0, 0, -2, -1}, {0.5f, 1, 1, 0.5f}, {7, 8, 9, 1}}, 0);
}

// The rows have lengths 2, 3 and 4. Each output row is the matching source column times the source
// row length of the same index: -3 moves to row 0 and becomes -3 x 2 = -6, while 2 moves to row 1
// and becomes 2 x 3 = 6. Translation is dropped.
TEST_F(Matrix, ExtractScaleTransposesAndScalesByRowLength) {
    MtxF src = FromRows({{0, 2, 0, 5}, {-3, 0, 0, 5}, {0, 0, 4, 5}, {7, 8, 9, 5}});
    MtxF out;
    MtxF_ExtractScale(&out, &src);
    ExpectMtxNear(out, {{0, -6, 0, 0}, {6, 0, 0, 0}, {0, 0, 16, 0}, {0, 0, 0, 1}}, 0);
}

TEST_F(Matrix, CopyIdentityAndTranslation) {
    MtxF src = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    MtxF copy;
    MtxF_Copy(&copy, &src);
    ExpectMtxNear(copy, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}, 0);
    // Source and destination may be the same matrix.
    MtxF_Copy(&copy, &copy);
    EXPECT_EQ(copy.ww, 16.0f);
    MtxF_Identity(&copy);
    ExpectMtxNear(copy, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 0);
    Vec3f t{-1, 2, 0.5f};
    // src still holds 1 to 16 here, so this shows that the whole matrix is rewritten, not just its
    // translation row.
    MtxF_SetTranslation(&src, &t);
    ExpectMtxNear(src, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 2, 0.5f, 1}}, 0);
}

// The results before the cut are 5.4, -5.4 and 110.5. Rounding down would turn the second into -6.
TEST_F(Matrix, Vec3sTransformTruncatesTowardZero) {
    MtxF m = FromRows({{1.5f, 0, 0, 0}, {0, 1.5f, 0, 0}, {0, 0, 1.5f, 0}, {0.9f, -0.9f, 100, 1}});
    Vec3s p{3, -3, 7};
    MtxF_TransformVec3s(&m, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, -5);
    EXPECT_EQ(p.z, 110);
}

// Two elements share a word. Words 0 to 7 hold the whole halves and words 8 to 15 the fractions,
// with even elements in the upper 16 bits, so the two elements set here cover both positions.
TEST_P(ToFixed, UsesThirtyTwoBitTruncation) {
    const FixedCase& c = GetParam();
    MtxF m{};
    m.mf[1][0] = c.value; // element 4: upper halves of words 2 and 10
    m.mf[3][3] = c.value; // element 15: lower halves of words 7 and 15
    Mtx fixed;
    MtxF_ToFixed(&fixed, &m);
    EXPECT_EQ(static_cast<u32>(fixed.m[0][2]) >> 16, c.whole);
    EXPECT_EQ(static_cast<u32>(fixed.m[2][2]) >> 16, c.frac);
    EXPECT_EQ(static_cast<u32>(fixed.m[1][3]) & 0xFFFF, c.whole);
    EXPECT_EQ(static_cast<u32>(fixed.m[3][3]) & 0xFFFF, c.frac);
    EXPECT_EQ(fixed.m[0][0], 0);
    EXPECT_EQ(fixed.m[2][0], 0);
}

// Values are multiplied by 65536 and cut toward zero, so -2^-17 becomes -0.5 and then 0. 40000
// would need 2621440000, past the 32-bit maximum, and gives 0x80000000, as do NaN and infinity.
INSTANTIATE_TEST_SUITE_P(Values, ToFixed,
                         ::testing::Values(FixedCase{1.5f, 0x0001, 0x8000}, FixedCase{-1.5f, 0xFFFE, 0x8000},
                                           FixedCase{32767.5f, 0x7FFF, 0x8000}, FixedCase{-32768.0f, 0x8000, 0},
                                           FixedCase{-0x1p-17f, 0, 0},
                                           // Out of the 32-bit range: no wrap, unlike guMtxF2L.
                                           FixedCase{40000.0f, 0x8000, 0}, FixedCase{65537.25f, 0x8000, 0},
                                           FixedCase{std::numeric_limits<f32>::quiet_NaN(), 0x8000, 0},
                                           FixedCase{-std::numeric_limits<f32>::infinity(), 0x8000, 0}));

TEST_F(Matrix, ToFixedMatchesTheGraphicsConversionInRange) {
    Vec3s r{0x1234, -0x2345, 0x3456};
    // 0.001 is about 65.5 steps of 1/65536, so the two conversions must also treat the leftover
    // fraction alike.
    Vec3f t{-100.25f, 3000.5f, 0.001f};
    MtxF m;
    MtxF_SetRotationTranslationF(&m, &t, &r);
    Mtx ours;
    Mtx theirs;
    MtxF_ToFixed(&ours, &m);
    guMtxF2L(m.mf, &theirs);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(ours.m[k / 4][k % 4], theirs.m[k / 4][k % 4]) << "word " << k;
    }
}

TEST_F(Matrix, LookAtRollsTheViewAboutItsAxis) {
    Vec3f from{0, 0, 10};
    Vec3f to{0, 0, 0};
    MtxF m;
    MtxF_SetLookAt(&m, &from, &to, 0);
    ExpectMtxNear(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}}, 1e-6f, "level");
    // A quarter-turn roll sends world +x to view +y and leaves the viewing distance in the last
    // row as it was.
    MtxF_SetLookAt(&m, &from, &to, 0x4000);
    ExpectMtxNear(m, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}}, 1e-6f, "rolled");
}

TEST_F(Matrix, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
    Vec3f from{3, 4, 5};
    Vec3f to{-2, 1, 0};
    MtxF m;
    MtxF_SetLookAt(&m, &from, &to, 0x1234);
    const std::array<f32, 3> eye = Through(m, from.x, from.y, from.z);
    const std::array<f32, 3> target = Through(m, to.x, to.y, to.z);
    // The offset from eye to target is (-5, -3, -5). A view matrix without scale must keep this
    // length, and the roll cannot move the target, which lies on the axis.
    const f32 distance = std::sqrt(25.0f + 9.0f + 25.0f);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(eye[static_cast<size_t>(i)], 0, 1e-5f);
    }
    EXPECT_NEAR(target[0], 0, 1e-5f);
    EXPECT_NEAR(target[1], 0, 1e-5f);
    EXPECT_NEAR(target[2], -distance, 1e-5f);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // Dot products of the columns: 1 with themselves and 0 with each other means a pure
            // rotation.
            const f32 dot = m.mf[0][i] * m.mf[0][j] + m.mf[1][i] * m.mf[1][j] + m.mf[2][i] * m.mf[2][j];
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << i << "," << j;
        }
        EXPECT_EQ(m.mf[i][3], 0.0f);
    }
}

// The transposed basis has its rows scaled by the transform's row lengths 2, 3 and 4. The point
// goes through the transform, (2, 3, 4) + (10, 20, 30), and the basis's own translation of 5s
// plays no part.
TEST_F(Matrix, BillboardTransposesTheBasisAndPlacesThePointThroughTheTransform) {
    MtxF basis = FromRows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 5, 5, 1}});
    MtxF transform = FromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {10, 20, 30, 1}});
    Vec3f p{1, 1, 1};
    MtxF out;
    MtxF_SetBillboard(&out, &basis, &transform, &p);
    ExpectMtxNear(out, {{0, -2, 0, 0}, {3, 0, 0, 0}, {0, 0, 4, 0}, {12, 23, 34, 1}}, 0);
}

TEST_F(Matrix, ComposedBillboardIsTheLocalMatrixTimesTheBillboard) {
    // Were this offset zero, the comparison below could not show whether the composed version
    // applies it.
    EXPECT_EQ(D_80060450.y, 2.0f); // the lifted offset (1, 2, 3)
    Vec3s r{0x1000, -0x0800, 0x2345};
    Vec3f scale{2, 0.5f, -1};
    Vec3f p{0.5f, -1, 2};
    MtxF basis;
    Vec3f eye{3, 4, 5};
    Vec3f target{0, 1, -1};
    MtxF_SetLookAt(&basis, &eye, &target, 0x0400);
    MtxF transform = FromRows({{1, 0.5f, 0, 0}, {0, 2, 0, 0}, {0.25f, 0, 3, 0}, {-4, 6, 8, 1}});

    MtxF local;
    MtxF_SetRotationTranslationF(&local, &D_80060450, &r);
    // Scaling comes after the offset is in place, and the translation row is not scaled, so the
    // offset enters the product at full size.
    MtxF_ScaleRows(&local, &local, &scale);
    MtxF billboard;
    MtxF_SetBillboard(&billboard, &basis, &transform, &p);
    MtxF expected;
    MtxF_Multiply(&expected, &local, &billboard);

    MtxF out;
    MtxF_ComposeBillboardTransform(&out, &p, &r, &scale, &basis, &transform);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(out.mf[i][j], expected.mf[i][j], 1e-5f) << i << "," << j;
        }
    }
}

// The caller's up vector is normalised in place, (0, 2, 0) to (0, 1, 0), so the second call starts
// from unit length. The heading turns about it, and a quarter turn sends local x to -z.
TEST_F(Matrix, OrthonormalBasisTurnsAboutUpAndNormalisesIt) {
    Vec3f up{0, 2, 0};
    Vec3f pos{7, 8, 9};
    MtxF m;
    MtxF_SetOrthonormalBasis(&m, &up, &pos, 0);
    EXPECT_EQ(up.y, 1.0f);
    ExpectMtxNear(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 1}}, 1e-6f, "heading 0");
    MtxF_SetOrthonormalBasis(&m, &up, &pos, 0x4000);
    ExpectMtxNear(m, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {7, 8, 9, 1}}, 1e-6f, "heading 90");
}

TEST_F(Matrix, DirectionRotationYawsThenTilts) {
    // Toward +z: no yaw; the tilt of a level direction is a quarter turn about z.
    Mtx mtx;
    // The start point comes first and the target second, so just their difference (0, 0, 1)
    // matters. The tolerance of 1e-4 leaves room for the 1/65536 steps and for the slightly
    // overshot quarter turn.
    Mtx_BuildDirectionRotation(&mtx, 1, 1, 1, 1, 1, 2);
    ExpectMtxNear(FromFixed(&mtx), {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-4f, "+z");
    // Toward +x: a quarter turn about y first.
    Mtx_BuildDirectionRotation(&mtx, 0, 0, 0, 3, 0, 0);
    ExpectMtxNear(FromFixed(&mtx), {{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}, 1e-4f, "+x");
}

TEST_F(Matrix, DirectionAnglesUseSixtyFiveThousandFiveHundredThirtyFiveUnitsATurn) {
    // 0x4000 units are 90.0014 degrees, whose cosine (-2.4e-5) survives truncation to one step of 1/65536; an
    // exact quarter turn's would not.
    Mtx mtx;
    Mtx_BuildDirectionRotation(&mtx, 0, 0, 0, 0, 0, 1);
    const MtxF m = FromFixed(&mtx);
    // -2.4e-5 x 65536 is about -1.57, which truncates to -1 step.
    EXPECT_EQ(m.mf[0][0], -1.0f / 65536);
    EXPECT_EQ(m.mf[1][1], -1.0f / 65536);
}

// The fourth row is the start point, unturned. Row 1 points away from the target in both cases: +z
// when facing -z, and -x when facing +x.
TEST_F(Matrix, TranslatedDirectionRotationKeepsThePointAndTurns) {
    Mtx mtx;
    Mtx_BuildTranslatedDirectionRotation(&mtx, 5, 6, 7, 5, 6, 6);
    ExpectMtxNear(FromFixed(&mtx), {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {5, 6, 7, 1}}, 1e-4f, "-z");
    Mtx_BuildTranslatedDirectionRotation(&mtx, 5, 6, 7, 6, 6, 7);
    // A quarter turn about -y, then the quarter-turn tilt about x.
    ExpectMtxNear(FromFixed(&mtx), {{0, 0, 1, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {5, 6, 7, 1}}, 1e-4f, "+x");
}
