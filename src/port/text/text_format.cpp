/*
 * Produces the UTF-8 text that is drawn in place of a game string, and records what game buffers
 * hold. Notes come in two kinds: NoteCopy stores a string id, which is translated at each lookup,
 * while the other notes store finished text in the language active at that moment. Both are keyed
 * by buffer address and found again by Port_Text_Lookup. The shared tables are touched here only
 * under the state's mutex, and in the original language the notes do nothing.
 */
#include "port/text/text_format.h"

#include "lumo/core/Context.h"
#include "lumo/utils/RegularFile.h"
#include "port/text/euc_jp.h"
#include "port/text/printf_format.h"
#include "port/text/text_state.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace Port::Text;

namespace {

constexpr size_t kNoteBuffer = 512;

int Language() {
    return sLanguage.load(std::memory_order_relaxed);
}

void StoreFormatted(const char* dst, std::string text) {
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    Tables& t = state.tables;
    const char* kept = InternLocked(t, std::move(text));
    t.formatted.insert_or_assign(reinterpret_cast<uintptr_t>(dst), FormattedNote{dst, kept});
}

// Reports a translated format that cannot take the game's arguments, once per text.
void ReportBadFormat(const char* translated) {
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    if (!state.tables.badFormats.insert(translated).second) {
        return;
    }
    const char* end = std::strchr(translated, '\n');
    const int length = end != nullptr ? static_cast<int>(end - translated) : static_cast<int>(std::strlen(translated));
    std::fprintf(stderr, "[text] translated format \"%.*s\" does not fit the game's arguments; the original is shown\n",
                 length, translated);
}

} // namespace

extern "C" {

// A string without a translation is converted and noted under its address, so the next call for it
// is answered by the lookup. Null, for a null s or the original language, means there is no
// replacement text; an empty string gives an empty text instead.
const char* Port_Text_Utf8Of(const char* s) {
    if (s == nullptr || Language() == PORT_LANG_ORIGINAL) {
        return nullptr;
    }
    if (*s == '\0') {
        return "";
    }
    if (const char* text = Port_Text_Lookup(s)) {
        return text;
    }
    std::string converted = HasHighByte(s) ? EucToUtf8(s) : std::string(s);
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    Tables& t = state.tables;
    const char* kept = InternLocked(t, std::move(converted));
    t.formatted.insert_or_assign(reinterpret_cast<uintptr_t>(s), FormattedNote{s, kept});
    return kept;
}

// Arguments are fetched once, by the game's format, before any translated format is looked at,
// because only the game's format describes what the caller passed.
int Port_Text_Vformat(char* out, size_t cap, const char* fmt, va_list ap) {
    if (Language() == PORT_LANG_ORIGINAL) {
        const int n = std::vsnprintf(out, cap, fmt, ap);
        if (n < 0) {
            out[0] = '\0';
            return 0;
        }
        // vsnprintf returns the full length even when it cut the text: 12 bytes wanted with cap 8
        // gives 7.
        return static_cast<int>(std::min(static_cast<size_t>(n), cap - 1));
    }
    const FormatSpecs game = ParseFormat(fmt);
    ArgSlots slots = SlotsOf(game);
    FetchArgs(slots, ap);

    // Converted string arguments live until the call ends.
    std::vector<std::string> converted;
    // Without the reserve a growing vector could move the strings and leave earlier slot.p
    // pointers dangling.
    converted.reserve(slots.size());
    for (Arg& slot : slots) {
        if (!slot.isString || slot.p == nullptr) {
            continue;
        }
        const char* s = static_cast<const char*>(slot.p);
        if (const char* text = Port_Text_Lookup(s)) {
            slot.p = text;
        } else if (HasHighByte(s)) {
            converted.push_back(EucToUtf8(s));
            slot.p = converted.back().c_str();
        }
    }

    std::string result;
    const std::string original = HasHighByte(fmt) ? EucToUtf8(fmt) : std::string();
    const char* translated = Port_Text_Lookup(fmt);
    // A translated format that does not fit the fetched arguments is reported and dropped; the
    // converted original, or fmt itself when it is plain ASCII, is used instead.
    if (translated != nullptr && !FitsSlots(ParseFormat(translated), slots)) {
        ReportBadFormat(translated);
        translated = nullptr;
    }
    if (translated != nullptr) {
        result = BuildFormatted(translated, ParseFormat(translated), slots);
    } else if (!original.empty()) {
        result = BuildFormatted(original.c_str(), ParseFormat(original.c_str()), slots);
    } else {
        result = BuildFormatted(fmt, game, slots);
    }
    const size_t n = Utf8Prefix(result, cap - 1);
    std::memcpy(out, result.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// Gives dst the id of src, so that strings with equal bytes but different translations stay apart
// after the copy. A source without an id clears any older note, which would otherwise describe
// replaced contents.
void Port_Text_NoteCopy(const char* dst, const char* src) {
    if (dst == nullptr || src == nullptr || *src == '\0' || Language() == PORT_LANG_ORIGINAL) {
        return;
    }
    const std::string digest = Md5(src, std::strlen(src));
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    Tables& t = state.tables;
    const uintptr_t key = reinterpret_cast<uintptr_t>(dst);
    if (const std::string* id = IdOfLocked(t, src, digest)) {
        std::string found = *id; // may point into the entry about to be replaced
        t.copies.insert_or_assign(key, CopyNote{std::move(found), dst});
    } else {
        t.copies.erase(key);
    }
}

// Uses up ap, so a caller that formats with the same arguments itself must pass a separate copy.
// The noted text holds at most 511 bytes.
void Port_Text_NoteFormatted(const char* dst, const char* fmt, va_list ap) {
    if (dst == nullptr || fmt == nullptr || Language() == PORT_LANG_ORIGINAL) {
        return;
    }
    char text[kNoteBuffer];
    Port_Text_Vformat(text, sizeof text, fmt, ap);
    StoreFormatted(dst, text);
}

void Port_Text_NoteJoined(const char* dst, const char* head, const char* tail) {
    if (dst == nullptr || head == nullptr || tail == nullptr || Language() == PORT_LANG_ORIGINAL) {
        return;
    }
    const char* headText = Port_Text_Utf8Of(head);
    std::string text = headText != nullptr ? headText : "";
    const char* tailText = Port_Text_Utf8Of(tail);
    text += tailText != nullptr ? tailText : "";
    StoreFormatted(dst, std::move(text));
}

void Port_Text_NoteSame(const char* dst, const char* src) {
    if (dst == nullptr || src == nullptr || Language() == PORT_LANG_ORIGINAL) {
        return;
    }
    const char* text = Port_Text_Utf8Of(src);
    StoreFormatted(dst, text != nullptr ? text : "");
}

// Logs the first line of a text once per language. The key is stored before the file is opened, so
// a text met while opening fails is not logged later, but the next new text tries the file again.
void Port_Text_LogOverflow(const char* utf8, int width, int avail) {
    if (utf8 == nullptr) {
        return;
    }
    const char* end = std::strchr(utf8, '\n');
    const std::string line = end != nullptr ? std::string(utf8, end) : std::string(utf8);
    const int lang = Language();
    const char* column = lang >= 0 && lang < PORT_LANG_COUNT ? kColumns[lang] : "";
    TextState& state = Port::Text::State();
    std::lock_guard lock(state.mutex);
    if (!state.tables.overflowed.insert(std::string(column) + ":" + line).second) {
        return;
    }
    if (state.tables.overflowLog == nullptr) {
        state.tables.overflowLog =
            Lumo::RegularFile::OpenForAppend(Lumo::Context::GetPathRelativeToAppDirectory("text_overflows.csv", ""));
        if (state.tables.overflowLog == nullptr) {
            return;
        }
    }
    std::string quoted;
    for (const char c : line) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    std::fprintf(state.tables.overflowLog, "%s,%d,%d,\"%s\"\n", column, width, avail, quoted.c_str());
    std::fflush(state.tables.overflowLog);
}

} // extern "C"
