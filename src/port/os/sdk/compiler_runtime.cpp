#include "port/os/sdk/sdk_surface.h"

#include <cmath>
#include <cstring>

extern "C" void _bcopy(const void* src, void* dst, s32 n) {
    if (n > 0) {
        std::memmove(dst, src, static_cast<size_t>(n));
    }
}

extern "C" void __bcopy(const void* src, void* dst, s32 n) {
    _bcopy(src, dst, n);
}

extern "C" float __sinf(float x) noexcept {
    return sinf(x);
}

extern "C" float __cosf(float x) noexcept {
    return cosf(x);
}

extern "C" s64 __ll_mul(s64 a, s64 b) {
    // Wraps like the console's 64-bit multiply; unsigned arithmetic keeps it defined.
    return static_cast<s64>(static_cast<u64>(a) * static_cast<u64>(b));
}

extern "C" u64 __ull_div(u64 a, u64 b) {
    return b == 0 ? 0 : a / b;
}

extern "C" u64 __ull_rem(u64 a, u64 b) {
    // The console trapped on 0; answering 0 like the division keeps a stray 0 from ending the program.
    return b == 0 ? 0 : a % b;
}

extern "C" float __ull_to_f(u64 a) {
    if (static_cast<s64>(a) >= 0) {
        return static_cast<float>(static_cast<s64>(a));
    }
    // Halve with the lost bit kept as a sticky bit, so rounding stays correct, then double.
    const s64 half = static_cast<s64>((a >> 1) | (a & 1));
    return static_cast<float>(half) * 2.0f;
}
