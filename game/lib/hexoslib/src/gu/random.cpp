#include "gu/gu.h"

#include "lumo/utils/StateRecords.h"
#include "port/harness/xcheck_hooks.h"

namespace {

constexpr u32 kFirstSeed = 174823885;

// The module's state, reset whole with the rest of the game's. Console threads run one at a time, so the sequence
// needs no lock.
struct GuRandomState {
    u32 xseed = kFirstSeed;
    bool operator==(const GuRandomState&) const = default;
};
GuRandomState sGuRandom;
[[maybe_unused]] const bool kGuRandomRegistered =
    Lumo::StateRecords::Register("graphics-utility random sequence", sGuRandom);

} // namespace

extern "C" {

// Not inlined: the cross-check trace names the code that called it.
__attribute__((noinline)) int guRandom(void) {
    if (gPortXcheckTraceGuRandom != 0) {
        Port_XcheckGuRandomCalled(__builtin_return_address(0));
    }
    u32& xseed = sGuRandom.xseed;
    xseed = ((4 * xseed + 3) * (4 * xseed + 2)) >> 2;
    return static_cast<int>(xseed);
}

void Port_GuRandomSeed(u32 seed) {
    sGuRandom.xseed = seed;
}

} // extern "C"

void GuRandom::Reset() {
    sGuRandom = {};
}
