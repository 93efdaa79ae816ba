#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Fakes {

// Console-order SRAM save images made byte by byte from the file layout, independently of the code under test:
// record kinds with their offsets, footers, fresh records and varied saves.
struct SramKind {
    uint32_t offset;
    uint32_t size;
    int slots;
    uint16_t freshFlags;
};

// teams, boxes, item boxes, the list, the options, the continue record.
inline constexpr std::array<SramKind, 6> kSramKinds = {{
    {0, 296, 16, 0},
    {9472, 1376, 4, 0},
    {20480, 224, 4, 0},
    {22272, 4512, 1, 1},
    {31296, 16, 1, 1},
    {31328, 648, 1, 0},
}};
inline constexpr size_t kSramBytes = 32768;
inline constexpr size_t kSramTail = 32624;

inline uint16_t SramSum(const uint8_t* record, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < size; i++) {
        sum += record[i];
    }
    return static_cast<uint16_t>(sum);
}

enum class Footer { Valid, Pending, Invalid };

// Writes the footer of one record copy: "VORP" and the sum, "XXXX" and the sum XOR 0xFF, or a sum that fits neither.
inline void SealSramRecord(uint8_t* record, size_t size, Footer footer = Footer::Valid) {
    std::memcpy(record + size - 6, footer == Footer::Pending ? "XXXX" : "VORP", 4);
    uint16_t sum = SramSum(record, size);
    if (footer == Footer::Pending) {
        sum ^= 0x00FF;
    } else if (footer == Footer::Invalid) {
        sum = static_cast<uint16_t>(sum + 1);
    }
    record[size - 2] = static_cast<uint8_t>(sum >> 8);
    record[size - 1] = static_cast<uint8_t>(sum & 0xFF);
}

// The primary copy of slot `slot` of kind `kind` (an index into kSramKinds); copy 1 is the backup.
inline uint8_t* SramRecord(std::vector<uint8_t>& image, size_t kind, int slot, int copy = 0) {
    const SramKind& k = kSramKinds[kind];
    return image.data() + k.offset + (2u * static_cast<uint32_t>(slot) + static_cast<uint32_t>(copy)) * k.size;
}

// Every record fresh in both copies, the tail zero.
inline std::vector<uint8_t> FreshSram() {
    std::vector<uint8_t> image(kSramBytes, 0);
    for (size_t kind = 0; kind < kSramKinds.size(); kind++) {
        const SramKind& k = kSramKinds[kind];
        for (int slot = 0; slot < k.slots; slot++) {
            for (int copy = 0; copy < 2; copy++) {
                uint8_t* record = SramRecord(image, kind, slot, copy);
                record[0] = static_cast<uint8_t>(k.freshFlags >> 8);
                record[1] = static_cast<uint8_t>(k.freshFlags & 0xFF);
                if (kind <= 2) {
                    record[2] = 0x50; // trainer name
                }
                if (kind <= 1) {
                    record[10] = 0x50; // second name
                }
                SealSramRecord(record, k.size);
            }
        }
    }
    return image;
}

// A save whose record bodies hold arbitrary bytes: counts in and out of range, names that are and are not text,
// creatures of any content. Most copies are valid; some backups differ from their primary, some footers are
// pending or broken; the tail is not zero.
inline std::vector<uint8_t> VariedSram(uint32_t seed) {
    std::mt19937 random(seed);
    const auto byte = [&random] { return static_cast<uint8_t>(random() & 0xFF); };
    std::vector<uint8_t> image(kSramBytes, 0);
    for (size_t kind = 0; kind < kSramKinds.size(); kind++) {
        const SramKind& k = kSramKinds[kind];
        for (int slot = 0; slot < k.slots; slot++) {
            uint8_t* primary = SramRecord(image, kind, slot, 0);
            uint8_t* backup = SramRecord(image, kind, slot, 1);
            for (size_t i = 0; i + 6 < k.size; i++) {
                // Runs of zero bytes, as real records have, between stretches of noise.
                primary[i] = (random() % 4 == 0) ? 0 : byte();
            }
            if (kind <= 2) {
                // Names as the game writes them: up to five codes, the terminator, then zeros.
                const size_t length = random() % 6;
                for (size_t i = 0; i < 6; i++) {
                    primary[2 + i] = i < length ? static_cast<uint8_t>(0x80 + random() % 0x60) : i == length ? 0x50 : 0;
                }
            }
            const uint32_t roll = random() % 10;
            SealSramRecord(primary, k.size, roll == 0 ? Footer::Pending : roll == 1 ? Footer::Invalid : Footer::Valid);
            std::memcpy(backup, primary, k.size);
            if (random() % 4 == 0) {
                backup[random() % (k.size - 6)] ^= 0x5A;
                SealSramRecord(backup, k.size);
            }
        }
    }
    for (size_t i = kSramTail; i < kSramBytes; i++) {
        image[i] = byte();
    }
    return image;
}

} // namespace Fakes
