#include "port/tobik_save_convert/convert_internal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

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

// The game's tables, set at composition to the same data each time: not session state, so kept out of the records.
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

// Whether a Japanese name is the default name of an internal species index (handheld codes cut at 0x50).
bool IsJapaneseSpeciesName(const ByteString& japanese, uint8_t species) {
    const GameTables& tables = Tables();
    if (japanese.empty() || tables.speciesFromInternal == nullptr || tables.japaneseSpeciesName == nullptr) {
        return false;
    }
    const int number = tables.speciesFromInternal(species);
    if (number < 1 || number > 151) {
        return false;
    }
    uint8_t codes[16];
    std::memset(codes, kWestNameTerm, sizeof codes);
    tables.japaneseSpeciesName(number, codes);
    const auto* term = static_cast<const uint8_t*>(std::memchr(codes, kWestNameTerm, sizeof codes));
    const size_t size = term != nullptr ? static_cast<size_t>(term - codes) : sizeof codes;
    return SameBytes(japanese.data(), japanese.size(), codes, size);
}

ByteString SpeciesEntry(const Context& ctx, uint8_t species) {
    return species > 0 && species < ctx.speciesNames.size() ? ctx.speciesNames[species] : ByteString{};
}

// The UTF-8 spelling of Western codes, a byte at a time, without making it: most names a save shows spell the same
// both ways, and only a name that does not needs its spelling kept. Japanese codes are read as their Western letters.
class WesternSpelling {
public:
    WesternSpelling(const ByteString& codes, bool european, bool japanese)
        : mCodes(codes.data()), mSize(codes.size()), mEuropean(european), mJapanese(japanese) {}
    // A spelling already made, read the same way.
    explicit WesternSpelling(const std::string& text) : mPiece(text.c_str()) {}
    // The next byte, or -1 after the last (a terminator ends the name).
    int Next() {
        while (*mPiece == 0) {
            const uint8_t code = mAt == mSize ? kWestNameTerm : mJapanese ? JpCharToWest(mCodes[mAt]) : mCodes[mAt];
            if (code == kWestNameTerm) {
                return -1;
            }
            ++mAt;
            mPiece = WesternUtf8(code, mEuropean);
        }
        return static_cast<unsigned char>(*mPiece++);
    }

private:
    const uint8_t* mCodes = nullptr;
    size_t mSize = 0;
    size_t mAt = 0;
    const char* mPiece = "";
    bool mEuropean = false;
    bool mJapanese = false;
};

bool SameSpelling(WesternSpelling a, WesternSpelling b) {
    for (;;) {
        const int byte = a.Next();
        if (byte != b.Next()) {
            return false;
        }
        if (byte < 0) {
            return true;
        }
    }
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
    const ByteString& first = ctx.speciesNames[1];
    return !SameBytes(first.data(), first.size(), sSix.data(), sSix.size());
}

ByteString NameWestToJp(const ByteString& west, bool european) {
    ByteString out;
    AssignNameWestToJp(west, european, out);
    return out;
}

void AssignNameWestToJp(const ByteString& west, bool european, ByteString& out) {
    // The Japanese code of each Western code, built once per character set: every name of every creature a save
    // shows comes through here.
    static const auto sTables = [] {
        std::array<std::array<uint8_t, 256>, 2> tables{};
        for (const bool withAccents : {false, true}) {
            for (int i = 0; i < 256; ++i) {
                const auto code = static_cast<uint8_t>(i);
                uint8_t jp = kUnknownJp;
                if (const char letter = WesternLetter(code)) {
                    jp = LatinToJp(letter);
                } else if (code >= 0xBA && code <= 0xC7 && withAccents) {
                    jp = LatinToJp(code <= 0xBF ? kAccents[code - 0xBA] : kUmlauts[code - 0xC0]);
                } else if (code == 0xBA) {
                    jp = LatinToJp('e');
                } else if (code >= 0xF6) {
                    jp = code;
                } else if (code == 0xE3 || code == 0xE6 || code == 0xE7 || code == 0xEF || code == 0xF5 ||
                           code == 0x7F) {
                    jp = code;
                } else if (code == 0xE8 || code == 0xF2) {
                    jp = 0xE5;
                } else if (code == 0xF4) {
                    jp = 0xE8;
                }
                tables[withAccents ? 1 : 0][code] = jp;
            }
        }
        return tables;
    }();
    const std::array<uint8_t, 256>& table = sTables[european ? 1 : 0];
    uint8_t codes[kJpNameCodes];
    size_t size = 0;
    for (size_t i = 0; i < west.size() && size < kJpNameCodes && west[i] != kWestNameTerm; ++i) {
        codes[size++] = table[west[i]];
    }
    out.assign(codes, size);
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
    if (nickname && IsJapaneseSpeciesName(japanese, species)) {
        return SpeciesEntry(ctx, species);
    }
    ByteString out(japanese.size(), 0);
    for (size_t i = 0; i < japanese.size(); ++i) {
        const uint8_t west = JpCharToWest(japanese[i]);
        if (west != 0) {
            out[i] = west;
        } else if (nickname) {
            // A kana without a Latin twin: the species' name reads better than a partial spelling.
            return SpeciesEntry(ctx, species);
        } else {
            out[i] = kUnknownWest;
        }
    }
    return out;
}

std::string WestNameToUtf8(const ByteString& west, bool european) {
    // Measured, then copied piece by piece into a string made once.
    size_t size = 0;
    size_t end = 0;
    for (; end < west.size() && west[end] != kWestNameTerm; ++end) {
        size += std::strlen(WesternUtf8(west[end], european));
    }
    std::string text(size, '\0');
    char* out = text.data();
    for (size_t i = 0; i < end; ++i) {
        const char* piece = WesternUtf8(west[i], european);
        const size_t length = std::strlen(piece);
        std::memcpy(out, piece, length);
        out += length;
    }
    return text;
}

void AddDisplayName(const ByteString& japanese, const ByteString& west, bool european) {
    if (japanese.empty()) {
        return;
    }
    // Most names are plain letters that the Japanese name gives back code for code: nothing is kept for them. Other
    // codes can still spell the same, which the spellings tell.
    const auto* term = static_cast<const uint8_t*>(std::memchr(west.data(), kWestNameTerm, west.size()));
    const size_t westEnd = term != nullptr ? static_cast<size_t>(term - west.data()) : west.size();
    bool sameCodes = westEnd == japanese.size();
    for (size_t i = 0; i < japanese.size(); ++i) {
        const uint8_t back = JpCharToWest(japanese[i]);
        if (back == 0) {
            return;
        }
        sameCodes = sameCodes && back == west[i];
    }
    if (sameCodes || SameSpelling(WesternSpelling(west, european, false), WesternSpelling(japanese, european, true))) {
        return;
    }
    const uint16_t* charset = Tables().charset;
    std::string key(2 * japanese.size(), '\0');
    for (size_t i = 0; i < japanese.size(); ++i) {
        const uint8_t westCode = JpCharToWest(japanese[i]);
        uint16_t pair = 0;
        if (westCode >= 0x80 && westCode <= 0x99) {
            pair = static_cast<uint16_t>(0xA3C1 + (westCode - 0x80));
        } else if (westCode >= 0xA0 && westCode <= 0xB9) {
            pair = static_cast<uint16_t>(0xA3E1 + (westCode - 0xA0));
        } else {
            pair = charset != nullptr ? charset[japanese[i]] : 0;
        }
        key[2 * i] = static_cast<char>(pair >> 8);
        key[2 * i + 1] = static_cast<char>(pair & 0xFF);
    }
    auto& display = TheStore().record.display;
    // The spelling is made only for a name not seen before: a save shows the same names many times.
    const auto it = display.find(key);
    if (it == display.end()) {
        display.emplace(std::move(key), WestNameToUtf8(west, european));
        return;
    }
    // Two spellings behind one Japanese name: show neither rather than the wrong one.
    if (!SameSpelling(WesternSpelling(it->second), WesternSpelling(west, european, false))) {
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
