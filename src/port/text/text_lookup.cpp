/*
 * Finds the translation of a game string from its address and bytes. The tables load once from CSV
 * files; a lookup first tries the notes about buffers, then turns the string into an id through
 * its MD5 digest, and last picks that row's text for the language and name style. Functions ending
 * in Locked expect the caller to hold the state's mutex, while the lookups read language and style
 * before taking it. Strings with letters but no translation are logged once. The remaining
 * functions read and store the player's settings.
 */
#include "port/text/text_lookup.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/core/Context.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/utils/StringHelper.h"
#include "lumo_box/Env.h"
#include "port/app/app_file.h"
#include "port/cvar_keys.h"
#include "port/lift/frist_lift.h"
#include "port/text/text_csv.h"
#include "port/text/text_state.h"
#include "port/userfiles/digest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Port::Text {

// Column names in the CSV header, also accepted as values of the language switch and written to
// the logs; indexed by language number. The original language has no column, so its entry is
// empty.
const std::array<const char*, PORT_LANG_COUNT> kColumns = {"", "ja", "en", "es", "de", "pt", "ko", "fr", "it"};

namespace {

constexpr std::array<const char*, PORT_LANG_COUNT> kLanguageNames = {
    "にほんご", "日本語", "English", "Español", "Deutsch", "Português", "한국어", "Français", "Italiano"};

// Forces a language and skips the language screen: kana, ja, en, es, de, pt, ko, fr or it.
constinit Lumo::EnvSwitch sLanguageSwitch("PORT_LANGUAGE");
// Forces the names' style: translit for the Japanese names in Latin letters, local for the adapted ones.
constinit Lumo::EnvSwitch sNameStyleSwitch("PORT_NAME_STYLE");
// Reviewed tables of every language hold a few megabytes; a larger file is not read.
constexpr uint64_t kMaxTableBytes = uint64_t{64} << 20;

using DigestIds = std::unordered_map<std::string, std::vector<std::string>>;

int ColumnOf(const CsvRecord& header, const char* name) {
    int found = -1;
    for (size_t i = 0; i < header.size(); i++) {
        if (header[i] == name) {
            found = static_cast<int>(i); // a later column of the same name wins
        }
    }
    return found;
}

// A missing or unusable file is only reported, so the other tables still work. The count printed
// is that of the whole table.
void LoadTable(const char* name, RowTable& into, DigestIds& md5Ids) {
    std::string text;
    std::string where;
    if (!ReadAppFile(std::string("translations/") + name, text, &where, kMaxTableBytes)) {
        std::fprintf(stderr, "[text] %s not found (%s)\n", name, where.c_str());
        return;
    }
    if (!ReadTable(text, into, md5Ids)) {
        std::fprintf(stderr, "[text] %s: no id/md5 columns, skipped\n", name);
        return;
    }
    std::fprintf(stderr, "[text] %s: %zu strings\n", name, into.size());
}

} // namespace

// Columns are found by name, so their order is free and a language column may be absent. Only id
// and md5 are required; without them nothing is added and the result is false.
bool ReadTable(std::string_view text, RowTable& into,
               std::unordered_map<std::string, std::vector<std::string>>& md5Ids) {
    const std::vector<CsvRecord> records = ParseCsv(text);
    if (records.empty()) {
        return false;
    }
    const CsvRecord& header = records.front();
    const int idCol = ColumnOf(header, "id");
    const int md5Col = ColumnOf(header, "md5");
    const int addrCol = ColumnOf(header, "addr");
    std::array<int, PORT_LANG_COUNT> langCol{};
    langCol[0] = -1;
    for (int lang = 1; lang < PORT_LANG_COUNT; lang++) {
        langCol[lang] = ColumnOf(header, kColumns[lang]);
    }
    if (idCol < 0 || md5Col < 0) {
        return false;
    }
    const size_t needed = static_cast<size_t>(std::max(idCol, md5Col));
    for (size_t r = 1; r < records.size(); r++) {
        const CsvRecord& record = records[r];
        // Rows that are too short, have no id or have a digest that is not 32 characters long are
        // skipped, and the rest of the file is still read.
        if (record.size() <= needed || record[idCol].empty() || record[md5Col].size() != 32) {
            continue;
        }
        Row row;
        for (int lang = 1; lang < PORT_LANG_COUNT; lang++) {
            if (langCol[lang] >= 0 && static_cast<size_t>(langCol[lang]) < record.size()) {
                // A language left out here stays empty, which TextOfLocked treats as absent and
                // looks further.
                row.text[lang] = Unescape(record[langCol[lang]]);
            }
        }
        if (addrCol >= 0 && static_cast<size_t>(addrCol) < record.size()) {
            const std::string& cell = record[addrCol];
            size_t at = 0;
            while (at < cell.size()) {
                const size_t start = cell.find_first_not_of(" \t", at);
                if (start == std::string::npos) {
                    break;
                }
                const size_t end = std::min(cell.find_first_of(" \t", start), cell.size());
                row.addrs.push_back(StringHelper::LeadingHexValue(cell.substr(start, end - start)));
                at = end;
            }
        }
        const std::string& id = record[idCol];
        // Different ids share a digest when their bytes are equal; IdOfLocked picks among them.
        // The same id can come from two tables and is listed once.
        std::vector<std::string>& ids = md5Ids[record[md5Col]];
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
        into.insert_or_assign(id, std::move(row));
    }
    return true;
}

namespace {

void LoadLocked(Tables& t) {
    if (t.loaded) {
        return;
    }
    // Set before loading, so a missing file is not tried again at each call.
    t.loaded = true;
    LoadTable("ai.csv", t.ai, t.md5Ids);
    LoadTable("human.csv", t.human, t.md5Ids);
    // A localized row is reached only through an id that the other tables or a caller supply.
    DigestIds unused;
    LoadTable("localized.csv", t.localized, unused);
}

// Whether a string that found no row is worth a line in the miss log: it has a letter or a non-ASCII byte beyond
// its printf directives. -1 when it ends inside a directive.
int WorthLogging(const char* s) {
    for (const char* p = s; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '%') {
            // Skips flags, width, precision and length; the loop's own p++ then skips the
            // conversion letter. "%d pts" is worth a line for its p, "%5.1f%%" is not, and "100%"
            // ends inside a directive.
            p++;
            while (*p != '\0' && std::strchr("0123456789$-+ #.*hlLzjt", *p) != nullptr) {
                p++;
            }
            if (*p == '\0') {
                return -1;
            }
            continue;
        }
        if (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return 1;
        }
    }
    return 0;
}

// Writes one line per digest: digest, language column, bytes in hex, address. Hex keeps commas,
// line breaks and bytes of other encodings from breaking the CSV; "Go" is written as 476f.
void LogMissLocked(Tables& t, const char* s, const std::string& digest, int lang) {
    if (!t.missed.insert(digest).second) {
        return;
    }
    if (t.missLog == nullptr) {
        t.missLog =
            Lumo::RegularFile::OpenForAppend(Lumo::Context::GetPathRelativeToAppDirectory("text_misses.csv", ""));
        if (t.missLog == nullptr) {
            return;
        }
    }
    std::string line = digest + "," + kColumns[lang] + ",";
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const char* p = s; *p != '\0'; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        line += kDigits[c >> 4];
        line += kDigits[c & 0x0F];
    }
    char addr[16];
    std::snprintf(addr, sizeof addr, ",%08X\n", FLift_QZXAddr(s));
    line += addr;
    std::fputs(line.c_str(), t.missLog);
    std::fflush(t.missLog);
}

} // namespace

// A function-local static is built on first use, so the registration below can reach it during
// static initialization, in whatever order files are initialized.
TextState& State() {
    static TextState state;
    return state;
}

namespace {
[[maybe_unused]] const bool kTextTablesRegistered = Lumo::StateRecords::Register("text tables", State().tables);
} // namespace

// Read without the lock: atomics beside the tables' record; the reset sets them back.
std::atomic<int> sLanguage{PORT_LANG_ORIGINAL};
std::atomic<int> sNameStyleTest{-1};

std::string Md5(const char* s, size_t len) {
    return Md5Hex(reinterpret_cast<const uint8_t*>(s), len);
}

bool HasHighByte(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Tries three sources in order: a copy note, an address bound earlier, then the digest. The
// pointer leads into the tables, so it must be used or copied before the lock is released or the
// entry changes.
const std::string* IdOfLocked(Tables& t, const char* s, const std::string& digest) {
    const uintptr_t key = reinterpret_cast<uintptr_t>(s);
    if (auto copy = t.copies.find(key); copy != t.copies.end()) {
        if (copy->second.bytes == s) {
            return &copy->second.id;
        }
        // The bytes no longer match, so the buffer was rewritten after the note and the note is
        // dropped.
        t.copies.erase(copy);
    }
    if (auto bound = t.bound.find(key); bound != t.bound.end()) {
        return &bound->second;
    }
    const auto ids = t.md5Ids.find(digest);
    if (ids == t.md5Ids.end() || ids->second.empty()) {
        return nullptr;
    }
    if (ids->second.size() == 1) {
        return &ids->second.front();
    }
    // Different strings with the same bytes: the one whose address in the ROM's data is this string's.
    for (const std::string& id : ids->second) {
        const Row* row = nullptr;
        if (auto it = t.ai.find(id); it != t.ai.end()) {
            row = &it->second;
        } else if (auto human = t.human.find(id); human != t.human.end()) {
            row = &human->second;
        }
        if (row == nullptr) {
            continue;
        }
        for (const uint32_t addr : row->addrs) {
            // The address decides, and the choice is kept in bound so that the next lookup skips
            // this search.
            if (FLift_Resolve(addr) == key) {
                return &t.bound.emplace(key, id).first->second;
            }
        }
    }
    // No address matched, for example because the string lies in a buffer without a note; the
    // first id loaded is taken.
    return &ids->second.front();
}

TextQuery CurrentQuery() {
    return {sLanguage.load(std::memory_order_relaxed), Port_Names_GetStyle() == PORT_NAMES_TRANSLITERATED};
}

// Tries localized, human and ai in that order and takes the first non-empty text, so a row with an
// empty cell does not hide a later table. Transliterated names leave the localized table out.
const char* TextOfLocked(Tables& t, const std::string& id, const TextQuery& query) {
    const int lang = query.language;
    if (lang <= PORT_LANG_ORIGINAL || lang >= PORT_LANG_COUNT) {
        return nullptr;
    }
    const bool transliterated = query.transliterated;
    for (const RowTable* table : {&t.localized, &t.human, &t.ai}) {
        if (table == &t.localized && transliterated) {
            continue;
        }
        const auto it = table->find(id);
        if (it != table->end() && !it->second.text[lang].empty()) {
            return it->second.text[lang].c_str();
        }
    }
    return nullptr;
}

const char* InternLocked(Tables& t, std::string text) {
    return t.interned.insert(std::move(text)).first->c_str();
}

void Reset() {
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    Tables& t = state.tables;
    // The handles live in the tables, so they are closed before the tables are overwritten.
    if (t.missLog != nullptr) {
        std::fclose(t.missLog);
    }
    if (t.overflowLog != nullptr) {
        std::fclose(t.overflowLog);
    }
    t = {};
    sLanguage = PORT_LANG_ORIGINAL;
    state.languageSwitchRead = false;
    state.nameStyleSwitch = -2;
    sNameStyleTest = -1;
}

} // namespace Port::Text

using namespace Port::Text;

extern "C" {

void Port_Text_Init(void) {
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    LoadLocked(state.tables);
}

void Port_Text_SetLanguage(int lang) {
    if (lang < PORT_LANG_ORIGINAL || lang >= PORT_LANG_COUNT) {
        return;
    }
    sLanguage = lang;
    if (lang != PORT_LANG_ORIGINAL) {
        Port_Text_Init();
    }
}

int Port_Text_GetLanguage(void) {
    TextState& state = Port::Text::State();
    // The exchange lets only the first call read the switch, so a later Port_Text_SetLanguage is
    // not undone. Port_Text_Lookup does not read the switch itself, so a forced language takes
    // effect with the first call here.
    if (!state.languageSwitchRead.exchange(true)) {
        if (const char* value = sLanguageSwitch.CString()) {
            // The value kana is compared apart because the original language's column name is
            // empty.
            if (std::strcmp(value, "kana") == 0) {
                sLanguage = PORT_LANG_ORIGINAL;
            }
            for (int lang = 1; lang < PORT_LANG_COUNT; lang++) {
                if (std::strcmp(value, kColumns[lang]) == 0) {
                    sLanguage = lang;
                    Port_Text_Init();
                }
            }
        }
    }
    return sLanguage.load(std::memory_order_relaxed);
}

int Port_Text_LanguageForced(void) {
    Port_Text_GetLanguage();
    return sLanguageSwitch.IsSet() ? 1 : 0;
}

int Port_Text_SavedLanguage(void) {
    const int32_t saved = CVarGet(Port::kCVarLanguage);
    return saved >= PORT_LANG_ORIGINAL && saved < PORT_LANG_COUNT ? saved : PORT_LANG_ORIGINAL;
}

// Stores the choice in the settings; the active language does not change.
void Port_Text_SaveLanguage(int lang) {
    CVarSet(Port::kCVarLanguage, lang);
    CVarSave();
}

const char* Port_Text_LanguageName(int lang) {
    return lang >= PORT_LANG_ORIGINAL && lang < PORT_LANG_COUNT ? kLanguageNames[lang] : "";
}

int Port_Subtitles_Enabled(void) {
    return CVarGet(Port::kCVarSubtitles) != 0 ? 1 : 0;
}

void Port_Subtitles_SetEnabled(int on) {
    CVarSet(Port::kCVarSubtitles, on != 0 ? 1 : 0);
    CVarSave();
}

int Port_CatalonNameOrder_Enabled(void) {
    return CVarGet(Port::kCVarCatalonNameOrder) != 0 ? 1 : 0;
}

// The test value comes first, then the environment switch, then the saved setting. In
// nameStyleSwitch -2 means not read yet and -1 means read but forcing nothing.
int Port_Names_GetStyle(void) {
    TextState& state = Port::Text::State();
    if (const int test = sNameStyleTest.load(); test >= 0) {
        return test;
    }
    int forced = state.nameStyleSwitch.load();
    if (forced == -2) {
        forced = -1;
        if (const char* value = sNameStyleSwitch.CString()) {
            if (std::strncmp(value, "translit", 8) == 0) {
                forced = PORT_NAMES_TRANSLITERATED;
            } else if (std::strncmp(value, "local", 5) == 0) {
                forced = PORT_NAMES_LOCALIZED;
            }
        }
        state.nameStyleSwitch = forced;
    }
    if (forced >= 0) {
        return forced;
    }
    return CVarGet(Port::kCVarNameStyle) == 1 ? PORT_NAMES_TRANSLITERATED : PORT_NAMES_LOCALIZED;
}

void Port_Names_SetStyle(int style) {
    CVarSet(Port::kCVarNameStyle, style == 1 ? 1 : 0);
    CVarSave();
}

void Port_Text_Md5Hex(const void* data, size_t len, char* hex) {
    const std::string digest = Md5(static_cast<const char*>(data), len);
    // Copies 32 digits and the terminating NUL, so hex must have room for 33 bytes.
    std::memcpy(hex, digest.c_str(), 33);
}

const char* Port_Text_Lookup(const char* s) {
    const int lang = sLanguage.load(std::memory_order_relaxed);
    if (s == nullptr || lang == PORT_LANG_ORIGINAL || *s == '\0') {
        return nullptr;
    }
    const std::string digest = Md5(s, std::strlen(s));
    const TextQuery query = CurrentQuery();
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    Tables& t = state.tables;
    // A formatted note wins over an id, since it describes a buffer put together at run time. Its
    // bytes must still match; otherwise the note is dropped and the search goes on by id.
    if (auto note = t.formatted.find(reinterpret_cast<uintptr_t>(s)); note != t.formatted.end()) {
        if (note->second.bytes == s) {
            return note->second.text;
        }
        t.formatted.erase(note);
    }
    if (const std::string* id = IdOfLocked(t, s, digest)) {
        if (const char* text = TextOfLocked(t, *id, query)) {
            return text;
        }
    }
    // Reached also when an id was found but has no text in this language.
    if (WorthLogging(s) == 1) {
        LogMissLocked(t, s, digest, lang);
    }
    return nullptr;
}

// Takes an id directly, without digest or notes, and does not log a miss; an unknown id gives
// null.
const char* Port_Text_LookupId(const char* id) {
    if (id == nullptr || sLanguage.load(std::memory_order_relaxed) == PORT_LANG_ORIGINAL) {
        return nullptr;
    }
    const TextQuery query = CurrentQuery();
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    return TextOfLocked(state.tables, id, query);
}

} // extern "C"
