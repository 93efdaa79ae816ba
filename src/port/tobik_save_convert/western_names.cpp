#include "port/tobik_save_convert/convert_internal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace TobikSaveConvert {

namespace {

constexpr uint8_t kWestNameTerm = 0x50;
constexpr uint8_t kUnknownJp = 0xE6;
constexpr uint8_t kUnknownWest = 0xE6;
constexpr size_t kSpeciesNameCount = 190;
constexpr size_t kSpeciesTableBytes = 1900;

// The free Japanese codes that carry the small letters a-z.
constexpr uint8_t kFreeSmall[26] = {0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x35, 0x36, 0x37, 0x38,
                                    0x39, 0x3F, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0xEC, 0xED, 0xEE, 0xF0, 0xF1, 0xF2};
constexpr char kAccents[] = "aeeusc";
constexpr char kUmlauts[] = "AOUaouei";

// The Western names of internal species 1 in the editions' three spellings: the keys that find the name table.
constexpr const char* kSpecies112Spellings[] = {"TORVEK", "TORVEKA", "TORVEKAIRN"};

GameTables& MutableTables() {
    static GameTables sTables;
    return sTables;
}

// A Latin letter or character in the Western set.
uint8_t WesternOfAscii(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint8_t>(0x80 + (c - 'A'));
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint8_t>(0xA0 + (c - 'a'));
    }
    return kWestNameTerm;
}

ByteString WesternKey(const char* spelling) {
    ByteString key(kWestNameBytes, kWestNameTerm);
    for (size_t i = 0; spelling[i] != 0 && i < kWestNameBytes; ++i) {
        key[i] = WesternOfAscii(spelling[i]);
    }
    return key;
}

// A Western code's Latin letter, or 0.
char WesternLetter(uint8_t code) {
    if (code >= 0x80 && code <= 0x99) {
        return static_cast<char>('A' + (code - 0x80));
    }
    if (code >= 0xA0 && code <= 0xB9) {
        return static_cast<char>('a' + (code - 0xA0));
    }
    return 0;
}

const char* WesternUtf8(uint8_t code, bool european) {
    static const char* const kPunct[] = {"(", ")", ":", ";", "[", "]"};
    static const char* const kEnglish[] = {"\xC3\xA9", "'d", "'l", "'s", "'t", "'v"};
    static const char* const kEuropean[] = {"\xC3\xA0", "\xC3\xA8", "\xC3\xA9", "\xC3\xB9", "\xC3\x9F",
                                            "\xC3\xA7", "\xC3\x84", "\xC3\x96", "\xC3\x9C", "\xC3\xA4",
                                            "\xC3\xB6", "\xC3\xBC", "\xC3\xAB", "\xC3\xAF"};
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
                                           "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    if (code >= 0x80 && code <= 0x99) {
        return kLetters[code - 0x80];
    }
    if (code >= 0xA0 && code <= 0xB9) {
        return kLetters[26 + code - 0xA0];
    }
    if (code >= 0x9A && code <= 0x9F) {
        return kPunct[code - 0x9A];
    }
    if (code >= 0xBA && code <= 0xC7) {
        if (european) {
            return kEuropean[code - 0xBA];
        }
        return code <= 0xBF ? kEnglish[code - 0xBA] : "?";
    }
    if (code >= 0xF6) {
        return kDigits[code - 0xF6];
    }
    switch (code) {
    case 0x54:
        return "VORP";
    case 0x7F:
        return " ";
    case 0xE0:
        return "'";
    case 0xE1:
        return "VR";
    case 0xE2:
        return "PN";
    case 0xE3:
        return "-";
    case 0xE4:
        return "'r";
    case 0xE5:
        return "'m";
    case 0xE7:
        return "!";
    case 0xE8:
    case 0xF2:
        return ".";
    case 0xEF:
        return "\xE2\x99\x82";
    case 0xF0:
        return "\xC2\xA5";
    case 0xF1:
        return "\xC3\x97";
    case 0xF3:
        return "/";
    case 0xF4:
        return ",";
    case 0xF5:
        return "\xE2\x99\x80";
    default:
        return "?";
    }
}

// The Japanese default name of an internal species index in handheld codes, cut at 0x50; empty when unknown.
ByteString JapaneseSpeciesCodes(uint8_t species) {
    const GameTables& tables = Tables();
    if (tables.speciesFromInternal == nullptr || tables.japaneseSpeciesName == nullptr) {
        return {};
    }
    const int number = tables.speciesFromInternal(species);
    if (number < 1 || number > 151) {
        return {};
    }
    uint8_t codes[16];
    std::memset(codes, kWestNameTerm, sizeof codes);
    tables.japaneseSpeciesName(number, codes);
    ByteString name;
    for (size_t i = 0; i < sizeof codes && codes[i] != kWestNameTerm; ++i) {
        name.push_back(codes[i]);
    }
    return name;
}

ByteString SpeciesEntry(const Context& ctx, uint8_t species) {
    return species > 0 && species < ctx.speciesNames.size() ? ctx.speciesNames[species] : ByteString{};
}

} // namespace

const GameTables& Tables() {
    return MutableTables();
}

void SetGameTables(const GameTables& tables) {
    MutableTables() = tables;
}

uint8_t LatinToJp(char letter) {
    if ((letter >= 'A' && letter <= 'N') || (letter >= 'Q' && letter <= 'V')) {
        return static_cast<uint8_t>(letter + 0x1F);
    }
    switch (letter) {
    case 'O':
        return 0x14;
    case 'P':
        return 0x15;
    case 'W':
        return 0x16;
    case 'X':
        return 0x17;
    case 'Y':
        return 0x18;
    case 'Z':
        return 0x79;
    default:
        break;
    }
    return letter >= 'a' && letter <= 'z' ? kFreeSmall[letter - 'a'] : 0;
}

void Init(Context& ctx, const uint8_t* rom, size_t size) {
    ctx.speciesNames.clear();
    for (const char* spelling : kSpecies112Spellings) {
        const ByteString key = WesternKey(spelling);
        const uint8_t* end = rom + size;
        const uint8_t* match = std::search(rom, end, key.begin(), key.end());
        if (match == end || static_cast<size_t>(end - match) < kSpeciesTableBytes) {
            continue;
        }
        ctx.speciesNames.emplace_back();
        for (size_t i = 0; i < kSpeciesNameCount; ++i) {
            const uint8_t* field = match + kWestNameBytes * i;
            const uint8_t* stop = std::find(field, field + kWestNameBytes, kWestNameTerm);
            ctx.speciesNames.emplace_back(field, stop);
        }
        return;
    }
    std::fprintf(stderr, "[dovel] species names not found in the cartridge: nicknames are carried letter by letter\n");
}

bool IsEuropean(const Context& ctx) {
    if (ctx.speciesNames.size() < 2) {
        return true;
    }
    // Asked for every creature a save shows: the spelling is made once.
    static const ByteString sSix = [] {
        ByteString six = WesternKey(kSpecies112Spellings[0]);
        six.resize(std::strlen(kSpecies112Spellings[0]));
        return six;
    }();
    return ctx.speciesNames[1] != sSix;
}

ByteString NameWestToJp(const ByteString& west, bool european) {
    ByteString out;
    for (const uint8_t code : west) {
        if (out.size() >= kJpNameCodes || code == kWestNameTerm) {
            break;
        }
        if (const char letter = WesternLetter(code)) {
            out.push_back(LatinToJp(letter));
        } else if (code >= 0xBA && code <= 0xC7 && european) {
            out.push_back(LatinToJp(code <= 0xBF ? kAccents[code - 0xBA] : kUmlauts[code - 0xC0]));
        } else if (code == 0xBA) {
            out.push_back(LatinToJp('e'));
        } else if (code >= 0xF6) {
            out.push_back(code);
        } else if (code == 0xE3 || code == 0xE6 || code == 0xE7 || code == 0xEF || code == 0xF5 || code == 0x7F) {
            out.push_back(code);
        } else if (code == 0xE8 || code == 0xF2) {
            out.push_back(0xE5);
        } else if (code == 0xF4) {
            out.push_back(0xE8);
        } else {
            out.push_back(kUnknownJp);
        }
    }
    return out;
}

uint8_t JpCharToWest(uint8_t code) {
    // The letters' inverse, built once: every character of every name a save shows comes through here.
    static const std::array<uint8_t, 256> sLetters = [] {
        std::array<uint8_t, 256> letters{};
        for (char c = 'z'; c >= 'a'; --c) {
            letters[LatinToJp(c)] = static_cast<uint8_t>(0xA0 + (c - 'a'));
        }
        // Capitals win where a code is both, as the first match of a search from 'A' would have it.
        for (char c = 'Z'; c >= 'A'; --c) {
            letters[LatinToJp(c)] = static_cast<uint8_t>(0x80 + (c - 'A'));
        }
        return letters;
    }();
    if (sLetters[code] != 0) {
        return sLetters[code];
    }
    if (code == 0xE3 || code == 0xE6 || code == 0xE7 || code == 0xEF || code == 0xF5 || code == 0x7F || code >= 0xF6) {
        return code;
    }
    if (code == 0xE5) {
        return 0xE8;
    }
    if (code == 0xE8) {
        return 0xF4;
    }
    return 0;
}

ByteString NameJpToWest(const Context& ctx, const ByteString& japanese, uint8_t species, bool nickname) {
    if (nickname) {
        const ByteString speciesName = JapaneseSpeciesCodes(species);
        if (!speciesName.empty() && japanese == speciesName) {
            return SpeciesEntry(ctx, species);
        }
    }
    ByteString out;
    for (const uint8_t code : japanese) {
        const uint8_t west = JpCharToWest(code);
        if (west != 0) {
            out.push_back(west);
        } else if (nickname) {
            // A kana without a Latin twin: the species' name reads better than a partial spelling.
            return SpeciesEntry(ctx, species);
        } else {
            out.push_back(kUnknownWest);
        }
    }
    return out;
}

std::string WestNameToUtf8(const ByteString& west, bool european) {
    std::string text;
    for (const uint8_t code : west) {
        if (code == kWestNameTerm) {
            break;
        }
        text += WesternUtf8(code, european);
    }
    return text;
}

void AddDisplayName(const ByteString& japanese, const ByteString& west, bool european) {
    if (japanese.empty()) {
        return;
    }
    ByteString back;
    for (const uint8_t code : japanese) {
        const uint8_t westCode = JpCharToWest(code);
        if (westCode == 0) {
            return;
        }
        back.push_back(westCode);
    }
    const std::string spelling = WestNameToUtf8(west, european);
    // The spelling the Japanese name gives back, compared piece by piece without making it: most names are plain
    // letters that give themselves back.
    std::string_view rest = spelling;
    bool same = true;
    for (const uint8_t code : back) {
        if (code == kWestNameTerm) {
            break;
        }
        const std::string_view piece = WesternUtf8(code, european);
        if (rest.substr(0, piece.size()) != piece) {
            same = false;
            break;
        }
        rest.remove_prefix(piece.size());
    }
    if (same && rest.empty()) {
        return;
    }
    const uint16_t* charset = Tables().charset;
    std::string key;
    for (size_t i = 0; i < japanese.size(); ++i) {
        const uint8_t westCode = back[i];
        if (westCode >= 0x80 && westCode <= 0x99) {
            key += static_cast<char>(0xA3);
            key += static_cast<char>(0xC1 + (westCode - 0x80));
        } else if (westCode >= 0xA0 && westCode <= 0xB9) {
            key += static_cast<char>(0xA3);
            key += static_cast<char>(0xE1 + (westCode - 0xA0));
        } else {
            const uint16_t entry = charset != nullptr ? charset[japanese[i]] : 0;
            key += static_cast<char>(entry >> 8);
            key += static_cast<char>(entry & 0xFF);
        }
    }
    auto& display = TheStore().display;
    const auto [it, added] = display.try_emplace(std::move(key), spelling);
    // Two spellings behind one Japanese name: show neither rather than the wrong one.
    if (!added && it->second != spelling) {
        it->second.clear();
    }
}

} // namespace TobikSaveConvert

extern "C" void Port_TobikCharsetExtend(uint16_t* table) {
    using TobikSaveConvert::LatinToJp;
    const char capitals[] = {'O', 'P', 'W', 'X', 'Y'};
    const uint16_t fullWidth[] = {0xA3CF, 0xA3D0, 0xA3D7, 0xA3D8, 0xA3D9};
    for (size_t i = 0; i < std::size(capitals); ++i) {
        table[LatinToJp(capitals[i])] = fullWidth[i];
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        table[LatinToJp(c)] = static_cast<uint16_t>(0xA3E1 + (c - 'a'));
    }
}
