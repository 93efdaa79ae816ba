#pragma once

#include <cstdint>

// Fixed-order loads and stores of 16-, 32- and 64-bit words at any byte address: the console's data is
// big-endian, a few host formats are little-endian, and neither may assume the pointer is aligned. Callers
// check bounds; these read or write exactly the word's bytes.
namespace Lumo {

// Big-endian
constexpr uint16_t LoadBe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
constexpr uint32_t LoadBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
constexpr uint64_t LoadBe64(const uint8_t* p) {
    return uint64_t{LoadBe32(p)} << 32 | LoadBe32(p + 4);
}
constexpr void StoreBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
constexpr void StoreBe32(uint8_t* p, uint32_t v) {
    StoreBe16(p, static_cast<uint16_t>(v >> 16));
    StoreBe16(p + 2, static_cast<uint16_t>(v));
}
constexpr void StoreBe64(uint8_t* p, uint64_t v) {
    StoreBe32(p, static_cast<uint32_t>(v >> 32));
    StoreBe32(p + 4, static_cast<uint32_t>(v));
}

// Little-endian
constexpr uint16_t LoadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}
constexpr uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}
constexpr uint64_t LoadLe64(const uint8_t* p) {
    return uint64_t{LoadLe32(p + 4)} << 32 | LoadLe32(p);
}
constexpr void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void StoreLe32(uint8_t* p, uint32_t v) {
    StoreLe16(p, static_cast<uint16_t>(v));
    StoreLe16(p + 2, static_cast<uint16_t>(v >> 16));
}
constexpr void StoreLe64(uint8_t* p, uint64_t v) {
    StoreLe32(p, static_cast<uint32_t>(v));
    StoreLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The same through untyped pointers (char buffers, words of a struct read as the bytes they hold).
inline uint16_t LoadBe16(const void* p) {
    return LoadBe16(static_cast<const uint8_t*>(p));
}
inline uint32_t LoadBe32(const void* p) {
    return LoadBe32(static_cast<const uint8_t*>(p));
}
inline uint64_t LoadBe64(const void* p) {
    return LoadBe64(static_cast<const uint8_t*>(p));
}
inline void StoreBe16(void* p, uint16_t v) {
    StoreBe16(static_cast<uint8_t*>(p), v);
}
inline void StoreBe32(void* p, uint32_t v) {
    StoreBe32(static_cast<uint8_t*>(p), v);
}
inline void StoreBe64(void* p, uint64_t v) {
    StoreBe64(static_cast<uint8_t*>(p), v);
}
inline uint16_t LoadLe16(const void* p) {
    return LoadLe16(static_cast<const uint8_t*>(p));
}
inline uint32_t LoadLe32(const void* p) {
    return LoadLe32(static_cast<const uint8_t*>(p));
}
inline uint64_t LoadLe64(const void* p) {
    return LoadLe64(static_cast<const uint8_t*>(p));
}
inline void StoreLe16(void* p, uint16_t v) {
    StoreLe16(static_cast<uint8_t*>(p), v);
}
inline void StoreLe32(void* p, uint32_t v) {
    StoreLe32(static_cast<uint8_t*>(p), v);
}
inline void StoreLe64(void* p, uint64_t v) {
    StoreLe64(static_cast<uint8_t*>(p), v);
}

} // namespace Lumo
