#ifndef GAME_PRINT_BUFFER_H
#define GAME_PRINT_BUFFER_H

/* printf-style formatting of the 2D text layer into fixed buffers. The console formatter hands over up to 1023
 * bytes, more than the text buffers hold, so the copy stops at the buffer's end. */

#include "liblumo/libhexos/ultratypes.h"

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into buffer (capacity at least 1), cut to capacity - 1 bytes and ended by a 0; the bytes stored, or the
 * formatter's negative result. */
s32 PrintBuffer_Vformat(char* buffer, s32 capacity, const char* fmt, va_list args);

#ifdef __cplusplus
}
#endif

#endif
