/*
 * Checks the loads and stores of 16, 32 and 64 bit words in big-endian and little-endian order.
 * Loads are compared with values written out by hand from a fixed byte pattern; stores are then
 * read back through those loads, with single bytes checked directly so that a load and a store
 * wrong in the same way cannot hide each other.
 */
#include "lumo/utils/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Eight bytes, each a different value with the top bit set in some, so a swapped, shifted or sign-extended byte
// shows.
constexpr std::array<uint8_t, 9> kBytes = {0x80, 0x01, 0xFE, 0x7F, 0xC3, 0x00, 0xFF, 0x5A, 0xEE};

// Compiles only if LoadBe32 can run in a constant expression, so making it non-constexpr breaks
// the build here.
static_assert(Lumo::LoadBe32(kBytes.data()) == 0x8001FE7Fu, "usable in constant expressions");

struct OrderCase {
    size_t at; // odd offsets too: nothing assumes alignment
    uint16_t be16, le16;
    uint32_t be32, le32;
    uint64_t be64, le64;
};

// At offset 1 the first two bytes are 01 FE, giving 0x01FE big-endian and 0xFE01 little-endian.
// The 64 bit load there ends at index 8, the last element of kBytes.
TEST(ByteOrder, LoadsEachWidthInEachOrderAtAnyOffset) {
    const OrderCase cases[] = {
        {0, 0x8001, 0x0180, 0x8001FE7Fu, 0x7FFE0180u, 0x8001FE7FC300FF5Aull, 0x5AFF00C37FFE0180ull},
        {1, 0x01FE, 0xFE01, 0x01FE7FC3u, 0xC37FFE01u, 0x01FE7FC300FF5AEEull, 0xEE5AFF00C37FFE01ull},
    };
    for (const OrderCase& c : cases) {
        const uint8_t* p = kBytes.data() + c.at;
        EXPECT_EQ(Lumo::LoadBe16(p), c.be16) << c.at;
        EXPECT_EQ(Lumo::LoadLe16(p), c.le16) << c.at;
        EXPECT_EQ(Lumo::LoadBe32(p), c.be32) << c.at;
        EXPECT_EQ(Lumo::LoadLe32(p), c.le32) << c.at;
        EXPECT_EQ(Lumo::LoadBe64(p), c.be64) << c.at;
        EXPECT_EQ(Lumo::LoadLe64(p), c.le64) << c.at;
        // Through an untyped pointer, as char buffers and struct words are read.
        EXPECT_EQ(Lumo::LoadBe32(static_cast<const void*>(p)), c.be32) << c.at;
    }
}

TEST(ByteOrder, StoresRoundTripAndTouchOnlyTheirBytes) {
    const uint64_t values[] = {0,    1, 0x80, 0x7FFF, 0x8000, 0xFFFF, 0x80000000u, 0xFFFFFFFFu, 0x0123456789ABCDEFull,
                               ~0ull};
    for (const uint64_t v : values) {
        std::array<uint8_t, 10> b{};
        // One guard byte, eight bytes for the widest word, one guard byte.
        b.fill(0xA5);
        uint8_t* p = b.data() + 1;
        Lumo::StoreBe16(p, static_cast<uint16_t>(v));
        EXPECT_EQ(Lumo::LoadBe16(p), static_cast<uint16_t>(v));
        // Must come before the little-endian store, which overwrites the same bytes. For 0x7FFF
        // the first byte is 0x7F.
        EXPECT_EQ(p[0], static_cast<uint8_t>(v >> 8)) << "most significant byte first";
        Lumo::StoreLe16(p, static_cast<uint16_t>(v));
        EXPECT_EQ(Lumo::LoadLe16(p), static_cast<uint16_t>(v));
        Lumo::StoreBe32(p, static_cast<uint32_t>(v));
        EXPECT_EQ(Lumo::LoadBe32(p), static_cast<uint32_t>(v));
        Lumo::StoreLe32(p, static_cast<uint32_t>(v));
        EXPECT_EQ(Lumo::LoadLe32(p), static_cast<uint32_t>(v));
        EXPECT_EQ(p[0], static_cast<uint8_t>(v)) << "least significant byte first";
        Lumo::StoreBe64(p, v);
        EXPECT_EQ(Lumo::LoadBe64(p), v);
        // Reads the big-endian bytes in the other order: 0x0123456789ABCDEF comes back as
        // 0xEFCDAB8967452301.
        EXPECT_EQ(Lumo::LoadLe64(p), __builtin_bswap64(v)) << "the two orders mirror each other";
        Lumo::StoreLe64(static_cast<void*>(p), v);
        EXPECT_EQ(Lumo::LoadLe64(p), v);
        // The guards are looked at after all six stores, so they answer for each width and order.
        EXPECT_EQ(b[0], 0xA5) << "nothing before the word";
        EXPECT_EQ(b[9], 0xA5) << "nothing after the word";
    }
}

} // namespace
