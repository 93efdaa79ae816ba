#include "PlayerLinkFixture.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace PlayerLinkTest;

class SaveWriteBack : public PlayerLink {
protected:
    void SetUp() override {
        PlayerLink::SetUp();
        PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    }
    // The program changes one byte of battery RAM, as the core marks it.
    static void Change(u32 address, u8 value) {
        gTobikEmu.sram[address] = value;
        gTobikEmu.mem->blockState[address >> 8] = kTobikBlockChanged;
    }
    static u8 CartridgeByte(u32 address) { return Port::Dovel::RamForTesting(0)[address]; }
    void LoadWhole() {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
    }
    // Runs one request of the channel over `bytes` at `address` and waits for it.
    static void Transfer(DovelChannel* ch, u8 request, Bytes& bytes, s32 address) {
        ch->buf = bytes.data();
        ch->addr = address;
        ch->size = static_cast<s32>(bytes.size());
        ASSERT_TRUE(Dovel_PostRequest(ch, request));
        Dovel_WaitIdle();
    }
};

TEST_F(SaveWriteBack, ChangedBlocksGoBackOnePerFrameLowestFirstAndReachTheFile) {
    RunEmulator([&] {
        LoadWhole();
        Change(0x900, 0x11);
        Change(0x700, 0x22);
        Change(0x1400, 0x33);
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 1);
        const struct { u32 written, pending; } frames[] = {{0x700, 0x900}, {0x900, 0x1400}, {0x1400, 0}};
        for (const auto& frame : frames) {
            EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
            Dovel_WaitIdle();
            EXPECT_EQ(CartridgeByte(frame.written), gTobikEmu.sram[frame.written]);
            if (frame.pending != 0) {
                EXPECT_NE(CartridgeByte(frame.pending), gTobikEmu.sram[frame.pending]);
            }
        }
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 0);
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_NOTHING) << "and the accessory goes off";
        Dovel_WaitIdle();
        EXPECT_EQ(Dovel_Channel(0)->status & DOVEL_STATUS_POWERED, 0);
        for (u32 block : {7u, 9u, 20u}) {
            EXPECT_EQ(Dovel_Channel(0)->blockDirty[block], 0) << block;
        }
    });
    const Bytes onDisk = ReadBytes(mFolder.File("cart.sav"));
    ASSERT_EQ(onDisk.size(), size_t{DOVEL_RAM_BYTES});
    EXPECT_EQ(onDisk[0x700], 0x22);
    EXPECT_EQ(onDisk[0x900], 0x11);
    EXPECT_EQ(onDisk[0x1400], 0x33);
    EXPECT_TRUE(std::filesystem::is_directory(mFolder.File("cart.sav.backups")));
}

// Unsaved means a changed block or the saving indicator still up: a link failure while it shows goes to the
// "could not save" screens even when the write itself has finished.
TEST_F(SaveWriteBack, UnsavedWhileTheSavingIndicatorShowsOrABlockIsChanged) {
    RunEmulator([&] {
        LoadWhole();
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 0);
        gTobikEmu.savingIndicator = 3;
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 1);
        gTobikEmu.savingIndicator = 0;
        Change(0x800, 0x44);
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 1);
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 0) << "written, and no indicator outside the frame loop";
    });
}

TEST_F(SaveWriteBack, ChangesToTheFirstFiveBlocksAreNeverWritten) {
    RunEmulator([&] {
        LoadWhole();
        const u8 before = CartridgeByte(0x4FF);
        Change(0x4FF, static_cast<u8>(before + 1));
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_NOTHING);
        Dovel_WaitIdle();
        EXPECT_EQ(CartridgeByte(0x4FF), before);
        EXPECT_EQ(gTobikEmu.mem->blockState[4], 0xFF);
    });
}

TEST_F(SaveWriteBack, NothingIsWrittenWhileStreamingOrSwitchedOff) {
    RunEmulator([&] {
        LoadWhole();
        Change(0x800, 0x44);
        Dovel_IoFlags()->streamState = 1;
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_NOT_NOW);
        Dovel_IoFlags()->streamState = 0;
        Dovel_IoFlags()->writeBackOn = 0;
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_NOT_NOW);
        Dovel_IoFlags()->writeBackOn = 1;
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
    });
}

// The cartridge is pulled during a save write: the block stays changed and the channel fails; once the same
// cartridge is back, re-identification passes and the blocks written since the load verify (the failed one is
// written again first).
TEST_F(SaveWriteBack, APulledCartridgeFailsTheWriteAndVerifiesOnceItIsBack) {
    RunEmulator([&] {
        LoadWhole();
        Change(0x600, 0x55);
        ASSERT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
        Change(0x800, 0x66);
        Port::Dovel::SetPulledForTesting(0, true);
        ASSERT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
        DovelChannel* ch = Dovel_Channel(0);
        EXPECT_EQ(ch->error, 1);
        EXPECT_EQ(gTobikEmu.mem->blockState[8], kTobikBlockChanged);
        EXPECT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_ERROR);
        EXPECT_EQ(Dovel_IsCartridgeInserted(), 0);
        EXPECT_NE(Dovel_ReidentifyCartridge(), 0);

        Port::Dovel::SetPulledForTesting(0, false);
        EXPECT_EQ(Dovel_IsCartridgeInserted(), 1);
        EXPECT_EQ(Dovel_ReidentifyCartridge(), 0);
        EXPECT_EQ(Dovel_VerifyRamBlocks(0), 0);
        EXPECT_EQ(CartridgeByte(0x600), 0x55);
        EXPECT_EQ(CartridgeByte(0x800), 0x66);
        EXPECT_EQ(Dovel_HasUnsavedSramBlocks(), 0);
    });
}

TEST_F(SaveWriteBack, ABlockThatReadsBackDifferentlyIsWrittenAgainDuringVerification) {
    RunEmulator([&] {
        LoadWhole();
        Change(0x600, 0x55);
        ASSERT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
        gTobikEmu.sram[0x610] = 0x77; // the emulator's copy moved on without a mark: the cartridge now differs
        EXPECT_EQ(Dovel_VerifyRamBlocks(0), 0);
        EXPECT_EQ(CartridgeByte(0x610), 0x77);
    });
}

TEST_F(SaveWriteBack, AnotherCartridgePutBackFailsTheSignatureCheck) {
    RunEmulator([&] {
        LoadWhole();
        // Another save in the same cartridge: its signature bytes are not the ones written at the load.
        Bytes other(32, 0x5A);
        DovelChannel* ch = Dovel_Channel(0);
        ASSERT_NO_FATAL_FAILURE(Transfer(ch, DOVEL_REQ_WRITE_RAM, other, 0));
        EXPECT_NE(Dovel_ReidentifyCartridge(), 0);
        EXPECT_EQ(ch->probeStage, DOVEL_PROBE_MISMATCH);
    });
}

// A cartridge that lost its power is checked before the next transfer: when its signature is no longer there it is
// another cartridge, the transfer fails and nothing is written over its save.
TEST_F(SaveWriteBack, AnotherCartridgeFoundAfterAPowerLossFailsTheNextTransfer) {
    RunEmulator([&] {
        LoadWhole();
        Bytes other(32, 0x5A);
        DovelChannel* ch = Dovel_Channel(0);
        ASSERT_NO_FATAL_FAILURE(Transfer(ch, DOVEL_REQ_WRITE_RAM, other, 0));
        ASSERT_EQ(ch->error, 0);
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_POWER_OFF));
        Dovel_WaitIdle();
        Bytes read(32);
        ASSERT_NO_FATAL_FAILURE(Transfer(ch, DOVEL_REQ_READ_RAM, read, 0x100));
        EXPECT_NE(ch->error, 0);
        EXPECT_EQ(ch->probeStage, DOVEL_PROBE_MISMATCH);
        EXPECT_EQ(CartridgeByte(0), 0x5A);
    });
}

// A failed verification marks the written blocks changed again, and must not mark clean a block that was changed
// but never written (the write-back stopped on the channel's error before reaching it).
TEST_F(SaveWriteBack, AFailedVerificationKeepsUnwrittenBlocksChanged) {
    RunEmulator([&] {
        LoadWhole();
        Change(0x600, 0x55);
        ASSERT_EQ(TobikEmu_WriteBackStep(), DOVEL_WB_STARTED);
        Dovel_WaitIdle();
        Change(0xA00, 0x66);
        Port::Dovel::SetPulledForTesting(0, true);
        Dovel_Channel(0)->error = 1;
        EXPECT_NE(Dovel_VerifyRamBlocks(0), 0);
        EXPECT_EQ(gTobikEmu.mem->blockState[6], kTobikBlockChanged) << "written, to be written again";
        EXPECT_EQ(gTobikEmu.mem->blockState[10], kTobikBlockChanged) << "never written, still changed";
        Port::Dovel::SetPulledForTesting(0, false);
    });
}

// With the accessory's timing on, a block write takes console time; verification must give that time to pass
// (in lockstep the clock stands still while one console thread spins).
TEST_F(SaveWriteBack, VerificationWaitsOutTimedWritesInLockstep) {
    RunEmulator([&] {
        LoadWhole();
        Env("PORT_DOVK_TIMING", "1");
        Port::Input::Reset();
        Change(0x600, 0x55);
        Change(0x700, 0x56);
        EXPECT_EQ(Dovel_VerifyRamBlocks(0), 0);
        EXPECT_EQ(CartridgeByte(0x600), 0x55);
        EXPECT_EQ(CartridgeByte(0x700), 0x56);
    });
}

} // namespace
