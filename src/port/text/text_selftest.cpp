/*
 * Checks translation lookup from end to end, printing one ok or FAIL line per check and returning
 * 0 only when all of them pass. English texts fetched by row id serve as the expectation for the
 * same strings found by address, through a noted copy and by digest alone. The helpers that read
 * the tables take the lock themselves and hand back copies, so the lookups, which need the same
 * lock, run after it is released. The run overrides language and name style for the whole program
 * and ends with the original language and no style override.
 */
#include "port/text/text_format.h"

#include "port/lift/frist_lift.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Port::Text;

namespace {

constexpr uint32_t kSpeciesNameAddr = 0x8007A240;  // species 93's name in the ROM's data
// Identical bytes give one digest for two rows, so only the address can tell this string from the
// species name.
constexpr uint32_t kTypeNameAddr = 0x8007A810;     // the type name with the same bytes
constexpr uint32_t kCatalonEntryAddr = 0x80060A30; // species 1's encyclopedia entry
// In characters, tested before each text, so the last id may carry the list past it: at 199 one
// more id is still added.
constexpr size_t kMissingListLimit = 200;

struct Report {
    bool failed = false;

    // A null expected accepts any text, but a null result fails either way.
    void Check(const std::string& label, const char* got, const char* expected) {
        const bool ok = got != nullptr && (expected == nullptr || std::strcmp(got, expected) == 0);
        Line(ok, label, got);
    }
    void Line(bool ok, const std::string& label, const char* got) {
        // Failure sticks: a later passing check can't clear it.
        failed |= !ok;
        std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", label.c_str(), got != nullptr ? got : "(null)");
    }
};

const char* AsString(uintptr_t host) {
    return reinterpret_cast<const char*>(host);
}

// Under the lock: the sorted ids of a table, so that the report reads the same on every run.
std::vector<std::string> SortedIds(const RowTable& table) {
    std::vector<std::string> ids;
    ids.reserve(table.size());
    for (const auto& entry : table) {
        ids.push_back(entry.first);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Localized names that stand in the machine table too, with their localized and romanised English texts.
struct NameRow {
    std::string id;
    std::string localized;
    std::string romanised;
};

// Returns copies, because the caller goes on to lookups that lock the same mutex, which is not
// recursive.
std::vector<NameRow> NameRows() {
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    std::vector<NameRow> rows;
    for (const std::string& id : SortedIds(state.tables.localized)) {
        const Row& local = state.tables.localized.at(id);
        const auto machine = state.tables.ai.find(id);
        // A row with equal texts is no use here, since it would pass whichever name style was in
        // force.
        if (machine == state.tables.ai.end() || local.text[PORT_LANG_EN].empty() ||
            machine->second.text[PORT_LANG_EN].empty() ||
            local.text[PORT_LANG_EN] == machine->second.text[PORT_LANG_EN]) {
            continue;
        }
        rows.push_back({id, local.text[PORT_LANG_EN], machine->second.text[PORT_LANG_EN]});
    }
    return rows;
}

std::string MissingGlyphs() {
    TextState& state = Port::Text::State();
    std::vector<std::pair<std::string, std::string>> texts; // id, text
    {
        std::lock_guard lock(state.mutex);
        for (const RowTable* table : {&state.tables.ai, &state.tables.human}) {
            for (const std::string& id : SortedIds(*table)) {
                // Starts at 1 because index 0, the game's own language, holds no text.
                for (int lang = 1; lang < PORT_LANG_COUNT; lang++) {
                    texts.emplace_back(id, table->at(id).text[lang]);
                }
            }
        }
    }
    std::string missing;
    for (const auto& [id, text] : texts) {
        if (missing.size() >= kMissingListLimit) {
            break;
        }
        const char* p = text.c_str();
        for (uint32_t cp; (cp = Port_Utf8Next(&p)) != 0;) {
            // Control characters and the soft hyphen (0xAD) may lack a glyph without counting as
            // missing.
            if ((cp >= 1 && cp <= 31) || cp == 0xAD) {
                continue;
            }
            if (Port_Font_HasGlyph(cp) == 0) {
                missing += id + " ";
                // One entry per text is enough, though an id lacking glyphs in two languages is
                // listed twice.
                break;
            }
        }
    }
    return missing;
}

} // namespace

extern "C" int Port_Text_SelfTest(void) {
    Report report;
    Port_Text_SetLanguage(PORT_LANG_EN);

    const char* species = Port_Text_LookupId("SPECIES093_NAME");
    report.Check("id SPECIES093_NAME", species, nullptr);
    report.Check("id GHOST_TYPE_NAME", Port_Text_LookupId("GHOST_TYPE_NAME"), "Ghost");

    const char* speciesString = AsString(FLift_Resolve(kSpeciesNameAddr));
    const char* typeString = AsString(FLift_Resolve(kTypeNameAddr));
    // An address that does not resolve passes null on and so counts as a failure, not as a skipped
    // check.
    report.Check("addr 8007A240", speciesString != nullptr ? Port_Text_Lookup(speciesString) : nullptr, species);
    report.Check("addr 8007A810", typeString != nullptr ? Port_Text_Lookup(typeString) : nullptr, "Ghost");

    // Zero filling plus a copy of at most 63 bytes keeps both buffers terminated.
    char noted[64] = {};
    char unnoted[64] = {};
    if (typeString != nullptr) {
        std::strncpy(noted, typeString, sizeof noted - 1);
        std::strncpy(unnoted, typeString, sizeof unnoted - 1);
        Port_Text_NoteCopy(noted, typeString);
    }
    report.Check("copy of 8007A810", typeString != nullptr ? Port_Text_Lookup(noted) : nullptr, "Ghost");
    // This copy was never noted, so only its digest is left to go by, and the shared digest is
    // expected to yield the species name, not "Ghost".
    report.Check("md5 fallback", typeString != nullptr ? Port_Text_Lookup(unnoted) : nullptr, species);

    const std::vector<NameRow> names = NameRows();
    sNameStyleTest = PORT_NAMES_LOCALIZED;
    if (!names.empty()) {
        report.Check("names localized " + names[0].id, Port_Text_LookupId(names[0].id.c_str()),
                     names[0].localized.c_str());
    } else {
        report.Line(false, "names localized (no localized name in the tables)", nullptr);
    }
    report.Check("names localized SPECIES093_NAME", Port_Text_LookupId("SPECIES093_NAME"), species);
    sNameStyleTest = PORT_NAMES_TRANSLITERATED;
    // Three differing names are required: with only two in the tables, the pass for i = 2 reports
    // a failure.
    for (size_t i = 0; i < 3; i++) {
        if (i < names.size()) {
            report.Check("names transliterated " + names[i].id, Port_Text_LookupId(names[i].id.c_str()),
                         names[i].romanised.c_str());
        } else {
            report.Line(false, "names transliterated (too few localized names in the tables)", nullptr);
        }
    }
    // Lifts the override; otherwise later lookups would keep the transliterated style.
    sNameStyleTest = -1;

    const char* entry = AsString(FLift_Resolve(kCatalonEntryAddr));
    const char* entryText = entry != nullptr ? Port_Text_Lookup(entry) : nullptr;
    if (entry != nullptr && entryText == nullptr) {
        const auto* b = reinterpret_cast<const unsigned char*>(entry);
        char digest[33];
        Port_Text_Md5Hex(entry, std::strlen(entry), digest);
        // Each byte is read only if those before it are non-zero, so a one-character string prints
        // its byte and then 00 00 00 without reading past the terminator.
        std::printf("     80060A30 -> %p md5 %s first bytes %02x %02x %02x %02x\n", static_cast<const void*>(entry),
                    digest, b[0], b[0] != 0 ? b[1] : 0, b[0] != 0 && b[1] != 0 ? b[2] : 0,
                    b[0] != 0 && b[1] != 0 && b[2] != 0 ? b[3] : 0);
    }
    report.Line(entryText != nullptr, "SPECIES001_CATALON_ENTRY", entryText);

    const std::string missing = MissingGlyphs();
    std::printf("%s glyphs for every translated character%s%s\n", missing.empty() ? "ok  " : "FAIL",
                missing.empty() ? "" : ", missing in: ", missing.c_str());

    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    // The glyph result was printed without going through the report, so it has to be joined in
    // here.
    const bool passed = !report.failed && missing.empty();
    std::printf("%s\n", passed ? "text selftest passed" : "text selftest FAILED");
    std::fflush(stdout);
    return passed ? 0 : 1;
}
