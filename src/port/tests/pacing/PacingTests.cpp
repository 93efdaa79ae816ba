/*
 * Checks how noted picture times become interval totals, refresh bins, off-grid counts and rhythm
 * breaks. The fixture turns on the trace switch, feeds times in nanoseconds through
 * Port_PacingNote and reads the shared totals back through TotalsForTesting. Those totals outlive
 * a test, so they are reset on both sides of it. The statistics line is checked apart from that
 * state, from series handed straight to StatsLine.
 */
#include "fakes/ScopedEnv.h"
#include "lumo_box/Env.h"
#include "port/pacing/pacing.h"
#include "port/pacing/pacing_stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Port::Pacing::TotalsForTesting;

class PacingNotes : public ::testing::Test {
protected:
    void SetUp() override { Port::Pacing::Reset(); }
    void TearDown() override { Port::Pacing::Reset(); }
    // Notes a drawn picture at t ms.
    static void DrawnAt(double ms) { Port_PacingNote(PORT_PACE_DRAWN, static_cast<int64_t>(ms * 1e6)); }

    // Set while the fixture is constructed and undone when it is destroyed, so the switch is on
    // before SetUp runs and still on in TearDown.
    Fakes::ScopedEnv mTrace{"PORT_TRACE_PACING", "1"};
};

TEST_F(PacingNotes, FirstNoteOnlySetsTheTimeAndANoteNotAfterItCountsNothing) {
    DrawnAt(1000);
    EXPECT_EQ(TotalsForTesting(PORT_PACE_DRAWN).count, 0u);
    DrawnAt(1000);
    DrawnAt(900);
    EXPECT_EQ(TotalsForTesting(PORT_PACE_DRAWN).count, 0u);
    DrawnAt(1016.7);
    EXPECT_EQ(TotalsForTesting(PORT_PACE_DRAWN).count, 1u) << "the earlier note did not move the time back";
}

struct PacingIntervalCase {
    double ms;
    bool offGrid;
    // The index is the refresh count less one, and bin 4 takes five or more: 33.4 ms is two
    // refreshes of about 16.7 ms, so bin 1, while 120 ms is about seven and lands in bin 4. An
    // interval of 5 ms has no bin but still counts.
    int bin; // -1: no bin
};

class IntervalClass : public PacingNotes, public ::testing::WithParamInterface<PacingIntervalCase> {};

TEST_P(IntervalClass, CountsRefreshesAndGrid) {
    DrawnAt(1000);
    DrawnAt(1000 + GetParam().ms);
    const auto totals = TotalsForTesting(PORT_PACE_DRAWN);
    ASSERT_EQ(totals.count, 1u);
    EXPECT_EQ(totals.offGrid, GetParam().offGrid ? 1u : 0u);
    for (int bin = 0; bin < 5; bin++) {
        EXPECT_EQ(totals.hist[bin], bin == GetParam().bin ? 1u : 0u) << "bin " << bin;
    }
}

INSTANTIATE_TEST_SUITE_P(Intervals, IntervalClass,
                         ::testing::Values(PacingIntervalCase{33.4, false, 1}, PacingIntervalCase{25.0, true, 1},
                                           PacingIntervalCase{5.0, true, -1}, PacingIntervalCase{16.7, false, 0},
                                           PacingIntervalCase{120.0, true, 4}));

TEST_F(PacingNotes, ChangedRefreshCountIsARhythmBreakButNotAfterALongGap) {
    DrawnAt(0.001);
    DrawnAt(16.7);
    DrawnAt(50.0); // 2 refreshes after 1: a break
    EXPECT_EQ(TotalsForTesting(PORT_PACE_DRAWN).breaks, 1u);
    DrawnAt(1550.0); // 1.5 s: not counted, ends the chain
    DrawnAt(1566.7); // 1 refresh, but nothing to break from
    const auto totals = TotalsForTesting(PORT_PACE_DRAWN);
    // The three counted intervals are 16.7, 33.3 and again 16.7 ms; the 1500 ms gap is left out.
    EXPECT_EQ(totals.count, 3u);
    EXPECT_EQ(totals.breaks, 1u);
}

TEST_F(PacingNotes, NothingIsRecordedWithoutTheTraceSwitch) {
    // Takes the place of the fixture's value after SetUp has already called Reset, so the test
    // needs the switch to be read later than that.
    Fakes::ScopedEnv off("PORT_TRACE_PACING", std::nullopt);
    DrawnAt(1000);
    DrawnAt(1016.7);
    EXPECT_EQ(TotalsForTesting(PORT_PACE_DRAWN).count, 0u);
    EXPECT_FALSE(Port_PacingTrace());
}

TEST(PacingStatsLine, PicksPercentilesByIndexAndListsTheHistogram) {
    std::vector<float> ms;
    for (int i = 0; i < 20; i++) {
        ms.push_back(static_cast<float>(19 - i)); // unsorted on purpose
    }
    const uint64_t hist[5] = {10, 0, 0, 0, 10};
    // Shares are taken of the 20 intervals: 5 off grid give 25.0%, 2 breaks give 10.0%, and a bin
    // of 10 gives 50.0%. Bins that hold zero are left out of the line.
    const std::string line = Port::Pacing::StatsLine("10s", "drawn", ms, 5, 2, hist);
    // n 20: p50 is element 10, p95 element 18, p99 element 19 of the sorted copy.
    EXPECT_EQ(line, "[pacing] 10s    drawn   n    20  p50  10.0  p95  18.0  p99  19.0  max   19.0 ms  off-grid  25.0%  "
                    "rhythm breaks  10.0%  frames 1:50.0% >=5:50.0%\n");
}

TEST(PacingStatsLine, EmptySeriesPrintsNothing) {
    const uint64_t hist[5] = {};
    EXPECT_EQ(Port::Pacing::StatsLine("total", "shown", {}, 0, 0, hist), "");
}

TEST(PacingHooks, ReportNothingOnThisPlatform) {
    // Arbitrary non-zero values, so that a write to either output would show even though the call
    // returns false.
    int64_t period = 7;
    int64_t vblank = 9;
    EXPECT_FALSE(Port_DisplayVblank(&period, &vblank));
    EXPECT_EQ(period, 7);
    EXPECT_EQ(vblank, 9);
    Port_BeforePresent();
    Port_PreciseTimingThread();
    Port_DisplayFollowWindow(nullptr);
}

} // namespace
