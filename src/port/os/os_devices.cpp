#include "port/os/os_devices.h"

#include "liblumo/libhexos/os_cont.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"
#include "port/os/os_tasks.h"
#include "port/os/port_os.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <unordered_set>

namespace Port::Os {

// Guard and signal gSwap; not copyable, so beside the record.
std::mutex gSwapLock;
std::condition_variable gSwapDone;
SwapState gSwap;

namespace {

[[maybe_unused]] const bool kSwapRegistered =
    Lumo::StateRecords::Register("video interface and controllers, swap", gSwap);

// Runs in real time: retraces follow the host clock instead of the game's lockstep.
constinit Lumo::EnvSwitch sRealtime("PORT_REALTIME");
struct ControllerInitRequest {
    OSMesgQueue* mq;
    u8* bits;
    OSContStatus* status;
    std::promise<int> completion;
};

struct DevicesRecord {
    std::unordered_set<uint64_t> viFbs; // guarded by viFbLock; only grows until the reset
    // Guarded by controllerInitLock.
    std::deque<std::shared_ptr<ControllerInitRequest>> controllerInitRequests;
    // Guarded by controllerInitLock; set at the console threads' end: requests are answered at once.
    bool refusing = false;
    bool operator==(const DevicesRecord&) const = default;
};

// The locks are not copyable and stay beside the record.
struct DevicesState {
    std::mutex viFbLock;           // gViFbLock
    std::mutex controllerInitLock; // gControllerInitLock
    DevicesRecord record;
};

DevicesState& TheDevicesState() {
    static DevicesState sState;
    return sState;
}

[[maybe_unused]] const bool kDevicesRegistered =
    Lumo::StateRecords::Register("video interface and controllers", TheDevicesState().record);

// Answers the requests taken out of the queue.
void RefuseInitRequests(std::deque<std::shared_ptr<ControllerInitRequest>>& requests) {
    for (auto& request : requests) {
        request->completion.set_value(-1);
    }
}

double ParseSpeed() {
    if (!Port::sPortSpeed.IsSet()) {
        return 1.0;
    }
    const std::string& text = Port::sPortSpeed.Text();
    if (text == "max") {
        return 1'000'000.0;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value)) {
        return 1.0;
    }
    if (value <= 0.0) {
        return 1'000'000.0;
    }
    return std::max(value, 1.0);
}

} // namespace

void TakePendingSwap() {
    {
        std::lock_guard lock(gSwapLock);
        if (gSwap.pending == nullptr) {
            return;
        }
        gSwap.current = gSwap.pending;
        gSwap.pending = nullptr;
    }
    gSwapDone.notify_all();
}

} // namespace Port::Os

void Port::Os::Devices::RefuseControllerRequests() {
    DevicesState& state = TheDevicesState();
    std::deque<std::shared_ptr<ControllerInitRequest>> pending;
    {
        std::lock_guard lock(state.controllerInitLock);
        state.record.refusing = true;
        pending.swap(state.record.controllerInitRequests);
    }
    RefuseInitRequests(pending);
}

void Port::Os::Devices::Reset() {
    DevicesState& state = TheDevicesState();
    {
        std::lock_guard lock(gSwapLock);
        gSwap = {};
    }
    gSwapDone.notify_all();
    std::deque<std::shared_ptr<ControllerInitRequest>> pending;
    {
        std::lock_guard fbLock(state.viFbLock);
        std::lock_guard lock(state.controllerInitLock);
        pending.swap(state.record.controllerInitRequests);
        state.record = {};
    }
    RefuseInitRequests(pending);
}

using namespace Port::Os;

extern "C" bool Port_Lockstep(void) {
    return !sRealtime.IsSet();
}

extern "C" double Port_Speed(void) {
    // Parsed at every call from the once-read switch value; cheap next to what its callers do.
    return ParseSpeed();
}

extern "C" void Port_NoteFrameBuffer(const void* fb) {
    if (fb == nullptr) {
        return;
    }
    DevicesState& state = TheDevicesState();
    std::lock_guard lock(state.viFbLock);
    state.record.viFbs.insert(reinterpret_cast<uint64_t>(fb));
}

extern "C" int Port_ViFrameBufferState(const void* addr) {
    DevicesState& state = TheDevicesState();
    std::lock_guard lock(state.viFbLock);
    if (state.record.viFbs.size() < 2) {
        return -1;
    }
    return state.record.viFbs.count(reinterpret_cast<uint64_t>(addr)) ? 1 : 0;
}

extern "C" void port_osViSwapBuffer(void* fb) {
    Port_NoteFrameBuffer(fb);
    {
        std::lock_guard lock(gSwapLock);
        gSwap.pending = fb;
    }
    if (!Port_Lockstep()) {
        return;
    }
    // The game waits here for the swap to be taken: a pump waiting for tasks must not sleep its wait out first.
    WakePumpForSwap();
    std::unique_lock lock(gSwapLock);
    // A guard against a display that stopped swapping, in real time whatever clock the console runs on.
    gSwapDone.wait_for(lock, std::chrono::milliseconds(200), [] { return gSwap.pending == nullptr; });
}

extern "C" void* port_osViGetCurrentFramebuffer(void) {
    std::lock_guard lock(gSwapLock);
    return gSwap.current;
}

extern "C" void port_osViRepeatLine(u8 on) {
    std::lock_guard lock(gSwapLock);
    gSwap.repeatLine = on != 0;
}

extern "C" void osViRepeatLine(u8 on) {
    port_osViRepeatLine(on);
}

extern "C" void port_osViSetMode(void* /*mode*/) {
    std::lock_guard lock(gSwapLock);
    gSwap.repeatLine = false;
}

extern "C" void port_osViBlack(u8 black) {
    std::lock_guard lock(gSwapLock);
    gSwap.black = black != 0;
}

extern "C" void port_osViSetXScale(f32 scale) {
    std::lock_guard lock(gSwapLock);
    gSwap.xScale = scale > 0.1f && scale < 1.0f ? scale : 1.0f;
}

extern "C" s32 port_osContInit(OSMesgQueue* mq, u8* bits, OSContStatus* status) {
    auto request = std::make_shared<ControllerInitRequest>();
    request->mq = mq;
    request->bits = bits;
    request->status = status;
    std::future<int> result = request->completion.get_future();
    {
        DevicesState& state = TheDevicesState();
        std::lock_guard lock(state.controllerInitLock);
        if (state.record.refusing) {
            return -1;
        }
        state.record.controllerInitRequests.push_back(std::move(request));
    }
    // The caller keeps the console token until the main thread has answered.
    return result.get();
}

extern "C" void Port_ProcessControllerInitRequests(void) {
    for (;;) {
        std::shared_ptr<ControllerInitRequest> request;
        {
            DevicesState& state = TheDevicesState();
            std::lock_guard lock(state.controllerInitLock);
            if (state.record.controllerInitRequests.empty()) {
                return;
            }
            request = std::move(state.record.controllerInitRequests.front());
            state.record.controllerInitRequests.pop_front();
        }
        request->completion.set_value(osContInit(request->mq, request->bits, request->status));
    }
}

extern "C" s32 port_osContStartReadData(OSMesgQueue* mq) {
    const s32 result = osContStartReadData(mq);
    port_osSendMesg(mq, OSMesg{}, OS_MESG_NOBLOCK);
    return result;
}
