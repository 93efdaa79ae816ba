#pragma once

/* Translation of the game's strings. A game string (EUC-JP bytes) is known by the MD5 digest of its bytes; at the
 * moment it is drawn, Port_Text_Lookup answers with the UTF-8 text of the chosen language from the three tables of
 * the built-in archive (translations/ai.csv, human.csv, localized.csv), or null. Texts the program adds itself are
 * fetched by row id. Any thread may call these; one lock guards the tables and their caches. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PortLanguage {
    PORT_LANG_ORIGINAL = 0, /* the game's own text: nothing is translated */
    PORT_LANG_JA = 1,
    PORT_LANG_EN = 2,
    PORT_LANG_ES = 3,
    PORT_LANG_DE = 4,
    PORT_LANG_PT = 5,
    PORT_LANG_KO = 6,
    PORT_LANG_FR = 7,
    PORT_LANG_IT = 8,
    PORT_LANG_COUNT = 9
} PortLanguage;

typedef enum PortNameStyle {
    PORT_NAMES_LOCALIZED = 0,     /* names adapted for each language */
    PORT_NAMES_TRANSLITERATED = 1 /* the Japanese names in Latin letters */
} PortNameStyle;

/* ---- Language and settings ---- */
void Port_Text_Init(void);
void Port_Text_SetLanguage(int lang);
int Port_Text_GetLanguage(void);
int Port_Text_LanguageForced(void);
int Port_Text_SavedLanguage(void);
void Port_Text_SaveLanguage(int lang);
const char* Port_Text_LanguageName(int lang);
int Port_Subtitles_Enabled(void);
void Port_Subtitles_SetEnabled(int on);
int Port_CatalonNameOrder_Enabled(void);
int Port_Names_GetStyle(void);
void Port_Names_SetStyle(int style);

/* ---- Lookup ---- */
/* 32 lower-case hex digits and a NUL into hex (33 bytes). */
void Port_Text_Md5Hex(const void* data, size_t len, char* hex);
/* The text to draw instead of the game string s, or null (then the game's own string is drawn). */
const char* Port_Text_Lookup(const char* s);
/* The current language's text of row id, or null. */
const char* Port_Text_LookupId(const char* id);

#ifdef __cplusplus
}
#endif
