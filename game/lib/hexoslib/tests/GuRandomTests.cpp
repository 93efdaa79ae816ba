/*
 * Pins the guRandom sequence to known values. The generator keeps one state for the whole program,
 * so each test seeds or resets it before drawing. Single steps from chosen seeds check the
 * arithmetic, and longer draws check reseeding and tracing.
 */
#include "gu/gu.h"

#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr u32 kRunStartSeed = 174823885;

std::vector<u32> Draw(int count) {
    std::vector<u32> values;
    for (int i = 0; i < count; i++) {
        values.push_back(static_cast<u32>(guRandom()));
    }
    return values;
}

struct Step {
    u32 seed;
    u32 next;
};

class RandomStep : public ::testing::TestWithParam<Step> {};

} // namespace

TEST(GuRandom, SequenceFromTheRunStartSeed) {
    const std::vector<u32> expected = {992786854, 379911887, 479635344, 950405585};
    Port_GuRandomSeed(kRunStartSeed);
    EXPECT_EQ(Draw(4), expected);
    // A run starts at that seed without being given it.
    GuRandom::Reset();
    EXPECT_EQ(Draw(4), expected);
}

TEST_P(RandomStep, NextValueFromSeed) {
    Port_GuRandomSeed(GetParam().seed);
    // Seed 10 gives 43 * 42 = 1806, and 1806 >> 2 = 451. Seed 0x40000000 acts like 0, because 4s
    // wraps to 0.
    EXPECT_EQ(static_cast<u32>(guRandom()), GetParam().next);
}

// ((4s + 3)(4s + 2) mod 2^32) >> 2, worked by hand.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomStep,
                         ::testing::Values(Step{0, 1}, Step{1, 10}, Step{10, 451},
                                           Step{0xFFFFFFFF, 0}, // (-1)(-2) = 2 after the wrap
                                           Step{0x40000000, 1}));

TEST(GuRandom, ReseedingRestartsTheSequence) {
    Port_GuRandomSeed(12345);
    const std::vector<u32> first = Draw(5);
    Port_GuRandomSeed(12345);
    EXPECT_EQ(Draw(5), first);
    // A returned value is also the next state, so seeding with the second draw continues at the
    // third.
    Port_GuRandomSeed(first[1]);
    EXPECT_EQ(Draw(3), (std::vector<u32>{first[2], first[3], first[4]}));
}

TEST(GuRandom, TracingDoesNotDisturbTheSequence) {
    Port_GuRandomSeed(kRunStartSeed);
    const std::vector<u32> quiet = Draw(3);
    gPortXcheckTraceGuRandom = 1;
    Port_GuRandomSeed(kRunStartSeed);
    const std::vector<u32> traced = Draw(3);
    // The flag is global, so it is cleared again before later tests run.
    gPortXcheckTraceGuRandom = 0;
    EXPECT_EQ(traced, quiet);
}
