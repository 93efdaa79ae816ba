#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Host memory ranges that hold console 16- or 32-bit words already turned to host byte order. Texture and palette
// loads from them swap the words back, since the decoders read texels in the console's byte order.
namespace Rastra {

struct PortWordRange {
    uintptr_t start;
    uintptr_t end; // exclusive
    int size;      // word size, 2 or 4
    bool operator==(const PortWordRange&) const = default;
};

// A copy of the registered ranges (registration order until the next lookup sorts them).
std::vector<PortWordRange> WordRanges();

// The word size of the registered range that contains `src`, with `src` minus the range's start in `*offset`;
// 0 when none contains it (`*offset` untouched). Safe against concurrent registration.
int WordArrayAt(const uint8_t* src, size_t* offset);

// Reverses every whole word of `data`, whose first byte lies `offset` bytes into a registered array of `size`-byte
// words. Bytes before the first word boundary and a partial word at the end stay as they are.
void SwapWordsFrom(uint8_t* data, size_t len, int size, size_t offset);

namespace WordArrays {
// Forgets every registered range.
void Reset();
} // namespace WordArrays

} // namespace Rastra

// Registers a lifted array of 2- or 4-byte words. Callable from any thread, also while display lists run.
void Port_RegisterWordArray(const void* start, size_t bytes, int wordSize);
