/*
 * Prints a printf format that may differ from the one the arguments were passed for. ParseFormat
 * turns a format into directives with byte offsets and 1-based argument numbers. SlotsOf makes a
 * table of typed slots from the game's directives, and FetchArgs fills it from the va_list in slot
 * order. FitsSlots tells whether another format's directives suit those slots, and BuildFormatted
 * copies the literal text and prints the directives through PrintPiece. The slots must come from
 * the format the passed arguments match, because va_arg cannot learn their types otherwise.
 */
#include "port/text/printf_format.h"

#include "port/text/euc_jp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Port::Text {
namespace {

constexpr size_t kPiece = 512;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class ConvClass { Percent, Integer, Double, Pointer, String, Forbidden, Unknown };

ConvClass ClassOf(char conv) {
    if (conv == '%') {
        return ConvClass::Percent;
    }
    if (std::strchr("diouxXc", conv) != nullptr) {
        return ConvClass::Integer;
    }
    if (std::strchr("eEfFgGaA", conv) != nullptr) {
        return ConvClass::Double;
    }
    if (conv == 'p') {
        return ConvClass::Pointer;
    }
    if (conv == 's') {
        return ConvClass::String;
    }
    return conv == 'n' ? ConvClass::Forbidden : ConvClass::Unknown;
}

// ARG_INT and ARG_LONG are interchangeable here because FetchArgs widens both into the same long
// long. A %p may print a string's address, but %s needs a slot the game's format also reads as %s,
// or it would walk memory that need not be text.
bool ReadsSlot(ConvClass cls, const Arg& slot) {
    switch (cls) {
    case ConvClass::Integer:
        return slot.kind == ARG_INT || slot.kind == ARG_LONG;
    case ConvClass::Double:
        return slot.kind == ARG_DOUBLE;
    case ConvClass::Pointer:
        return slot.kind == ARG_PTR;
    case ConvClass::String:
        return slot.kind == ARG_PTR && slot.isString;
    default:
        return false;
    }
}

bool InRange(int arg, const ArgSlots& slots) {
    return arg >= 1 && static_cast<size_t>(arg) <= slots.size();
}

long long IntOf(int arg, const ArgSlots& slots) {
    return InRange(arg, slots) ? slots[arg - 1].i : 0;
}

// The directive printed alone: flags, width and precision as written (stars replaced by their values), the length
// modifier made "ll" for integers and dropped elsewhere, so the value can be passed at one fixed type.
std::string PrintPiece(const char* fmt, const Spec& spec, const ArgSlots& slots) {
    // spec.pos must already be in range; BuildFormatted checks it before the call.
    const Arg& slot = slots[spec.pos - 1];
    std::string directive = "%";
    std::string mods;
    size_t dot = std::string::npos;
    for (size_t i = spec.bodyStart; i + 1 < spec.end; i++) {
        const char c = fmt[i];
        if (c == '*') {
            // Before the dot a star is the width, after it the precision. A negative width goes in
            // as it is: -5 turns "%*d" into "%-5d", a left-aligned field of 5.
            const long long value = IntOf(dot == std::string::npos ? spec.widthArg : spec.precArg, slots);
            if (dot != std::string::npos && value < 0) {
                directive.erase(dot); // a negative precision counts as none
            } else {
                directive += std::to_string(value);
            }
        } else if (std::strchr("hlLqjzt", c) != nullptr) {
            mods += c;
        } else {
            if (c == '.') {
                // This is a position in directive, not in fmt, so the erase above cuts the dot and
                // nothing before it.
                dot = directive.size();
            }
            directive += c;
        }
    }
    char piece[kPiece];
    int n = 0;
    switch (ClassOf(spec.conv)) {
    case ConvClass::Integer: {
        const bool isUnsigned = std::strchr("ouxX", spec.conv) != nullptr;
        if (spec.conv == 'c') {
            n = std::snprintf(piece, sizeof piece, (directive + "c").c_str(), static_cast<int>(slot.i));
            break;
        }
        long long value = slot.i;
        // The value is cut to the size the modifier names before it is printed as long long: %hhd
        // of 300 gives 44, since 300 - 256 = 44.
        if (mods == "hh") {
            value = isUnsigned ? static_cast<unsigned char>(value) : static_cast<signed char>(value);
        } else if (mods == "h") {
            value = isUnsigned ? static_cast<unsigned short>(value) : static_cast<short>(value);
        } else if (mods.empty()) {
            value = isUnsigned ? static_cast<unsigned int>(value) : static_cast<int>(value);
        }
        n = std::snprintf(piece, sizeof piece, (directive + "ll" + spec.conv).c_str(), value);
        break;
    }
    case ConvClass::Double:
        n = std::snprintf(piece, sizeof piece, (directive + spec.conv).c_str(), slot.d);
        break;
    case ConvClass::Pointer:
        n = std::snprintf(piece, sizeof piece, (directive + "p").c_str(), slot.p);
        break;
    case ConvClass::String:
        n = std::snprintf(piece, sizeof piece, (directive + "s").c_str(),
                          slot.p != nullptr ? static_cast<const char*>(slot.p) : "");
        break;
    default:
        return {};
    }
    if (n < 0) {
        return {};
    }
    // snprintf returns the length the whole text would have had, so 600 is brought down to the 511
    // bytes really in the buffer.
    const std::string_view text(piece, std::min(static_cast<size_t>(n), kPiece - 1));
    return std::string(text.substr(0, Utf8Prefix(text, text.size())));
}

} // namespace

// One counter numbers stars and values in the order they appear, so "%*d %s" uses argument 1 for
// the width, 2 for the number and 3 for the string. An explicit "N$" position leaves the counter
// alone.
FormatSpecs ParseFormat(const char* fmt) {
    FormatSpecs specs;
    int next = 1;
    for (size_t i = 0; fmt[i] != '\0'; i++) {
        if (fmt[i] != '%') {
            continue;
        }
        Spec spec{i, 0, 0, 0, 0, 0, 0, false};
        size_t j = i + 1;
        if (fmt[j] == '%') {
            spec.end = j + 1;
            spec.bodyStart = j;
            spec.conv = '%';
            specs.push_back(spec);
            i = j;
            continue;
        }
        int explicitPos = 0;
        size_t k = j;
        long long number = 0;
        while (IsDigit(fmt[k])) {
            // The cap keeps a long run of digits from overflowing.
            number = std::min<long long>(number * 10 + (fmt[k] - '0'), 1 << 20);
            k++;
        }
        // Without the "$", j stays put and the same digits are read again as flags and width, as
        // in "%05d".
        if (k > j && fmt[k] == '$' && number >= 1) {
            explicitPos = static_cast<int>(number);
            j = k + 1;
        }
        spec.bodyStart = j;
        while (fmt[j] != '\0' && std::strchr(" #'+-0", fmt[j]) != nullptr) {
            j++;
        }
        if (fmt[j] == '*') {
            spec.widthArg = next++;
            j++;
        } else {
            while (IsDigit(fmt[j])) {
                j++;
            }
        }
        if (fmt[j] == '.') {
            j++;
            if (fmt[j] == '*') {
                spec.precArg = next++;
                j++;
            } else {
                while (IsDigit(fmt[j])) {
                    j++;
                }
            }
        }
        while (fmt[j] != '\0' && std::strchr("Lhjltz", fmt[j]) != nullptr) {
            if (std::strchr("jltz", fmt[j]) != nullptr) {
                spec.wide = true;
            }
            j++;
        }
        // A directive cut off by the end of the format is not recorded, and BuildFormatted copies
        // it as plain text.
        if (fmt[j] == '\0') {
            break;
        }
        spec.conv = fmt[j];
        spec.end = j + 1;
        spec.pos = explicitPos != 0 ? explicitPos : next++;
        specs.push_back(spec);
        i = j;
    }
    return specs;
}

ArgSlots SlotsOf(const FormatSpecs& game) {
    int count = 0;
    for (const Spec& spec : game) {
        // Explicit positions can leave gaps, so the highest number sets the size: "%3$d" alone
        // gives three slots, the first two ARG_NONE.
        count = std::max({count, spec.pos, spec.widthArg, spec.precArg});
    }
    ArgSlots slots(static_cast<size_t>(count));
    for (const Spec& spec : game) {
        if (spec.widthArg > 0) {
            slots[spec.widthArg - 1].kind = ARG_INT;
        }
        if (spec.precArg > 0) {
            slots[spec.precArg - 1].kind = ARG_INT;
        }
        if (spec.conv == '%' || spec.pos <= 0) {
            continue;
        }
        Arg& slot = slots[spec.pos - 1];
        slot.isString = false;
        if (std::strchr("efgEFGaA", spec.conv) != nullptr) {
            slot.kind = ARG_DOUBLE;
        } else if (spec.conv == 'p' || spec.conv == 's' || spec.conv == 'n') {
            // %n gets a pointer slot so that the arguments after it stay in step, though
            // BuildFormatted never prints it.
            slot.kind = ARG_PTR;
            slot.isString = spec.conv == 's';
        } else {
            slot.kind = spec.wide ? ARG_LONG : ARG_INT;
        }
    }
    return slots;
}

void FetchArgs(ArgSlots& slots, va_list ap) {
    for (Arg& slot : slots) {
        switch (slot.kind) {
        case ARG_LONG:
            slot.i = va_arg(ap, long);
            break;
        case ARG_DOUBLE:
            slot.d = va_arg(ap, double);
            break;
        case ARG_PTR:
            slot.p = va_arg(ap, const void*);
            break;
        default:
            // ARG_NONE also lands here: an argument no directive names must still be stepped over,
            // and is taken to be an int.
            slot.i = va_arg(ap, int);
            break;
        }
    }
}

bool FitsSlots(const FormatSpecs& specs, const ArgSlots& slots) {
    for (const Spec& spec : specs) {
        const ConvClass cls = ClassOf(spec.conv);
        if (cls == ConvClass::Percent) {
            continue;
        }
        if (cls == ConvClass::Forbidden || cls == ConvClass::Unknown) {
            return false;
        }
        for (const int arg : {spec.widthArg, spec.precArg}) {
            if (arg > 0 && InRange(arg, slots) && slots[arg - 1].kind != ARG_INT && slots[arg - 1].kind != ARG_LONG) {
                return false;
            }
        }
        // A directive naming no slot is left out of the result, which is harmless.
        if (InRange(spec.pos, slots) && slots[spec.pos - 1].kind != ARG_NONE && !ReadsSlot(cls, slots[spec.pos - 1])) {
            return false;
        }
    }
    return true;
}

// specs must come from this same fmt, in order, since their offsets index it.
std::string BuildFormatted(const char* fmt, const FormatSpecs& specs, const ArgSlots& slots) {
    std::string out;
    size_t at = 0;
    for (const Spec& spec : specs) {
        out.append(fmt + at, spec.start - at);
        at = spec.end;
        if (spec.conv == '%') {
            out += '%';
            continue;
        }
        // at has already moved past the directive, so skipping it here removes it from the text.
        // The test also keeps PrintPiece from indexing outside the slots.
        if (!InRange(spec.pos, slots) || slots[spec.pos - 1].kind == ARG_NONE ||
            !ReadsSlot(ClassOf(spec.conv), slots[spec.pos - 1])) {
            continue;
        }
        out += PrintPiece(fmt, spec, slots);
    }
    out += fmt + at;
    return out;
}

} // namespace Port::Text
