/*
 * Pins edge cases of three math helpers: clamping with reversed bounds and NaN, the exact mixing
 * of HashCombine, and which texts IsNumber accepts for a float and for a 32 bit integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "lumo/utils/Math.h"

namespace {
TEST(Math, ClampKeepsValuesInRange) {
    EXPECT_EQ(Lumo::Math::clamp(5.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ(Lumo::Math::clamp(-1.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ(Lumo::Math::clamp(11.0f, 0.0f, 10.0f), 10.0f);
    // With min above max, max wins.
    EXPECT_EQ(Lumo::Math::clamp(5.0f, 8.0f, 2.0f), 2.0f);
    // NaN is passed on, not turned into a bound. It needs isnan, as NaN does not compare equal
    // even to itself.
    EXPECT_TRUE(std::isnan(Lumo::Math::clamp(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)));
}

TEST(Math, HashCombineMixesBothSides) {
    EXPECT_EQ(Lumo::Math::HashCombine(0, 0), 0x517CC1B727220A95ULL);
    // The first argument counts twice: it adds 64 to the constant and is then XORed with the sum.
    EXPECT_EQ(Lumo::Math::HashCombine(1, 0), 1ULL ^ (0x517CC1B727220A95ULL + 64 + 0));
    // Wraps modulo 2^64.
    EXPECT_EQ(Lumo::Math::HashCombine(0, ~0ULL), 0x517CC1B727220A94ULL);
    EXPECT_NE(Lumo::Math::HashCombine(1, 2), Lumo::Math::HashCombine(2, 1));
}

struct NumberCase {
    std::string text;
    bool isFloat;
    bool isInt;

    friend std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << "'" << c.text << "'"; }
};

class MathIsNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(MathIsNumber, FollowsStreamExtraction) {
    const auto& c = GetParam();
    EXPECT_EQ(Lumo::Math::IsNumber<float>(c.text), c.isFloat) << '"' << c.text << '"';
    EXPECT_EQ(Lumo::Math::IsNumber<int32_t>(c.text), c.isInt) << '"' << c.text << '"';
}

// After the number only whitespace may remain. An integer read of "1e3" stops at the 'e' and
// fails, while a float read takes it all. Blank text is accepted, and so is 99999999999 as
// int32_t, so true does not promise that a value is there or fits.
INSTANTIATE_TEST_SUITE_P(Cases, MathIsNumber,
                         testing::Values(NumberCase{"12", true, true}, NumberCase{" 12 ", true, true},
                                         NumberCase{"-7", true, true}, NumberCase{"1e3", true, false},
                                         NumberCase{"5.5", true, false}, NumberCase{"5 ", true, true},
                                         NumberCase{"12abc", false, false}, NumberCase{"0x10", false, false},
                                         NumberCase{"abc", false, false}, NumberCase{"", true, true},
                                         NumberCase{"   ", true, true}, NumberCase{"99999999999", true, true},
                                         NumberCase{"3\r", true, true}, NumberCase{"1 2", false, false}));
} // namespace
