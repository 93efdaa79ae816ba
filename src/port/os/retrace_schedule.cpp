/*
 * Blocks the caller until the next retrace is due and publishes the timing in shared atomics. Each
 * wait first tries to place the retrace on the display's refresh grid, which needs speed 1 and a
 * matching refresh rate. Otherwise it steps a free-running deadline. A late retrace returns
 * without sleeping, so short delays are caught up.
 */
#include "port/os/retrace_schedule.h"

#include "lumo_box/Env.h"
#include "port/os/os_clock.h"
#include "port/os/port_os.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Port::Os {

namespace {

// 0: retraces follow the host clock alone instead of the display's refresh.
constinit Lumo::EnvSwitch sDisplayPacing("PORT_DISPLAY_PACING");
// Microseconds after the display's vblank at which a display-paced retrace is due (unset: 500).
constinit Lumo::EnvSwitch sPacingLead("PORT_PACING_LEAD_US");

constexpr double kRetraceNs = 16'666'666.67;
constexpr int64_t kMs = 1'000'000;

} // namespace

RetraceSchedule::RetraceSchedule() : mNext(Port_SteadyNs()) {}

void RetraceSchedule::Wait() {
    const double speed = Port_Speed();
    const int64_t periodUs = static_cast<int64_t>(16667.0 / speed);
    if (periodUs <= 1) {
        return; // "max": retraces are not paced
    }
    const int64_t now = Port_SteadyNs();
    const bool wasPaced = mPaced;

    if (speed == 1.0 && sDisplayPacing.Integer(1) != 0) {
        const int64_t lead = sPacingLead.Integer(500) * 1000;
        int64_t period = 0;
        int64_t vblank = 0;
        if (!Port_DisplayVblank(&period, &vblank)) {
            period = 0;
        }
        int h = 0;
        if (period >= 1'000'001) {
            // At 120 Hz the period is 8.33 ms, so h is 2 and fits; at 144 Hz, 2.4 rounds to 2, but
            // 13.9 ms misses the retrace by more than the 2% tolerance and h becomes 0.
            h = static_cast<int>(std::lround(kRetraceNs / static_cast<double>(period)));
            if (h <= 0 || std::fabs(h * static_cast<double>(period) - kRetraceNs) > 333'333.33) {
                h = 0;
            }
        }
        if (h != mRefreshes || std::llabs(period - mRefreshNs) > mRefreshNs / 500) {
            if (Port_PacingTrace()) {
                if (h != 0) {
                    std::fprintf(stderr,
                                 "[pacing] retraces follow the display: %.3f Hz, every %d refresh(es), %.1f ms after "
                                 "the vblank\n",
                                 1e9 / static_cast<double>(period), h, static_cast<double>(lead) / 1e6);
                } else {
                    char what[96] = "refresh not known";
                    if (period > 0) {
                        std::snprintf(what, sizeof what, "%f Hz, not a multiple of 60 Hz",
                                      1e9 / static_cast<double>(period));
                    }
                    std::fprintf(stderr, "[pacing] retraces on the free-running clock (display: %s)\n", what);
                }
            }
            mRefreshes = h;
            mRefreshNs = period;
        }
        mPaced = h != 0;
        gDisplayPaced.store(mPaced);
        if (h != 0) {
            const int64_t base = vblank + lead;
            int64_t k;
            // Stepping from the last target and rounding to the newest vblank's grid absorbs drift
            // without changing which refreshes are used. With no target, or one over 100 ms
            // behind, the first grid point not before now is taken: 20 ms past base at 120 Hz
            // gives k = 3.
            if (mTarget != 0 && mTarget + h * period >= now - 100 * kMs) {
                k = static_cast<int64_t>(
                    std::floor(static_cast<double>(mTarget + h * period - base) / static_cast<double>(period) + 0.5));
            } else {
                k = static_cast<int64_t>(std::ceil(static_cast<double>(now - base) / static_cast<double>(period)));
            }
            mTarget = base + k * period;
            gRetraceVblank.store(mTarget - lead);
            gRetracePeriod.store(period);
            gClockLagNs.store(std::max<int64_t>(0, now - mTarget));
            if (mTarget > now) {
                SleepUntilNs(mTarget);
            }
            return;
        }
        gRetraceVblank.store(0);
        mTarget = 0;
    } else {
        mPaced = false;
        gDisplayPaced.store(false);
    }

    // Display-paced waits leave mNext untouched, so it is stale here and would cause a burst of
    // catch-up retraces.
    if (wasPaced) {
        mNext = now;
    }
    mNext += periodUs * 1000;
    // At normal speed up to 100 ms of backlog, about six retraces, is made up; at other speeds
    // only one period is.
    const int64_t slack = speed == 1.0 ? 100 * kMs : periodUs * 1000;
    if (mNext < now - slack) {
        mNext = now;
    }
    gClockLagNs.store(std::max<int64_t>(0, now - mNext));
    if (mNext > now) {
        SleepUntilNs(mNext);
    }
}

} // namespace Port::Os
