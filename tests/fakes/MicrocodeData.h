#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fakes {

// The audio microcode's data block: the marker word at 16 and the resampler table at 176.
inline constexpr size_t kMicrocodeDataBytes = 688;

// Writes the block at `at` of `bytes` (which must hold it), as the interpreter finds it by two of its words, with a
// resampler table whose phase 0 sums to 1.0 (its first two taps are the marker) and whose other phases halve between
// two taps, so that a constant level passes unchanged at every phase.
inline void PutMicrocodeData(std::vector<uint8_t>& bytes, size_t at) {
    const uint32_t marker = 0x0000127C;
    for (int i = 0; i < 4; i++) {
        bytes[at + 16 + i] = static_cast<uint8_t>(marker >> (24 - 8 * i));
    }
    std::vector<uint16_t> table(256, 0);
    table[0] = 0x0C39;
    table[1] = 0x66AD;
    table[2] = 3354;
    for (size_t phase = 1; phase < 64; phase++) {
        table[phase * 4 + 1] = 16384;
        table[phase * 4 + 2] = 16384;
    }
    for (size_t i = 0; i < table.size(); i++) {
        bytes[at + 176 + 2 * i] = static_cast<uint8_t>(table[i] >> 8);
        bytes[at + 176 + 2 * i + 1] = static_cast<uint8_t>(table[i]);
    }
}

} // namespace Fakes
