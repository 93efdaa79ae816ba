#ifndef GAME_UI_GRAPHICS_H
#define GAME_UI_GRAPHICS_H

/* Panels, frames and markers of the 2D screens. Not built yet: they draw nothing. */

#include "liblumo/libhexos/ultratypes.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A window panel with a vertical two-colour gradient and the resolution's border. */
void Ui_DrawGradientPanel(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
/* The small marker icon, its texture read from segment 1. */
void Ui_DrawTextureMarker(s32 x, s32 y);
/* A window panel with a border and a 16-bit colour inset fill. */
void Ui_DrawBorderedPanel(s32 x, s32 y, s32 w, s32 h, u16 colour);
/* A 16-bit RGBA texture block drawn as a w x h rectangle at (x, y); inclusive in copy mode (0x00200000). */
void Gfx_DrawTextureRgba16(s32 x, s32 y, s32 w, s32 h, u8* texture, s32 loadWidth, s32 cycleMode);

#ifdef __cplusplus
}
#endif

#endif
