#include "game/text/print_buffer.h"

#include "port/os/sdk/sdk_surface.h"

#include <algorithm>
#include <cstring>

namespace {

struct BoundedText {
    char* at;
    char* end; // the last byte, kept for the 0
};

char* CopyBoundedBytes(char* arg, const char* text, size_t n) {
    auto* out = reinterpret_cast<BoundedText*>(arg);
    const size_t room = static_cast<size_t>(out->end - out->at);
    const size_t taken = std::min(n, room);
    std::memcpy(out->at, text, taken);
    out->at += taken;
    return arg;
}

} // namespace

extern "C" s32 PrintBuffer_Vformat(char* buffer, s32 capacity, const char* fmt, va_list args) {
    BoundedText out{buffer, buffer + capacity - 1};
    const int n = _Printf(&CopyBoundedBytes, reinterpret_cast<char*>(&out), fmt, args);
    *out.at = '\0';
    if (n < 0) {
        return n;
    }
    return static_cast<s32>(out.at - buffer);
}
