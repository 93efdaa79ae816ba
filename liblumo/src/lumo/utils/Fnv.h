#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a (xor, then multiply), the cheap hash of cache keys and picture checks. Some users xor whole words per
// step instead of bytes, or start from a seed of their own; their stored hashes depend on that, so both stay
// theirs to choose.
namespace Lumo::Fnv {

inline constexpr uint32_t kBasis32 = 0x811C9DC5u;
inline constexpr uint32_t kPrime32 = 0x01000193u;
inline constexpr uint64_t kBasis64 = 0xCBF29CE484222325ull;
inline constexpr uint64_t kPrime64 = 0x100000001B3ull;

// One step with `value` (a byte, or a word) xored in whole.
constexpr uint32_t Step32(uint32_t hash, uint32_t value) {
    return (hash ^ value) * kPrime32;
}
constexpr uint64_t Step64(uint64_t hash, uint64_t value) {
    return (hash ^ value) * kPrime64;
}

// Byte by byte over `size` bytes, continuing from `hash`.
constexpr uint32_t Hash32(const uint8_t* bytes, size_t size, uint32_t hash = kBasis32) {
    for (size_t i = 0; i < size; i++) {
        hash = Step32(hash, bytes[i]);
    }
    return hash;
}
constexpr uint64_t Hash64(const uint8_t* bytes, size_t size, uint64_t hash = kBasis64) {
    for (size_t i = 0; i < size; i++) {
        hash = Step64(hash, bytes[i]);
    }
    return hash;
}
inline uint32_t Hash32(const void* bytes, size_t size, uint32_t hash = kBasis32) {
    return Hash32(static_cast<const uint8_t*>(bytes), size, hash);
}
inline uint64_t Hash64(const void* bytes, size_t size, uint64_t hash = kBasis64) {
    return Hash64(static_cast<const uint8_t*>(bytes), size, hash);
}

} // namespace Lumo::Fnv
