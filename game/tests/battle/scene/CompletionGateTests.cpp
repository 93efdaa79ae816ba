/*
 * Checks the gate that decides when a battle is over, stepping it one frame at a time through
 * Battle_UpdateCompletionGate. The gate climbs from -2 through -1 to 0 while the battle warms up,
 * stays at 0 while it runs, and holds at 1 once complete or 2 once reported. Tests set the session
 * mode, the gate and the pad or disk state, then call the update and read the gate back. The last
 * test covers stage set-up with no session.
 */
#include "game/audio/audio_manager.h"
#include "game/battle/scene/battle_stage.h"
#include "game/input/controller.h"
#include "game/records/session_context.h"
#include "game/runtime/disk/durm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

class CompletionGate : public ::testing::Test {
protected:
    void SetUp() override {
        BattleStageEntry::Reset();
        std::memset(&mSession, 0, sizeof mSession);
        gBattleStageEntry.session = &mSession;
        gBattleStageEntry.battleSides = mSession.battleSides;
        // The controller pointer is global, so the old one is kept and put back before mPad goes
        // away with the fixture.
        mSavedPlayer1 = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        gPlayer1Controller = mSavedPlayer1;
        // The disk callback and audio values are globals outside the stage entry, so they are
        // cleared by hand to keep one test's drive state out of the next.
        gDurmBootStorage.getDiskStatus = nullptr;
        gAudioManager.D_80075E20 = 0;
        gAudioManager.D_800B3CE8 = 0;
        gAudioManager.D_800B3CEC = 0;
        BattleStageEntry::Reset();
    }

    SessionContext mSession{};
    Controller mPad{};
    Controller* mSavedPlayer1 = nullptr;
};

struct GateCase {
    const char* name;
    s8 mode;
    s32 gate;
    u16 pressed;
    s32 expected;
};

// Lets a failing case print its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const GateCase& c) {
    return os << c.name;
}

class CompletionGateCases : public CompletionGate, public ::testing::WithParamInterface<GateCase> {};

TEST_P(CompletionGateCases, MovesAsTheModeAndThePadSay) {
    const GateCase& c = GetParam();
    mSession.mode = c.mode;
    gBattleStageEntry.completionGate = c.gate;
    mPad.buttonPressed = c.pressed;
    Battle_UpdateCompletionGate();
    EXPECT_EQ(gBattleStageEntry.completionGate, c.expected);
}

// The same press has a different effect by gate and mode: in mode 5, 0x8000 at gate -2 gives just
// the warm-up step to -1, while a press at gate 0 gives 1. Modes 0 and 4 stay at 0 even when
// pressed.
INSTANTIATE_TEST_SUITE_P(Table, CompletionGateCases,
                         ::testing::Values(GateCase{"FirstWarmUpFrameIgnoresAPressInTheDemo", 5, -2, 0x8000, -1},
                                           GateCase{"SecondWarmUpFrameIgnoresAPressInTheDiskBattle", 3, -1, 0x0001, 0},
                                           GateCase{"APressEndsTheDemo", 5, 0, 0x0001, 1},
                                           GateCase{"APressEndsTheDiskBattle", 3, 0, 0x1000, 1},
                                           GateCase{"NoPressKeepsTheDemoRunning", 5, 0, 0, 0},
                                           GateCase{"APressNeverEndsAFreeBattle", 0, 0, 0xFFFF, 0},
                                           GateCase{"APressNeverEndsTheCupClearBattle", 4, 0, 0x8000, 0},
                                           GateCase{"ACompleteGateWaitsForTheFrameLoop", 5, 1, 0x8000, 1},
                                           GateCase{"AReportedGateStaysReported", 0, 2, 0, 2}),
                         [](const ::testing::TestParamInfo<GateCase>& caseInfo) {
                             // The name becomes part of the test's name, so it must be unique and
                             // free of spaces and punctuation.
                             return std::string(caseInfo.param.name);
                         });

TEST_F(CompletionGate, DiskBattleEndsWhenTheDriveStopsBeingReady) {
    mSession.mode = 3;
    // Skips the two warm-up frames, since the reset gate starts at -2. The pad stays zeroed, so a
    // press cannot be what ends the battle.
    gBattleStageEntry.completionGate = 0;
    gDurmBootStorage.getDiskStatus = []() -> s16 { return 1; };
    Audio_SetDiskReadyPolling(1);
    gAudioManager.D_800B3CEC = 0;
    gAudioManager.D_800B3CE8 = 1; // ready
    Battle_UpdateCompletionGate();
    EXPECT_EQ(gBattleStageEntry.completionGate, 0);
    EXPECT_EQ(gBattleStageEntry.diskReadyPrevious, 1);
    gAudioManager.D_800B3CEC = 8; // no data: the ready bit is not read
    gAudioManager.D_800B3CE8 = 0;
    Battle_UpdateCompletionGate();
    EXPECT_EQ(gBattleStageEntry.completionGate, 0);
    // The remembered 1 must survive this frame, or the next one would have no change from ready to
    // not ready to see.
    EXPECT_EQ(gBattleStageEntry.diskReadyPrevious, 1);
    gAudioManager.D_800B3CEC = 0;
    Battle_UpdateCompletionGate();
    EXPECT_EQ(gBattleStageEntry.completionGate, 1) << "ready went from 1 to 0";
    EXPECT_EQ(gBattleStageEntry.diskReadyPrevious, 0);
}

// The remembered 1 against a current 0 looks like a drive that stopped, yet the gate stays at 0
// because no getDiskStatus is installed here.
TEST_F(CompletionGate, DiskBattleWithoutADriveEndsOnlyByAPress) {
    mSession.mode = 3;
    gBattleStageEntry.completionGate = 0;
    gBattleStageEntry.diskReadyPrevious = 1;
    Audio_SetDiskReadyPolling(1);
    gAudioManager.D_800B3CE8 = 0;
    Battle_UpdateCompletionGate();
    EXPECT_EQ(gBattleStageEntry.completionGate, 0);
}

// A call without a session builds nothing and pushes no pool state.
TEST(BattleStageEntry, RefusesACallWithoutASession) {
    // No fixture is used, so nothing sets a session after this reset.
    BattleStageEntry::Reset();
    EXPECT_EQ(BattleStage_Init(0, 0), 0);
    EXPECT_EQ(gBattleStageEntry.session, nullptr);
    // -2 is the gate's reset value, so the refused call left it untouched.
    EXPECT_EQ(gBattleStageEntry.completionGate, -2);
}

} // namespace
