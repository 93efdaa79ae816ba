#pragma once

/* Names converted between the Western and the Japanese handheld character sets. Not built yet: no Western name is
 * recorded, so the text layer always shows the console text. */

#ifdef __cplusplus
extern "C" {
#endif

/* The Western spelling (UTF-8) recorded for a name converted into console text (EUC-JP), or null. */
const char* Port_TobikWesternDisplayName(const char* euc);

#ifdef __cplusplus
}
#endif
