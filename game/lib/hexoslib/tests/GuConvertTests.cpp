/*
 * Checks the conversion between float and fixed-point matrices: the word layout, truncation,
 * wrapping, the way back to float and the log line. Helpers read the sixteen words and pick out
 * one element's two halves. Both routes through guMtxF2L are used: a matrix that fits 32 bits goes
 * through the four-at-a-time path, and a single element out of range sends the whole matrix
 * through the scalar one.
 */
#include "gu/gu.h"

#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "port/os/sdk/sdk_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using Words = std::array<u32, 16>;

Words WordArrayOf(const Mtx& m) {
    Words words{};
    for (int k = 0; k < 16; k++) {
        words[static_cast<size_t>(k)] = static_cast<u32>(m.m[k / 4][k % 4]);
    }
    return words;
}

// The integer and fraction halves of one element, from the word of its pair in each block.
struct Halves {
    u16 whole;
    u16 frac;
    bool operator==(const Halves&) const = default;
};

// Element 5 is the odd one of pair 2, so its halves are the low 16 bits of words 2 and 10.
Halves HalvesOf(const Mtx& m, int element) {
    const Words words = WordArrayOf(m);
    const int shift = element % 2 == 0 ? 16 : 0;
    return {static_cast<u16>(words[static_cast<size_t>(element / 2)] >> shift),
            static_cast<u16>(words[static_cast<size_t>(element / 2 + 8)] >> shift)};
}

// One input value with the halves it must convert to. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct FixedCase {
    const char* name;
    float value;
    Halves halves;
};

// Carries the value table into the parameterised test; it needs no set-up of its own.
class FloatToFixed : public ::testing::TestWithParam<FixedCase> {};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(GuConvert, FixedPointWordsHoldIntegerHalvesFirstThenFractionHalves) {
    // The first pair, 1.5 and -1.5, is 0x00018000 and 0xFFFE8000: the upper halves form word 0,
    // 0x0001FFFE, and the lower halves word 8, 0x80008000.
    float mf[4][4] = {{1.5f, -1.5f, 0.25f, 2.0f},
                      {-0.25f, 3.0f, 0.0f, -1.0f},
                      {0.5f, 0.0f, 1.0f, 0.0f},
                      {100.0f, -100.5f, 0.75f, 1.0f}};
    Mtx m;
    guMtxF2L(mf, &m);
    const Words expected = {0x0001FFFE, 0x00000002, 0xFFFF0003, 0x0000FFFF, 0x00000000, 0x00010000,
                            0x0064FF9B, 0x00000001, 0x80008000, 0x40000000, 0xC0000000, 0x00000000,
                            0x80000000, 0x00000000, 0x00008000, 0xC0000000};
    EXPECT_EQ(WordArrayOf(m), expected);
}

TEST_P(FloatToFixed, EvenAndOddElementsGiveTheSameHalves) {
    const FixedCase& c = GetParam();
    // One element from each row, two at even and two at odd positions, so both halves of a word
    // are tried.
    for (int element : {0, 5, 10, 15}) {
        float mf[4][4] = {};
        mf[element / 4][element % 4] = c.value;
        Mtx m;
        guMtxF2L(mf, &m);
        EXPECT_EQ(HalvesOf(m, element), c.halves) << "element " << element;
        // element ^ 1 is the other member of the pair and shares both words, so a value spilling
        // over would show there.
        EXPECT_EQ(HalvesOf(m, element ^ 1), (Halves{0, 0})) << "its neighbour " << (element ^ 1);
    }
}

// Steps are 1/65536. -1.5 is -98304 steps, or 0xFFFE8000. 40000 does not fit a signed integer half
// but keeps its bits, 0x9C40. 65537.25 loses 65536 and leaves 1.25. -2^47 scales to -2^63, the
// lowest 64-bit value, whose low word is 0; +2^47 scales to 2^63, just too large, and gives
// 0x80000000 as infinities and NaN do.
INSTANTIATE_TEST_SUITE_P(Values, FloatToFixed,
                         ::testing::Values(FixedCase{"OneAndAHalf", 1.5f, {0x0001, 0x8000}},
                                           FixedCase{"MinusOneAndAHalf", -1.5f, {0xFFFE, 0x8000}},
                                           FixedCase{"MinusAHalf", -0.5f, {0xFFFF, 0x8000}},
                                           FixedCase{"SmallestStep", 0x1p-16f, {0x0000, 0x0001}},
                                           FixedCase{"MinusSmallestStep", -0x1p-16f, {0xFFFF, 0xFFFF}},
                                           FixedCase{"HalfAStepTruncatesToZero", 0x1p-17f, {0x0000, 0x0000}},
                                           FixedCase{"MinusHalfAStepTruncatesTowardZero", -0x1p-17f, {0x0000, 0x0000}},
                                           FixedCase{"PastTheSignedRangeWraps", 40000.0f, {0x9C40, 0x0000}},
                                           FixedCase{"PastThirtyTwoBitsWraps", 65537.25f, {0x0001, 0x4000}},
                                           FixedCase{"MinusPastThirtyTwoBitsWraps", -65536.5f, {0xFFFF, 0x8000}},
                                           FixedCase{"LowestSixtyFourBitValue", -0x1p47f, {0x0000, 0x0000}},
                                           FixedCase{"PastSixtyFourBits", 0x1p47f, {0x8000, 0x0000}},
                                           FixedCase{"Huge", -1e30f, {0x8000, 0x0000}},
                                           FixedCase{"Infinity", kInf, {0x8000, 0x0000}},
                                           FixedCase{"MinusInfinity", -kInf, {0x8000, 0x0000}},
                                           FixedCase{"NaN", kNaN, {0x8000, 0x0000}}),
                         [](const ::testing::TestParamInfo<FixedCase>& c) { return std::string(c.param.name); });

// A third is 21845.33 steps and comes back as 21845 / 65536, and minus a third as the same value
// negated. 0.00001 is 0.66 of a step, so both signs come back as 0.
TEST(GuConvert, FixedBackToFloatTruncatesTowardZeroToSixtyFourThousandths) {
    float mf[4][4] = {{1.0f / 3.0f, -1.0f / 3.0f, 2.75f, -2.75f},
                      {1000.1f, -1000.1f, 0.00001f, -0.00001f},
                      {32767.5f, -32768.0f, 0.5f, 0.0f},
                      {-7.0f, 7.0f, 123.456f, 1.0f}};
    Mtx m;
    guMtxF2L(mf, &m);
    float back[4][4];
    guMtxL2F(back, &m);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            // Worked out in double, where multiplying a float by 65536 is exact, so only the
            // truncation changes the value.
            const double expected = std::trunc(static_cast<double>(mf[i][j]) * 65536.0) / 65536.0;
            EXPECT_EQ(back[i][j], static_cast<float>(expected)) << i << "," << j;
        }
    }
}

// The ones are elements 0, 5, 10 and 15: the even ones sit in the upper halves of words 0 and 5,
// the odd ones in the lower halves of words 2 and 7. The fraction words are all 0.
TEST(GuConvert, IdentityInFixedPoint) {
    Mtx m;
    guMtxIdent(&m);
    const Words expected = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(WordArrayOf(m), expected);
}

TEST(GuConvert, ConversionGoesThroughTheMatrixLog) {
    // The variable is set before the loggers are reset, and both come before the conversion that
    // should log.
    Fakes::ScopedEnv log("PORT_MTXLOG", "1");
    Port::TraceLoggers::Reset();
    // Row 2 is not in the expected line, which shows rows 0 and 1 and then row 3 as t.
    float mf[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}, {9, 10, 11, 12}};
    Mtx m;
    char expected[96];
    // Formatted at run time because the line contains the address of the destination matrix.
    std::snprintf(expected, sizeof expected, "[f2l] %p: r0=1 2 3 4 r1=5 6 7 8 t=9 10 11 12\n", static_cast<void*>(&m));
    {
        // The capture lasts only for this block, around the one conversion.
        Fakes::StderrCapture err;
        guMtxF2L(mf, &m);
        EXPECT_EQ(err.Text(), expected);
    }
}
