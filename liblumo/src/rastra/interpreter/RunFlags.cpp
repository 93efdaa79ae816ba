/*
 * Holds the drawing flags shared across the renderer and the scoped timer that adds elapsed time
 * and a call count to a timing record.
 */
#include "rastra/interpreter/RunFlags.h"

#include "rastra/interpreter/EnvSwitches.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"

#include <chrono>

namespace Rastra {

RunFlagsState gRunFlags;
[[maybe_unused]] const bool kRunFlagsRegistered = Lumo::StateRecords::Register("renderer run flags", gRunFlags);
bool sNoWidePattern = Env::NoWidePattern();

namespace {
int64_t NowNs() {
    return Lumo::TheClock().NowNs();
}
} // namespace

TimeRenderCall::TimeRenderCall(RenderTiming& t) : timing(t), start(Env::TraceRenderTiming() ? NowNs() : 0) {}

TimeRenderCall::~TimeRenderCall() {
    if (Env::TraceRenderTiming()) {
        // Nanoseconds become milliseconds: 2,500,000 adds 2.5.
        timing.ms += static_cast<double>(NowNs() - start) / 1e6;
        timing.calls += 1;
    }
}

void RunFlags::Reset() {
    gRunFlags = {};
    sNoWidePattern = Env::NoWidePattern();
}

// With the pool empty, the next snapshot starts from framebuffer 0 and creates a new one.
void RunFlags::ForgetFramebuffers() {
    gRunFlags.mainFbs.clear();
    gRunFlags.snapPool.clear();
}

} // namespace Rastra
