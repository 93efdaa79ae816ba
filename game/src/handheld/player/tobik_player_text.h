#ifndef GAME_HANDHELD_PLAYER_TOBIK_PLAYER_TEXT_H
#define GAME_HANDHELD_PLAYER_TOBIK_PLAYER_TEXT_H

/* The Tobik Player's texts in the chosen language: each known glyph command list of the game is replaced by its
 * translated text, wrapped to the list's box, squeezed a little when slightly too wide, and drawn with the game's
 * own glyph font where it has the letter (composed accents included) and with the host font otherwise. The three
 * words of the status strip go the same way. Everything runs on the emulator thread. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_TEXT_SCREEN_WIDTH 320
#define TOBIK_TEXT_SCREEN_HEIGHT 240
#define TOBIK_TEXT_LINE_WIDTH 640
#define TOBIK_TEXT_LINE_ROWS 16
#define TOBIK_TEXT_MAX_LINES 8
#define TOBIK_TEXT_PALETTES 11
#define TOBIK_FONT1_CELL_BYTES 160 /* 10 rows of 16 bytes */
#define TOBIK_FONT2_CELL_BYTES 192 /* 12 rows of 16 bytes */

typedef enum TobikTextAlign {
    TOBIKTEXT_LEFT = 0,   /* at the list's x */
    TOBIKTEXT_CENTER = 1, /* centred on the untranslated text */
    TOBIKTEXT_SCREEN = 2  /* centred on half of the row's right edge */
} TobikTextAlign;

/* The rows of the text-list table, in its order. */
typedef enum TobikTextListRow {
    TOBIK_TEXT_MENU_TITLE = 0,
    TOBIK_TEXT_CONTINUE,
    TOBIK_TEXT_CONTINUE_HELP,
    TOBIK_TEXT_QUIT,
    TOBIK_TEXT_QUIT_HELP,
    TOBIK_TEXT_QUIT_CONFIRM,
    TOBIK_TEXT_HELP_CONFIG,
    TOBIK_TEXT_HELP_CONFIG_HELP,
    TOBIK_TEXT_ANSWERS,
    TOBIK_TEXT_SPEED_BUTTON,
    TOBIK_TEXT_SPEED_HELP_DOUBLE,
    TOBIK_TEXT_SPEED_HELP_CYCLE,
    TOBIK_TEXT_CONFIG,
    TOBIK_TEXT_BUTTON_BACK,
    TOBIK_TEXT_COULD_NOT_SAVE,
    TOBIK_TEXT_CLEAN_CONNECTOR,
    TOBIK_TEXT_WRONG_GAME_BREL,
    TOBIK_TEXT_LOADING_TICKER,
    TOBIK_TEXT_LIST_COUNT
} TobikTextListRow;

enum { TOBIK_STATUS_WORD_LOADING = 0, TOBIK_STATUS_WORD_SAVING = 1, TOBIK_STATUS_WORD_MENU = 2 };

typedef struct TobikTextList {
    const u8* list; /* the game's glyph command list this row replaces, recognised by identity */
    const char* id;
    s16 right;
    u8 maxLines;
    u8 align; /* TobikTextAlign */
} TobikTextList;

/* One glyph as the line renderer copies it: a game-font or composed cell (16-byte rows of 4-bit values) or a
 * host-font IA8 bitmap. */
typedef struct TobikGlyph {
    const u8* own;
    const u8* ia8;
    s32 stride;
    s32 x0;
    s32 width;
    s32 advance;
} TobikGlyph;

/* ---- Set-up from the game's data (the player's start) ---- */
/* The two glyph sets and their sizes in bytes; an index past the end of a set draws nothing. */
void TobikPlayerText_SetFonts(const u8* font1, u32 font1Bytes, const u8* font2, u32 font2Bytes);
/* The game's glyph command lists by TobikTextListRow (null: that list is not known). */
void TobikPlayerText_SetLists(const u8* const* lists);
/* Eleven text palettes of 16 colours and the default palette, as RGBA5551 values (null: all black). */
void TobikPlayerText_SetPalettes(const u16 (*palettes)[16], const u16* defaultPalette);
const TobikTextList* TobikText_Row(s32 row);
/* Menus recolour items: command i of the next lists drawn uses palette perCommand[i] (0 keeps the list's own);
 * null ends it. */
void TobikText_OverridePalettes(const u8* perCommand, s32 count);
s32 TobikText_CommandPalette(s32 command, s32 listPalette);

/* ---- Drawing ---- */
/* 1 when the translation of list was drawn into the 320x240 image fb (the caller skips the commands), else 0. */
s32 TobikPlayerText_DrawCommands(u16* fb, const u8* list);
/* Adds the translated status word (TOBIK_STATUS_WORD_*) into dst (stride 320) in colour, squeezed into avail
 * columns and height rows; 1 when drawn. */
s32 TobikPlayerText_BlendStatusWord(u16* dst, s32 word, s32 avail, s32 height, u16 colour);

/* ---- The steps ---- */
const TobikTextList* TobikText_Find(const u8* list);
s32 TobikText_UsesOwnFont(void);
s32 TobikText_OwnGlyph(u32 cp);
s32 TobikText_GetGlyph(u32 cp, s32 h, TobikGlyph* out);
/* "¡", "¿" and the accented Latin-1 letters built from a game-font letter; 0 when cp has no such form. */
s32 TobikText_ComposedGlyph(u32 cp, s32 h, TobikGlyph* out);
s32 TobikText_RowEmpty(const u8* row, s32 width);
s32 TobikText_Measure(const char* s, const char* end, s32 h);
s32 TobikText_SqueezeLimit(s32 h);
/* The width a line of `width` pixels is drawn at in avail: itself when it fits or is far too wide, else avail. */
s32 TobikText_FitWidth(s32 width, s32 avail, s32 h);
/* Line starts and ends (byte pointers into text); the number of lines, at most TOBIK_TEXT_MAX_LINES. */
s32 TobikText_Wrap(const char* text, s32 avail, s32 h, const char** starts, const char** ends);
/* Renders one line into the line buffer; the highlight state at its end. */
s32 TobikText_Render(const char* s, const char* end, s32 h, s32 alt);
const u8* TobikText_LineBuffer(void);
/* Blits the line buffer into the 320x240 image fb; rows past 239 and columns past 319 are clipped. */
void TobikText_Blit(u16* fb, s32 x, s32 y, s32 width, s32 drawWidth, s32 h, const u16* pal, const u16* altPal);
const u16* TobikText_Palette(s32 n);

#ifdef __cplusplus
}

namespace TobikPlayerText {
// Forgets the session's fonts, lists, palettes, line and composed letters.
void Reset();
void ResetGlyphs();
} // namespace TobikPlayerText
#endif

#endif
