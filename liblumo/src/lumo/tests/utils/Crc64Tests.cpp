/*
 * Pins the two forms of the 64 bit CRC to fixed results: CRC64 takes a terminated string and
 * returns the running value as it is, while crc64 takes a buffer and length and returns the
 * complement. update_crc64 carries a running value over further bytes, which lets a buffer be
 * hashed in pieces.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "lumo/utils/Crc64.h"

namespace {
TEST(Crc64, TableHoldsThePublishedEntries) {
    EXPECT_EQ(CRC64_Table[0], 0u);
    EXPECT_EQ(CRC64_Table[1], 0x42F0E1EBA9EA3693ULL);
    // Entry 1 has its top bit clear, so entry 2 is simply entry 1 shifted left by one.
    EXPECT_EQ(CRC64_Table[2], 0x85E1C3D753D46D26ULL);
    EXPECT_EQ(CRC64_Table[255], 0x9AFCE626CE85B507ULL);
}

struct PathHashCase {
    const char* text;
    uint64_t hash;

    friend std::ostream& operator<<(std::ostream& os, const PathHashCase& c) { return os << "'" << c.text << "'"; }
};

class Crc64PathHash : public testing::TestWithParam<PathHashCase> {};

TEST_P(Crc64PathHash, HasNoFinalInversion) {
    EXPECT_EQ(CRC64(GetParam().text), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Cases, Crc64PathHash,
                         testing::Values(PathHashCase{"123456789", 0x9D13A61C0E5B0FF5ULL},
                                         PathHashCase{"", 0xFFFFFFFFFFFFFFFFULL},
                                         PathHashCase{"a", 0x318C0BD8533F5665ULL}));

TEST(Crc64, BufferFormIsCrc64We) {
    const char* check = "123456789";
    EXPECT_EQ(crc64(check, 9), 0x62EC59E3F1A4F00AULL);
    EXPECT_EQ(crc64(check, 9), ~CRC64(check));
    EXPECT_EQ(crc64(nullptr, 0), 0u);
    // With no bytes to add, only the final inversion is left, so the starting value comes back
    // complemented.
    EXPECT_EQ(update_crc64(nullptr, 0, 0x1234), ~0x1234ULL);
}

TEST(Crc64, UpdateContinuesFromTheComplementOfAnEarlierResult) {
    const std::string whole = "shaders/opengl/default.shader.glsl";
    for (size_t cut = 0; cut <= whole.size(); cut++) {
        const uint64_t first = crc64(whole.data(), static_cast<uint32_t>(cut));
        // The earlier result was inverted on return, and ~first undoes that. At cut 0, first is 0
        // and ~first is all ones, the normal starting value.
        const uint64_t joined = update_crc64(whole.data() + cut, static_cast<uint32_t>(whole.size() - cut), ~first);
        EXPECT_EQ(joined, crc64(whole.data(), static_cast<uint32_t>(whole.size()))) << "cut at " << cut;
    }
}

TEST(Crc64, PathHashTakesBytesAsGiven) {
    EXPECT_NE(CRC64("textures/a.png"), CRC64("Textures/a.png"));
    EXPECT_NE(CRC64("textures/a.png"), CRC64("textures\\a.png"));
    EXPECT_NE(CRC64("textures/a.png"), CRC64(" textures/a.png"));
    // High bytes are hashed as unsigned values.
    const unsigned char high[] = {0xE3, 0x81, 0x82, 0};
    // The trailing 0 ends the string form, so both calls hash the same three bytes.
    EXPECT_EQ(CRC64(reinterpret_cast<const char*>(high)), ~crc64(high, 3));
}
} // namespace
