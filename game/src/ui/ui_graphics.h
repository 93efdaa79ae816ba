#ifndef GAME_UI_GRAPHICS_H
#define GAME_UI_GRAPHICS_H

/* The 2D drawing of the game's screens: images in the console's texel formats drawn as screen-aligned texture
 * rectangles, fills with the 128 x 128 pattern of segment 2 tinted by a colour, and the panels, frames and bars built
 * on them; all append to gGfxBuffer.displayListHead. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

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

/* ---- Panels, frames and bars ----
 * Window chrome and gauges drawn at gGfxBuffer.displayListHead from the game's border tiles and bar textures (segments
 * 1, 2 and 4) between render-state lists of the game's data. Where the look differs, high resolution is the 640 x 480
 * stage. Rectangles are (x, y, w, h); bars clip nothing themselves. Game-state thread only. */

/* Render-state lists: the game's data, never written; not run state. */
extern Gfx D_800602C8[]; /* textured rectangles: one cycle, point filtered, alpha compare */
extern Gfx D_80060270[]; /* fill mode */
extern Gfx D_80060290[]; /* copy-mode images */
extern Gfx D_80060308[]; /* the two-texture marker: two cycles */
extern Gfx D_80060398[]; /* the state after any of them: one cycle, perspective on, no alpha compare */
extern Gfx D_80073450[]; /* the rounded frame: translucent */

/* Borders of 8 x 8 tiles around (x, y, w, h): corners always, edges once a side is longer than 16. */
void Ui_DrawBorderStyleA(s32 x, s32 y, s32 w, s32 h);
void Ui_DrawBorderStyleB(s32 x, s32 y, s32 w, s32 h);
void Ui_DrawBorderStyleC(s32 x, s32 y, s32 w, s32 h);
/* An 8 x 8 16-bit tile over (x, y, w, h): 1:1 along a side of 8 or less, its first texel stretched otherwise. */
void Ui_DrawTexturedRect8x8(s32 x, s32 y, s32 w, s32 h, u8* texture);
/* The interior of a panel filled with a 16-bit colour. */
void Ui_FillInsetRectangleA(s32 x, s32 y, s32 w, s32 h, u16 colour);
void Ui_FillInsetRectangleB(s32 x, s32 y, s32 w, s32 h, u16 colour);

/* Panels: a border with a fill (when both sides exceed 14), without one, or around a two-colour gradient. */
void Ui_DrawBorderedPanel(s32 x, s32 y, s32 w, s32 h, u16 colour);
void Ui_DrawBorderedPanelStyleB(s32 x, s32 y, s32 w, s32 h, u16 colour);
void Ui_DrawBorderedPanelNoFill(s32 x, s32 y, s32 w, s32 h);
void Ui_DrawGradientPanel(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
/* A vertical gradient drawn as two shaded triangles over the current render image; nothing without one or when the
 * frame's list has no room for its vertices. */
void BattleHud_DrawGradientRect(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
/* The same quad in black with the given alpha, blended as a translucent surface: the battle panels' shade. */
void BattleHud_DrawTranslucentShadowRect(s32 x, s32 y, s32 w, s32 h, s32 alpha);

/* The menus' cursor frame, at least 16 x 16. */
void Ui_DrawRoundedFrame(s32 x, s32 y, s32 w, s32 h, Color_RGBA8* colour);
/* A 282 x 130 still image of 16 x 16 tiles in a 294 x 142 style-A frame. */
void Ui_DrawFramedYuvImage(s32 x, s32 y, u8* image);

/* Fixed pictures of the game's data. */
void Ui_DrawTextureMarker(s32 x, s32 y);
void Ui_Draw20x20Icon(s32 x, s32 y, s32 alternate);
void Ui_DrawSegment1Banner(s32 x, s32 y);

/* Gauges: an HP bar 12 rows high over w pixels and a 64-pixel meter 5 rows high. A maximum of 0 or less draws the
 * bar empty. */
void BattleHud_DrawHpBarTexture(s32 x, s32 y, s32 w, s32 hp, s32 maxHp);
void Widget_DrawMeterBar(s32 x, s32 y, s32 value, s32 max);

#ifdef __cplusplus
}
#endif

#endif
