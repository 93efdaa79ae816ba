#ifndef GAME_PRINT_BUFFER_H
#define GAME_PRINT_BUFFER_H

/* printf-style formatting of the 2D text layer into fixed buffers. The console formatter hands over up to 1023
 * bytes, more than the text buffers hold, so the copy stops at the buffer's end. */

#include "liblumo/libhexos/hexos_types.h"

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Formats into buffer (capacity at least 1), cut to capacity - 1 bytes and ended by a 0; the bytes stored, or the
 * formatter's negative result. */
s32 PrintBuffer_Vformat(char* buffer, s32 capacity, const char* fmt, va_list args);

/* Copies text into buffer (capacity at least 1), cut to capacity - 1 bytes and ended by a 0; the bytes stored. */
s32 PrintBuffer_CopyText(char* buffer, s32 capacity, const char* text);
/* A format of the game's data (or of a translation table) filled with one number, or with one text. A format whose
 * directives would read anything else is kept as it is, never run; a directive naming no argument is left out. The
 * result is noted for translation as the game's own formatted texts are. The bytes stored. */
s32 PrintBuffer_FormatNumber(char* buffer, s32 capacity, const char* fmt, s32 value);
s32 PrintBuffer_FormatText(char* buffer, s32 capacity, const char* fmt, const char* text);
/* The same with two texts, the format's first argument and its second. */
s32 PrintBuffer_FormatTexts(char* buffer, s32 capacity, const char* fmt, const char* first, const char* second);

#ifdef __cplusplus
}
#endif

#endif
