#include "gu/gu.h"

#include "port/harness/xcheck_hooks.h"

namespace {

constexpr u32 kFirstSeed = 174823885;

// Console threads run one at a time, so the sequence needs no lock.
u32 xseed = kFirstSeed;

} // namespace

extern "C" {

// Not inlined: the cross-check trace names the code that called it.
__attribute__((noinline)) int guRandom(void) {
    if (gPortXcheckTraceGuRandom != 0) {
        Port_XcheckGuRandomCalled(__builtin_return_address(0));
    }
    xseed = ((4 * xseed + 3) * (4 * xseed + 2)) >> 2;
    return static_cast<int>(xseed);
}

void Port_GuRandomSeed(u32 seed) {
    xseed = seed;
}

} // extern "C"

void GuRandom::Reset() {
    xseed = kFirstSeed;
}
