#include "liblumo/libhexos/os_cache.h"

extern "C" void osWritebackDCacheAll(void) {}

extern "C" void osWritebackDCache(void* /*p*/, s32 /*x*/) {}

extern "C" void osInvalDCache(void* /*p*/, s32 /*l*/) {}

extern "C" void osInvalICache(void* /*p*/, s32 /*x*/) {}
