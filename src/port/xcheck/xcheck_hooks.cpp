/*
 * Keeps guRandom tracing off: the switch is 0, reports are dropped.
 */
#include "port/xcheck/xcheck_hooks.h"

extern "C" {

s32 gPortXcheckTraceGuRandom = 0;

void Port_XcheckGuRandomCalled(const void* caller) {}

} // extern "C"
