/*
 * Compares two UTF-8 strings in alphabetical order rather than by code value. MakeKeys decodes a
 * string into three parallel lists of equal length, holding per entry the letter, its accent or
 * voicing, and its case or form. Port_Collate builds these keys for both strings and compares one
 * whole list after another, so a difference in letters outweighs an earlier one in accent or case:
 * "aa" sorts before "Ab". When the lists tie, the raw bytes decide.
 */
#include "port/text/collate.h"

#include "port/text/collate_tables.h"
#include "port/text/text_lookup.h"
#include "port/text/unicode_font.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Port::Text {
namespace {

// The group fills the top byte of a primary key, so these numbers set the order of whole scripts:
// 0x04000009, the digit 9, sorts before 0x05000000, the letter a.
enum Group : uint32_t {
    G_SPACE = 1,
    G_PUNCT = 2,
    G_SYMBOL = 3,
    G_DIGIT = 4,
    G_LATIN = 5,
    G_GREEK = 6,
    G_CYRILLIC = 7,
    G_HANGUL = 8,
    G_KANA = 9,
    G_OTHER = 10
};

// A mark's rank is its position plus one, since 0 stands for no accent. The order has to agree
// with the ranks in kLatin: the tilde is ninth here, and MakeKeys tests table entries for rank 9.
constexpr uint32_t kMarkRank[] = {0x0301, 0x0300, 0x0306, 0x0302, 0x030C, 0x030A, 0x0308, 0x030B, 0x0303, 0x0307,
                                  0x0327, 0x0328, 0x0304, 0x0323, 0x0326, 0x030F, 0x0311, 0x031B, 0x0335};
constexpr const char* kVowels = "aiueo";
constexpr uint32_t kVowelKana[] = {0x3042, 0x3044, 0x3046, 0x3048, 0x304A};

struct Keys {
    std::vector<uint32_t> primary;
    std::vector<uint8_t> secondary;
    std::vector<uint8_t> tertiary;

    void Add(uint32_t group, uint32_t value, uint8_t second, uint8_t third) {
        primary.push_back(group << 24 | (value & 0xFFFFFF));
        secondary.push_back(second);
        tertiary.push_back(third);
    }
};

uint32_t Primary(uint32_t group, uint32_t value) {
    return group << 24 | (value & 0xFFFFFF);
}

int MarkRank(uint32_t cp) {
    for (int i = 0; i < static_cast<int>(sizeof kMarkRank / sizeof kMarkRank[0]); i++) {
        if (kMarkRank[i] == cp) {
            return i + 1;
        }
    }
    return 0;
}

bool IsPunct(uint32_t c) {
    if (c < 0x80) {
        return c != 0 && std::strchr("!\"#%&'()*,-./:;?[\\]_{}@", static_cast<int>(c)) != nullptr;
    }
    return c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x3001 && c <= 0x3003) ||
           (c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301F) || c == 0x30FB || c == 0xFF01 || c == 0xFF0C ||
           c == 0xFF0E || c == 0xFF1A || c == 0xFF1B || c == 0xFF1F;
}

Keys MakeKeys(const char* s, int lang) {
    Keys keys;
    char vowel = 0; // of the last kana, for the long vowel mark
    const char* p = s;
    while (*p != 0) {
        uint32_t c = Port_Utf8Next(&p);
        if (c >= 0x0300 && c <= 0x036F) {
            if (!keys.primary.empty()) {
                // Spanish counts n with tilde as a letter of its own. Letters take even values, so
                // n is 26, this one 27 and o 28; the accent is cleared because the letter now
                // carries the difference.
                if (lang == PORT_LANG_ES && c == 0x0303 && keys.primary.back() == Primary(G_LATIN, ('n' - 'a') * 2)) {
                    keys.primary.back() = Primary(G_LATIN, ('n' - 'a') * 2 + 1);
                    keys.secondary.back() = 0;
                } else if (const int rank = MarkRank(c); rank != 0) {
                    keys.secondary.back() = static_cast<uint8_t>(rank);
                }
            }
            continue;
        }
        if (c >= 0x3099 && c <= 0x309C) {
            if (!keys.primary.empty()) {
                // Uses the voicing numbers of kKana, so a base kana followed by a mark gets the
                // same key as the composed one.
                keys.secondary.back() = c == 0x3099 || c == 0x309B ? 1 : 2;
            }
            continue;
        }
        if (c >= 0xFF01 && c <= 0xFF5E) {
            c -= 0xFEE0;
        }
        if (c == '\t' || c == '\n' || c == ' ' || c == 0x3000) {
            keys.Add(G_SPACE, 0, 0, 0);
        } else if (c >= '0' && c <= '9') {
            keys.Add(G_DIGIT, c - '0', 0, 0);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            const bool upper = c <= 'Z';
            keys.Add(G_LATIN, ((upper ? c + 32 : c) - 'a') * 2, 0, upper ? 1 : 0);
        } else if (c >= kLatinFirst && c < kLatinFirst + kLatinCount && kLatin[c - kLatinFirst].base != 0) {
            const LatinEntry& e = kLatin[c - kLatinFirst];
            uint32_t value = static_cast<uint32_t>(e.base - 'a') * 2;
            uint8_t rank = e.rank;
            if (lang == PORT_LANG_ES && e.base == 'n' && e.rank == 9) {
                value++;
                rank = 0;
            }
            keys.Add(G_LATIN, value, rank, e.upper);
            if (e.base2 != 0) {
                keys.Add(G_LATIN, static_cast<uint32_t>(e.base2 - 'a') * 2, 0, e.upper);
            }
        } else if (c >= 0x0391 && c <= 0x03C9) {
            uint32_t value = c;
            if (c <= 0x03A9) {
                value = c + 32;
            } else if (c == 0x03C2) {
                value = 0x03C3;
            }
            keys.Add(G_GREEK, value, 0, c <= 0x03A9 ? 1 : 0);
        } else if (c >= 0x0400 && c <= 0x044F) {
            // Capitals map onto their small letters by two distances: 0x0401 + 80 is 0x0451, and
            // 0x0410 + 32 is 0x0430.
            const uint32_t value = c <= 0x040F ? c + 80 : c <= 0x042F ? c + 32 : c;
            keys.Add(G_CYRILLIC, value, 0, c <= 0x042F ? 1 : 0);
        } else if (c >= 0x0450 && c <= 0x04FF) {
            keys.Add(G_CYRILLIC, c, 0, 0);
        } else if ((c >= 0x3131 && c <= 0x318E) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF)) {
            keys.Add(G_HANGUL, c, 0, 0);
        } else if (c >= kKanaFirst && c < kKanaFirst + kKanaCount && kKana[c - kKanaFirst].plain != 0) {
            const KanaEntry& e = kKana[c - kKanaFirst];
            keys.Add(G_KANA, e.plain, e.voice, e.flags);
            vowel = e.vowel;
            continue;
        } else if (lang == PORT_LANG_JA && c == 0x30FC && vowel != 0) {
            // The long vowel mark sorts as the vowel it prolongs, and 4 puts it after the kana
            // flags 0 to 3 when all else ties. A zero vowel must not get here: strchr would find
            // the terminator at position 5, past the end of kVowelKana.
            keys.Add(G_KANA, kVowelKana[std::strchr(kVowels, vowel) - kVowels], 0, 4);
            continue;
        } else if (IsPunct(c)) {
            keys.Add(G_PUNCT, c, 0, 0);
        } else if (c < 0x3000 || (c >= 0xFF00 && c <= 0xFFEF)) {
            keys.Add(G_SYMBOL, c, 0, 0);
        } else {
            keys.Add(G_OTHER, c, 0, 0);
        }
        vowel = 0;
    }
    return keys;
}

// A list that is a prefix of the other sorts first. Length can decide at the primary level alone,
// since equal primary lists mean equal lengths at the later levels.
template <typename T> int CompareLevel(const std::vector<T>& a, const std::vector<T>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

} // namespace
} // namespace Port::Text

extern "C" int Port_Collate(const char* a, const char* b, int lang) {
    using namespace Port::Text;
    const Keys ka = MakeKeys(a, lang);
    const Keys kb = MakeKeys(b, lang);
    if (const int d = CompareLevel(ka.primary, kb.primary); d != 0) {
        return d;
    }
    if (const int d = CompareLevel(ka.secondary, kb.secondary); d != 0) {
        return d;
    }
    if (const int d = CompareLevel(ka.tertiary, kb.tertiary); d != 0) {
        return d;
    }
    // Tells apart strings with identical keys, such as a tab and a space, so that 0 means equal
    // bytes.
    const int d = std::strcmp(a, b);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}
