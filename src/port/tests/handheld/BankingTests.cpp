/*
 * Drives the core's cartridge banking through plain memory reads and writes and checks which ROM
 * and RAM banks end up mapped. Banking builds a cartridge of a given type and size, and two
 * parameterised suites replay register writes on it in order. BankLoading marks banks as absent
 * and installs a fake loader through the core's seams, to cover loads that succeed, fail, are in
 * progress or are not needed.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include <cstring>
#include <string>

namespace {

using namespace Fakes::Tobik;
using Port::TobikCore::Read;
using Port::TobikCore::Write;

constexpr u8 kMbc1 = 0x01;
constexpr u8 kMbc3 = 0x13;
constexpr u8 kMbc5 = 0x19;

class Banking : public TobikCoreTest {
protected:
    // ROM and RAM are replaced before Reset(), since assigning them can move their buffers. An
    // sramSize of 0 makes a cartridge without RAM.
    void Cartridge(u8 type, u32 banks, u32 sramSize = 0x8000) {
        mRom = MakeRom({}, banks, type);
        mSram.assign(sramSize, 0);
        Reset();
    }
    // The bank mapped at 0x4000, by the number each bank carries in its first two bytes.
    u32 MappedBank() { return Read(0x4000) | (Read(0x4001) << 8); }
};

struct BankWrite {
    const char* name;
    u8 type;
    u32 banks;
    // Address and value pairs, applied in this order to a freshly reset cartridge.
    std::vector<std::pair<u16, u8>> writes;
    u32 bank;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BankWrite; without it a failure would print the struct's raw bytes.
void PrintTo(const BankWrite& test, std::ostream* os) {
    *os << test.name;
}

class RomBankSelect : public Banking, public ::testing::WithParamInterface<BankWrite> {};

TEST_P(RomBankSelect, MapsTheBank) {
    const BankWrite& test = GetParam();
    Cartridge(test.type, test.banks);
    for (const auto& [address, value] : test.writes) {
        Write(address, value);
    }
    // The register and the bytes seen at 0x4000 are checked apart, as the number could be right
    // while the wrong bank is mapped.
    EXPECT_EQ(G().romBank, test.bank);
    EXPECT_EQ(MappedBank(), test.bank);
}

// MBC1 keeps five low bits (0xE5 gives 5) and puts the upper bits above them: 2 and 3 give 2 * 32
// + 3 = 0x43. A low part of 0 becomes 1 even with upper bits set, so 1 and 0 give 0x21. Numbers
// past the end wrap by the bank count: 0x25 is 37, and 37 mod 32 is 5. MBC5 takes its ninth bit
// from 0x3000 and allows bank 0. Test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tobik, RomBankSelect,
    ::testing::Values(BankWrite{"Mbc1ZeroIsOne", kMbc1, 8, {{0x2000, 0x00}}, 1},
                      BankWrite{"Mbc1One", kMbc1, 8, {{0x2000, 0x01}}, 1},
                      BankWrite{"Mbc1LowFiveBits", kMbc1, 64, {{0x2000, 0xE5}}, 5},
                      BankWrite{"Mbc1UpperBits", kMbc1, 128, {{0x2000, 0x03}, {0x4000, 0x02}}, 0x43},
                      BankWrite{"Mbc1UpperBitsThenLow", kMbc1, 128, {{0x4000, 0x01}, {0x2000, 0x00}}, 0x21},
                      BankWrite{"Mbc1PastTheEndWraps", kMbc1, 4, {{0x2000, 0x06}}, 2},
                      BankWrite{"Mbc3ZeroIsOne", kMbc3, 8, {{0x2000, 0x00}}, 1},
                      BankWrite{"Mbc3One", kMbc3, 8, {{0x2000, 0x01}}, 1},
                      BankWrite{"Mbc3SevenBits", kMbc3, 128, {{0x2000, 0xFF}}, 0x7F},
                      BankWrite{"Mbc3PastTheEndWraps", kMbc3, 32, {{0x3FFF, 0x25}}, 5},
                      BankWrite{"Mbc5ZeroIsZero", kMbc5, 8, {{0x2000, 0x00}}, 0},
                      BankWrite{"Mbc5EightBits", kMbc5, 256, {{0x2FFF, 0xC3}}, 0xC3},
                      BankWrite{"Mbc5NinthBit", kMbc5, 512, {{0x2000, 0x04}, {0x3000, 0x01}}, 0x104},
                      BankWrite{"Mbc5PastTheEndWraps", kMbc5, 4, {{0x2000, 0x07}}, 3},
                      BankWrite{"NoControllerIgnoresBankWrites", 0x00, 4, {{0x2000, 0x03}}, 1},
                      BankWrite{"UnknownTypeHasNoController", 0x05, 4, {{0x2000, 0x03}}, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Banking, ControllerIsDetectedOnTheFirstWriteBelow8000) {
    Cartridge(kMbc3, 4);
    // -1 means not yet detected; the reset alone does not settle the controller type.
    EXPECT_EQ(G().mbc, -1);
    Write(0x7FFF, 0);
    EXPECT_EQ(G().mbc, 3);
}

TEST_F(Banking, BatteryRamReadsFFUntilEnabled) {
    Cartridge(kMbc1, 4, 0x2000);
    mSram[0x10] = 0x5A;
    EXPECT_EQ(Read(0xA010), 0xFF);
    Write(0xA011, 0x77);
    EXPECT_EQ(mSram[0x11], 0x00);
    // The low nibble 0xA enables the RAM; the upper bits do not count. The write to 0xA011 above
    // was dropped, not kept for later.
    Write(0x0000, 0x1A);
    EXPECT_EQ(Read(0xA010), 0x5A);
    Write(0x1FFF, 0x00);
    EXPECT_EQ(Read(0xA010), 0xFF);
}

TEST_F(Banking, BatteryRamWriteMarksItsBlockChanged) {
    Cartridge(kMbc5, 4, 0x8000);
    Write(0x0000, 0x0A);
    Write(0x4000, 0x02);
    Write(0xA345, 0x99);
    // RAM banks are 0x2000 bytes, so 0xA345 in bank 2 is offset 0x4345. States cover 256 bytes
    // each, which makes it block 0x43; block 0 must stay as it was.
    EXPECT_EQ(mSram[2 * 0x2000 + 0x345], 0x99);
    EXPECT_EQ(Block().blockState[(2 * 0x2000 + 0x345) >> 8], kTobikBlockChanged);
    EXPECT_EQ(Block().blockState[0], 0xFF);
    EXPECT_EQ(Read(0xA345), 0x99);
}

TEST_F(Banking, CartridgeWithoutRamReadsFFEvenWhenEnabled) {
    Cartridge(kMbc5, 4, 0);
    Write(0x0000, 0x0A);
    Write(0x4000, 0x03);
    Write(0xBFFF, 0x12);
    EXPECT_EQ(Read(0xBFFF), 0xFF);
    // With no RAM there is no bank to wrap to, so selecting 3 leaves the number at 0.
    EXPECT_EQ(G().ramBank, 0u);
}

struct RamBankCase {
    const char* name;
    u8 type;
    std::vector<std::pair<u16, u8>> writes;
    u32 ramBank;
    u32 romBank;
};

void PrintTo(const RamBankCase& test, std::ostream* os) {
    *os << test.name;
}

class RamBankSelect : public Banking, public ::testing::WithParamInterface<RamBankCase> {};

TEST_P(RamBankSelect, MapsTheBank) {
    Cartridge(GetParam().type, 128, 0x8000);
    for (const auto& [address, value] : GetParam().writes) {
        Write(address, value);
    }
    EXPECT_EQ(G().ramBank, GetParam().ramBank);
    EXPECT_EQ(G().romBank, GetParam().romBank);
}

// 0x8000 bytes are four RAM banks, so 0x0E wraps to 14 mod 4 = 2. On MBC1 the same write of 2 to
// 0x4000 picks RAM bank 2 in mode one, but ROM bank 2 * 32 + 1 = 0x41 in mode zero. An MBC3 value
// of 8 leaves the earlier RAM bank selected.
INSTANTIATE_TEST_SUITE_P(
    Tobik, RamBankSelect,
    ::testing::Values(RamBankCase{"Mbc1ModeOne", kMbc1, {{0x6000, 0x01}, {0x4000, 0x02}}, 2, 1},
                      RamBankCase{"Mbc1ModeZeroSelectsRomBits", kMbc1, {{0x4000, 0x02}}, 0, 0x41},
                      RamBankCase{"Mbc3", kMbc3, {{0x4000, 0x03}}, 3, 1},
                      RamBankCase{"Mbc3ClockRegistersIgnored", kMbc3, {{0x4000, 0x02}, {0x4000, 0x08}}, 2, 1},
                      RamBankCase{"Mbc5FourBitsWrapToTheRam", kMbc5, {{0x4000, 0x0E}}, 2, 1},
                      RamBankCase{"Mbc5UpperRangeIgnored", kMbc5, {{0x6000, 0x01}, {0x4000, 0x01}}, 1, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A loader that records what the core asks for and answers as told.
struct FakeLoader {
    std::vector<u8> requests;
    s32 answer = 0;
    // Not owned. Streaming() or the test must set it before a bank is selected, as the hooks write
    // through it.
    TobikEmuMemory* block = nullptr;
    int busySpins = 0;
    int spins = 0;
};

class BankLoading : public Banking {
protected:
    void SetUp() override {
        Banking::SetUp();
        TobikCoreSeams seams;
        seams.context = &mLoader;
        seams.requestBankLoad = [](void* context, u8 id) -> s32 {
            auto& loader = *static_cast<FakeLoader*>(context);
            loader.requests.push_back(id);
            // An answer of 0 marks the bank as loaded, so selecting it again asks for nothing. The
            // mask strips the RAM flag: id 0x82 clears sramState[2].
            if (loader.answer == 0) {
                (id & kTobikRamBankId ? loader.block->sramState : loader.block->bankState)[id & 0x7F] = 0;
            }
            return loader.answer;
        };
        seams.ioBusy = [](void* context) -> int {
            return static_cast<FakeLoader*>(context)->spins < static_cast<FakeLoader*>(context)->busySpins;
        };
        seams.ioSpin = [](void* context) {
            auto& loader = *static_cast<FakeLoader*>(context);
            // The last busy spin completes the load, for ROM bank 2 only. With busySpins at 0 this
            // never matches.
            if (++loader.spins == loader.busySpins) {
                loader.block->bankState[2] = kTobikBankPresent;
            }
        };
        Port_TobikCoreSetSeams(seams);
    }
    void Streaming(const std::vector<u8>& program) {
        mRom = MakeRom(program, 8, kMbc5);
        mSram.assign(0x8000, 0);
        Reset();
        std::memset(Block().bankState, kTobikBankAbsent, sizeof(Block().bankState));
        std::memset(Block().sramState, kTobikBankAbsent, sizeof(Block().sramState));
        // Only the banks mapped after a reset are present: ROM banks 0 and 1 and RAM bank 0. Any
        // other selection has to go through the loader.
        Block().bankState[0] = Block().bankState[1] = Block().sramState[0] = kTobikBankPresent;
        mLoader.block = &Block();
    }
    FakeLoader mLoader;
};

TEST_F(BankLoading, AbsentBankIsLoadedWhenSelected) {
    Streaming({});
    Write(0x2000, 3);
    Write(0x4000, 2);
    EXPECT_EQ(mLoader.requests, (std::vector<u8>{0x03, 0x82}));
    EXPECT_FALSE(G().error);
    Write(0x2000, 3);
    EXPECT_EQ(mLoader.requests.size(), 2u);
}

TEST_F(BankLoading, FailedLoadEndsTheCallAfterTheSwitchingInstruction) {
    // The program starts at 0x100, and the load and the store take five bytes, so the failed
    // switch stops at 0x105, before INC A. The last instruction jumps to itself and uses up the
    // rest of the second run.
    Streaming({Op::LD_A_N, 0x05, Op::LD_NN_A, 0x00, 0x20, Op::INC_A, Op::JR, 0xFE});
    mLoader.answer = -1;
    u16 pc = 0x100;
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunBankError);
    EXPECT_EQ(pc, 0x105);
    // The bank number changes even though its load failed.
    EXPECT_EQ(G().romBank, 5u);
    EXPECT_EQ(G().frameCycles, 8u + 16u);
    // The core stays consistent: a further call goes on with the following instruction.
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunFrame);
    EXPECT_EQ(G().a, 0x06);
}

TEST_F(BankLoading, LoadInProgressIsWaitedForWhileTheIoSideIsBusy) {
    Streaming({});
    // State 2 stands for a load already under way, so the core waits and sends no second request.
    Block().bankState[2] = 2;
    mLoader.busySpins = 3;
    Write(0x2000, 2);
    EXPECT_EQ(mLoader.spins, 3);
    EXPECT_TRUE(mLoader.requests.empty());
    EXPECT_FALSE(G().error);
}

TEST_F(BankLoading, LoadInProgressWithAnIdleIoSideIsAnError) {
    Streaming({});
    // State 3 also counts as under way, but busySpins is 0, so the I/O side reports idle and
    // waiting could never end.
    Block().bankState[2] = 3;
    Write(0x2000, 2);
    EXPECT_TRUE(G().error);
    EXPECT_EQ(mLoader.spins, 0);
}

TEST_F(BankLoading, BanksPastTheStateTableCountAsPresent) {
    mRom = MakeRom({}, 128, kMbc5);
    Reset();
    std::memset(Block().bankState, kTobikBankAbsent, sizeof(Block().bankState));
    mLoader.block = &Block();
    Write(0x2000, 100);
    EXPECT_TRUE(mLoader.requests.empty());
    EXPECT_EQ(MappedBank(), 100u);
    // Bank 63 still has an entry in the state table, so its absence is noticed, unlike that of
    // bank 100.
    Write(0x2000, 63);
    EXPECT_EQ(mLoader.requests, std::vector<u8>{63});
}

// Built on Banking and not BankLoading, so the fake loader is not installed.
TEST_F(Banking, NoLoaderMeansAnAbsentBankIsAnError) {
    Cartridge(kMbc5, 8);
    Block().bankState[4] = kTobikBankAbsent;
    Write(0x2000, 4);
    EXPECT_TRUE(G().error);
}

} // namespace
