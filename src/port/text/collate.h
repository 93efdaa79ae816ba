#pragma once

/* Alphabetical order of translated names in the table languages: letters first, then accents (or kana voicing),
 * then case (or kana size and script), and the bytes last. */

#ifdef __cplusplus
extern "C" {
#endif

/* -1 when a sorts before b for language lang, 1 when after, 0 only for equal bytes. */
int Port_Collate(const char* a, const char* b, int lang);

#ifdef __cplusplus
}
#endif
