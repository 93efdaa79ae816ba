/*
 * Checks the 32 and 64 bit FNV-1a hashes against known results, in one call, in two chained calls
 * and step by step.
 */
#include "lumo/utils/Fnv.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct FnvCase {
    std::string_view text;
    uint32_t hash32;
    uint64_t hash64;
};

TEST(Fnv, MatchesThePublishedFnv1aValues) {
    const FnvCase cases[] = {
        {"", 0x811C9DC5u, 0xCBF29CE484222325ull},
        {"a", 0xE40C292Cu, 0xAF63DC4C8601EC8Cull},
        {"foobar", 0xBF9CF968u, 0x85944171F73967E8ull},
    };
    for (const FnvCase& c : cases) {
        EXPECT_EQ(Lumo::Fnv::Hash32(c.text.data(), c.text.size()), c.hash32) << c.text;
        EXPECT_EQ(Lumo::Fnv::Hash64(c.text.data(), c.text.size()), c.hash64) << c.text;
    }
}

TEST(Fnv, ContinuesFromAnEarlierHashAndStepsWithWholeWords) {
    const std::string_view foo = "foo";
    const std::string_view bar = "bar";
    // The hash of "foo" is the starting value for "bar", so the result equals that of "foobar" in
    // the table above.
    EXPECT_EQ(Lumo::Fnv::Hash32(bar.data(), bar.size(), Lumo::Fnv::Hash32(foo.data(), foo.size())), 0xBF9CF968u);
    EXPECT_EQ(Lumo::Fnv::Hash64(bar.data(), bar.size(), Lumo::Fnv::Hash64(foo.data(), foo.size())),
              0x85944171F73967E8ull);
    // A byte is one step, and so is a whole word, as the word-wise users feed them.
    EXPECT_EQ(Lumo::Fnv::Step32(Lumo::Fnv::kBasis32, 'a'), 0xE40C292Cu);
    // A step XORs, then multiplies by the prime. From 0 the XOR leaves 0x0102, which is multiplied
    // once as a whole, not once per byte.
    EXPECT_EQ(Lumo::Fnv::Step64(0, 0x0102), 0x0102 * Lumo::Fnv::kPrime64);
    static_assert(Lumo::Fnv::Step64(Lumo::Fnv::kBasis64, 'a') == 0xAF63DC4C8601EC8Cull);
}

} // namespace
