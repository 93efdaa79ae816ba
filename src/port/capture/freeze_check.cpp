#include "port/capture/freeze_check.h"

#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/capture/cpu_frames.h"
#include "port/capture/frame_captures.h"
#include "port/os/env_switches.h"
#include "port/os/os_clock.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace Port::Capture {
namespace {

// Freeze check on (a number other than 0) or off (0); unset, on with a replay or a screenshot folder.
constinit Lumo::EnvSwitch sFreezeCheckSwitch("PORT_FREEZE_CHECK");
// Retraces without a new picture before a freeze is reported (unset: 300).
constinit Lumo::EnvSwitch sFreezeFramesSwitch("PORT_FREEZE_FRAMES");
// Ends the run with status 3 when a freeze lasts three times that long.
constinit Lumo::EnvSwitch sExitOnFreezeSwitch("PORT_EXIT_ON_FREEZE");
// Retraces after which a picture seen before counts as new again (unset: 600).
constinit Lumo::EnvSwitch sLoopWindowSwitch("PORT_LOOP_WINDOW");
// Prints a line for every new picture the freeze check sees.
constinit Lumo::EnvSwitch sTracePicturesSwitch("PORT_TRACE_PICTURES");

constexpr size_t kMostPictures = 20'000;
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Pictures come from the main thread, the check runs on the clock thread.
// Guarded by gPicLock, which is not copyable and stays beside the record.
struct PicturesSeenState {
    std::unordered_map<uint64_t, uint64_t> picLastSeen; // hash -> retrace last seen
    size_t picLoopSize = 0;
    bool operator==(const PicturesSeenState&) const = default;
};
std::mutex gPicLock;
PicturesSeenState sPictures;
[[maybe_unused]] const bool kPicturesSeenRegistered =
    Lumo::StateRecords::Register("CPU frames, capture schedule and freeze check, pictures seen", sPictures);
// Set by the main thread, read by the clock thread's check: an atomic, beside the records; the reset clears it.
std::atomic<uint64_t> gPictureChangedTick{0};

// Clock thread only.
struct FreezeState {
    uint64_t changedAtLastCheck = kNever;
    uint64_t reportDue = 0;
    bool operator==(const FreezeState&) const = default;
};
FreezeState sFreeze;
[[maybe_unused]] const bool kFreezeRegistered =
    Lumo::StateRecords::Register("CPU frames, capture schedule and freeze check, freeze", sFreeze);

// The switch's reading, -1 until read; asked on two threads, so an atomic beside the records, cleared by the reset.
std::atomic<int> sFreezeCheckOn{-1};

} // namespace

void FreezeCheck(uint64_t retrace) {
    const uint64_t limit = static_cast<uint64_t>(sFreezeFramesSwitch.Integer(300));
    const uint64_t changed = gPictureChangedTick.load();
    if (changed != sFreeze.changedAtLastCheck) {
        sFreeze.changedAtLastCheck = changed;
        sFreeze.reportDue = changed + limit;
    }
    if (retrace <= sFreeze.reportDue) {
        return;
    }
    sFreeze.reportDue = 2 * retrace - changed;
    size_t loop;
    {
        std::lock_guard lock(gPicLock);
        loop = sPictures.picLoopSize;
    }
    if (loop < 2) {
        std::fprintf(stderr, "[freeze] frame %llu: picture unchanged since frame %llu; game threads:\n",
                     static_cast<unsigned long long>(retrace), static_cast<unsigned long long>(changed));
    } else {
        std::fprintf(stderr,
                     "[freeze] frame %llu: no new picture since frame %llu (looping over %zu pictures); game "
                     "threads:\n",
                     static_cast<unsigned long long>(retrace), static_cast<unsigned long long>(changed), loop);
    }
    port_DumpThreads();
    if (const Os::RetraceQueue vi = Os::CurrentRetraceQueue(); vi.queue != nullptr) {
        std::fprintf(stderr, "  VI queue %p: %d/%d, every %u\n", static_cast<void*>(vi.queue), vi.queue->validCount,
                     vi.queue->msgCount, vi.every);
    }
    if (sExitOnFreezeSwitch.IsSet() && retrace - changed > 3 * limit) {
        InputFinish();
        ExitProcessNow(3);
    }
}

void ResetFreezeCheck() {
    {
        std::lock_guard lock(gPicLock);
        sPictures = {};
    }
    gPictureChangedTick.store(0);
    sFreeze = {};
    sFreezeCheckOn.store(-1);
}

} // namespace Port::Capture

using namespace Port::Capture;

extern "C" {

void Port_NotePictureHash(uint64_t hash) {
    const uint64_t window = static_cast<uint64_t>(sLoopWindowSwitch.Integer(600));
    std::lock_guard lock(gPicLock);
    const uint64_t tick = Port::Os::gTick.load();
    const auto seen = sPictures.picLastSeen.find(hash);
    if (seen == sPictures.picLastSeen.end() || tick - seen->second > window) {
        if (sTracePicturesSwitch.IsSet()) {
            std::fprintf(stderr, "[pic] frame %llu new picture %016llx (known %zu)\n",
                         static_cast<unsigned long long>(tick), static_cast<unsigned long long>(hash),
                         sPictures.picLastSeen.size());
        }
        gPictureChangedTick.store(tick);
        sPictures.picLoopSize = 0;
    } else if (seen->second < gPictureChangedTick.load()) {
        sPictures.picLoopSize++;
    }
    sPictures.picLastSeen[hash] = tick;
    if (sPictures.picLastSeen.size() > kMostPictures) {
        std::erase_if(sPictures.picLastSeen, [&](const auto& entry) { return tick - entry.second > window; });
    }
}

bool Port_FreezeCheckEnabled(void) {
    int on = sFreezeCheckOn.load(std::memory_order_acquire);
    if (on < 0) {
        on = sFreezeCheckSwitch.IsSet() ? (sFreezeCheckSwitch.Flag() ? 1 : 0)
                                        : (Port::sPortReplay.IsSet() || Port::Shots::sShotDirSwitch.IsSet() ? 1 : 0);
        sFreezeCheckOn.store(on, std::memory_order_release);
    }
    return on != 0;
}

} // extern "C"
