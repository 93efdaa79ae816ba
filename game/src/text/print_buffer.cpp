/*
 * Fills fixed buffers with formatted text along two routes, both cutting to capacity - 1 bytes and
 * ending with a 0. The variadic route runs the console formatter with a callback that copies
 * through a bounded cursor. The route for formats held as data parses the directives first, fills
 * them from typed slots, and copies the format itself when they do not fit. Results of that second
 * route are then noted for translation, provided the same arguments can feed the format again.
 */
#include "game/text/print_buffer.h"

#include "port/os/sdk/sdk_surface.h"
#include "port/text/printf_format.h"
#include "port/text/text_format.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct BoundedText {
    char* at;
    char* end; // the last byte, kept for the 0
};

// Receives the formatter's output run by run; returning arg hands the same cursor to the next
// call. Once at reaches end, room is 0 and further bytes are dropped without an error.
char* CopyBoundedBytes(char* arg, const char* text, size_t n) {
    auto* out = reinterpret_cast<BoundedText*>(arg);
    const size_t room = static_cast<size_t>(out->end - out->at);
    const size_t taken = std::min(n, room);
    std::memcpy(out->at, text, taken);
    out->at += taken;
    return arg;
}

// Callers must rule out a capacity below 1, since capacity - 1 becomes an unsigned size. With
// capacity 8 and 10 bytes of text, 7 are copied, the 0 goes to index 7 and 7 is returned.
s32 StoreBounded(char* buffer, s32 capacity, const std::string& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<s32>(n);
}

// Exists to turn fixed arguments into the va_list that the note call takes.
void NoteFormattedArgs(const char* dst, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Port_Text_NoteFormatted(dst, fmt, args);
    va_end(args);
}

// Whether every directive reads one of the arguments itself (the translated path then fetches nothing more).
bool ReadsOnlyTheArguments(const Port::Text::FormatSpecs& specs, size_t count) {
    for (const Port::Text::Spec& spec : specs) {
        // With one argument, position 1 counts as given and position 2 does not.
        const bool given = spec.pos >= 1 && static_cast<size_t>(spec.pos) <= count;
        if (spec.conv != '%' && (!given || spec.widthArg != 0 || spec.precArg != 0)) {
            return false;
        }
    }
    return true;
}

// The format filled from the slots when every directive reads its slot as that slot holds it; else the format
// itself. `noteable` tells whether the translated path may format it again.
s32 FormatSlots(char* buffer, s32 capacity, const char* fmt, const Port::Text::ArgSlots& slots, bool* noteable) {
    *noteable = false;
    if (capacity < 1) {
        return 0;
    }
    if (fmt == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    const Port::Text::FormatSpecs specs = Port::Text::ParseFormat(fmt);
    if (!Port::Text::FitsSlots(specs, slots)) {
        return StoreBounded(buffer, capacity, fmt);
    }
    *noteable = ReadsOnlyTheArguments(specs, slots.size());
    return StoreBounded(buffer, capacity, Port::Text::BuildFormatted(fmt, specs, slots));
}

Port::Text::Arg TextArg(const char* text) {
    Port::Text::Arg arg;
    arg.kind = Port::Text::ARG_PTR;
    // Null becomes an empty string here, so callers can pass arg.p on to the note as it is.
    arg.p = text != nullptr ? text : "";
    arg.isString = true;
    return arg;
}

} // namespace

extern "C" s32 PrintBuffer_CopyText(char* buffer, s32 capacity, const char* text) {
    if (capacity < 1) {
        return 0;
    }
    return StoreBounded(buffer, capacity, text != nullptr ? text : "");
}

extern "C" s32 PrintBuffer_FormatNumber(char* buffer, s32 capacity, const char* fmt, s32 value) {
    Port::Text::Arg arg;
    arg.kind = Port::Text::ARG_INT;
    arg.i = value;
    bool noteable = false;
    const s32 n = FormatSlots(buffer, capacity, fmt, {arg}, &noteable);
    if (noteable) {
        NoteFormattedArgs(buffer, fmt, value);
    }
    return n;
}

extern "C" s32 PrintBuffer_FormatText(char* buffer, s32 capacity, const char* fmt, const char* text) {
    const Port::Text::Arg arg = TextArg(text);
    bool noteable = false;
    const s32 n = FormatSlots(buffer, capacity, fmt, {arg}, &noteable);
    if (noteable) {
        NoteFormattedArgs(buffer, fmt, static_cast<const char*>(arg.p));
    }
    return n;
}

extern "C" s32 PrintBuffer_FormatTexts(char* buffer, s32 capacity, const char* fmt, const char* first,
                                       const char* second) {
    const Port::Text::ArgSlots slots{TextArg(first), TextArg(second)};
    bool noteable = false;
    const s32 n = FormatSlots(buffer, capacity, fmt, slots, &noteable);
    if (noteable) {
        NoteFormattedArgs(buffer, fmt, static_cast<const char*>(slots[0].p), static_cast<const char*>(slots[1].p));
    }
    return n;
}

extern "C" s32 PrintBuffer_Vformat(char* buffer, s32 capacity, const char* fmt, va_list args) {
    BoundedText out{buffer, buffer + capacity - 1};
    const int n = _Printf(&CopyBoundedBytes, reinterpret_cast<char*>(&out), fmt, args);
    *out.at = '\0';
    if (n < 0) {
        return n;
    }
    // The count comes from the cursor because n also includes the bytes that were cut.
    return static_cast<s32>(out.at - buffer);
}
