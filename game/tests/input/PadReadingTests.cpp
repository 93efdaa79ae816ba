/*
 * Drives the controller code with made-up pad states and checks what reaches its records: the
 * scaled stick, press and release edges, the record given to a port, D-pad repeat, the
 * crash-screen button sequence and EEPROM transfers. A pad state is published, latched and then
 * read by the game, in that order. Much of the state sits in the global gControllers, so tests set
 * the port mask and the assignment mode before they call Cont_InitControllers. The repeat tests
 * bypass the pad queue and work out the press edges themselves.
 */
#include "game/input/controller.h"
#include "game/input/crash_screen_combo.h"
#include "game/input/input.h"

#include "../math/MathTablesFixture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Raw input first, then the expected result. Angles count 0x10000 to a turn, with 0 toward
// negative raw Y and 0x4000 toward positive raw X.
struct StickCase {
    s16 RawX;
    s16 RawY;
    f32 X;
    f32 Y;
    f32 Mag;
    s16 Angle;
};

// Stick angles come from the lifted arctangent table.
class AnalogStick : public ::testing::TestWithParam<StickCase> {
protected:
    MathTesting::LiftedMathTables mTables;
};

// The game's pad records over the console OS's queue and published pads, one port plugged in.
class PadReading : public ::testing::Test {
protected:
    PadReading() {
        Port::Os::Pads::Reset();
        port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
        // Bit 0 is port 1. The mask and the mode below must be in place before
        // Cont_InitControllers, which hands out the records from them.
        gControllers.D_800AAFF8 = 1;
        gControllers.D_800AAFFA = 0;
        Cont_InitControllers();
    }
    ~PadReading() override { Port::Os::Pads::Reset(); }

    MathTesting::LiftedMathTables mTables;

    // One frame: the main thread publishes, the retrace latches, the game reads.
    void Frame(u16 buttons, s8 stickX = 0, s8 stickY = 0) {
        std::array<OSContPad, MAXCONTROLLERS> pads{};
        pads[0].button = buttons;
        pads[0].stick_x = stickX;
        pads[0].stick_y = stickY;
        Port::PublishPads(pads.data());
        Port::Os::LatchPads(0);
        Cont_StartReadInputs();
        Cont_ReadInputs();
    }
};

} // namespace

TEST_P(AnalogStick, LosesTheDeadZoneAndStaysWithinSixtyFour) {
    const StickCase& c = GetParam();
    Controller record{};
    // A recognisable angle, so the centred case can show that it was left alone while the others
    // must overwrite it.
    record.angle = 0x1234;
    record.rawStickX = c.RawX;
    record.rawStickY = c.RawY;
    Cont_AdjustAnalogStick(&record);
    EXPECT_FLOAT_EQ(record.stickX, c.X);
    EXPECT_FLOAT_EQ(record.stickY, c.Y);
    EXPECT_FLOAT_EQ(record.stickMag, c.Mag);
    EXPECT_EQ(record.angle, c.Angle);
}

// An axis at 7 reads as 0; from 8 on, 6 is taken off (8 gives 2, 30 gives 24) and the result stops
// at 64, so -80 becomes -74 and then -64. Both axes at 40 give 34 each and a magnitude of about
// 48.1.
INSTANTIATE_TEST_SUITE_P(
    Raw, AnalogStick,
    ::testing::Values(StickCase{7, -7, 0.0f, 0.0f, 0.0f, 0x1234}, // centred: angle kept
                      StickCase{8, 0, 2.0f, 0.0f, 2.0f, 0x4000}, StickCase{127, 0, 64.0f, 0.0f, 64.0f, 0x4000},
                      StickCase{0, -80, 0.0f, -64.0f, 64.0f, 0}, StickCase{0, 30, 0.0f, 24.0f, 24.0f, -0x8000},
                      StickCase{-30, 0, -24.0f, 0.0f, 24.0f, -0x4000},
                      StickCase{40, -40, 34.0f, -34.0f, 34.0f * std::numbers::sqrt2_v<f32>,
                                0x2000}, // atan(1): the table's last entry
                      StickCase{-40, -40, -34.0f, -34.0f, 34.0f * std::numbers::sqrt2_v<f32>, -0x2000}));

TEST_F(PadReading, PressAndReleaseAreReportedOnceEach) {
    // An idle frame first, so that A counts as newly pressed in the next one whatever the record
    // held before.
    Frame(0);
    Frame(A_BUTTON);
    EXPECT_EQ(gControllers.controllers[0].buttonPressed, A_BUTTON);
    EXPECT_EQ(gControllers.controllers[0].buttonDown, A_BUTTON);
    Frame(A_BUTTON | B_BUTTON, 127, 0);
    EXPECT_EQ(gControllers.controllers[0].buttonPressed, B_BUTTON) << "A is held, not pressed again";
    EXPECT_EQ(gControllers.controllers[0].rawStickX, 127);
    EXPECT_FLOAT_EQ(gControllers.controllers[0].stickX, 64.0f);
    Frame(B_BUTTON, -128, 0);
    EXPECT_EQ(gControllers.controllers[0].buttonReleased, A_BUTTON);
    EXPECT_EQ(gControllers.controllers[0].buttonPressed, 0);
    EXPECT_EQ(gControllers.controllers[0].rawStickX, -128) << "sign-extended";
    Frame(B_BUTTON);
    EXPECT_EQ(gControllers.controllers[0].buttonReleased, 0);
    EXPECT_EQ(gControllers.controllers[1].contId, 0) << "ports not plugged in have no record";
}

TEST_F(PadReading, NoConnectedPortReadsNothingAndDoesNotWait) {
    // The fixture has already given port 1 a record, so the mask is cleared and the records are
    // handed out again.
    gControllers.D_800AAFF8 = 0;
    Cont_InitControllers();
    Cont_ReadInputs(); // nothing was posted: a wait here would hang
    EXPECT_EQ(gControllers.controllers[0].contId, 0);
}

TEST(PadAssignment, CompactFillsRecordsInPortOrderWithoutGaps) {
    // Bits 0 and 2 stand for ports 1 and 3. contId counts ports from 1 and is 0 for an unused
    // record, so the pad and status entries of port 3 are at index 2.
    gControllers.D_800AAFF8 = 0b0101;
    gControllers.D_800AAFFA = 1;
    Cont_InitControllers();
    EXPECT_EQ(gControllers.controllers[0].contId, 1);
    EXPECT_EQ(gControllers.controllers[1].contId, 3);
    EXPECT_EQ(gControllers.controllers[1].controllerData, &gControllers.controllerPads[2]);
    EXPECT_EQ(gControllers.controllers[1].statusData, &gControllers.controllerStatuses[2]);
    EXPECT_EQ(gControllers.controllers[2].contId, 0);

    gControllers.D_800AAFFA = 0;
    Cont_InitControllers();
    EXPECT_EQ(gControllers.controllers[2].contId, 3) << "otherwise record i serves port i + 1";
    EXPECT_EQ(gControllers.controllers[1].contId, 0);
    EXPECT_EQ(Cont_GetConnectedMask(), 0b0101);
}

namespace {
// The frames on which Input_GetRepeatedDPad answers, for a D-pad word held frame by frame.
std::vector<int> RepeatFrames(const std::vector<u16>& held) {
    Controller record{};
    Input_SetRepeatController(&record);
    std::vector<int> frames;
    for (size_t frame = 0; frame < held.size(); frame++) {
        // The press edge needs the previous frame's buttonDown, so it is worked out before that
        // field is overwritten. U held for two frames gives U, then 0.
        record.buttonPressed = static_cast<u16>(held[frame] & ~record.buttonDown);
        record.buttonDown = held[frame];
        if (Input_GetRepeatedDPad() != 0) {
            frames.push_back(static_cast<int>(frame));
        }
        // Runs once a frame after the query. The ten-frame delay still builds up across these
        // calls, so they do not discard the count.
        Input_ResetRepeatState();
    }
    return frames;
}
} // namespace

TEST(DPadRepeat, HeldDirectionActsAtOnceThenAfterTenFramesThenEveryTwo) {
    EXPECT_EQ(RepeatFrames(std::vector<u16>(17, U_JPAD)), (std::vector<int>{0, 10, 12, 14, 16}));
}

TEST(DPadRepeat, NewPressRestartsTheDelay) {
    std::vector<u16> held(16, U_JPAD);
    // The release at frame 5 makes frame 6 a new press. Its first repeat would come at frame 16,
    // one past the end of the 16 frames.
    held[5] = 0;
    EXPECT_EQ(RepeatFrames(held), (std::vector<int>{0, 6}));
    std::vector<u16> switched(22, D_JPAD);
    // R joins while D stays held. The press at 11 cancels the repeat due at 12 and moves the next
    // one to 21.
    std::fill(switched.begin() + 11, switched.end(), static_cast<u16>(D_JPAD | R_JPAD));
    EXPECT_EQ(RepeatFrames(switched), (std::vector<int>{0, 10, 11, 21})) << "a press at 11 restarts the delay";
}

TEST(DPadRepeat, FirstDirectionWinsUpDownLeftRight) {
    Controller record{};
    Input_SetRepeatController(&record);
    // Pressed and down are set alike, so each query sees a new press and answers at once, with no
    // frames to run in between.
    record.buttonPressed = record.buttonDown = L_JPAD | U_JPAD;
    EXPECT_EQ(Input_GetRepeatedDPad(), U_JPAD);
    record.buttonPressed = record.buttonDown = R_JPAD | D_JPAD | A_BUTTON;
    EXPECT_EQ(Input_GetRepeatedDPad(), D_JPAD);
    record.buttonPressed = record.buttonDown = L_JPAD | D_JPAD;
    EXPECT_EQ(Input_GetRepeatedDPad(), D_JPAD);
    record.buttonPressed = record.buttonDown = R_JPAD | L_JPAD;
    EXPECT_EQ(Input_GetRepeatedDPad(), L_JPAD);
    record.buttonPressed = record.buttonDown = A_BUTTON;
    EXPECT_EQ(Input_GetRepeatedDPad(), 0) << "no D-pad bit";
}

TEST(CrashScreenUnlock, WrongPressRestartsAndFramesWithoutPressesDoNot) {
    s32 progress = 0;
    for (int i = 0; i < 5; i++) {
        progress = CrashScreen_AdvanceUnlock(progress, gCrashScreenUnlockInputs[i]);
        progress = CrashScreen_AdvanceUnlock(progress, 0);
    }
    EXPECT_EQ(progress, 5);
    // Z stands for a wrong button unless the sixth input is Z itself; START then takes its place,
    // so the press is sure to mismatch.
    const u16 wrong = gCrashScreenUnlockInputs[5] == Z_TRIG ? START_BUTTON : Z_TRIG;
    EXPECT_EQ(CrashScreen_AdvanceUnlock(progress, wrong), 0);
    progress = 0;
    for (int i = 0; i < CRASH_SCREEN_UNLOCK_LENGTH; i++) {
        progress = CrashScreen_AdvanceUnlock(progress, gCrashScreenUnlockInputs[i]);
    }
    EXPECT_EQ(progress, CRASH_SCREEN_UNLOCK_LENGTH);
}

TEST(ContEeprom, TransfersWholeBlocksAtTheOffsetsBlockAndRetriesFailures) {
    Fakes::TemporaryFolder home;
    // The EEPROM is kept in a file under this folder, so the test starts without one and leaves
    // the user's own save alone.
    Fakes::ScopedEnv env("LUMO_HOME", home.Path());
    gControllers.eepromProbe = 0;
    u8 buffer[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Cont_AttemptWriteEeprom(buffer, 16, 5), 1) << "no EEPROM: nothing is touched";
    EXPECT_EQ(Cont_IsEepromPresent(), 0);

    gControllers.eepromProbe = 1;
    EXPECT_EQ(Cont_AttemptReadEeprom(buffer, 0, 8), -1) << "no file yet: every attempt fails";
    EXPECT_EQ(Cont_AttemptWriteEeprom(buffer, 17, 5), 0) << "offset 17 is block 2; five bytes round up to eight";
    u8 back[8] = {};
    // Offset 17 / 8 is block 2, which begins at byte 16. All eight bytes must match, including the
    // three past the five asked for.
    EXPECT_EQ(Cont_AttemptReadEeprom(back, 16, 8), 0);
    EXPECT_EQ(std::memcmp(back, buffer, 8), 0);
    EXPECT_EQ(Cont_IsEepromPresent(), 1);
    // gControllers outlives the test, so the probe result is put back to absent.
    gControllers.eepromProbe = 0;
}
