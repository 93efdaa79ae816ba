#pragma once

// The CRC-64 that names archive entries by path, and the checksum variant over buffers.

#include <array>
#include <cstdint>

namespace Lumo::Detail {
// MSB-first table for the ECMA-182 polynomial: entry i is the register after shifting i (in the top byte)
// through eight steps.
constexpr std::array<uint64_t, 256> MakeCrc64Table() {
    constexpr uint64_t polynomial = 0x42F0E1EBA9EA3693ULL;
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; i++) {
        uint64_t crc = i << 56;
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc & 0x8000000000000000ULL) ? (crc << 1) ^ polynomial : crc << 1;
        }
        table[i] = crc;
    }
    return table;
}
} // namespace Lumo::Detail

inline constexpr std::array<uint64_t, 256> CRC64_Table = Lumo::Detail::MakeCrc64Table();

// Path hash used to index archive files: all-ones preset, no final inversion.
uint64_t CRC64(const char* t);
// CRC-64/WE over a buffer (preset all ones, result inverted).
uint64_t crc64(const void* buf, uint32_t len);
// Continues from a raw register value; pass ~crc64(previous) to extend an earlier result.
uint64_t update_crc64(const void* buf, uint32_t len, uint64_t crc);
