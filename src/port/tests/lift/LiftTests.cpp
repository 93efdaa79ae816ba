/*
 * Checks how big-endian console data becomes host structures, and how 32-bit console addresses map
 * to host pointers and back. Small hand-written tables describe the console types and symbols; the
 * fixture installs them, writes a matching 16 KB ROM to a temporary folder, loads it and lifts
 * image 0, so each test starts from converted data. The tests then read the storage arrays or
 * query addresses. The storage is static and shared, so a value can outlive the test that wrote
 * it; images 1 and 2 are lifted only by the tests that ask for them.
 */
#include "port/lift/frist_lift.h"
#include "port/lift/frist_lift_internal.h"

#include "fakes/Kiv9Encoder.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/gfx/gfx_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Only the address is used: it is the host side of console function 0x80000900, and the tests
// compare pointers without calling it.
int NativeFunction() {
    return 7;
}

// The values index kTypes, so their order must match its rows.
enum : int32_t { kWord = 0, kRecord = 1, kGfx = 2, kBits = 3, kMaybe = 4, kByte = 5 };

// A row holds console size, host size, first row in kOps and number of rows. The record uses ops 1
// to 3 and grows from 12 to 24 bytes, because its pointer takes 8 bytes and must be 8-aligned.
// Adding an op in the middle of kOps shifts the first index of the types after it.
const FLiftType kTypes[] = {
    {4, 4, 0, 1},   // u32
    {12, 24, 1, 3}, // { u32 a; u32 b (at host 8); Word* p (at host 16) }
    {8, 16, 4, 0},  // display-list command
    {2, 2, 4, 2},   // two 4-bit fields
    {4, 8, 6, 1},   // a word that may be a pointer
    {1, 1, 7, 1},   // a byte
};
// The second and third values are the console and host offsets: in the record, b moves from 4 to 8
// and p from 8 to 16. The two bit rows read the same two bytes and differ in their shifts, 0 and
// 4.
const FLiftOp kOps[] = {
    {FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0},   {FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0},
    {FLIFT_SCALAR, 4, 8, 4, 1, 4, 4, -1, 0, 0, 0, 0},   {FLIFT_PTR, 8, 16, 4, 1, 4, 8, kWord, 0, 0, 0, 0},
    {FLIFT_BITS, 0, 0, 2, 1, 2, 2, -1, 0, 0, 4, 0},     {FLIFT_BITS, 0, 0, 2, 1, 2, 2, -1, 4, 4, 4, 0},
    {FLIFT_MAYBEPTR, 0, 0, 4, 1, 4, 8, -1, 0, 0, 0, 0}, {FLIFT_SCALAR, 0, 0, 1, 1, 1, 1, -1, 0, 0, 0, 0},
};

// Each array must hold element count times host size, for example 2 records of 24 bytes = 48. A
// byte array has no alignment of its own, so alignas(8) makes room for the pointers written into
// it.
alignas(8) uint8_t sRecords[48];
alignas(8) uint8_t sWords[16];
alignas(8) uint8_t sCommands[32];
alignas(8) uint8_t sBits[2];
alignas(8) uint8_t sMaybe[16];
alignas(8) uint8_t sBytes[8];
alignas(8) uint8_t sOverlayWord[4];
alignas(8) uint8_t sBrokenWord[4];

// The byte size is in console terms, element count times console size (2 * 12 = 24 for the
// records), and so differs from the size of the storage.
const FLiftSym kSyms[] = {
    {0x80000100, 24, 2, kRecord, 0, 0, 0x100, sRecords}, {0x80000200, 16, 4, kWord, 0, 0, 0x200, sWords},
    {0x80000300, 16, 2, kGfx, 0, 0, 0x300, sCommands},   {0x80000400, 2, 1, kBits, 0, 0, 0x400, sBits},
    {0x80000500, 8, 2, kMaybe, 0, 0, 0x500, sMaybe},     {0x80000580, 8, 8, kByte, 0, 0, 0x580, sBytes},
    {0x81000040, 4, 1, kWord, 1, 0, 0x40, sOverlayWord}, {0x81100040, 4, 1, kWord, 2, 0, 0x40, sBrokenWord},
};
const FLiftFunc kFuncs[] = {{0x80000900, reinterpret_cast<void*>(&NativeFunction)}};
const FLiftPart kParts[] = {{0x80000000, 0x1000, 0, 0}, {0x81000000, 0x100, 0, 1}};
// Not only symbol starts: 0x80000600 begins data that no symbol names, and 0x80000900 is the
// function.
const uint32_t kBounds[] = {0x80000100, 0x80000200, 0x80000300, 0x80000400, 0x80000500,
                            0x80000580, 0x80000600, 0x80000900, 0x81000040};
const FLiftImage kImages[] = {
    {"resident", 0x80000000, 0}, {"fragment000", 0x81000000, 0x2000}, {"fragment001", 0x81100000, 0x3000}};
// The counts are written by hand and must follow the array lengths.
const Port::Lift::Tables kTables{kImages, 3, kSyms, 8, kTypes, 6, kOps, 8, kFuncs, 1, kParts, 2, kBounds, 9, kGfx};

void Be(std::vector<uint8_t>& rom, size_t at, uint32_t v) {
    Fakes::PutBe32(rom, at, v);
}

class Lift : public ::testing::Test {
protected:
    void SetUp() override {
        Port::RomImage::Reset();
        Port::GfxServices::Reset();
        Port::Lift::SetTables(&kTables);
        std::vector<uint8_t> rom(0x4000, 0);
        Be(rom, 0x100, 0x11223344);
        Be(rom, 0x104, 0x55667788);
        Be(rom, 0x108, 0x80000200);
        Be(rom, 0x10C, 1);
        Be(rom, 0x110, 2);
        for (uint32_t i = 0; i < 4; i++) {
            Be(rom, 0x200 + 4 * i, 10 * (i + 1));
        }
        // Both commands carry the same second word, so only the opcode can decide whether it is
        // turned into a pointer.
        Be(rom, 0x300, 0xE7000000);
        Be(rom, 0x304, 0x80000200);
        Be(rom, 0x308, 0xDE000000);
        Be(rom, 0x30C, 0x80000200);
        rom[0x400] = 0xAB;
        rom[0x401] = 0xCD;
        Be(rom, 0x500, 0x00001234);
        Be(rom, 0x504, 0x80000900);
        std::memcpy(rom.data() + 0x580, "bytes!!", 8);
        std::memcpy(rom.data() + 0x600, "unnamed", 8);
        // The low 26 bits hold 0x240; times 4 that is 0x900, and the top four bits come from the
        // address of the jump itself.
        Be(rom, 0x800, 0x08000240); // j 0x80000900
        // Overlay image 1: a compressed container whose data holds the word 0xCAFEF00D at 0x40.
        std::vector<uint8_t> overlay(0x80, 0);
        Be(overlay, 0x40, 0xCAFEF00D);
        // The stream decodes to 0x80 bytes, which fits the 0x100 given here but not the 0x10 given
        // for the second container.
        const auto good = Fakes::PersSzp(Fakes::Kiv9Encode(overlay), 0x80, 0x100);
        std::copy(good.begin(), good.end(), rom.begin() + 0x2000);
        // Overlay image 2: a container whose stream claims more bytes than the asset has room for.
        const auto bad = Fakes::PersSzp(Fakes::Kiv9Encode(overlay), 0x80, 0x10);
        std::copy(bad.begin(), bad.end(), rom.begin() + 0x3000);
        // The unnamed stream is closed at the end of this statement, so the bytes have reached the
        // file before LoadRom opens it.
        std::ofstream(mFolder.File("rom.qzb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        ASSERT_TRUE(Port::LoadRom(mFolder.File("rom.qzb").c_str()));
        FLift_LoadImage(0);
    }
    void TearDown() override {
        Port::Lift::Reset();
        Port::RomImage::Reset();
    }

    // Copying avoids reading a byte buffer through a pointer of another type, and works at any
    // offset.
    template <typename T> static T At(const uint8_t* p, size_t off) {
        T v;
        std::memcpy(&v, p + off, sizeof v);
        return v;
    }

    Fakes::TemporaryFolder mFolder;
};

TEST_F(Lift, ValuesOutsideConsoleMemoryComeBackUnchanged) {
    EXPECT_EQ(FLift_Resolve(0), 0u);
    EXPECT_EQ(FLift_Resolve(0x00400000), 0x00400000u);
    EXPECT_EQ(FLift_Resolve(0xA0000000), 0xA0000000u);
    EXPECT_EQ(FLift_Resolve(0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST_F(Lift, ImageZeroBecomesHostStructures) {
    EXPECT_EQ(At<uint32_t>(sRecords, 0), 0x11223344u);
    EXPECT_EQ(At<uint32_t>(sRecords, 8), 0x55667788u);
    EXPECT_EQ(At<uintptr_t>(sRecords, 16), reinterpret_cast<uintptr_t>(sWords));
    EXPECT_EQ(At<uint32_t>(sRecords, 24), 1u);
    // The second record starts at host byte 24, so its pointer is at 24 + 16 = 40; a zero in the
    // ROM stays null.
    EXPECT_EQ(At<uintptr_t>(sRecords, 40), 0u);
    EXPECT_EQ(At<uint32_t>(sWords, 12), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sBytes), 7), "bytes!!");
}

TEST_F(Lift, SymbolStartAndEndResolveToItsStorage) {
    EXPECT_EQ(FLift_Resolve(0x80000200), reinterpret_cast<uintptr_t>(sWords));
    EXPECT_EQ(FLift_Resolve(0x80000208), reinterpret_cast<uintptr_t>(sWords + 8));
    // An address just past the last element still belongs to the array when the type is given:
    // console end 0x200 + 16 gives sWords + 16, and the records' console end at 24 gives host end
    // 48.
    EXPECT_EQ(Port::Lift::ResolveAs(0x80000210, kWord), reinterpret_cast<uintptr_t>(sWords + 16));
    EXPECT_EQ(Port::Lift::ResolveAs(0x80000118, kRecord), reinterpret_cast<uintptr_t>(sRecords + 48));
}

TEST_F(Lift, OffsetsTranslateIntoTheHostLayout) {
    // Console byte 6 is the third byte of big-endian b. On a little-endian host that byte of the
    // value has index 1, so the result is 8 + 1 = 9, while the start of a field maps to the start
    // of the field.
    EXPECT_EQ(Port::Lift::Translate(kRecord, 6), 9);
    EXPECT_EQ(Port::Lift::Translate(kRecord, 4), 8);
    EXPECT_EQ(Port::Lift::Translate(kRecord, 12 + 8), 24 + 16);
    // 1000 is 83 * 12 + 4, the field b of element 83; the element index is not limited to the two
    // records that exist.
    EXPECT_EQ(Port::Lift::Translate(kRecord, 1000), 83 * 24 + 8);
}

// Address 0x80000202 falls inside the first word, so no element of sWords can stand for it. The
// bytes from there are lifted into a separate block, and asking again returns the same block.
TEST_F(Lift, PointerBetweenTwoElementsIsLiftedOnItsOwn) {
    const uintptr_t tail = Port::Lift::ResolveAs(0x80000202, kWord);
    EXPECT_EQ(Port::Lift::PointerTails(), 1u);
    EXPECT_EQ(Port::Lift::UnnamedBlockCount(), 1u);
    ASSERT_GT(tail, 0xFFFFFFFFu);
    EXPECT_FALSE(tail >= reinterpret_cast<uintptr_t>(sWords) && tail < reinterpret_cast<uintptr_t>(sWords) + 16);
    EXPECT_EQ(At<uint32_t>(reinterpret_cast<uint8_t*>(tail), 0), 0x000A0000u); // ROM bytes 0x202..0x205
    EXPECT_EQ(Port::Lift::ResolveAs(0x80000202, kWord), tail);
}

TEST_F(Lift, MaybePointerKeepsSmallValuesAndFindsFunctions) {
    EXPECT_EQ(At<uint64_t>(sMaybe, 0), 0x1234u);
    EXPECT_EQ(At<uintptr_t>(sMaybe, 8), reinterpret_cast<uintptr_t>(&NativeFunction));
    EXPECT_EQ(FLift_FindFunc(0x80000900), reinterpret_cast<void*>(&NativeFunction));
    EXPECT_EQ(FLift_Resolve(0x80000900), reinterpret_cast<uintptr_t>(&NativeFunction));
    EXPECT_EQ(FLift_ResolveCode(0x80000800), reinterpret_cast<void*>(&NativeFunction));
    // The word at 0x804 is zero, not a jump, so there is nothing to follow.
    EXPECT_EQ(FLift_ResolveCode(0x80000804), nullptr);
    EXPECT_EQ(FLift_QZXAddr(reinterpret_cast<void*>(&NativeFunction)), 0x80000900u);
}

TEST_F(Lift, CommandsKeepRawSecondWordsUnlessTheyAreAddresses) {
    EXPECT_EQ(At<uint64_t>(sCommands, 0), 0xE7000000u);
    EXPECT_EQ(At<uint64_t>(sCommands, 8), 0x80000200u);
    EXPECT_EQ(At<uintptr_t>(sCommands, 24), reinterpret_cast<uintptr_t>(sWords));
}

// The ROM halfword is 0xABCD. The first field, 0xA, goes to host shift 0 and the second, 0xB, to
// shift 4, which gives 0xBA; the last two digits are described by no op.
TEST_F(Lift, TwoBitFieldsFillOneHostByteWithoutDisturbingEachOther) {
    EXPECT_EQ(sBits[0], 0xBA);
    EXPECT_EQ(sBits[1], 0x00);
}

// A console address handed back as it was would be followed as a host pointer and fault.
TEST_F(Lift, UnknownPointersReadAsNullAndWarnTwentyTimesThenKeepQuiet) {
    Fakes::StderrCapture err;
    for (int i = 0; i < 21; i++) {
        EXPECT_EQ(FLift_Resolve(0x90000000u + 4 * i), 0u);
    }
    EXPECT_EQ(err.Count("[lift] pointer 0x90000000 is not in any image's data; it reads as null\n"), 1u);
    // The 21st address also reads as null, but adds no line.
    EXPECT_EQ(err.Count("is not in any image's data; it reads as null"), 20u);
}

TEST_F(Lift, UnnamedRawBlocksAreLiftedOnDemand) {
    const uintptr_t p = FLift_Resolve(0x80000600);
    ASSERT_GT(p, 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 7), "unnamed");
    EXPECT_EQ(FLift_IsRaw(reinterpret_cast<void*>(p + 3)), 1);
    EXPECT_EQ(FLift_IsLifted(reinterpret_cast<void*>(p + 3)), 1);
    EXPECT_EQ(FLift_QZXAddr(reinterpret_cast<void*>(p + 3)), 0x80000603u);
    EXPECT_EQ(FLift_ScalarSize(reinterpret_cast<void*>(p)), 1);
}

TEST_F(Lift, QueriesDescribeSymbolStorage) {
    EXPECT_EQ(FLift_IsRaw(sBytes + 2), 1);
    EXPECT_EQ(FLift_IsRaw(sWords), 0);
    EXPECT_EQ(FLift_ScalarSize(sWords + 4), 4);
    EXPECT_EQ(FLift_ScalarSize(sRecords), 1);
    EXPECT_EQ(FLift_IsLifted(sRecords + 47), 1);
    // Host byte 30 is byte 6 of the second record, in the padding after a, and reports that
    // record's console start, 0x100 + 12.
    EXPECT_EQ(FLift_QZXAddr(sRecords + 30), 0x8000010Cu);
    int local = 0;
    EXPECT_EQ(FLift_IsLifted(&local), 0);
    EXPECT_EQ(FLift_ScalarSize(&local), 0);
    // The extent is what remains from the pointer to the end of the storage: 16 - 4.
    EXPECT_EQ(Port::Lift::HostExtent(sWords + 4), 12u);
}

TEST_F(Lift, ImagesAreFoundByTheirWindows) {
    EXPECT_EQ(FLift_ImageOfAddr(0x81000010), 1);
    // This address is far beyond the 0x1000 bytes of image 0's part, yet still belongs to its
    // window. ImageData is stricter: 0x101 bytes from an image part of 0x100 give null.
    EXPECT_EQ(FLift_ImageOfAddr(0x80400000), 0);
    EXPECT_EQ(FLift_ImageOfAddr(0x82000000), -1);
    ASSERT_NE(FLift_ImageData(0x80000200, 4), nullptr);
    // The bytes are still in ROM order, so the low byte of the value 10 comes last.
    EXPECT_EQ(FLift_ImageData(0x80000200, 4)[3], 10);
    EXPECT_EQ(FLift_ImageData(0x81000000, 0x101), nullptr);
}

TEST_F(Lift, CompressedOverlayImagesAreDecodedWhenLifted) {
    FLift_LoadImage(1);
    EXPECT_EQ(At<uint32_t>(sOverlayWord, 0), 0xCAFEF00Du);
    // Spoiling the word proves that a second load converts it again instead of skipping an image
    // already lifted.
    std::memset(sOverlayWord, 0x77, 4);
    FLift_LoadImage(1);
    EXPECT_EQ(At<uint32_t>(sOverlayWord, 0), 0xCAFEF00Du);
}

TEST_F(Lift, ContainerWhoseSizesDisagreeIsRefusedAndLeavesStorageZero) {
    Fakes::LogCapture log;
    // A nonzero fill shows that the refused load clears the storage itself.
    std::memset(sBrokenWord, 0x77, 4);
    FLift_LoadImage(2);
    EXPECT_EQ(At<uint32_t>(sBrokenWord, 0), 0u);
    EXPECT_TRUE(log.Contains("stream yields more bytes than the asset occupies"));
}

TEST_F(Lift, WordArraysAreRegisteredWithTheRendererOnce) {
    size_t offset = 0;
    EXPECT_EQ(Rastra::WordArrayAt(reinterpret_cast<const uint8_t*>(sWords) + 4, &offset), 4);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(Rastra::WordArrayAt(reinterpret_cast<const uint8_t*>(sRecords), &offset), 0);
    // Lifting an image again must not add its ranges a second time.
    const size_t count = Rastra::WordRanges().size();
    FLift_LoadImage(0);
    EXPECT_EQ(Rastra::WordRanges().size(), count);
}

} // namespace
