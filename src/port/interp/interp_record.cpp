/*
 * Records the address of each tagged matrix while a display list is built and turns the tags into
 * float matrices when the list is finished. Port_InterpBeginFrame opens a frame, Port_InterpNode
 * and Port_InterpTagMtx fill it, and Take hands it over by its list address. An untaken frame
 * moves to a short queue at the next begin. A separate gate, HoldList and ReleaseList, stops a
 * list from being restarted while another thread holds it. All of it shares one state object.
 */
#include "port/interp/interp_record.h"

#include "lumo/utils/StateRecords.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace Port::Interp {

namespace {

constexpr size_t kMaxQueuedFrames = 4;

// Guarded by InterpRecordState's lock, the list gate by its gateLock.
struct InterpRecordRecord {
    // Null while nothing is recorded, and again after Take has handed this frame out; tags
    // arriving then are dropped.
    FramePtr building;
    std::deque<FramePtr> finished; // oldest first
    uint64_t serial = 0;

    const void* heldList = nullptr; // the gate
    std::thread::id holder;         // the gate
    bool operator==(const InterpRecordRecord&) const = default;
};

// The locks, the condition and the atomics are not copyable and stay beside the record.
struct InterpRecordState {
    std::atomic<bool> recording{false};
    std::atomic<uint64_t> mapGen{0};
    // Written and read by the game thread that draws; atomic only so the main thread's reset is clean.
    std::atomic<const void*> node{nullptr};
    std::mutex lock;
    std::mutex gateLock; // taken after lock where both are held
    std::condition_variable gateFreed;
    InterpRecordRecord record;
    std::atomic<bool> listWanted{false};
};

// Built on first call, so the registration below can use it during static initialisation.
InterpRecordState& TheInterpRecordState() {
    static InterpRecordState state;
    return state;
}

[[maybe_unused]] const bool kInterpRecordRegistered =
    Lumo::StateRecords::Register("interpolation recording", TheInterpRecordState().record);

// Values are read now, not when tagged: the game fills a matrix after handing its address to the list.
void Finish(Frame& frame) {
    // Keys A, B, A give positions 0, 1, 2: A's group is {0, 2}, B's is {1}, and the indices within
    // the groups are 0, 0, 1.
    frame.mats.reserve(frame.tags.size());
    for (const Tag& tag : frame.tags) {
        std::vector<uint32_t>& positions = frame.groups[tag.group];
        const auto index = static_cast<uint32_t>(positions.size());
        positions.push_back(static_cast<uint32_t>(frame.mats.size()));
        frame.mats.push_back(Mat{tag.mtx, tag.group, index, ReadFixed(tag.mtx)});
    }
    frame.tags.clear();
}

} // namespace

bool SetRecording(bool on) {
    return TheInterpRecordState().recording.exchange(on);
}

bool Recording() {
    return TheInterpRecordState().recording.load(std::memory_order_relaxed);
}

uint64_t MapGeneration() {
    return TheInterpRecordState().mapGen.load();
}

FramePtr Take(const void* dl) {
    InterpRecordState& state = TheInterpRecordState();
    std::lock_guard guard(state.lock);
    // The frame still being built is newer than the whole queue, so taking it empties the queue.
    if (state.record.building && state.record.building->dl == dl) {
        FramePtr frame = std::move(state.record.building);
        state.record.building = nullptr;
        Finish(*frame);
        state.record.finished.clear();
        return frame;
    }
    // Newest first, because two queued frames can share a list address.
    for (auto it = state.record.finished.rbegin(); it != state.record.finished.rend(); ++it) {
        if ((*it)->dl == dl) {
            FramePtr frame = *it;
            // it.base() points one past the match, so the match and the older frames go: a match
            // in the middle of three leaves just the newest.
            state.record.finished.erase(state.record.finished.begin(), it.base());
            return frame;
        }
    }
    return nullptr;
}

void HoldList(const void* dl) {
    InterpRecordState& state = TheInterpRecordState();
    std::lock_guard guard(state.gateLock);
    state.record.heldList = dl;
    state.record.holder = std::this_thread::get_id();
}

void ReleaseList() {
    InterpRecordState& state = TheInterpRecordState();
    {
        std::lock_guard guard(state.gateLock);
        state.record.heldList = nullptr;
        state.record.holder = {};
    }
    state.gateFreed.notify_all();
}

bool ListWanted() {
    return TheInterpRecordState().listWanted.load();
}

namespace {

// The holder never waits on itself: it lets the list go before it draws from another.
void WaitUntilListFree(InterpRecordState& state, const void* dl) {
    std::unique_lock gate(state.gateLock);
    if (state.record.heldList != dl || state.record.holder == std::this_thread::get_id()) {
        return;
    }
    // Raised before sleeping, so the holder can see through ListWanted that someone waits; the
    // wait gives up gateLock, which ReleaseList needs.
    state.listWanted.store(true);
    state.gateFreed.wait(gate, [&] { return state.record.heldList != dl; });
    state.listWanted.store(false);
}

} // namespace

size_t QueuedFrames() {
    InterpRecordState& state = TheInterpRecordState();
    std::lock_guard guard(state.lock);
    return state.record.finished.size();
}

Rastra::MtxF ReadFixed(const void* mtx) {
    uint32_t w[16];
    std::memcpy(w, mtx, sizeof(w));
    Rastra::MtxF out;
    float* e = &out.mf[0][0];
    // Words 0 to 7 hold the integer halves of two elements each, words 8 to 15 the fractions. With
    // w[0] = 0x0001FFFF and w[8] = 0x80004000, even is 0x00018000, or 1.5, and odd is 0xFFFF4000,
    // or -0.75.
    for (int i = 0; i < 8; ++i) {
        const auto even = static_cast<int32_t>((w[i] & 0xffff0000u) | (w[i + 8] >> 16));
        const auto odd = static_cast<int32_t>((w[i] << 16) | (w[i + 8] & 0xffffu));
        e[2 * i] = static_cast<float>(even) / 65536.0f;
        e[2 * i + 1] = static_cast<float>(odd) / 65536.0f;
    }
    return out;
}

uint64_t Mix(uint64_t h, uint64_t v) {
    uint64_t x = h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 29;
    return x;
}

void Reset() {
    InterpRecordState& state = TheInterpRecordState();
    std::lock_guard guard(state.lock);
    state.recording.store(false);
    state.mapGen.store(0);
    state.node.store(nullptr);
    {
        std::lock_guard gate(state.gateLock);
        state.record = {};
    }
    // Clearing the record also dropped the hold, so a waiting thread must wake and check again.
    state.gateFreed.notify_all();
}

} // namespace Port::Interp

using Port::Interp::TheInterpRecordState;

extern "C" void Port_InterpBeginFrame(const void* dlStart) {
    auto& state = TheInterpRecordState();
    // Waits before taking lock: a holder that calls Take or QueuedFrames before releasing would
    // otherwise block forever.
    Port::Interp::WaitUntilListFree(state, dlStart);
    const bool recording = state.recording.load();
    std::lock_guard guard(state.lock);
    // A frame without tags is discarded, not queued.
    if (state.record.building && !state.record.building->tags.empty()) {
        Port::Interp::Finish(*state.record.building);
        state.record.finished.push_back(std::move(state.record.building));
        while (state.record.finished.size() > Port::Interp::kMaxQueuedFrames) {
            state.record.finished.pop_front();
        }
    }
    state.record.building = nullptr;
    if (recording) {
        auto frame = std::make_shared<Port::Interp::Frame>();
        frame->dl = dlStart;
        frame->serial = ++state.record.serial;
        state.record.building = std::move(frame);
    }
    state.node.store(nullptr, std::memory_order_relaxed);
}

extern "C" void Port_InterpNode(const void* node) {
    TheInterpRecordState().node.store(node, std::memory_order_relaxed);
}

extern "C" void Port_InterpTagMtx(const void* mtx, const void* site) {
    auto& state = TheInterpRecordState();
    // Skips addresses that fit in 32 bits, null included: 0x80100000 shifted right by 32 is 0.
    if ((reinterpret_cast<uintptr_t>(mtx) >> 32) == 0 || !state.recording.load(std::memory_order_relaxed)) {
        return;
    }
    // The same site and node give the same key in every frame; repeats within a frame differ by
    // their index.
    const uint64_t key = Port::Interp::Mix(Port::Interp::Mix(0, reinterpret_cast<uintptr_t>(site)),
                                           reinterpret_cast<uintptr_t>(state.node.load(std::memory_order_relaxed)));
    std::lock_guard guard(state.lock);
    // Recording switched on in mid-list has no frame yet; tags count from the next begin.
    if (state.record.building) {
        state.record.building->tags.push_back(Port::Interp::Tag{mtx, key});
    }
}

extern "C" void Port_InterpMapsChanged(void) {
    TheInterpRecordState().mapGen.fetch_add(1);
}
