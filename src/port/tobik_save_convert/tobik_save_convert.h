#pragma once

/* A Western cartridge's save shown to the console game in the Japanese layout and written back, with the names that
 * the 5-code Japanese fields cannot hold kept per creature in the ".western" names store beside the console save;
 * and the conversion of names between the Western and the Japanese handheld character sets. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The Western spelling (UTF-8) recorded for a name converted into console text (EUC-JP), or null. */
const char* Port_TobikWesternDisplayName(const char* euc);
/* 1 when the names store knows a Western creature with this trainer id and genes. */
int Port_TobikCrinIsWestern(int otId, int genes);
/* Writes the full-width Latin letters into a 256-entry table of console-text codes of the Japanese handheld codes. */
void Port_TobikCharsetExtend(uint16_t* table);

#ifdef __cplusplus
}

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TobikSaveConvert {

using Bytes = std::vector<uint8_t>;
using ByteString = std::basic_string<uint8_t>;
using ByteView = std::basic_string_view<uint8_t>;
// The order of std::less, through one memcmp: the character traits of uint8_t compare a byte at a time, and names
// are compared for every creature of every box. Views look keys up without making a string of them.
struct ByteStringLess {
    using is_transparent = void;
    static bool Less(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
        // Keys start with a creature's trainer id and genes, which mostly tell them apart without a call.
        if (aSize >= 4 && bSize >= 4) {
            const uint32_t aId = uint32_t{a[0]} << 24 | uint32_t{a[1]} << 16 | uint32_t{a[2]} << 8 | a[3];
            const uint32_t bId = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
            if (aId != bId) {
                return aId < bId;
            }
        }
        const size_t common = aSize < bSize ? aSize : bSize;
        const int order = common != 0 ? std::memcmp(a, b, common) : 0;
        return order < 0 || (order == 0 && aSize < bSize);
    }
    bool operator()(const ByteString& a, const ByteString& b) const {
        return Less(a.data(), a.size(), b.data(), b.size());
    }
    bool operator()(ByteView a, const ByteString& b) const { return Less(a.data(), a.size(), b.data(), b.size()); }
    bool operator()(const ByteString& a, ByteView b) const { return Less(a.data(), a.size(), b.data(), b.size()); }
};

using NamePair = std::pair<ByteString, ByteString>; // Western nickname, Western original-trainer name
using NameMap = std::multimap<ByteString, NamePair, ByteStringLess>;

// Per Western cartridge: its species names, the creatures' Western names, the view last handed to the game.
struct Context {
    std::vector<ByteString> speciesNames; // entry 0 empty, 1-190 by internal index; empty when not found
    NameMap names;
    Bytes base;
    bool operator==(const Context&) const = default;
};

// What the conversion reads of the console game's tables; set at composition (tests set their own).
struct GameTables {
    uint16_t* charset = nullptr; // 256 console-text codes of the Japanese handheld codes (high byte first)
    uint8_t (*speciesFromInternal)(int index) = nullptr;
    // The Japanese default name of catalogue number 1-151 in handheld codes ended by 0x50 (at least 7 bytes).
    void (*japaneseSpeciesName)(int number, uint8_t* codes) = nullptr;
};
void SetGameTables(const GameTables& tables);

// ---- Western names (Western character set) ----
inline constexpr size_t kJpNameCodes = 5;
inline constexpr size_t kWestNameBytes = 10;

void Init(Context& ctx, const uint8_t* rom, size_t size);
bool IsEuropean(const Context& ctx);
ByteString NameWestToJp(const ByteString& west, bool european);
uint8_t JpCharToWest(uint8_t code);
ByteString NameJpToWest(const Context& ctx, const ByteString& japanese, uint8_t species, bool nickname);
std::string WestNameToUtf8(const ByteString& west, bool european);
// Records the Western spelling shown for a converted name; the caller holds the store lock.
void AddDisplayName(const ByteString& japanese, const ByteString& west, bool european);
// The Japanese code of a Latin letter, 0 for anything else.
uint8_t LatinToJp(char letter);

// ---- The save ----
bool IsWesternEdition(const uint8_t* rom, size_t size);
void WestToJp(Context& ctx, const Bytes& west, Bytes& view);
bool JpToWest(Context& ctx, const Bytes& view, Bytes& west);

// ---- The names store ----
// The store's line reader: true with the entry when the line is one.
bool ParseStoreLine(const std::string& line, ByteString& key, NamePair& names);
// The store file's whole text for these entries.
std::string FormatStore(const NameMap& store);
// The store and the display map empty and unloaded, as at program start.
void ResetStore();
// The store empty and kept in memory only: no file is read or written (fuzzing, benchmarks).
void KeepStoreInMemoryForTesting();

} // namespace TobikSaveConvert
#endif
