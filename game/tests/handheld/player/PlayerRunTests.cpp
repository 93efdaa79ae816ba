#include "PlayerLinkFixture.h"

#include "game/handheld/player/tobik_emu_art.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"
#include "port/handheld/tobik_present.h"

#include "fakes/LogCapture.h"
#include "fakes/TobikPlayerArt.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace PlayerLinkTest;

constexpr u8 kPlayerRunningState = 2;

// The emulator's set-up and frames over a made-up cartridge whose program is `program` at 0x0100.
class PlayerRun : public PlayerLink {
protected:
    void SetUp() override {
        PlayerLink::SetUp();
        MainPool_Init(mPool.data(), mPool.data() + mPool.size());
        port_osCreateMesgQueue(&mBlock.exitQueue, &mBlock.exitMesg, 1);
    }

    void PutProgram(std::vector<uint8_t> program, bool known = true) {
        Bytes rom = GameCartridge("TESTGAME");
        std::copy(program.begin(), program.end(), rom.begin() + 0x100);
        FixChecksums(rom);
        PutCartridge(rom, PatternSave(), known);
    }

    // Runs body on the emulator thread after TobikEmu_Init, with the retrace clock running; the I/O thread is
    // stopped afterwards whatever the body did. `seen` looks at each picture swapped to, the loading screen's too.
    void RunPlayer(const std::function<void()>& body, const std::function<void(const u16*)>& seen = {}) {
        mLifted.Install();
        std::atomic<bool> done{false};
        Start(8, 15, [&] {
            port_osCreateViManager(254);
            TobikEmu_Init(&mBlock);
            body();
            Dovel_StopIoThread(1);
            done = true;
        });
        AwaitTakingSwaps(done, seen);
    }

    // Runs frames until the screen state is `state` (true) or `limit` frames have passed (false).
    bool FramesUntil(u8 state, int limit) {
        for (int frame = 0; frame < limit; ++frame) {
            TobikEmu_RunFrame(&mBlock);
            mStates.push_back(TobikEmu_Loop()->screenState);
            if (TobikEmu_Loop()->screenState == state) {
                return true;
            }
        }
        return false;
    }
    void Frames(int n) {
        for (int frame = 0; frame < n; ++frame) {
            TobikEmu_RunFrame(&mBlock);
            mStates.push_back(TobikEmu_Loop()->screenState);
        }
    }
    // The posted exit code, or -1.
    s32 ExitCode() {
        u32 code = 0;
        return port_osRecvMesgSz(&mBlock.exitQueue, &code, OS_MESG_NOBLOCK, sizeof code) == 0 ? static_cast<s32>(code)
                                                                                              : -1;
    }
    // Two changed blocks go back on two frames: the cartridge comes out after the first, while still powered.
    void ChangeTwoBlocksAndPullDuringTheWrites() {
        gTobikEmu.sram[0x800] = 0x5A;
        gTobikEmu.sram[0x900] = 0x5B;
        gTobikEmu.mem->blockState[8] = kTobikBlockChanged;
        gTobikEmu.mem->blockState[9] = kTobikBlockChanged;
        Frames(1);
        Port::Dovel::SetPulledForTesting(0, true);
    }
    bool Saw(u8 state) const { return std::find(mStates.begin(), mStates.end(), state) != mStates.end(); }

    std::vector<u8> mPool = std::vector<u8>(6 << 20);
    TobikPlayerEmuBlock mBlock{};
    std::vector<u8> mStates;
};

const std::vector<uint8_t> kPlayerSpinProgram = {0x18, 0xFE}; // JR -2

TEST_F(PlayerRun, FadesInAndRunsTheCartridge) {
    PutProgram(kPlayerSpinProgram);
    RunPlayer([&] {
        EXPECT_TRUE(FramesUntil(kPlayerRunningState, 40));
        Frames(3);
        EXPECT_EQ(TobikEmu_Loop()->screenState, kPlayerRunningState);
        EXPECT_EQ(ExitCode(), -1);
    });
}

// The screens' glyph lists found in the game's data are the ones the overlay text knows, so a translation can
// replace them.
TEST_F(PlayerRun, TheListTableHoldsTheGameDataLists) {
    PutProgram(kPlayerSpinProgram);
    Fakes::TobikPlayerArt::AddScreenArt(mLifted);
    RunPlayer([&] {
        for (s32 row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
            const u8* list = mLifted.At(TOBIK_ART_ADDR(TOBIK_ART_LISTS + row));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(TobikText_Find(list), TobikText_Row(row)) << row;
        }
        EXPECT_TRUE(FramesUntil(kPlayerRunningState, 40));
    });
}

// A cartridge without a bank list is copied whole behind the loading screen, which shows the background tile and
// the console picture of the game's data.
TEST_F(PlayerRun, TheLoadingScreenShowsTheGameDataPictures) {
    namespace Art = Fakes::TobikPlayerArt;
    PutProgram(kPlayerSpinProgram);
    Art::AddScreenArt(mLifted);
    bool background = false;
    bool console = false;
    RunPlayer([&] { EXPECT_TRUE(FramesUntil(kPlayerRunningState, 40)); },
              [&](const u16* image) {
                  const auto pixel = [&](int x, int y) { return __builtin_bswap16(image[y * kTobikPictureWidth + x]); };
                  background = background || pixel(0, 0) == Art::PieceColour(TOBIK_ART_BACKGROUND_TILE);
                  console = console || pixel(160, 40) == Art::PieceColour(TOBIK_ART_CONSOLE_PICTURE);
              });
    EXPECT_TRUE(background);
    EXPECT_TRUE(console);
}

// Without any of the player's own game data each kind of it is named once, and the cartridge runs all the same.
TEST_F(PlayerRun, MissingScreenAndSoundDataAreNamedOnceAndTheCartridgeRuns) {
    PutProgram(kPlayerSpinProgram);
    const Fakes::LogCapture log;
    RunPlayer([&] {
        EXPECT_TRUE(FramesUntil(kPlayerRunningState, 40));
        Frames(20);
        EXPECT_EQ(TobikEmu_Loop()->screenState, kPlayerRunningState);
    });
    EXPECT_EQ(log.Count("lacks these pictures and texts"), 1u) << log.Text();
    EXPECT_EQ(log.Count("noise waveforms are not in the game's data"), 1u) << log.Text();
    EXPECT_EQ(log.Count("lacks the sound unit's level table, noise rates, noise loop starts"), 1u) << log.Text();
    for (s32 row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
        EXPECT_EQ(TobikText_Row(row)->list, nullptr) << row;
    }
}

// The cartridge comes out while a changed block is being written back: the "could not save" screens show, the
// cartridge must stay out for 30 frames, and once it is back the written blocks are verified and the game runs on.
TEST_F(PlayerRun, APulledCartridgeShowsTheRecoveryScreensAndResumesWhenTheBlocksMatch) {
    PutProgram(kPlayerSpinProgram);
    RunPlayer([&] {
        ASSERT_TRUE(FramesUntil(kPlayerRunningState, 40));
        mStates.clear();
        ChangeTwoBlocksAndPullDuringTheWrites();
        ASSERT_TRUE(FramesUntil(22, 10)) << "waits for the cartridge" << ::testing::PrintToString(mStates)
                                         << ExitCode();
        // States 20 and 21 (save failed, pull the cartridge) pass in that frame: the cartridge is already out.
        EXPECT_EQ(ExitCode(), -1);
        Frames(31); // out for 30 frames
        Port::Dovel::SetPulledForTesting(0, false);
        EXPECT_TRUE(FramesUntil(kPlayerRunningState, 10)) << ::testing::PrintToString(mStates);
        EXPECT_TRUE(Saw(23));
        EXPECT_TRUE(Saw(24));
        EXPECT_EQ(ExitCode(), -1);
        Frames(15); // the saving indicator runs out and the write-back catches up
        EXPECT_EQ(Port::Dovel::RamForTesting(0)[0x800], 0x5A);
        EXPECT_EQ(Port::Dovel::RamForTesting(0)[0x900], 0x5B);
    });
}

TEST_F(PlayerRun, ACartridgePutBackTooSoonMustBePulledAgain) {
    PutProgram(kPlayerSpinProgram);
    RunPlayer([&] {
        ASSERT_TRUE(FramesUntil(kPlayerRunningState, 40));
        ChangeTwoBlocksAndPullDuringTheWrites();
        ASSERT_TRUE(FramesUntil(22, 10));
        Frames(10);
        Port::Dovel::SetPulledForTesting(0, false);
        Frames(40);
        EXPECT_EQ(TobikEmu_Loop()->screenState, 22) << ::testing::PrintToString(mStates);
    });
}

// Out while the accessory was off, the cartridge fails the check before any transfer: that ends the player.
TEST_F(PlayerRun, ACartridgePulledWhileIdleEndsWithCodeTwo) {
    PutProgram(kPlayerSpinProgram);
    RunPlayer([&] {
        ASSERT_TRUE(FramesUntil(kPlayerRunningState, 40));
        Frames(2); // nothing to write: the accessory goes off
        Port::Dovel::SetPulledForTesting(0, true);
        gTobikEmu.sram[0x800] = 0x5A;
        gTobikEmu.mem->blockState[8] = kTobikBlockChanged;
        s32 code = -1;
        for (int frame = 0; frame < 10 && code < 0; ++frame) {
            TobikEmu_RunFrame(&mBlock);
            code = ExitCode();
        }
        EXPECT_EQ(code, TOBIK_EXIT_CHECK);
    });
}

// The console's reset button while a save block is on its way: the player fades to black and ends with code 0
// before the scheduler's countdown passes 20, and the changed block still reaches the cartridge.
TEST_F(PlayerRun, AConsoleResetFadesOutAndEndsWithCodeZero) {
    PutProgram(kPlayerSpinProgram);
    RunPlayer([&] {
        ASSERT_TRUE(FramesUntil(kPlayerRunningState, 40));
        gTobikEmu.sram[0x800] = 0x5A;
        gTobikEmu.mem->blockState[8] = kTobikBlockChanged;
        gScheduler.D_800A9710.preNmiCounter = 1; // as the scheduler announces a reset
        s32 code = -1;
        for (int frame = 0; frame < 30 && code < 0 && gScheduler.D_800A9710.preNmiCounter <= TOBIK_RESET_COUNTDOWN_STOP;
             ++frame) {
            TobikEmu_RunFrame(&mBlock);
            mStates.push_back(TobikEmu_Loop()->screenState);
            code = ExitCode();
            gScheduler.D_800A9710.preNmiCounter++;
        }
        gScheduler.D_800A9710.preNmiCounter = 0;
        EXPECT_EQ(code, TOBIK_EXIT_QUIT) << ::testing::PrintToString(mStates);
        EXPECT_TRUE(Saw(6));
        EXPECT_EQ(Port::Dovel::RamForTesting(0)[0x800], 0x5A) << "the stop writes the changed block back";
    });
}

struct PlayerExitCase {
    const char* name;
    std::vector<uint8_t> program;
    bool known;
    bool badSum;
    s32 code;
};

class PlayerExit : public PlayerRun, public ::testing::WithParamInterface<PlayerExitCase> {};

TEST_P(PlayerExit, EndsWithItsExitCode) {
    const PlayerExitCase& c = GetParam();
    Bytes rom = GameCartridge("TESTGAME");
    std::copy(c.program.begin(), c.program.end(), rom.begin() + 0x100);
    FixChecksums(rom);
    if (c.badSum) {
        rom[0x14F] ^= 1;
        PutBankList(BankList(rom, WholeCartridgeIds(rom)));
    }
    PutCartridge(rom, PatternSave(), c.known);
    RunPlayer([&] {
        s32 code = -1;
        for (int frame = 0; frame < 120 && code < 0; ++frame) {
            TobikEmu_RunFrame(&mBlock);
            code = ExitCode();
        }
        EXPECT_EQ(code, c.code);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerExit,
    ::testing::Values(PlayerExitCase{"UnknownGame", kPlayerSpinProgram, false, false, TOBIK_EXIT_LINK},
                      PlayerExitCase{"BadEndOfStreamSum", kPlayerSpinProgram, true, true, TOBIK_EXIT_LINK},
                      PlayerExitCase{"TrappedProgram", {0x40}, true, false, TOBIK_EXIT_FAILED}),
    OsTesting::CaseName<PlayerExitCase>);

} // namespace
