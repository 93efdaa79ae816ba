#include "port/os/sdk/sdk_surface.h"

#include "lumo_box/Env.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kPrintfBuffer = 1024;
} // namespace

extern "C" int _Printf(PrintfOut* prout, char* arg, const char* fmt, va_list args) {
    char buffer[kPrintfBuffer];
    const int length = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    if (length < 0) {
        return length;
    }
    const int n = std::min(length, kPrintfBuffer - 1);
    prout(arg, buffer, static_cast<size_t>(n));
    return n;
}

extern "C" int rmonPrintf(const char* fmt, ...) {
    // Prints the game's debug-monitor output; looked at on every call, so a debugger can set it.
    static constinit Lumo::EnvSwitch sRmon("PORT_RMON");
    if (!sRmon.IsSetNow()) {
        return 0;
    }
    va_list args;
    va_start(args, fmt);
    const int written = std::vfprintf(stderr, fmt, args);
    va_end(args);
    return written;
}
