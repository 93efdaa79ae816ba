#pragma once

// The cross-check harness's hooks that game code calls unconditionally. Until the harness is switched on they
// answer "off": the switches read 0 and the report functions do nothing.

#include "liblumo/libhexos/ultratypes.h"

extern "C" {

// Non-zero: every guRandom call is reported to Port_XcheckGuRandomCalled.
extern s32 gPortXcheckTraceGuRandom;

// One guRandom call, with the return address of the code that drew the number.
void Port_XcheckGuRandomCalled(const void* caller);

} // extern "C"
