#include "ui_graphics.h"

extern "C" {

void Ui_DrawGradientPanel(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, Color_RGB8* /*top*/, Color_RGB8* /*bottom*/) {}
void Ui_DrawTextureMarker(s32 /*x*/, s32 /*y*/) {}
void Ui_DrawBorderedPanel(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, u16 /*colour*/) {}
void Gfx_DrawTextureRgba16(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, u8* /*texture*/, s32 /*loadWidth*/,
                           s32 /*cycleMode*/) {}

} // extern "C"
