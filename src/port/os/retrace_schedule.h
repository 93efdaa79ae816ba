#pragma once

#include <cstdint>

namespace Port::Os {

// Paces retraces against the steady clock, scaled by the speed factor: display-paced when the display's
// refresh is known and a whole number of refreshes makes a retrace, else free-running, dropping any backlog.
class RetraceSchedule {
public:
    RetraceSchedule();
    void Wait();
    bool operator==(const RetraceSchedule&) const = default;

private:
    int64_t mNext;       // steady ns of the next free-running retrace
    int64_t mTarget = 0; // last display-paced target, 0 when none
    int64_t mRefreshNs = 0;
    int mRefreshes = 0;  // display refreshes per retrace, 0 when not paced
    bool mPaced = false; // the last wait was display-paced
};

} // namespace Port::Os
