#pragma once

/* What drawing needs around the translation tables while a language other than the game's own is active: UTF-8
 * forms of game strings, printf formatting with translated formats and arguments, the notes through which game code
 * says what a buffer it has just written holds, the log of texts that did not fit, and the self-test. */

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The translation of s, else s converted from EUC-JP; null for language 0. The text stays valid for the run. */
const char* Port_Text_Utf8Of(const char* s);
/* Formats into out (cap at least 1, always NUL-terminated); the bytes written without the NUL. */
int Port_Text_Vformat(char* out, size_t cap, const char* fmt, va_list ap);

/* ---- Buffer notes: call right after writing dst ---- */
void Port_Text_NoteCopy(const char* dst, const char* src);
void Port_Text_NoteFormatted(const char* dst, const char* fmt, va_list ap);
void Port_Text_NoteJoined(const char* dst, const char* head, const char* tail);
void Port_Text_NoteSame(const char* dst, const char* src);

/* The text layer found that utf8 needs width pixels where it has avail. */
void Port_Text_LogOverflow(const char* utf8, int width, int avail);

/* "--text-selftest": prints its report on standard output; 0 when every check passed, else 1. */
int Port_Text_SelfTest(void);

#ifdef __cplusplus
}
#endif
