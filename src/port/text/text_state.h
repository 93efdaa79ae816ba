#pragma once

// The translation module's one record, shared by the lookup, the formatting and the self-test.

#include "port/text/text_lookup.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Port::Text {

// One translated string: UTF-8 text per language (index 0 always empty) and the console addresses of the game's
// string in the ROM's data.
struct Row {
    std::array<std::string, PORT_LANG_COUNT> text;
    std::vector<uint32_t> addrs;
    bool operator==(const Row&) const = default;
};

// A buffer that holds a copy of a known string: its row and the bytes it had when noted.
struct CopyNote {
    std::string id;
    std::string bytes;
    bool operator==(const CopyNote&) const = default;
};

// A buffer whose display text is known: the bytes it had when noted and the text, owned by `interned`.
struct FormattedNote {
    std::string bytes;
    const char* text;
    bool operator==(const FormattedNote&) const = default;
};

using RowTable = std::unordered_map<std::string, Row>;

struct Tables {
    RowTable human;
    RowTable ai;
    RowTable localized;
    std::unordered_map<std::string, std::vector<std::string>> md5Ids; // digest -> ids, in the order first seen
    std::unordered_map<uintptr_t, std::string> bound;                 // string address -> id chosen by address
    std::unordered_map<uintptr_t, CopyNote> copies;
    std::unordered_map<uintptr_t, FormattedNote> formatted;
    // Every text a formatted note has handed out. A caller draws the pointer after the lock is gone, while another
    // thread may replace that note; the texts therefore live for the run (one copy of each distinct text).
    std::unordered_set<std::string> interned;
    std::unordered_set<std::string> missed;     // digests already in the miss log
    std::unordered_set<std::string> badFormats; // translated formats already reported as unusable
    std::FILE* missLog = nullptr;
    bool loaded = false;
    // The overflow log: "column:first line" keys already written, and the file, opened on first need.
    std::unordered_set<std::string> overflowed;
    std::FILE* overflowLog = nullptr;
    bool operator==(const Tables&) const = default;
};

// The lock and the atomics are not copyable and stay beside the tables.
struct TextState {
    std::mutex mutex;
    Tables tables; // guarded by mutex
    std::atomic<bool> languageSwitchRead{false};
    std::atomic<int> nameStyleSwitch{-2}; // -2 not read yet, -1 not forced, else the forced style
};

TextState& State();

// The current language: set at boot before any text is drawn in it, read without the lock.
extern std::atomic<int> sLanguage;
// The self-test's name style override, -1 none.
extern std::atomic<int> sNameStyleTest;

// The column name of each language ("" for language 0).
extern const std::array<const char*, PORT_LANG_COUNT> kColumns;

// Under the lock: the row id for the string s (its digest given), or null. May bind s to an id by address.
const std::string* IdOfLocked(Tables& t, const char* s, const std::string& digest);
// What a text lookup depends on besides the tables, taken before the lock (the name style reads a console variable).
struct TextQuery {
    int language;
    bool transliterated;
};
TextQuery CurrentQuery();
// Under the lock: the text of id for the query's language, or null.
const char* TextOfLocked(Tables& t, const std::string& id, const TextQuery& query);
// Under the lock: keeps a copy of text for the rest of the run and returns it.
const char* InternLocked(Tables& t, std::string text);

// The rows of a table's CSV text added to `into`, its ids to the digest index; false when the text has no id and
// md5 columns.
bool ReadTable(std::string_view text, RowTable& into,
               std::unordered_map<std::string, std::vector<std::string>>& md5Ids);

std::string Md5(const char* s, size_t len);
bool HasHighByte(std::string_view s);

// Every table, cache, log handle and switch reading back to the start of a run. Tests only, between cases.
void Reset();

} // namespace Port::Text
