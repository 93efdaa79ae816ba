/*
 * Checks a font's table directory against the file size without parsing glyph data. LooksLikeFont
 * finds where the font starts, at 0 or at a collection's first offset, and SfntTablesFit checks
 * the directory and table ranges from there. Positions are summed in 64 bits, so 32-bit fields
 * from the file cannot wrap a sum.
 */
#include "lumo/window/gui/resource/FontCheck.h"

#include "lumo/utils/ByteOrder.h"

#include <cstdint>

namespace Lumo {

namespace {
// The first letter lands in the highest byte, matching LoadBe32; the uint8_t casts keep a negative
// char from sign-extending.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// The sfnt versions the GUI library's font reader accepts.
bool IsSfntVersion(uint32_t version) {
    return version == 0x00010000 || version == Tag('t', 'r', 'u', 'e') || version == Tag('O', 'T', 'T', 'O') ||
           version == Tag('t', 'y', 'p', '1') || version == Tag('1', 0, 0, 0);
}

bool SfntTablesFit(const unsigned char* bytes, uint64_t size, uint64_t start) {
    if (start + 12 > size || !IsSfntVersion(LoadBe32(bytes + start))) {
        return false;
    }
    const uint16_t tableCount = LoadBe16(bytes + start + 4);
    // A 12-byte header precedes 16-byte records: 10 tables at start 0 need 172 bytes.
    if (tableCount == 0 || start + 12 + uint64_t{tableCount} * 16 > size) {
        return false;
    }
    // The reader refuses a font without these; "head" is read up to byte 54.
    struct Needed {
        uint32_t tag;
        uint32_t minLength;
        bool found;
    } needed[] = {{Tag('c', 'm', 'a', 'p'), 4, false},
                  {Tag('h', 'e', 'a', 'd'), 54, false},
                  {Tag('h', 'h', 'e', 'a'), 36, false},
                  {Tag('h', 'm', 't', 'x'), 0, false}};
    for (uint16_t i = 0; i < tableCount; ++i) {
        const unsigned char* record = bytes + start + 12 + uint64_t{i} * 16;
        // Offsets count from the start of the file, in a collection too, so `start` is not added.
        const uint64_t offset = LoadBe32(record + 8);
        const uint64_t length = LoadBe32(record + 12);
        if (offset + length > size) {
            return false;
        }
        for (Needed& table : needed) {
            if (LoadBe32(record) == table.tag) {
                // Assigned, not accumulated: if a tag is listed twice, the last record decides.
                table.found = length >= table.minLength;
            }
        }
    }
    for (const Needed& table : needed) {
        if (!table.found) {
            return false;
        }
    }
    return true;
}
} // namespace

bool LooksLikeFont(const char* data, size_t size) {
    if (data == nullptr || size < 12) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (LoadBe32(bytes) == Tag('t', 't', 'c', 'f')) {
        // A collection: the atlas takes its first font.
        if (size < 16 || LoadBe32(bytes + 8) == 0) {
            return false;
        }
        return SfntTablesFit(bytes, size, LoadBe32(bytes + 12));
    }
    return SfntTablesFit(bytes, size, 0);
}

} // namespace Lumo
