/*
 * Drives one launch of the handheld player through Start, WaitForExit and Stop, with stub frame
 * hooks in place of the real frame loop. The hooks run on the player's own threads and note what
 * they see in one global record, which the tests read once RunGame has returned. The tests cover a
 * normal exit, a pool too full to launch, hooks that are all null and the state left after a game
 * reset.
 */
#include "game/composition/game_modules.h"
#include "game/handheld/player/tobik_player_launch.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"

#include "fakes/GameStorageFixture.h"
#include "fakes/LogCapture.h"
#include "lumo/utils/StateRecords.h"

#include <gtest/gtest.h>

namespace {

// Zero stands for a hook that did not run, so a thread that never started fails the id and count
// checks.
struct LaunchTestSeen {
    OSId emuId = 0;
    OSPri emuPri = 0;
    OSId outputId = 0;
    OSPri outputPri = 0;
    int frames = 0;
    int outputFrames = 0;
    s16 buttonConfigSeen = 0;
    u8 framesUnlockedSeen = 0;
};
LaunchTestSeen gLaunchTestSeen;

// A frame loop that runs one frame: it lets the output thread run once, changes the button choices and ends with
// code 2.
const TobikPlayerFrameHooks kLaunchTestOneFrameHooks = {
    [](TobikPlayerEmuBlock* block) {
        gLaunchTestSeen.emuId = osGetThreadId(nullptr);
        gLaunchTestSeen.emuPri = osGetThreadPri(nullptr);
        // Read before the frame hook overwrites it, so this is the value Start was given: 0x0102
        // in the first test.
        gLaunchTestSeen.buttonConfigSeen = block->params.buttonConfig;
        gLaunchTestSeen.framesUnlockedSeen = block->params.framesUnlocked;
        port_osSendMesg(&block->client.queue, Port::WordMesg(1),
                        OS_MESG_NOBLOCK); // the first retrace
    },
    [](TobikPlayerEmuBlock* block) {
        gLaunchTestSeen.frames++;
        // Wakes the output thread for its single run, before the exit is posted.
        Sched_BroadcastMessage(1);
        // Differs from the 0x0102 passed in, so finding it in the caller's parameters shows that
        // Stop copied them back from the block.
        block->params.buttonConfig = 0x0203;
        TobikPlayer_PostExit(block, 2);
    },
    [](TobikPlayerEmuBlock*) {
        gLaunchTestSeen.outputId = osGetThreadId(nullptr);
        gLaunchTestSeen.outputPri = osGetThreadPri(nullptr);
        gLaunchTestSeen.outputFrames++;
    }};

class PlayerLaunch : public StorageTesting::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        LoadRom();
        // The record is global: counts from an earlier test would break the checks for exactly one
        // frame or none.
        gLaunchTestSeen = {};
    }
    void TearDown() override {
        // The hook setting outlasts a test and one table is local to a test body, so it is cleared
        // before the next test.
        TobikPlayer_SetFrameHooks(nullptr);
        StorageTest::TearDown();
    }
};

TEST_F(PlayerLaunch, RunsTheEmulatorAndOutputThreadsAndHandsTheExitCodeAndChoicesBack) {
    TobikPlayer_SetFrameHooks(&kLaunchTestOneFrameHooks);
    // No exit code expected here is -1, so it shows a body that never got past the wait.
    s32 code = -1;
    TobikPlayerLaunchParams params{};
    params.buttonConfig = 0x0102;
    params.framesUnlocked = 1;
    RunGame([&] {
        const s32 available = MainPool_GetAvailable();
        TobikPlayer_Start(&params);
        code = TobikPlayer_WaitForExit();
        TobikPlayer_Stop(&params);
        EXPECT_EQ(MainPool_GetAvailable(), available) << "the launch's pool state is popped";
    });
    EXPECT_EQ(code, 2);
    EXPECT_EQ(gLaunchTestSeen.emuId, TOBIK_EMU_THREAD_ID);
    EXPECT_EQ(gLaunchTestSeen.emuPri, TOBIK_EMU_THREAD_PRI);
    EXPECT_EQ(gLaunchTestSeen.outputId, TOBIK_OUTPUT_THREAD_ID);
    EXPECT_EQ(gLaunchTestSeen.outputPri, TOBIK_OUTPUT_THREAD_PRI);
    EXPECT_EQ(gLaunchTestSeen.frames, 1);
    EXPECT_EQ(gLaunchTestSeen.outputFrames, 1);
    EXPECT_EQ(gLaunchTestSeen.buttonConfigSeen, 0x0102);
    EXPECT_EQ(gLaunchTestSeen.framesUnlockedSeen, 1);
    EXPECT_EQ(params.buttonConfig, 0x0203) << "Stop hands back the parameters as the emulator left them";
}

// The main pool's blocks are checked: without room the player ends with code 3 and a log line, and Stop leaves the
// caller's pool states alone.
TEST_F(PlayerLaunch, AFullMainPoolEndsThePlayerWithCodeThree) {
    TobikPlayer_SetFrameHooks(&kLaunchTestOneFrameHooks);
    Fakes::LogCapture log;
    s32 code = -1;
    RunGame([&] {
        // The filler block below belongs to this state. If Stop popped it, the block would be
        // released and the free size checked after Stop would jump.
        MainPool_PushState(POOL_TAG('T', 'E', 'S', 'T'));
        // Too little left even for the launch's own pool state.
        ASSERT_NE(MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 48), MAIN_POOL_SIDE_LEFT), nullptr);
        const s32 available = MainPool_GetAvailable();
        // With 1000 bytes free, the filler takes 952 and leaves about 48. A failed assertion
        // leaves only the lambda, so code stays -1.
        ASSERT_LT(available, 64);
        TobikPlayerLaunchParams params{};
        TobikPlayer_Start(&params);
        code = TobikPlayer_WaitForExit();
        TobikPlayer_Stop(&params);
        EXPECT_EQ(MainPool_GetAvailable(), available);
        MainPool_PopState(POOL_TAG('T', 'E', 'S', 'T'));
    });
    EXPECT_EQ(code, TOBIK_EXIT_FAILED);
    EXPECT_EQ(gLaunchTestSeen.frames, 0);
    EXPECT_TRUE(log.Contains("no room for the emulator's threads")) << log.Text();
}

TEST_F(PlayerLaunch, AMissingFrameLoopEndsThePlayerWithCodeThree) {
    // The table itself is present and only its entries are null, unlike the null table pointer
    // passed in TearDown.
    const TobikPlayerFrameHooks none = {nullptr, nullptr, nullptr};
    TobikPlayer_SetFrameHooks(&none);
    Fakes::LogCapture log;
    s32 code = -1;
    RunGame([&] {
        TobikPlayerLaunchParams params{};
        TobikPlayer_Start(&params);
        code = TobikPlayer_WaitForExit();
        TobikPlayer_Stop(&params);
    });
    EXPECT_EQ(code, TOBIK_EXIT_FAILED);
    EXPECT_TRUE(log.Contains("frame loop is missing")) << log.Text();
}

// A launch that ran and stopped leaves its bookkeeping behind (the output thread's start); the game's resets forget
// it, so that the next session in the process starts as the first did.
TEST_F(PlayerLaunch, TheGamesResetLeavesNoLaunchOfTheOldSession) {
    TobikPlayer_SetFrameHooks(&kLaunchTestOneFrameHooks);
    RunGame([&] {
        TobikPlayerLaunchParams params{};
        TobikPlayer_Start(&params);
        TobikPlayer_WaitForExit();
        TobikPlayer_Stop(&params);
    });
    // Shows first that the launch left something behind; otherwise the check after the reset would
    // pass even if the reset did nothing.
    ASSERT_TRUE(Lumo::StateRecords::IsStale("handheld player launch"));

    Game::Reset();
    EXPECT_FALSE(Lumo::StateRecords::IsStale("handheld player launch"));
    EXPECT_EQ(TobikPlayer_EmuBlock(), nullptr);
}

} // namespace
