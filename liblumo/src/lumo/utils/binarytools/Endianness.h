#pragma once

// Byte orders and seek origins for the binary streams.

#include <cstdint>

namespace Lumo {
enum class Endianness : int32_t {
    Little = 0,
    Big = 1,
    // Every supported host is little-endian.
    Native = 0,
};

enum class SeekOffsetType : int32_t {
    Start = 0,
    Current = 1,
    End = 2,
};
} // namespace Lumo
