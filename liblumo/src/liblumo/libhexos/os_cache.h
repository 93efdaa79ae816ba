#ifndef LIBHEXOS_OS_CACHE_H
#define LIBHEXOS_OS_CACHE_H

/* The console's cache maintenance calls. Host memory is coherent, so they do nothing. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void osWritebackDCacheAll(void);
void osWritebackDCache(void* p, s32 x);
void osInvalDCache(void* p, s32 l);
void osInvalICache(void* p, s32 x);

#ifdef __cplusplus
}
#endif

#endif
