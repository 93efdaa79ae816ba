#ifndef GAME_UI_GRAPHICS_H
#define GAME_UI_GRAPHICS_H

/* The 2D screens' drawing: images as texture rectangles, and the panels, frames and bars built on them. */

#include "liblumo/libhexos/ultratypes.h"
#include "lumo/config/ColorTypes.h"
#include "port/memmap/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 16-bit RGBA texture block drawn as a w x h rectangle at (x, y); inclusive in copy mode (0x00200000). */
void Gfx_DrawTextureRgba16(s32 x, s32 y, s32 w, s32 h, u8* texture, s32 loadWidth, s32 cycleMode);

/* ---- Panels, frames and bars ----
 * Window chrome and gauges drawn at gDisplayListHead from the game's border tiles and bar textures (segments 1, 2
 * and 4) between render-state lists of the game's data. Where the look differs, high resolution is the 640 x 480
 * stage. Rectangles are (x, y, w, h); bars clip nothing themselves. Game-state thread only. */

/* Render-state lists: textured rectangles, fill mode, copy-mode images, the two-texture marker, the state after any
 * of them, and the rounded frame. */
extern Gfx D_800602C8[];
extern Gfx D_80060270[];
extern Gfx D_80060290[];
extern Gfx D_80060308[];
extern Gfx D_80060398[];
extern Gfx D_80073450[];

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
