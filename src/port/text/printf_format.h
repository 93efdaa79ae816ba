#pragma once

// printf directives as translated formatting sees them: the game's format decides how many arguments there are and
// of which kind; a translated format may print them in another order by explicit positions, and only with
// conversions of the same kind.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace Port::Text {

enum ArgKind : int { ARG_NONE = 0, ARG_INT = 1, ARG_LONG = 2, ARG_DOUBLE = 3, ARG_PTR = 4 };

// One directive of a format.
struct Spec {
    size_t start;     // its "%"
    size_t end;       // just past its conversion character
    size_t bodyStart; // past "%" and any positional "N$"
    int pos;          // 1-based argument of its value; 0 for "%%"
    char conv;        // "%" for "%%"
    int widthArg;     // argument of a "*" width, 0 when none
    int precArg;      // argument of a "*" precision, 0 when none
    bool wide;        // has a length modifier j, l, t or z
};
using FormatSpecs = std::vector<Spec>;

// One argument slot, fetched by the kind the game's format gives it.
struct Arg {
    ArgKind kind = ARG_NONE;
    long long i = 0;
    double d = 0;
    const void* p = nullptr;
    bool isString = false;
};
using ArgSlots = std::vector<Arg>; // slot n at index n - 1

FormatSpecs ParseFormat(const char* fmt);
ArgSlots SlotsOf(const FormatSpecs& game);
void FetchArgs(ArgSlots& slots, va_list ap);
// Whether every directive of a translated format reads its slot as the game's format fills it (and none is %n).
bool FitsSlots(const FormatSpecs& specs, const ArgSlots& slots);
// The text of fmt with each usable directive printed from its slot; the others are left out.
std::string BuildFormatted(const char* fmt, const FormatSpecs& specs, const ArgSlots& slots);

} // namespace Port::Text
