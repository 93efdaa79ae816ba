/*
 * Builds short crash report texts in buffers the caller owns, using only stack storage, plain
 * loops and constant tables. The line builders empty the buffer first, then append their pieces
 * through Put, sharing one running length, so once a piece is cut there is no room for the next.
 * The signal names and the register order are fixed data beside them.
 */
#include "lumo/debug/CrashReportFormat.h"

#include <csignal>
#include <ucontext.h>

namespace Lumo::CrashReportFormat {

namespace {

// Appends text at *len while it fits below cap - 1; keeps out terminated.
void Put(char* out, std::size_t cap, std::size_t* len, const char* text) noexcept {
    // One byte is kept for the terminator, so callers must rule out cap 0 first. With cap 4,
    // "Signal: " is cut to "Sig".
    for (; *text != '\0' && *len + 1 < cap; text++) {
        out[(*len)++] = *text;
    }
    out[*len] = '\0';
}

void PutDecimal(char* out, std::size_t cap, std::size_t* len, int value) noexcept {
    char digits[16];
    std::size_t n = 0;
    // Work on the negative range so INT_MIN needs no special case.
    int v = value < 0 ? value : -value;
    do {
        // v is zero or negative, so v % 10 is too: for -42 this stores '2', then '4', and the loop
        // below reverses them behind the sign.
        digits[n++] = static_cast<char>('0' - v % 10);
        v /= 10;
    } while (v != 0);
    char text[18];
    std::size_t t = 0;
    if (value < 0) {
        text[t++] = '-';
    }
    while (n > 0) {
        text[t++] = digits[--n];
    }
    text[t] = '\0';
    Put(out, cap, len, text);
}

} // namespace

const char* SignalName(int sig) noexcept {
    switch (sig) {
    case SIGILL:
        return "ILLEGAL INSTRUCTION";
    case SIGABRT:
        return "ABORT";
    case SIGFPE:
        return "ERRONEUS ARITHEMETIC OPERATION";
    case SIGSEGV:
        return "INVALID ACCESS TO STORAGE";
    default:
        return nullptr;
    }
}

std::size_t FormatSignalLine(char* out, std::size_t cap, int sig) noexcept {
    // Not even the terminator fits, so out is left untouched.
    if (cap == 0) {
        return 0;
    }
    std::size_t len = 0;
    out[0] = '\0';
    Put(out, cap, &len, "Signal: ");
    PutDecimal(out, cap, &len, sig);
    return len;
}

std::size_t FormatRegisterLine(char* out, std::size_t cap, const char* label, std::uint64_t value) noexcept {
    if (cap == 0) {
        return 0;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    char hex[19] = {'0', 'x'};
    for (int i = 0; i < 16; i++) {
        // The highest four bits come first: i = 0 shifts by 60 and i = 15 by 0, which keeps
        // leading zeros.
        hex[2 + i] = kHex[(value >> (60 - 4 * i)) & 0xF];
    }
    hex[18] = '\0';
    std::size_t len = 0;
    out[0] = '\0';
    Put(out, cap, &len, label);
    Put(out, cap, &len, hex);
    return len;
}

std::size_t FormatFrameIndex(char* out, std::size_t cap, int index) noexcept {
    if (cap == 0) {
        return 0;
    }
    std::size_t len = 0;
    out[0] = '\0';
    PutDecimal(out, cap, &len, index);
    Put(out, cap, &len, " ");
    return len;
}

// Labels are padded to five characters so that the values line up.
const std::array<RegisterSlot, 18> kRegisterOrder = {{
    {"RAX: ", REG_RAX},
    {"RDI: ", REG_RDI},
    {"RSI: ", REG_RSI},
    {"RDX: ", REG_RDX},
    {"RCX: ", REG_RCX},
    {"R8:  ", REG_R8},
    {"R9:  ", REG_R9},
    {"R10: ", REG_R10},
    {"R11: ", REG_R11},
    {"RSP: ", REG_RSP},
    {"RBX: ", REG_RBX},
    {"RBP: ", REG_RBP},
    {"R12: ", REG_R12},
    {"R13: ", REG_R13},
    {"R14: ", REG_R14},
    {"R15: ", REG_R15},
    {"RIP: ", REG_RIP},
    {"EFL: ", REG_EFL},
}};

} // namespace Lumo::CrashReportFormat
