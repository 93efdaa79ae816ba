/*
 * Measures how long a retrace wait lasts on the fixture's scripted clock, so the expected times
 * are exact. The free-running cases compare the clock before and after a wait. The display cases
 * install a fake vblank source that reads two variables, and compare the moment the wait ends with
 * the vblank set there. Switches and vblank values are set before the schedule is built.
 */
#include "fakes/ScriptedGameThreads.h"

#include "port/os/os_clock.h"
#include "port/os/retrace_schedule.h"
#include "port/pacing/pacing.h"

using namespace OsTesting;

namespace {

class Schedule : public OsTest {
protected:
    int64_t WaitAndMeasure(Port::Os::RetraceSchedule& schedule) {
        const int64_t before = mClock->NowNs();
        schedule.Wait();
        return mClock->NowNs() - before;
    }
};

struct PeriodCase {
    const char* name;
    const char* speed;
    int64_t periodNs;
};

class FreeRunningPeriod : public Schedule, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(FreeRunningPeriod, IsTheRetraceDividedByTheSpeed) {
    Env("PORT_SPEED", GetParam().speed);
    Port::Os::RetraceSchedule schedule;
    EXPECT_EQ(WaitAndMeasure(schedule), GetParam().periodNs);
    // A second wait shows that the period holds from one retrace to the next, not only for the
    // first.
    EXPECT_EQ(WaitAndMeasure(schedule), GetParam().periodNs);
}

// Double speed expects 8'333'000 and not the exact half 8'333'500: 16'667 microseconds divided by
// 2 in whole numbers is 8'333.
INSTANTIATE_TEST_SUITE_P(Speeds, FreeRunningPeriod,
                         ::testing::Values(PeriodCase{"Normal", "1", 16'667'000}, PeriodCase{"Double", "2", 8'333'000},
                                           PeriodCase{"Max", "max", 0}),
                         CaseName<PeriodCase>);

TEST_F(Schedule, AHostStallIsDroppedNotCaughtUp) {
    Port::Os::RetraceSchedule schedule;
    schedule.Wait();
    // One second is about 60 periods, too much to catch up on.
    mClock->Advance(1'000'000'000);
    EXPECT_EQ(WaitAndMeasure(schedule), 0) << "late: the schedule restarts from now";
    EXPECT_EQ(Port::Os::gClockLagNs.load(), 0);
    EXPECT_EQ(WaitAndMeasure(schedule), 16'667'000) << "no burst of retraces afterwards";
}

TEST_F(Schedule, ASmallDelayIsCaughtUpAndReportedAsLag) {
    Port::Os::RetraceSchedule schedule;
    schedule.Wait();
    // The next retrace was due 16'667'000 ns after the first wait, so a 50 ms delay makes it
    // 33'333'000 ns late, and that remainder is the lag.
    mClock->Advance(50'000'000);
    EXPECT_EQ(WaitAndMeasure(schedule), 0);
    EXPECT_EQ(Port::Os::gClockLagNs.load(), 50'000'000 - 16'667'000);
}

int64_t sPeriod = 0;
int64_t sVblank = 0;
bool DisplayAt(int64_t* period, int64_t* vblank) {
    *period = sPeriod;
    *vblank = sVblank;
    return true;
}

class DisplayPacing : public Schedule {
protected:
    void SetUp() override {
        Schedule::SetUp();
        Port::SetDisplayVblankForTesting(DisplayAt);
    }
    void TearDown() override {
        Port::SetDisplayVblankForTesting(nullptr);
        Schedule::TearDown();
    }
};

TEST_F(DisplayPacing, SixtyHertzDisplayPacesRetracesAfterTheVblank) {
    Env("PORT_TRACE_PACING", "1");
    StderrCapture err;
    sPeriod = 16'666'667;
    // The point 0.5 ms after this vblank has already passed, so the wait aims one refresh further
    // and lasts 16'166'667 ns.
    sVblank = mClock->NowNs() - 1'000'000;
    Port::Os::RetraceSchedule schedule;
    schedule.Wait();
    const int64_t first = mClock->NowNs();
    EXPECT_EQ(first, sVblank + 500'000 + sPeriod);
    EXPECT_TRUE(Port_DisplayPaced());
    int64_t vblank = 0;
    int64_t period = 0;
    ASSERT_TRUE(Port_LastRetraceVblank(&vblank, &period));
    EXPECT_EQ(vblank, first - 500'000);
    EXPECT_EQ(period, sPeriod);
    schedule.Wait();
    EXPECT_EQ(mClock->NowNs(), first + sPeriod);
    EXPECT_EQ(err.Count("[pacing] retraces follow the display: 60.000 Hz, every 1 refresh(es), 0.5 ms after the "
                        "vblank\n"),
              1u)
        << err.Text();
}

TEST_F(DisplayPacing, DisplayNotAMultipleOfSixtyHertzFallsBackToTheFreeClock) {
    Env("PORT_TRACE_PACING", "1");
    StderrCapture err;
    // 144 / 60 is 2.4, so no whole number of refreshes makes one retrace.
    sPeriod = 6'944'444; // 144 Hz
    sVblank = mClock->NowNs();
    Port::Os::RetraceSchedule schedule;
    EXPECT_EQ(WaitAndMeasure(schedule), 16'667'000);
    EXPECT_FALSE(Port_DisplayPaced());
    EXPECT_TRUE(err.Contains("[pacing] retraces on the free-running clock (display: 144.000009 Hz, not a multiple "
                             "of 60 Hz)\n"))
        << err.Text();
}

TEST_F(DisplayPacing, SwitchedOffByTheEnvironment) {
    Env("PORT_DISPLAY_PACING", "0");
    // This period would be followed if pacing were on; a wait of 16'667'000 instead of 16'666'667
    // shows the free clock.
    sPeriod = 16'666'667;
    sVblank = mClock->NowNs();
    Port::Os::RetraceSchedule schedule;
    EXPECT_EQ(WaitAndMeasure(schedule), 16'667'000);
    EXPECT_FALSE(Port_DisplayPaced());
}

} // namespace
