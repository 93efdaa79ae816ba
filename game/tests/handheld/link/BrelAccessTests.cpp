#include "game/handheld/link/brel_access.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikProgram.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lives outside the fixture because the seam takes a plain function, which has no test object to
// reach. The constructor empties it, so counts start at zero in each test.
std::vector<std::pair<s32, s32>> sFatal;

void RecordFatal(s32 port, s32 message) {
    sFatal.emplace_back(port, message);
}

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once.
void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An MBC1 cartridge with 32 KiB of RAM in port 2 (ports 1, 3 and 4 empty); RAM byte i holds bank * 0x40 + i % 61.
class BrelAccessTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the variables already name uzo.rom and
    // uzo.sav when the files are written here. Nothing may scan before both exist.
    BrelAccessTest() {
        Port::Input::Reset();
        Port::Dovel::Reset();
        BrelAccess::Reset();
        BrelAccess::SetFatalSeam(RecordFatal);
        sFatal.clear();
        // Each byte here equals the low byte of its own address, so a read shows where it began:
        // 0x134 holds 0x34. The range covers the header, so the two header bytes below must be set
        // after this loop.
        for (size_t i = 0x120; i < 0x160; ++i) {
            mRomImage[i] = static_cast<uint8_t>(i);
        }
        mRomImage[0x147] = 0x03;
        mRomImage[0x149] = 3;
        WriteFile(mFolder.File("uzo.rom"), mRomImage);
        // The remainder is at most 60, below 0x40, so the bank number stays readable in the top
        // two bits. The largest value is 3 * 0x40 + 60 = 0xFC, which fits a byte.
        for (size_t i = 0; i < mSave.size(); ++i) {
            mSave[i] = static_cast<uint8_t>((i / 0x2000) * 0x40 + i % 61);
        }
        WriteFile(mFolder.File("uzo.sav"), mSave);
    }
    ~BrelAccessTest() override {
        BrelAccess::Reset();
        BrelAccess::SetFatalSeam(nullptr);
        Port::Dovel::Reset();
        Port::Input::Reset();
    }

    static constexpr s32 kPort = 1;
    // Must stay above the ScopedEnv members: they are initialised in declaration order and two of
    // them take their paths from this folder.
    Fakes::TemporaryFolder mFolder;
    Bytes mRomImage = Fakes::Tobik::MakeRom({}, 8, 0x03);
    Bytes mSave = Bytes(0x8000);
    Fakes::ScopedEnv mTiming{"PORT_DOVK_TIMING", "0"};
    Fakes::ScopedEnv mRom1{"PORT_TOBIK_ROM", std::nullopt};
    Fakes::ScopedEnv mRom2{"PORT_TOBIK_ROM2", mFolder.File("uzo.rom")};
    Fakes::ScopedEnv mSave2{"PORT_TOBIK_SAVE2", mFolder.File("uzo.sav")};
    Fakes::ScopedEnv mRom3{"PORT_TOBIK_ROM3", std::nullopt};
    Fakes::ScopedEnv mRom4{"PORT_TOBIK_ROM4", std::nullopt};
};

TEST_F(BrelAccessTest, ScanFindsTheCartridgePortsOnly) {
    // Bit 1, for port index 1, is set in both halves of the result: 0x20002.
    EXPECT_EQ(TobikPlayer_ScanBrels(), 0x2 | 0x2 << 16);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[kPort], 1);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[0], 0);
    EXPECT_TRUE(sFatal.empty());
}

TEST_F(BrelAccessTest, RamTransfersCrossBanks) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    struct Case {
        u32 address, size;
    };
    // The cases are a transfer from the middle of bank 0 to the middle of bank 1, banks 1 to 3
    // whole, a short one that starts and ends inside 32-byte blocks, and one that ends on the last
    // byte of RAM.
    for (const Case c : {Case{0x1000, 0x2000}, Case{0x2000, 0x6000}, Case{0x10, 0x20}, Case{0x7FF0, 0x10}}) {
        SCOPED_TRACE(c.address);
        Bytes buffer(c.size, 0xEE);
        ASSERT_EQ(Dovel_MbcRead(kPort, buffer.data(), c.address, c.size), 0);
        EXPECT_EQ(buffer, Bytes(mSave.begin() + c.address, mSave.begin() + c.address + c.size));
    }
    Bytes block(0x2000, 0x77);
    ASSERT_EQ(Dovel_MbcWrite(kPort, block.data(), 0x1000, 0x2000), 0);
    const Bytes ram = Port::Dovel::RamForTesting(kPort);
    // The neighbours on both sides must survive the write. They hold 0x08 and 0x5B in the pattern,
    // so a stray 0x77 would show.
    EXPECT_EQ(ram[0x0FFF], mSave[0x0FFF]);
    EXPECT_EQ(ram[0x1000], 0x77);
    EXPECT_EQ(ram[0x2FFF], 0x77);
    EXPECT_EQ(ram[0x3000], mSave[0x3000]);
}

TEST_F(BrelAccessTest, RomReadsWidenToBlocksAndWalkTheBanks) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    Bytes buffer(64, 0xEE);
    ASSERT_EQ(Dovel_ReadRom(kPort, buffer.data(), 0x120, 64), 0);
    EXPECT_EQ(buffer, Bytes(mRomImage.begin() + 0x120, mRomImage.begin() + 0x160));
    Bytes small(64, 0xEE);
    // Four bytes at 0x134 become the whole 32-byte block from 0x120 to 0x13F. The caller's buffer
    // therefore needs room for the block, not just for the size asked; byte 32 keeps its filler.
    ASSERT_EQ(Dovel_ReadRom(kPort, small.data(), 0x134, 4), 0);
    EXPECT_EQ(small[0], 0x20);
    EXPECT_EQ(small[31], 0x3F);
    EXPECT_EQ(small[32], 0xEE);
    // Across bank 4 into bank 5: each bank's first byte holds its number.
    Bytes wide(0x40, 0xEE);
    ASSERT_EQ(Dovel_ReadRom(kPort, wide.data(), 5 * 0x4000 - 0x20, 0x40), 0);
    EXPECT_EQ(wide[0x20], 5);
}

// In RAM banking mode the ROM bank selection's write at 0x4000 moves the RAM bank: a RAM transfer after it must
// select its bank again instead of trusting the remembered one.
TEST_F(BrelAccessTest, ARomBankSelectionForgetsTheRamBank) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    u8 byte = 0;
    ASSERT_EQ(Dovel_MbcRead(kPort, &byte, 0x4000, 1), 0);
    EXPECT_EQ(byte, mSave[0x4000]);
    ASSERT_EQ(Dovel_SelectRomBank(kPort, 5), 0);
    EXPECT_EQ(gBrelAccess.D_800AB040[kPort], 0xFF);
    // Address 0x4001 is offset 1 of bank 2 and holds 0xA5. The same offset in bank 0 holds 1, so a
    // read from the wrong bank cannot pass.
    ASSERT_EQ(Dovel_MbcRead(kPort, &byte, 0x4001, 1), 0);
    EXPECT_EQ(byte, mSave[0x4001]);
}

TEST_F(BrelAccessTest, ProbingTagsOnceAndChecksTheTag) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    // Passing 0 powers the port off again, so the next probe has to initialise it and reports 0 in
    // its flag.
    ASSERT_EQ(TobikPlayer_IsBrelInserted(kPort, 0), 1);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[kPort], 0);
    u8 flag = 0xEE;
    u8 tag[BREL_TAG_BYTES];
    ASSERT_EQ(TobikPlayer_ProbeBrel(kPort, &flag, tag), 1);
    EXPECT_EQ(flag, 0);
    Bytes ram = Port::Dovel::RamForTesting(kPort);
    EXPECT_EQ(Bytes(ram.begin(), ram.begin() + 32), Bytes(tag, tag + 32));
    EXPECT_EQ(TobikPlayer_VerifyBrelStillInserted(kPort, tag), 1);
    // Already initialised: no new tag.
    u8 other[BREL_TAG_BYTES] = {};
    ASSERT_EQ(TobikPlayer_ProbeBrel(kPort, &flag, other), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Port::Dovel::RamForTesting(kPort), ram);
    // One changed bit is enough for the check to answer 0, and it does so without a fatal call.
    tag[3] ^= 1;
    EXPECT_EQ(TobikPlayer_VerifyBrelStillInserted(kPort, tag), 0);
    EXPECT_TRUE(sFatal.empty());
}

// A cartridge that fails the check gets no tag, yet counts as initialised until the access that probed it ends
// and powers it off again.
TEST_F(BrelAccessTest, AFailedCheckWritesNoTagAndStillSetsTheFlag) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    ASSERT_EQ(TobikPlayer_IsBrelInserted(kPort, 0), 1);
    const Bytes ram = Port::Dovel::RamForTesting(kPort);
    Port::Dovel::SetNotReadyForTesting(kPort, true);
    u8 flag = 0xEE;
    u8 tag[BREL_TAG_BYTES] = {};
    EXPECT_EQ(TobikPlayer_ProbeBrel(kPort, &flag, tag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[kPort], 1);
    EXPECT_EQ(Port::Dovel::RamForTesting(kPort), ram) << "no tag written";
    // The flag from the failed probe is 0, so this call turns the port off. It still answers 1:
    // the cartridge is there even though its check failed.
    EXPECT_EQ(TobikPlayer_IsBrelInserted(kPort, flag), 1);
    EXPECT_EQ(gBrelAccess.D_800AB1F0[kPort], 0);
    EXPECT_TRUE(sFatal.empty()) << "the caller decides what a failed check means";
}

TEST_F(BrelAccessTest, AWatchedPortWithoutAccessoryFailsOnce) {
    ASSERT_NE(TobikPlayer_ScanBrels(), 0);
    // Port index 0 has no accessory and port index 1 has one, so only the first can fail. The
    // return value is the mask that was set before, here none.
    EXPECT_EQ(TobikPlayer_SetPollMask(0x1 | 0x2), 0);
    for (int i = 0; i < 8; ++i) {
        TobikPlayer_WatchBrels();
    }
    ASSERT_EQ(sFatal.size(), 1u);
    EXPECT_EQ(sFatal[0], std::make_pair(0, static_cast<s32>(BREL_FAIL_ACCESSORY)));
    EXPECT_EQ(gBrelAccess.D_800AB1F8, 1);
    // With D_800AB1F8 already at 1, this call adds no second report.
    func_8000B340_jp();
    EXPECT_EQ(sFatal.size(), 1u);
}

} // namespace
