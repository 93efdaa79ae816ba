/*
 * Feeds bytes through a table-driven CRC-64 register; the string form returns the register as it
 * stands, the buffer forms invert it.
 */
#include "lumo/utils/Crc64.h"

static_assert(CRC64_Table[1] == 0x42F0E1EBA9EA3693ULL);
static_assert(CRC64_Table[2] == 0x85E1C3D753D46D26ULL);
static_assert(CRC64_Table[255] == 0x9AFCE626CE85B507ULL);

namespace {
inline uint64_t Step(uint64_t crc, uint8_t byte) {
    // The register's top byte, xored with the input, picks the entry while the other seven bytes
    // move up.
    return (crc << 8) ^ CRC64_Table[(crc >> 56) ^ byte];
}
} // namespace

uint64_t CRC64(const char* t) {
    uint64_t crc = ~0ULL;
    for (; *t != '\0'; t++) {
        crc = Step(crc, static_cast<uint8_t>(*t));
    }
    return crc;
}

uint64_t crc64(const void* buf, uint32_t len) {
    return update_crc64(buf, len, ~0ULL);
}

uint64_t update_crc64(const void* buf, uint32_t len, uint64_t crc) {
    const auto* bytes = static_cast<const uint8_t*>(buf);
    for (uint32_t i = 0; i < len; i++) {
        crc = Step(crc, bytes[i]);
    }
    return ~crc;
}
