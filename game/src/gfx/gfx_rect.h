#ifndef GAME_GFX_RECT_H
#define GAME_GFX_RECT_H

/* Images and render targets: making an image the colour image of the list, filling and clearing rectangles of it and
 * of its depth image, vertex and viewport records, and a texture rectangle clipped to the stage. The helpers that
 * take a Gfx** append at that head and advance it. Game-state thread only. */

#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { IMAGE_SIZE_BITS_4 = 0, IMAGE_SIZE_BITS_8 = 1, IMAGE_SIZE_BITS_16 = 2, IMAGE_SIZE_BITS_32 = 3 };

typedef struct GfxImage {
    u16 fmt;  /* 0: RGBA */
    u16 size; /* IMAGE_SIZE_BITS_* */
    u16 width;
    u16 height;
    u8* img_p;                /* the pixels, 64-byte aligned */
    struct GfxImage* depth_p; /* a 16-bit image of the same size, or null */
#ifdef __cplusplus
    bool operator==(const GfxImage&) const = default;
#endif
} GfxImage;

#define GFX_IMAGE_BLOCK_EXTRA 88
#define GFX_IMAGE_PIXEL_ALIGN 64

/* Other modes of the cycle-type word; Gfx_DrawTexturedRect's copy mode ends rectangles on their last pixel. */
#define GFX_CYCLE_COPY 0x00200000

/* ---- Images ---- */
void GfxImage_Initialize(GfxImage* image, s32 fmt, s32 size, s32 width, s32 height, void* memory);
GfxImage* GfxImage_Allocate(s32 fmt, s32 size, s32 width, s32 height, s32 poolSide);
void GfxImage_AttachDepthBuffer(GfxImage* image, GfxImage* depth);

/* ---- The current render target ---- */
void GfxImage_ResetCurrent(void);
GfxImage* GfxImage_GetCurrent(void);
void GfxImage_SetRenderTarget(Gfx** list, GfxImage* image);
void Gfx_ApplyScissorRect(Gfx** list);

/* ---- Fills ---- */
void GfxImage_FillRectangle(Gfx** list, s32 x, s32 y, s32 w, s32 h, u16 colour);
void GfxImage_ClearDepthRectangle(Gfx** list, s32 x, s32 y, s32 w, s32 h);
void GfxImage_FillCurrent(Gfx** list, u16 colour);

/* ---- Records and rectangles ---- */
void Gfx_SetVertexAttributes(Vtx* vtx, s16 x, s16 y, s16 z, s16 s, s16 t, u8 r, u8 g, u8 b, u8 a);
/* A vertex of a flat quad facing the viewer: normal toward it, opaque. */
void Gfx_SetFacingVertex(Vtx* vtx, s32 x, s32 y, s32 z, s32 s, s32 t);
void Gfx_SetViewportDimensions(Vp* viewport, s16 width, s16 height);
void Gfx_DrawTexturedRect(s32 x1, s32 y1, s32 x2, s32 y2, s32 stepX, s32 stepY, s32 cycleMode);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace GfxRect {

// No current image, as at program start.
void Reset();

} // namespace GfxRect
#endif

#endif
