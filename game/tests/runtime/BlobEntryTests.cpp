/*
 * Runs short hand-assembled MIPS routines inside a data blob through Port_CallBlobEntry and checks
 * what they leave in v0. The fixture builds a 0x100-byte blob whose first word jumps to offset
 * 0x20; the tests write their instructions there and pass an argument in a0. A routine that cannot
 * be carried out gives 0 and one line on stderr.
 */
#include "port/gfx/memmap.h"

#include "fakes/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A data blob linked at 0x80400000 whose code starts at 0x80400020.
class BlobEntry : public ::testing::Test {
protected:
    // The header is converted first and sizeInRam stored afterwards in host order, because
    // Memmap_NormalizeFragmentHeader would byte-swap a size already in place.
    void SetUp() override {
        Port::AddressMap::Reset();
        mBlob.assign(0x100, 0);
        Word(0, 0x08100008); // j 0x80400020
        std::memcpy(mBlob.data() + 8, "FRAGMENT", 8);
        Memmap_NormalizeFragmentHeader(Frag());
        Frag()->sizeInRam = 0x100;
        Word(0x80, 0x11111111);
        Word(0x84, 0x22222222);
    }
    void TearDown() override { Port::AddressMap::Reset(); }

    void Word(size_t at, u32 v) {
        v = __builtin_bswap32(v);
        std::memcpy(mBlob.data() + at, &v, 4);
    }
    // Code from 0x20 on.
    void Code(std::initializer_list<u32> words) {
        size_t at = 0x20;
        for (u32 w : words) {
            Word(at, w);
            at += 4;
        }
    }
    Fragment* Frag() { return reinterpret_cast<Fragment*>(mBlob.data()); }

    std::vector<u8> mBlob;
};

constexpr u32 kJrRa = 0x03E00008;
constexpr u32 kNop = 0;

TEST_F(BlobEntry, RoutineReturningAPointerIntoTheBlobYieldsItsVirtualAddress) {
    // The instruction after jr ra still executes and does the final add: for a0 = 1, 4 +
    // 0x80400080 = 0x80400084, which comes back as base + 0x84.
    const u32 base = Port_VAlloc(mBlob.data(), 0x100, 0x80400000);
    // v0 = 0x80400080 + a0 * 4
    Code({0x00041080, 0x3C018040, 0x24210080, kJrRa, 0x00411021});
    EXPECT_EQ(static_cast<u32>(Port_CallBlobEntry(Frag(), 1, 0)), base + 0x84);
}

TEST_F(BlobEntry, RoutineReturningAConstantYieldsTheConstant) {
    Code({kJrRa, 0x24020063}); // addiu v0, zero, 99 in the delay slot
    EXPECT_EQ(Port_CallBlobEntry(Frag(), 0, 0), 99);
}

TEST_F(BlobEntry, LoadsReadTheBlobBigEndian) {
    // lw v0, 0x80(at) with at = 0x80400000 + a0 * 4
    Code({0x00041080, 0x3C018040, 0x00220821, 0x8C220080, kJrRa, kNop});
    // a0 = 1 loads link address 0x80400084, the second marker word, although no Port_VAlloc has
    // registered this blob.
    EXPECT_EQ(static_cast<u32>(Port_CallBlobEntry(Frag(), 1, 0)), 0x22222222u);
}

TEST_F(BlobEntry, BranchesAndStackStoresRun) {
    // sw ra, 0(sp); beq a0, zero, +2; addiu v0, zero, 5; addiu v0, zero, 6; jr ra; nop
    Code({0xAFBF0000, 0x10800002, 0x24020005, 0x24020006, kJrRa, kNop});
    // The addiu of 5 sits in the branch's delay slot, so it runs both ways; a taken branch skips
    // the addiu of 6.
    EXPECT_EQ(Port_CallBlobEntry(Frag(), 0, 0), 5);
    EXPECT_EQ(Port_CallBlobEntry(Frag(), 1, 0), 6);
}

struct FailCase {
    const char* name;
    std::vector<u32> code;
};

class BlobEntryFails : public BlobEntry, public ::testing::WithParamInterface<FailCase> {};

TEST_P(BlobEntryFails, WithTheOneMessageAndZero) {
    std::vector<u32> code = GetParam().code;
    size_t at = 0x20;
    for (u32 w : code) {
        Word(at, w);
        at += 4;
    }
    Fakes::StderrCapture err;
    EXPECT_EQ(Port_CallBlobEntry(Frag(), 3, 0), 0);
    EXPECT_EQ(err.Count("[blob-entry] cannot run fragment code at 0x"), 1u);
    EXPECT_TRUE(err.Contains("arg 3)\n"));
}

// StoreThroughAnotherRegister stores through a0 instead of sp, LoadOutsideTheBlob reads address 0,
// EndlessLoop branches to itself, and RunsOffTheBlob jumps to 0x80400100, the first byte past the
// blob.
INSTANTIATE_TEST_SUITE_P(Routines, BlobEntryFails,
                         ::testing::Values(FailCase{"StoreThroughAnotherRegister", {0xAC820000, kJrRa, kNop}},
                                           FailCase{"JumpAndLink", {0x0C100010, kNop}},
                                           FailCase{"LoadOutsideTheBlob", {0x8C020000, kJrRa, kNop}},
                                           FailCase{"BranchInADelaySlot", {kJrRa, 0x10000000}},
                                           FailCase{"EndlessLoop", {0x1000FFFF, kNop}},
                                           FailCase{"RunsOffTheBlob", {0x08100040, kNop}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BlobEntry, NullBlobGivesZero) {
    EXPECT_EQ(Port_CallBlobEntry(nullptr, 0, 0), 0);
}

} // namespace
