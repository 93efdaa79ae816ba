#pragma once

// Holding back the repeats of lines that another library writes to the log over and over (ALSA's while the sound
// device is probed): each different line once, and a count of the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Lumo {

// Lets each different line through once and counts the rest. It remembers at most `capacity` lines; a new line after
// that is held back too (and counted apart), so that neither the memory nor the log grows without bound. Not
// thread-safe: its owner locks.
class RepeatedLineFilter {
public:
    explicit RepeatedLineFilter(size_t capacity) : mCapacity(capacity) {}

    // True when the line should be written: the first time it comes, while there is room to remember it.
    bool Admit(std::string_view line);
    // What was held back since the last call, as one sentence about `source`'s lines (empty when nothing was); the
    // counts start again from zero, the lines stay remembered.
    std::string TakeSummary(std::string_view source);

private:
    size_t mCapacity;
    std::unordered_set<std::string> mSeen;
    // Held back since the last summary: lines seen before, and new lines that came when no room was left.
    uint64_t mRepeats = 0;
    uint64_t mUnremembered = 0;
};

} // namespace Lumo
