#pragma once

// Words written into and read from the byte vectors that tests build (ROM images, banks, archives), at an offset
// or appended; the offsets must lie inside the vector.

#include "lumo/utils/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Fakes {

inline void PutBe16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    Lumo::StoreBe16(bytes.data() + at, v);
}
inline void PutBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    Lumo::StoreBe32(bytes.data() + at, v);
}
inline void PutLe16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    Lumo::StoreLe16(bytes.data() + at, v);
}

inline uint16_t GetBe16(const std::vector<uint8_t>& bytes, size_t at) {
    return Lumo::LoadBe16(bytes.data() + at);
}
inline uint32_t GetBe32(const std::vector<uint8_t>& bytes, size_t at) {
    return Lumo::LoadBe32(bytes.data() + at);
}

inline void AppendBe16(std::vector<uint8_t>& bytes, uint16_t v) {
    bytes.resize(bytes.size() + 2);
    PutBe16(bytes, bytes.size() - 2, v);
}
inline void AppendBe32(std::vector<uint8_t>& bytes, uint32_t v) {
    bytes.resize(bytes.size() + 4);
    PutBe32(bytes, bytes.size() - 4, v);
}

} // namespace Fakes
