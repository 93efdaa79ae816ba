#ifndef GAME_FONT_H
#define GAME_FONT_H

/* The bitmap fonts of the 2D text layer: six glyph sets from a ROM archive, drawn glyph by glyph as texture
 * rectangles into gGfxBuffer.displayListHead or built into a display list of textured quads for a 3D scene. While a
 * language other than the game's own is chosen, prints go through the translated path: UTF-8 text drawn from the
 * Unicode glyph source, squeezed to fit a box when asked. Also the render-state calls that screens make around their
 * text. Game-state thread only. */

#include "game/math/color.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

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

/* Bits of FontContext.flags. */
#define FONT_FLAG_TWO_CYCLE 0x01
#define FONT_FLAG_SECOND_TEXTURE_LOADED 0x02
#define FONT_FLAG_DRAW_NEWLINES 0x04

typedef struct {
    FontGlyphSet8001A3E4 sets[6];
    void* archive;
    uintptr_t texture; /* glyph texture loaded last, 0 none */
    u8 set;
    s8 spacing;
    u8 lineHeight;
    u8 flags;
} FontContext;

/* ---- Setting up ---- */
/* Loads every set whose mask bit is set (bit n: set n), from set 5 down; the lowest loaded ends current. */
s32 Font_Init(s32 setMask, s32 side);
void Font_Free(void);
s32 Font_ResetContext(void* block, u32 arg);
void Font_RegisterSet(s32 mask, s32 advance, s32 height, s32 width, void* file);
/* 0x02..0x20 select sets 1 to 5; any other value set 0. */
s32 Font_GetSetIndexFromMask(s32 mask);
/* The glyph number of a 16-bit character code in the sets' files. */
s32 Font_GetGlyphIndex(s32 ch);

/* ---- Style ---- */
void Font_SetActive(s32 mask, s32 spacing);
void Font_SetLineHeight(s32 pixels);
void Font_DisableNewlines(void);
void Font_EnableNewlines(void);
/* Glyph height of the translated path; 0 takes the current set's. */
void Port_Font_SetHeight(s32 height);
/* Fits the next translated print between left and right (align 0 keeps x, 1 centres, 2 right-aligns); only while a
 * language other than the game's own is chosen. Returns the language. */
s32 Port_Font_FitNext(s32 left, s32 right, s32 align);

/* ---- Drawing into the current display list ---- */
void Font_Printf(s32 x, s32 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
/* One character, masked with 0x7F7F. */
void Font_DrawCharAt(s32 x, s32 y, s32 ch);
/* The x after the character. */
s32 Font_DrawChar(s32 x, s32 y, s32 ch);
void Port_Font_PrintUtf8(s32 x, s32 y, const char* utf8);
/* Width in pixels of the first line. */
s32 Port_Font_MeasureUtf8(const char* utf8);

/* ---- Building a display list of quads (y grows upward; scales in percent) ---- */
/* Null when no glyph was produced. */
Gfx* Font_PrintfToDisplayList(s32 x, s32 y, s32 scaleX, s32 scaleY, Color_RGBA8_u32 color, const char* fmt, ...);
/* Puts the glyph's list in front of *list; the x step, (spacing + advance) x scaleX / 100. */
s32 Font_AddGlyphDisplayList(Gfx** list, s32 x, s32 y, s32 scaleX, s32 scaleY, s32 ch);
Vtx* Font_AllocGlyphQuad(s32 x, s32 y, s32 scaleX, s32 scaleY, s32 set);
Gfx* Gfx_WrapWithEnvColor(Gfx* inner, Color_RGBA8_u32 color);
s32 Font_GetCenteredStartX(s32 x, s32 scale, const char* text);

/* ---- Render state ---- */
void Font_BeginTranslucentTextRendering(void);
void Font_EndTexturedTextRendering(void);
void Font_EnableTwoCycleTexturing(void);
void Font_DisableTwoCycleTexturing(void);
void Gfx_SetEnvColor(s32 r, s32 g, s32 b, s32 a);
void Gfx_SetPrimColor(s32 r, s32 g, s32 b, s32 a);
void Ui_DrawPrimColorRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
struct FontFitRequest {
    bool armed = false;
    s32 left = 0;
    s32 right = 0;
    s32 align = 0;
    bool operator==(const FontFitRequest&) const = default;
};

struct BitmapFontState {
    /* The active font context, null before Font_Init and after Font_Free. */
    FontContext* D_800AD200 = nullptr;
    /* What the translated path keeps between calls. */
    s32 forcedHeight = 0;
    FontFitRequest fit{};
    bool operator==(const BitmapFontState&) const = default;
};
extern BitmapFontState gBitmapFont;

namespace BitmapFont {

// No context, no forced height and no fit request, as at program start.
void Reset();

} // namespace BitmapFont
#endif

#endif
