#pragma once

// Letter tables of the name collation, generated at build time by tools/text/collate_tables.py.

#include <cstdint>

namespace Port::Text {

// U+00C0 to U+024F: the ASCII letter a letter sorts as (0 when none), the second letter of a ligature, the accent
// rank of its first mark and whether it is a capital.
struct LatinEntry {
    char base;
    char base2;
    uint8_t rank;
    uint8_t upper;
};
inline constexpr uint32_t kLatinFirst = 0x00C0;
inline constexpr int kLatinCount = 400;
extern const LatinEntry kLatin[kLatinCount];

// U+3041 to U+30FA: the full-size unvoiced hiragana of the same sound (0 for no letter), voicing (0 none, 1 voiced,
// 2 semi-voiced), flags (bit 0 small, bit 1 katakana) and the sound's vowel (0 for the syllabic n).
struct KanaEntry {
    uint16_t plain;
    uint8_t voice;
    uint8_t flags;
    char vowel;
};
inline constexpr uint32_t kKanaFirst = 0x3041;
inline constexpr int kKanaCount = 186;
extern const KanaEntry kKana[kKanaCount];

} // namespace Port::Text
