#ifndef LIBHEXOS_OS_AI_H
#define LIBHEXOS_OS_AI_H

/* Framework versions of the audio-interface calls: no caller (the port's audio output is its own). */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

u32 osAiGetLength(void);
s32 osAiSetNextBuffer(void* buff, u32 len);

#ifdef __cplusplus
}
#endif

#endif
