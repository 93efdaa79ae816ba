#ifndef GAME_UI_GRAPHICS_H
#define GAME_UI_GRAPHICS_H

/* The 2D drawing primitives of the game's screens: images in the console's texel formats drawn as screen-aligned
 * texture rectangles, and fills with the 128 x 128 pattern of segment 2 tinted by a colour; all append to
 * gDisplayListHead. Panels, frames and markers are not built yet: they draw nothing. Game-state thread only. */

#include "liblumo/libhexos/ultratypes.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Images ----
 * (x, y) is the top-left pixel, drawWidth the pixels covered, height the rows, loadWidth the texels per stored row.
 * In copy mode (0x00200000) the rectangle ends on its last pixel and steps 4.0 texels a pixel across; in any other
 * mode it is exclusive and steps 1.0. A drawWidth above loadWidth repeats the last column; a smaller one crops. */
void Gfx_DrawTextureRgba32(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureRgba16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureIa16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureIa8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureI16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureI8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
void Gfx_DrawTextureI4(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
/* A 16-bit RGBA image through Gfx_DrawTexturedRect, so clipped to the stage's clear area. */
void Gfx_DrawTextureRgba16Rect(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode);
/* A 16-bit RGBA image on tile 0 and an 8-bit intensity image of the same size in the upper half of texture memory
 * on tile 1, drawn once, for two-cycle combiners. */
void Gfx_DrawTextureRgba16Ia8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, u8* second, s32 loadWidth,
                              s32 mode);
/* Only the rectangle, for a texture already loaded on tile 0. */
void Gfx_DrawLoadedTextureRect(s32 x, s32 y, s32 width, s32 height, s32 mode);

/* ---- Pattern fills ----
 * The pattern stays fixed to the screen's 128-pixel grid, tinted (r, g, b). */
void Gfx_DrawPatternRect(s32 x, s32 y, s32 width, s32 height, s32 r, s32 g, s32 b);
/* Whole 640-pixel rows from firstRow to lastRow, in 16-row bands from an even row. */
void Gfx_DrawPatternRows(s32 firstRow, s32 lastRow, s32 r, s32 g, s32 b);
/* Pieces of the fills: one span of at most 16 rows, and one 16-row band across the screen. */
void Gfx_DrawPatternSpan(s32 x, s32 y, s32 width, s32 height);
void Gfx_DrawPatternBand(s32 y);

/* ---- Panels and markers (not built yet) ---- */
/* A window panel with a vertical two-colour gradient and the resolution's border. */
void Ui_DrawGradientPanel(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
/* The small marker icon, its texture read from segment 1. */
void Ui_DrawTextureMarker(s32 x, s32 y);
/* A window panel with a border and a 16-bit colour inset fill. */
void Ui_DrawBorderedPanel(s32 x, s32 y, s32 w, s32 h, u16 colour);

#ifdef __cplusplus
}
#endif

#endif
