/*
 * Keeps a process-wide list of host memory ranges whose words were turned to host byte order, and
 * turns such words back. Registration only appends and marks the list unsorted; the next lookup
 * sorts it and then searches by halves. One mutex covers both, so a lookup, which may reorder the
 * list, excludes registration.
 */
#include "rastra/interpreter/WordRanges.h"

#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Rastra {

namespace {
// Registrations come from the data lifter and game threads while the interpreter looks ranges up on the main
// thread.
struct WordArraysState {
    std::vector<PortWordRange> ranges;
    bool rangesSorted = true;
    bool operator==(const WordArraysState&) const = default;
};

// Guards sWordArrays; a mutex, so kept beside the record.
std::mutex sWordArraysLock;
WordArraysState sWordArrays; // guarded by sWordArraysLock
[[maybe_unused]] const bool kWordArraysRegistered = Lumo::StateRecords::Register("renderer word arrays", sWordArrays);
} // namespace

std::vector<PortWordRange> WordRanges() {
    std::lock_guard lock(sWordArraysLock);
    return sWordArrays.ranges;
}

int WordArrayAt(const uint8_t* src, size_t* offset) {
    const auto p = reinterpret_cast<uintptr_t>(src);
    std::lock_guard lock(sWordArraysLock);
    std::vector<PortWordRange>& ranges = sWordArrays.ranges;
    if (!sWordArrays.rangesSorted) {
        // Stable, so that of several ranges with the same start the latest registered stays last
        // and is the one found.
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const PortWordRange& a, const PortWordRange& b) { return a.start < b.start; });
        sWordArrays.rangesSorted = true;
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
    // Starts at the first word boundary. With size 4 and offset 6, two bytes still belong to a
    // word begun earlier, so i starts at (4 - 2) % 4 = 2.
    for (size_t i = (n - offset % n) % n; i + n <= len; i += n) {
        std::reverse(data + i, data + i + n);
    }
}

void WordArrays::Reset() {
    std::lock_guard lock(sWordArraysLock);
    sWordArrays = {};
}

} // namespace Rastra

void Port_RegisterWordArray(const void* start, size_t bytes, int wordSize) {
    const auto begin = reinterpret_cast<uintptr_t>(start);
    // The last test keeps begin + bytes from wrapping round, which would put the end before the
    // start.
    if (start == nullptr || (wordSize != 2 && wordSize != 4) || bytes > UINTPTR_MAX - begin) {
        SPDLOG_WARN("Port_RegisterWordArray: ignored range {} + {} with word size {}", start, bytes, wordSize);
        return;
    }
    std::lock_guard lock(Rastra::sWordArraysLock);
    Rastra::sWordArrays.ranges.push_back({begin, begin + bytes, wordSize});
    Rastra::sWordArrays.rangesSorted = false;
}
