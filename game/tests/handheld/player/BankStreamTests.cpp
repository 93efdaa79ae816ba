#include "PlayerLinkFixture.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayerLinkTest;

// Steps the background stream as the frame loop does, once per frame, until it is over or `frames` have passed.
void StreamTestToTheEnd(int frames = 200) {
    DovelChannel* ch = Dovel_Channel(0);
    for (int frame = 0; frame < frames && Dovel_IoFlags()->streamState != 0 && ch->error == 0; ++frame) {
        Dovel_QueueNextBankLoad(ch);
        Dovel_WaitIdle();
    }
}

class BankStream : public PlayerLink {
protected:
    // A cartridge whose program switches to ROM bank 20 at once (LD A,20; LD (0x2000),A; JR -2).
    void PutStreamedCartridge(bool badGlobalSum = false, std::vector<uint8_t> extraIds = {}) {
        Bytes rom = GameCartridge("STREAMGAME");
        const uint8_t program[] = {0x3E, 0x14, 0xEA, 0x00, 0x20, 0x18, 0xFE};
        std::copy(std::begin(program), std::end(program), rom.begin() + 0x100);
        FixChecksums(rom);
        if (badGlobalSum) {
            rom[0x14F] ^= 0x01;
        }
        PutCartridge(rom, PatternSave());
        std::vector<uint8_t> ids = WholeCartridgeIds(rom);
        // A list holds 37 entries at most: extra ids take the place of the last battery-RAM banks.
        ids.resize(ids.size() - extraIds.size());
        ids.insert(ids.begin() + 3, extraIds.begin(), extraIds.end());
        PutBankList(BankList(rom, ids));
    }
};

TEST_F(BankStream, StartsOnBankZeroAndStreamsTheRestUntilTheSumMatches) {
    PutStreamedCartridge();
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        DovelChannel* ch = Dovel_Channel(0);
        EXPECT_NE(ch->bankList, nullptr);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 1);
        EXPECT_EQ(gTobikEmu.mem->bankState[0], kTobikBankPresent);
        EXPECT_EQ(gTobikEmu.mem->bankState[1], kTobikBankAbsent);
        EXPECT_EQ(gTobikEmu.tobikPc, 0x0000);
        EXPECT_EQ(Bytes(gTobikEmu.rom, gTobikEmu.rom + TOBIK_BOOT_STUB_BYTES), BootStub())
            << "the boot stub sits in front of the cartridge's own bytes";

        StreamTestToTheEnd();
        EXPECT_EQ(ch->error, 0);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 0);
        EXPECT_EQ(ch->status & DOVEL_STATUS_POWERED, 0) << "the accessory goes off once the stream is over";
        for (int bank = 0; bank < 32; ++bank) {
            EXPECT_EQ(gTobikEmu.mem->bankState[bank], kTobikBankPresent) << bank;
        }
        const Bytes rom = Rom();
        ASSERT_EQ(rom.size(), mRom.size()) << "a cartridge of ROM size code 4 is 512 KiB";
        EXPECT_TRUE(std::equal(rom.begin() + TOBIK_BOOT_STUB_BYTES, rom.end(), mRom.begin() + TOBIK_BOOT_STUB_BYTES));

        gTobikEmu.tobikPc = 0x0100;
        EXPECT_EQ(TobikEmu_StepBoot(), 1);
        EXPECT_EQ(Rom(), mRom) << "the cartridge's first bytes come back when the stub is done";
        EXPECT_EQ(TobikEmu_StepBoot(), 0);
    });
}

TEST_F(BankStream, ABankTheStreamHasNotReachedLoadsWhenTheProgramSwitchesToIt) {
    PutStreamedCartridge();
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        ASSERT_EQ(gTobikEmu.mem->bankState[20], kTobikBankAbsent);
        gTobikEmu.tobikPc = 0x0100; // the stub is done: the program's own bytes are back
        ASSERT_EQ(TobikEmu_StepBoot(), 1);
        EXPECT_EQ(Port_TobikCoreRun(&gTobikEmu.tobikPc, 0), kTobikRunFrame);
        EXPECT_EQ(gTobikEmu.mem->bankState[20], kTobikBankPresent);
        EXPECT_EQ(gTobikEmu.mem->bankState[19], kTobikBankAbsent);
        const Bytes rom = Rom();
        EXPECT_TRUE(std::equal(rom.begin() + 20 * 0x4000, rom.begin() + 21 * 0x4000, mRom.begin() + 20 * 0x4000));

        // The stream skips the bank it finds present, and the sum still adds up.
        StreamTestToTheEnd();
        EXPECT_EQ(Dovel_Channel(0)->error, 0);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 0);
    });
}

TEST_F(BankStream, AnOnDemandLoadOutsideTheListFails) {
    PutStreamedCartridge();
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        EXPECT_EQ(Dovel_RequestBankLoad(0, 40), -1) << "bank 40 is in no list of a 512 KiB cartridge";
        EXPECT_EQ(Dovel_RequestBankLoad(0, 5), 0);
        EXPECT_EQ(Dovel_RequestBankLoad(0, 5), 0) << "a present bank needs nothing";
        StreamTestToTheEnd();
        EXPECT_EQ(Dovel_RequestBankLoad(0, 6), -2) << "no streaming any more";
    });
}

TEST_F(BankStream, ABadEndOfStreamSumPutsTheChannelInErrorTwo) {
    PutStreamedCartridge(true);
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        StreamTestToTheEnd();
        EXPECT_EQ(Dovel_Channel(0)->error, 2);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 1);
        EXPECT_EQ(Dovel_CheckConnectionBlocking(), -1);
    });
}

// A streamed cartridge left before its boot finished must not hand its saved first bytes to the next cartridge,
// which is copied whole and starts on its own bytes.
TEST_F(BankStream, AnUnfinishedBootDoesNotCarryOverToTheNextCartridge) {
    PutStreamedCartridge();
    Bytes next = GameCartridge("STREAMGAME", 4, 0, 2); // version 2: no bank list
    std::fill(next.begin() + 0x150, next.begin() + 0x4000, 0x00);
    FixChecksums(next);
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        ASSERT_NE(Dovel_Channel(0)->bankList, nullptr);
        Dovel_StopIoThread(1);
        Port::Dovel::Reset();
        WriteBytes(mFolder.File("cart.rom"), next);
        Dovel_StartIoThread(12, 18, nullptr);
        ASSERT_EQ(Load(&exitCode), 0);
        ASSERT_EQ(Dovel_Channel(0)->bankList, nullptr);
        gTobikEmu.tobikPc = 0x0100;
        EXPECT_EQ(TobikEmu_StepBoot(), 0);
        EXPECT_EQ(Rom(), next);
    });
}

// List ids carry a bank number in bits 0-6, but only 64 ROM banks have a state and the battery RAM has four banks:
// ids past them are skipped with a log line instead of marking a neighbour's state or loading past the buffer.
TEST_F(BankStream, ListIdsPastTheBanksThereAreSkippedWithALogLine) {
    PutStreamedCartridge(false, {0x45, 0x86});
    Fakes::LogCapture log;
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        StreamTestToTheEnd();
        EXPECT_EQ(Dovel_Channel(0)->error, 0);
        EXPECT_EQ(gTobikEmu.mem->sramState[5], kTobikBankAbsent) << "ROM id 69 would land here";
        EXPECT_EQ(gTobikEmu.mem->sramState[6], kTobikBankAbsent);
        EXPECT_EQ(Dovel_RequestBankLoad(0, 0x86), -2);
    });
    EXPECT_TRUE(log.Contains("ROM bank 69, which does not exist")) << log.Text();
    EXPECT_TRUE(log.Contains("battery-RAM bank 6, which does not exist")) << log.Text();
}

} // namespace
