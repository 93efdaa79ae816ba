/*
 * Checks the profiler's time stamps and the crash screen's text drawing. The profiler tests feed
 * stamps into the global gProfilerModule and read its records and ring positions directly,
 * resetting it around each use because it outlives a test. The crash screen tests hand the screen
 * a picture in memory and a one-character font, then judge the output by counting white pixels or
 * reading single ones.
 */
#include "fakes/GameFrameFixture.h"

#include "game/runtime/memory/memory_main.h"
#include "game/runtime/profiler.h"
#include "game/screens/crash_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FrameTesting;

namespace {

class ProfilerStamps : public FrameTest {
protected:
    void TearDown() override {
        Profiler::Reset();
        FrameTest::TearDown();
    }
};

TEST_F(ProfilerStamps, TimeDifferenceIsInMicroseconds) {
    u32 diff = 0;
    RunGame([&] {
        // Two retraces: 1,562,500 ticks, 33,333 microseconds (the count also moves a little while threads run).
        Port_SpinWait();
        const OSTime start = port_osGetTime();
        Profiler_SetGetTimeDiff(SET_TIME);
        // The loop waits on the same clock the profiler is expected to measure, so the result can
        // be checked in absolute time. The tolerance of 333 below is one percent.
        while (port_osGetTime() - start < 2 * 781250) {
            Port_SpinWait();
        }
        diff = Profiler_SetGetTimeDiff(GET_TIME_DIFF);
        // A request that is neither setting nor reading the time yields 0.
        EXPECT_EQ(Profiler_SetGetTimeDiff(static_cast<SetGetTimeDiff>(3)), 0u);
    });
    EXPECT_NEAR(diff, 33333.0, 333.0);
}

// No frame end is logged between the calls, so all nine stamps of a kind go to frames[0], and the
// ninth must leave the count at 8.
TEST(Profiler, NinthAudioStampOfAFrameIsDropped) {
    Profiler::Reset();
    for (int i = 0; i < 9; i++) {
        Profiler_LogThread4Time();
    }
    EXPECT_EQ(gProfilerModule.profiler.frames[0].numSoundTimes, 8);
    for (int i = 0; i < 9; i++) {
        Profiler_LogVblankTime();
    }
    EXPECT_EQ(gProfilerModule.profiler.frames[0].numVblankTimes, 8);
    Profiler::Reset();
}

TEST(Profiler, RingsTurnOnFrameEndAndOnQueuedTasks) {
    Profiler::Reset();
    Profiler_LogThread4Time();
    Profiler_LogThread5Time(THREAD5_END);
    EXPECT_EQ(gProfilerModule.profiler.gameFrame, 1);
    // A stale count is planted in the next record, so the check below proves that turning the ring
    // clears it.
    gProfilerModule.profiler.frames[2].numSoundTimes = 5;
    Profiler_LogThread5Time(THREAD5_END);
    EXPECT_EQ(gProfilerModule.profiler.gameFrame, 2);
    EXPECT_EQ(gProfilerModule.profiler.frames[2].numSoundTimes, 0) << "the new record starts empty";
    // The ring has three records, so the index goes from 2 back to 0.
    Profiler_LogThread5Time(THREAD5_END);
    EXPECT_EQ(gProfilerModule.profiler.gameFrame, 0);
    gProfilerModule.profiler.frames[1].numVblankTimes = 3;
    // The graphics index moves on queued tasks, independently of the game index, and clears the
    // stale vblank count planted above.
    Profiler_LogGfxTime(TASKS_QUEUED);
    EXPECT_EQ(gProfilerModule.profiler.gfxFrame, 1);
    EXPECT_EQ(gProfilerModule.profiler.frames[1].numVblankTimes, 0);
    // Clearing moves the game index from 0 to 1, while the graphics index already stands on 1.
    Profiler_ClearData();
    EXPECT_EQ(gProfilerModule.profiler.gameFrame, 1);
    EXPECT_EQ(gProfilerModule.profiler.gfxFrame, 1);
    EXPECT_EQ(gProfilerModule.profiler.frames[0].numSoundTimes, 0);
    Profiler::Reset();
}

TEST(Profiler, DisplayModesTakeOnlyValidValues) {
    const s32 cpu = gProfilerModule.showCPUProfiler;
    const s32 mem = gProfilerModule.showMEMProfiler;
    struct Case {
        u32 cpu, mem;
        s32 wantCpu, wantMem;
    };
    // A value out of range reads back as 0, as with 3 for the CPU display and 2 for the memory
    // display, while a CPU value of 2 is still accepted.
    for (const Case c : {Case{3, 1, 0, 1}, Case{2, 2, 2, 0}, Case{1, 0, 1, 0}}) {
        Profiler_SetDisplayModes(c.cpu, c.mem);
        EXPECT_EQ(gProfilerModule.showCPUProfiler, c.wantCpu) << c.cpu;
        EXPECT_EQ(gProfilerModule.showMEMProfiler, c.wantMem) << c.mem;
        // Back to 0, so that a value left by one case cannot pass for the result of the next.
        gProfilerModule.showCPUProfiler = 0;
        gProfilerModule.showMEMProfiler = 0;
    }
    gProfilerModule.showCPUProfiler = cpu;
    gProfilerModule.showMEMProfiler = mem;
}

// A 320 x 240 picture to draw on, a font where glyph 0 is a full block, '-' its only character.
class CrashScreenDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The background is not 0xFFFF, so Lit() counts glyph pixels only.
        mPicture.assign(320 * 240, 0x7BDF);
        CrashScreen_SetDrawInfo(mPicture.data(), 320, 240);
        for (int r = 0; r < 7; r++) {
            // The top six bits are set in each of seven rows, which makes 42 lit pixels a glyph.
            gCrashScreenFont[r] = 0xFC000000u;
        }
        // 255 marks a character without a glyph. It lights nothing, so "F02:" and digits add
        // nothing to the count.
        std::fill(std::begin(gCrashScreenCharToGlyph), std::end(gCrashScreenCharToGlyph), 255);
        gCrashScreenCharToGlyph[static_cast<unsigned char>('-')] = 0;
    }
    void TearDown() override {
        CrashScreenState::Reset();
        std::fill(std::begin(gCrashScreenFont), std::end(gCrashScreenFont), 0u);
        std::fill(std::begin(gCrashScreenCharToGlyph), std::end(gCrashScreenCharToGlyph), 0);
    }
    int Lit() const { return static_cast<int>(std::count(mPicture.begin(), mPicture.end(), 0xFFFF)); }
    std::vector<u16> mPicture;
};

TEST_F(CrashScreenDrawing, FloatRegistersThatAreNoNumbersPrintAsDashes) {
    struct Case {
        u32 bits;
        bool dashes;
    };
    // In order: a denormal, infinity, a NaN, zero and 1.0. Only the first three must print as
    // dashes.
    for (const Case c : {Case{0x00000001, true}, Case{0x7F800000, true}, Case{0x7FC00000, true}, Case{0, false},
                         Case{0x3F800000, false}}) {
        std::fill(mPicture.begin(), mPicture.end(), 0x7BDF);
        u32 value = c.bits;
        CrashScreen_PrintFpr(30, 170, 2, &value);
        // "F02:---------": nine dashes of 6 x 7 lit pixels; a number has at most its sign and exponent dashes.
        EXPECT_EQ(Lit() == 9 * 42, c.dashes) << std::hex << c.bits;
    }
}

TEST_F(CrashScreenDrawing, CauseCodesTwentyThreeAndThirtyOneHaveTheirOwnTexts) {
    // The exception code sits above the two lowest bits: 0x7C >> 2 = 31 and 0x5C >> 2 = 23. These
    // get the entries 17 and 16, while code 2 keeps its own number.
    EXPECT_EQ(CrashScreen_CauseIndex(0x7C), 17);
    EXPECT_EQ(CrashScreen_CauseIndex(0x5C), 16);
    EXPECT_EQ(CrashScreen_CauseIndex(0x08), 2);
}

TEST_F(CrashScreenDrawing, LongTextIsCutAtTheBuffer) {
    const std::string text(400, '-');
    CrashScreen_Printf(0, 0, "%s", text.c_str());
    // 255 characters fit the buffer; those past the picture's right edge are not drawn.
    EXPECT_EQ(Lit(), 320 / 6 * 42 + 2 * 7);
}

TEST_F(CrashScreenDrawing, DarkenedRectangleQuartersEveryChannel) {
    CrashScreen_DrawRect(25, 20, 270, 25);
    // The mask drops the bits shifted in from the neighbouring channel and the last bit is set
    // again: channels of 15 become 3, and 0x7BDF becomes 0x18C7.
    EXPECT_EQ(mPicture[20 * 320 + 25], ((0x7BDF >> 2) & 0x39CE) | 1);
    // The rectangle covers rows 20 to 44 and columns 25 to 294, so row 45 and column 295 are the
    // first ones left untouched.
    EXPECT_EQ(mPicture[45 * 320 + 25], 0x7BDF);
    EXPECT_EQ(mPicture[20 * 320 + 295], 0x7BDF);
}

} // namespace
