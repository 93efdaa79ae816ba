/*
 * Checks the memory side of the emulated core: the state a reset leaves, the address map behind
 * Read and Write, what I/O registers store and read back, and the sound writes handed to a
 * callback. Tests bring the core up first, then often plant values straight into G().mem or
 * G().io, past the rules Write applies, and look at the result through the accessor under test.
 * SoundQueue installs its recording callback before any reset, so that the writes the reset itself
 * makes are caught too.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include "fakes/LogCapture.h"

#include <cstring>
#include <tuple>

namespace {

using namespace Fakes::Tobik;
using Port::TobikCore::Read;
using Port::TobikCore::ReadIo;
using Port::TobikCore::Write;

TEST_F(TobikCoreTest, ResetSetsTheStateAfterBoot) {
    Load({});
    const TobikCoreState& g = Port_TobikCoreState();
    EXPECT_EQ(std::tuple(g.a, g.f, g.b, g.c, g.d, g.e, g.h, g.l),
              std::tuple(0x01, 0x00, 0x00, 0x14, 0x00, 0x00, 0xC0, 0x60));
    EXPECT_EQ(g.sp, 0xFFFE);
    EXPECT_EQ(g.pc, 0x0100);
    EXPECT_EQ(g.mbc, -1);
    EXPECT_EQ(g.romBank, 1u);
    EXPECT_EQ(g.lastP1, 0x30);
    EXPECT_EQ(g.vexaPlayers, 1);
    EXPECT_EQ(g.io[0x40], 0x91);
    EXPECT_EQ(g.io[0x41], 0x85);
    EXPECT_EQ(g.io[0x47], 0xFC);
    EXPECT_EQ(g.io[0x25], 0xF3);
    EXPECT_EQ(Block().vars.speedFactor, 1);
    // Compared as bytes, high byte first, so the result does not depend on the host's byte order:
    // the first entry is the word 0xFFF4, the second 0xAE24.
    const u8* palettes = reinterpret_cast<const u8*>(Block().tobikPalettes);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(0, std::memcmp(palettes + p * 8, "\xFF\xF4\xAE\x24\x54\x50\x02\x40", 8));
    }
    for (u8 state : Block().blockState) {
        ASSERT_EQ(state, 0xFF);
    }
}

TEST_F(TobikCoreTest, ResetClearsVideoRamButNotWorkRam) {
    // The marks must be in memory before the reset runs, so the block is made here and the reset
    // called directly instead of through Load.
    mMem = std::make_unique<TobikEmuMemory>();
    mMem->addressSpace[0x8123] = 7;
    mMem->addressSpace[0xC123] = 9;
    Port_TobikCoreReset(mMem->addressSpace, mRom.data(), static_cast<u32>(mRom.size()), nullptr, 0);
    EXPECT_EQ(mMem->addressSpace[0x8123], 0);
    EXPECT_EQ(mMem->addressSpace[0xC123], 9);
}

struct BufferCase {
    u32 romSize;
    u32 sramSize;
    bool accepted;
};

void PrintTo(const BufferCase& test, std::ostream* os) {
    *os << "ROM " << test.romSize << ", RAM " << test.sramSize;
}

class ResetBuffers : public TobikCoreTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(ResetBuffers, RefusesSizesThatAreNotWholeBanks) {
    const BufferCase& test = GetParam();
    // A ROM of zeros is all NOPs. The first frame needs 144 x 456 / 4 = 16416 of them from 0x0100,
    // so an accepted ROM stops at 0x4120, well inside its 0x8000 bytes, and returns a normal
    // frame.
    mRom.assign(test.romSize, 0);
    mSram.assign(test.sramSize, 0);
    Fakes::LogCapture log;
    Reset();
    EXPECT_EQ(log.Contains("Tobik core: refused"), !test.accepted) << log.Text();
    EXPECT_EQ(RunFrame(), test.accepted ? kTobikRunFrame : kTobikRunNotReset);
}

INSTANTIATE_TEST_SUITE_P(Tobik, ResetBuffers,
                         ::testing::Values(BufferCase{0x8000, 0, true}, BufferCase{0x8000, 0x8000, true},
                                           BufferCase{0x200000, 0x2000, true}, BufferCase{0, 0, false},
                                           BufferCase{0x4000, 0, false}, BufferCase{0x9000, 0, false},
                                           BufferCase{0x8000, 0x800, false}, BufferCase{0x8000, 0x10000, false}));

TEST_F(TobikCoreTest, EchoRamMirrorsWorkRam) {
    Load({});
    // The echo lies 0x2000 above work RAM, and its last byte 0xFDFF is 0xDDFF. One pair is written
    // through the echo, the other through work RAM, so both directions are covered.
    Write(0xE123, 0x42);
    EXPECT_EQ(Read(0xC123), 0x42);
    Write(0xDDFF, 0x17);
    EXPECT_EQ(Read(0xFDFF), 0x17);
}

TEST_F(TobikCoreTest, UnusableAreaReadsFFAndIgnoresWrites) {
    Load({});
    Write(0xFEA0, 0x12);
    Write(0xFEFF, 0x34);
    EXPECT_EQ(Read(0xFEA0), 0xFF);
    EXPECT_EQ(Read(0xFEFF), 0xFF);
    // The backing bytes are still 0, so the 0xFF is made by the read and the writes were really
    // dropped. 0xFE9F below is the last OAM byte, just before the range.
    EXPECT_EQ(G().mem[0xFEA0], 0);
    EXPECT_EQ(G().mem[0xFEFF], 0);
    Write(0xFE9F, 0x56);
    EXPECT_EQ(Read(0xFE9F), 0x56);
}

struct IoReadCase {
    u8 index;
    u8 stored;
    u8 read;
};

void PrintTo(const IoReadCase& test, std::ostream* os) {
    *os << "FF" << std::hex << int(test.index) << " holding " << int(test.stored);
}

class IoReads : public TobikCoreTest, public ::testing::WithParamInterface<IoReadCase> {};

TEST_P(IoReads, AddTheUnusedBits) {
    Load({});
    // Stored directly so that no write mask interferes. The read ORs in the unused bits: 0x07
    // holding 0x01 gives 0x01 | 0xF8 = 0xF9, while 0x7F holding 0x12 reads as 0xFF altogether.
    G().io[GetParam().index] = GetParam().stored;
    EXPECT_EQ(ReadIo(GetParam().index), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Tobik, IoReads,
    ::testing::Values(IoReadCase{0x02, 0x00, 0x7E}, IoReadCase{0x07, 0x01, 0xF9}, IoReadCase{0x0F, 0x01, 0xE1},
                      IoReadCase{0x41, 0x05, 0x85}, IoReadCase{0x4C, 0x00, 0xFF}, IoReadCase{0x7F, 0x12, 0xFF},
                      IoReadCase{0x10, 0x00, 0x80}, IoReadCase{0x11, 0x00, 0x3F}, IoReadCase{0x13, 0x00, 0xFF},
                      IoReadCase{0x1A, 0x00, 0x7F}, IoReadCase{0x1C, 0x00, 0x9F}, IoReadCase{0x22, 0x5A, 0x5A},
                      IoReadCase{0x2F, 0x00, 0xFF}, IoReadCase{0x30, 0x12, 0x12}, IoReadCase{0x26, 0x80, 0xF0},
                      IoReadCase{0x43, 0x12, 0x12}, IoReadCase{0x44, 0x99, 0x99}));

TEST_F(TobikCoreTest, Nr52ReadsTheSoundUnit) {
    Load({});
    TobikCoreSeams seams;
    // The callback's value still gets the unused bits: 0x83 | 0x70 = 0xF3.
    seams.soundNr52 = [](void*) -> u8 { return 0x83; };
    Port_TobikCoreSetSeams(seams);
    EXPECT_EQ(ReadIo(0x26), 0xF3);
}

TEST_F(TobikCoreTest, IoWritesKeepWhatTheRegisterHolds) {
    Load({});
    Write(0xFF0F, 0xFF);
    EXPECT_EQ(G().io[0x0F], 0x1F);
    G().io[0x44] = 0x20;
    Write(0xFF44, 0x55);
    EXPECT_EQ(G().io[0x44], 0x20);
    // Bits 3 to 6 come from the write and the low three are kept: (0xFF & 0x78) | 0x07 = 0x7F, so
    // bit 7 is not stored either.
    G().io[0x41] = 0x07;
    Write(0xFF41, 0xFF);
    EXPECT_EQ(G().io[0x41], 0x7F);
    Write(0xFF41, 0x02); // the mode and coincidence bits stay the picture unit's
    EXPECT_EQ(G().io[0x41], 0x07);
    Write(0xFF04, 0x55);
    EXPECT_EQ(G().io[0x04], 0x00);
    EXPECT_EQ(G().divCounter, 0u);
}

TEST_F(TobikCoreTest, DisplayOffResetsLineAndMode) {
    Load({});
    G().io[0x44] = 77;
    // 0x4B loses its two mode bits and becomes 0x48; the interrupt enables in bits 3 and 6 must
    // survive the switch-off.
    G().io[0x41] = 0x4B;
    G().dot = 300;
    Write(0xFF40, 0x11);
    EXPECT_EQ(G().io[0x44], 0);
    EXPECT_EQ(G().io[0x41], 0x48);
    EXPECT_EQ(G().dot, 0u);
    EXPECT_EQ(G().io[0x40], 0x11);
}

TEST_F(TobikCoreTest, DmaCopiesOneHundredSixtyBytesToOam) {
    Load({});
    for (int i = 0; i < 0xA0; i++) {
        G().mem[0xC100 + i] = static_cast<u8>(i + 1);
    }
    // The copy is complete when Write returns, since no cycles run before the check.
    Write(0xFF46, 0xC1);
    for (int i = 0; i < 0xA0; i++) {
        ASSERT_EQ(G().mem[0xFE00 + i], i + 1);
    }
    EXPECT_EQ(G().io[0x46], 0xC1);
    // From the top of the map the copy reads through the I/O page and wraps nowhere outside it.
    Write(0xFF46, 0xFF);
    EXPECT_EQ(G().mem[0xFE00], ReadIo(0x00));
}

struct SoundWrite {
    u16 address;
    u8 value;
    u16 time;
    bool operator==(const SoundWrite&) const = default;
};

class SoundQueue : public TobikCoreTest {
protected:
    void SetUp() override {
        // The callback is in place before a test calls Load, which is what lets
        // ResetQueuesThePowerUpWrites see the reset's own writes. The context pointer leads back
        // to mWrites.
        TobikCoreTest::SetUp();
        TobikCoreSeams seams;
        seams.context = &mWrites;
        seams.queueSoundWrite = [](void* context, u16 address, u8 value, u16 time) {
            static_cast<std::vector<SoundWrite>*>(context)->push_back({address, value, time});
        };
        Port_TobikCoreSetSeams(seams);
    }
    std::vector<SoundWrite> mWrites;
};

TEST_F(SoundQueue, ResetQueuesThePowerUpWrites) {
    Load({});
    EXPECT_EQ(mWrites,
              (std::vector<SoundWrite>{{0xFF26, 0x00, 0}, {0xFF26, 0x8F, 16}, {0xFF24, 0x77, 32}, {0xFF25, 0xFF, 48}}));
}

TEST_F(SoundQueue, WritesAreStampedWithTheFrameTime) {
    Load({});
    mWrites.clear();
    // Cycles become sound time at 14 / 57: 35112 x 14 / 57 = 8624.
    G().frameCycles = 35112; // half a frame: 8624 units
    Write(0xFF12, 0xF3);
    // The base is added before the division by the speed factor: (8624 + 100) / 2 = 4362, not 8624
    // / 2 + 100 = 4412.
    Block().vars.soundTimeBase = 100;
    Block().vars.speedFactor = 2;
    Write(0xFF30, 0x01);
    // A factor of 0 counts as 1 instead of dividing by zero, and the sum 70000 + 8624 = 78624
    // wraps to 16 bits, giving 13088.
    Block().vars.speedFactor = 0;
    Block().vars.soundTimeBase = 70000;
    Write(0xFF26, 0x80);
    EXPECT_EQ(mWrites, (std::vector<SoundWrite>{
                           {0xFF12, 0xF3, 8624}, {0xFF30, 0x01, 4362}, {0xFF26, 0x80, static_cast<u16>(78624)}}));
    EXPECT_EQ(G().io[0x12], 0xF3);
}

TEST_F(SoundQueue, StampUsesTheCyclesBeforeTheWritingInstruction) {
    Load({Op::NOP, Op::LD_A_N, 0x77, Op::LDH_N_A, 0x24});
    mWrites.clear();
    G().frameCycles = 0;
    // NOP and LD take 4 + 8 cycles. Had the LDH's own 12 been counted, the stamp would be 24 x 14
    // / 57 = 5.
    for (int i = 0; i < 3; i++) {
        Port::TobikCore::Step();
    }
    // 12 cycles before the LDH: 12 x 14 / 57 = 2.
    ASSERT_EQ(mWrites.size(), 1u);
    EXPECT_EQ(mWrites[0], (SoundWrite{0xFF24, 0x77, 2}));
}

} // namespace
