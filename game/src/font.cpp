#include "font.h"

extern "C" {

FontContext* D_800AD200 = nullptr;

s32 Font_Init(s32 /*setMask*/, s32 /*side*/) {
    return 1;
}
void Font_Free(void) {}
void Font_SetActive(s32 /*mask*/, s32 /*spacing*/) {}
void Font_SetLineHeight(s32 /*pixels*/) {}
void Port_Font_SetHeight(s32 /*height*/) {}
void Font_Printf(s32 /*x*/, s32 /*y*/, const char* /*fmt*/, ...) {}
void Port_Font_PrintUtf8(s32 /*x*/, s32 /*y*/, const char* /*utf8*/) {}
s32 Port_Font_MeasureUtf8(const char* /*utf8*/) {
    return 0;
}
Gfx* Font_PrintfToDisplayList(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, Color_RGBA8_u32 /*color*/,
                              const char* /*text*/) {
    return nullptr;
}
void Font_BeginTranslucentTextRendering(void) {}
void Font_EndTexturedTextRendering(void) {}
void Gfx_SetEnvColor(s32 /*r*/, s32 /*g*/, s32 /*b*/, s32 /*a*/) {}
void Ui_DrawPrimColorRect(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, s32 /*r*/, s32 /*g*/, s32 /*b*/, s32 /*a*/) {}

} // extern "C"
