#include "port/tobik_save_convert/tobik_save_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace TL = Port::TobikLayout;

struct MainCheckCase {
    const char* name;
    bool japanese;
    bool terminated; // a 0x50 among the player name's first six bytes
    bool sumRight;
    bool valid;
};

class SaveLayoutMainCheck : public ::testing::TestWithParam<MainCheckCase> {};

// A Japanese main block needs both the name's terminator and the checksum; the Western layout has no name rule.
TEST_P(SaveLayoutMainCheck, NeedsTheNameTerminatorOnlyInTheJapaneseLayout) {
    const MainCheckCase& c = GetParam();
    std::vector<uint8_t> save(TL::kSaveBytes, 0);
    for (size_t i = 0; i < 6; ++i) {
        save[TL::kMainStart + i] = c.terminated && i == 5 ? TL::kTerm : 0x80;
    }
    save[0x2A00] = 0x33;
    const size_t checksum = c.japanese ? TL::Japanese::kChecksum : TL::Western::kChecksum;
    save[checksum] = TL::SumComplement(save.data() + TL::kMainStart, checksum - TL::kMainStart);
    if (!c.sumRight) {
        save[checksum] ^= 1;
    }
    EXPECT_EQ(TL::MainChecksumValid(save.data(), c.japanese), c.valid);
    if (c.japanese) {
        EXPECT_EQ(TL::JapaneseMainValid(save.data() + TL::kMainStart), c.valid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveLayoutMainCheck,
                         ::testing::Values(MainCheckCase{"JapaneseValid", true, true, true, true},
                                           MainCheckCase{"JapaneseUnterminatedName", true, false, true, false},
                                           MainCheckCase{"JapaneseWrongSum", true, true, false, false},
                                           MainCheckCase{"WesternValid", false, true, true, true},
                                           MainCheckCase{"WesternUnterminatedName", false, false, true, true},
                                           MainCheckCase{"WesternWrongSum", false, true, false, false}),
                         [](const ::testing::TestParamInfo<MainCheckCase>& param) { return param.param.name; });

// All zeros sum to 0xFF with the checksum 0xFF, yet a name that never ends makes the block invalid.
TEST(SaveLayoutMainCheck, AnAllZeroJapaneseBlockIsNoSave) {
    std::vector<uint8_t> save(TL::kSaveBytes, 0);
    save[TL::Japanese::kChecksum] = 0xFF;
    EXPECT_EQ(TL::SumComplement(save.data() + TL::kMainStart, TL::Japanese::kChecksum - TL::kMainStart), 0xFF);
    EXPECT_FALSE(TL::MainChecksumValid(save.data(), true));
    save[TL::kMainStart] = TL::kTerm;
    save[TL::Japanese::kChecksum] = 0xFF - TL::kTerm;
    EXPECT_TRUE(TL::MainChecksumValid(save.data(), true));
}

} // namespace
