#include "rastra/interpreter/WordRanges.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Rastra {

namespace {
// Registrations come from the data lifter and game threads while the interpreter looks ranges up on the main
// thread.
struct WordArraysState {
    std::mutex lock;
    std::vector<PortWordRange> ranges; // guarded by lock
};

WordArraysState& TheWordArraysState() {
    static WordArraysState sState;
    return sState;
}

bool sWordRangesSorted = true; // guarded by TheWordArraysState().lock
} // namespace

std::vector<PortWordRange> WordRanges() {
    WordArraysState& state = TheWordArraysState();
    std::lock_guard lock(state.lock);
    return state.ranges;
}

int WordArrayAt(const uint8_t* src, size_t* offset) {
    const auto p = reinterpret_cast<uintptr_t>(src);
    WordArraysState& state = TheWordArraysState();
    std::lock_guard lock(state.lock);
    std::vector<PortWordRange>& ranges = state.ranges;
    if (!sWordRangesSorted) {
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const PortWordRange& a, const PortWordRange& b) { return a.start < b.start; });
        sWordRangesSorted = true;
    }
    // The last range that starts at or before p.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), p,
                               [](uintptr_t value, const PortWordRange& r) { return value < r.start; });
    if (it == ranges.begin()) {
        return 0;
    }
    --it;
    if (p >= it->end) {
        return 0;
    }
    *offset = p - it->start;
    return it->size;
}

void SwapWordsFrom(uint8_t* data, size_t len, int size, size_t offset) {
    if (size != 2 && size != 4) {
        return;
    }
    const auto n = static_cast<size_t>(size);
    for (size_t i = (n - offset % n) % n; i + n <= len; i += n) {
        std::reverse(data + i, data + i + n);
    }
}

void WordArrays::Reset() {
    WordArraysState& state = TheWordArraysState();
    std::lock_guard lock(state.lock);
    state.ranges.clear();
    sWordRangesSorted = true;
}

} // namespace Rastra

void Port_RegisterWordArray(const void* start, size_t bytes, int wordSize) {
    const auto begin = reinterpret_cast<uintptr_t>(start);
    if (start == nullptr || (wordSize != 2 && wordSize != 4) || bytes > UINTPTR_MAX - begin) {
        SPDLOG_WARN("Port_RegisterWordArray: ignored range {} + {} with word size {}", start, bytes, wordSize);
        return;
    }
    Rastra::WordArraysState& state = Rastra::TheWordArraysState();
    std::lock_guard lock(state.lock);
    state.ranges.push_back({begin, begin + bytes, wordSize});
    Rastra::sWordRangesSorted = false;
}
