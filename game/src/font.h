#ifndef GAME_FONT_H
#define GAME_FONT_H

/* The bitmap fonts and the translated UTF-8 printing of the 2D text layer. Not built yet: no context is allocated
 * (D_800AD200 stays null), and printing, measuring and the render-state calls draw nothing. */

#include "color.h"
#include "liblumo/libhexos/ultratypes.h"
#include "port/memmap/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    u8 advance;
    u8 height;
    u8 width; /* texels per glyph row */
    void* tex;
} FontGlyphSet8001A3E4;

typedef struct {
    FontGlyphSet8001A3E4 sets[6];
    void* archive;
    uintptr_t texture; /* glyph texture loaded last, 0 none */
    u8 set;
    s8 spacing;
    u8 lineHeight;
    u8 flags;
} FontContext;

/* The active font context, null before Font_Init. */
extern FontContext* D_800AD200;

/* ---- Setting up ---- */
s32 Font_Init(s32 setMask, s32 side);
void Font_Free(void);

/* ---- Style ---- */
void Font_SetActive(s32 mask, s32 spacing);
void Font_SetLineHeight(s32 pixels);
void Port_Font_SetHeight(s32 height);
/* Formats and draws text in the active glyph set (game texts are translated on the way). */
void Font_Printf(s32 x, s32 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

/* ---- Drawing into the current display list ---- */
void Port_Font_PrintUtf8(s32 x, s32 y, const char* utf8);
s32 Port_Font_MeasureUtf8(const char* utf8);

/* A display list that prints the text in the box, for the scene graph's text nodes; null when nothing is drawn. */
Gfx* Font_PrintfToDisplayList(s32 x, s32 y, s32 w, s32 h, Color_RGBA8_u32 color, const char* text);

/* ---- Render state ---- */
void Font_BeginTranslucentTextRendering(void);
void Font_EndTexturedTextRendering(void);
void Gfx_SetEnvColor(s32 r, s32 g, s32 b, s32 a);
void Ui_DrawPrimColorRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);

#ifdef __cplusplus
}
#endif

#endif
