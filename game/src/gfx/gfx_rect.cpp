/*
 * Writes rectangle, scissor and render-target commands as word pairs, while one module-wide
 * pointer remembers which image the list currently draws into. GfxImage_SetRenderTarget sets that
 * pointer, and the fills and Gfx_ApplyScissorRect read it back, so they append nothing until a
 * target has been set. The pointer changes when the command is written, not when the list runs, so
 * fills belong in the same list, after their target. Gfx_DrawTexturedRect stands apart: it ignores
 * the pointer and appends at the shared head in gGfxBuffer.
 */
#include "game/gfx/gfx_rect.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/runtime/display_state.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

using namespace GfxWords;

namespace {

// The module's state, reset whole with the rest of the game's.
struct GfxRectState {
    // The image the next rectangles draw into.
    GfxImage* currentImage = nullptr;
    bool operator==(const GfxRectState&) const = default;
};
GfxRectState sGfxRect;
[[maybe_unused]] const bool kGfxRectRegistered = Lumo::StateRecords::Register("image rectangles", sGfxRect);

// Any size other than 8, 16 or 32 bits counts as 4 bits, rounded up to whole bytes: 5 x 3 pixels
// take 8 bytes.
u32 PixelBytes(s32 size, s32 width, s32 height) {
    const u32 pixels = static_cast<u32>(width) * static_cast<u32>(height);
    switch (size) {
    case IMAGE_SIZE_BITS_32:
        return pixels * 4;
    case IMAGE_SIZE_BITS_16:
        return pixels * 2;
    case IMAGE_SIZE_BITS_8:
        return pixels;
    default:
        return (pixels + 1) / 2;
    }
}

// Rounds up to the next multiple of 64, skipping at most 63 bytes: 0x1010 becomes 0x1040, and
// 0x1040 stays.
u8* AlignPixels(void* memory) {
    const auto at = reinterpret_cast<uintptr_t>(memory);
    return reinterpret_cast<u8*>((at + GFX_IMAGE_PIXEL_ALIGN - 1) & ~uintptr_t{GFX_IMAGE_PIXEL_ALIGN - 1});
}

// The command holds the width less one, so 320 is written as 0x13F.
void SetColorImage(Gfx** list, const GfxImage* image) {
    const uintptr_t w0 = kColorImage | (uintptr_t{image->fmt} & 7) << 21 | (uintptr_t{image->size} & 3) << 19 |
                         ((uintptr_t{image->width} - 1) & 0xFFF);
    Gfx_Append(list, w0, reinterpret_cast<uintptr_t>(image->img_p));
}

// Fill rectangles include their last pixel: x = 10 with w = 20 ends at 29. Corner keeps ten bits
// of each coordinate, so values outside 0 to 1023 wrap.
void FillRect(Gfx** list, s32 x, s32 y, s32 w, s32 h) {
    Gfx_Append(list, kFillRect | Corner(x + w - 1, y + h - 1), Corner(x, y));
}

// Fills the rectangle of the current target's depth image with the farthest depth.
void ClearDepth(Gfx** list, s32 x, s32 y, s32 w, s32 h) {
    Gfx_Append(list, kPipeSync, 0);
    Gfx_Append(list, kRenderMode, kOpaqueSurface);
    Gfx_Append(list, kCycleType, kCycleFill);
    // The fill mode is already set at this point, because GfxImage_FillRectangle relies on it for
    // its colour fill even without a depth image.
    if (sGfxRect.currentImage->depth_p == nullptr) {
        return;
    }
    // The depth image stands in as colour image for one fill; the target is put back afterwards,
    // or later drawing would land in the depth values.
    SetColorImage(list, sGfxRect.currentImage->depth_p);
    Gfx_Append(list, kFillColor, kFarthestDepth);
    FillRect(list, x, y, w, h);
    Gfx_Append(list, kPipeSync, 0);
    SetColorImage(list, sGfxRect.currentImage);
}

} // namespace

extern "C" {

void GfxImage_Initialize(GfxImage* image, s32 fmt, s32 size, s32 width, s32 height, void* memory) {
    image->fmt = static_cast<u16>(fmt);
    image->size = static_cast<u16>(size);
    image->width = static_cast<u16>(width);
    image->height = static_cast<u16>(height);
    image->img_p = AlignPixels(memory);
    image->depth_p = nullptr;
}

GfxImage* GfxImage_Allocate(s32 fmt, s32 size, s32 width, s32 height, s32 poolSide) {
    // Record and pixels share one block. With 8-byte pointers the record takes 24 bytes and
    // alignment at most 63, so 87 of the 88 extra bytes can be needed.
    auto* block = static_cast<u8*>(MainPool_Alloc(PixelBytes(size, width, height) + GFX_IMAGE_BLOCK_EXTRA, poolSide));
    if (block == nullptr) {
        return nullptr;
    }
    auto* image = reinterpret_cast<GfxImage*>(block);
    GfxImage_Initialize(image, fmt, size, width, height, block + sizeof(GfxImage));
    return image;
}

// On a mismatch the image silently keeps the depth image it had. Only the pointer is stored, so
// depth must outlive its use here.
void GfxImage_AttachDepthBuffer(GfxImage* image, GfxImage* depth) {
    if (depth->size == IMAGE_SIZE_BITS_16 && depth->width == image->width && depth->height == image->height) {
        image->depth_p = depth;
    }
}

void GfxImage_ResetCurrent(void) {
    sGfxRect.currentImage = nullptr;
}

GfxImage* GfxImage_GetCurrent(void) {
    return sGfxRect.currentImage;
}

void GfxImage_SetRenderTarget(Gfx** list, GfxImage* image) {
    if (image == nullptr) {
        return;
    }
    Gfx_Append(list, kPipeSync, 0);
    if (image->depth_p != nullptr) {
        Gfx_Append(list, kDepthSourcePixel, 0);
        Gfx_Append(list, kDepthImage, reinterpret_cast<uintptr_t>(image->depth_p->img_p));
    }
    SetColorImage(list, image);
    // The upper left corner is the zero in the command word, so the scissor spans the whole image.
    Gfx_Append(list, kScissor, Corner(image->width, image->height));
    sGfxRect.currentImage = image;
}

void Gfx_ApplyScissorRect(Gfx** list) {
    if (sGfxRect.currentImage == nullptr) {
        return;
    }
    Gfx_Append(list, kPipeSync, 0);
    Gfx_Append(list, kScissor, Corner(sGfxRect.currentImage->width, sGfxRect.currentImage->height));
}

// Leaves the list in fill mode, so whatever draws next has to set its own cycle type.
void GfxImage_FillRectangle(Gfx** list, s32 x, s32 y, s32 w, s32 h, u16 colour) {
    if (sGfxRect.currentImage == nullptr) {
        return;
    }
    ClearDepth(list, x, y, w, h);
    Gfx_Append(list, kPipeSync, 0);
    // A fill word covers two 16-bit pixels: colour 0xF801 becomes 0xF801F801.
    Gfx_Append(list, kFillColor, FillWord(colour));
    FillRect(list, x, y, w, h);
}

void GfxImage_ClearDepthRectangle(Gfx** list, s32 x, s32 y, s32 w, s32 h) {
    if (sGfxRect.currentImage == nullptr || sGfxRect.currentImage->depth_p == nullptr) {
        return;
    }
    ClearDepth(list, x, y, w, h);
}

void GfxImage_FillCurrent(Gfx** list, u16 colour) {
    if (sGfxRect.currentImage == nullptr) {
        return;
    }
    GfxImage_FillRectangle(list, 0, 0, sGfxRect.currentImage->width, sGfxRect.currentImage->height, colour);
}

void Gfx_SetVertexAttributes(Vtx* vtx, s16 x, s16 y, s16 z, s16 s, s16 t, u8 r, u8 g, u8 b, u8 a) {
    vtx->v = Vtx_t{{x, y, z}, 0, {s, t}, {r, g, b, a}};
}

void Gfx_SetFacingVertex(Vtx* vtx, s32 x, s32 y, s32 z, s32 s, s32 t) {
    vtx->n = Vtx_tn{{static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z)},
                    0,
                    {static_cast<s16>(s), static_cast<s16>(t)},
                    {0, 0, 127},
                    255};
}

void Gfx_SetViewportDimensions(Vp* viewport, s16 width, s16 height) {
    // Viewport units are quarter pixels, so half the width is width * 2: 320 gives 640, both as
    // scale and as centre.
    const auto w = static_cast<s16>(width * 2);
    const auto h = static_cast<s16>(height * 2);
    viewport->vp = Vp_t{{w, h, 511, 0}, {w, h, 511, 0}};
}

void Gfx_DrawTexturedRect(s32 x1, s32 y1, s32 x2, s32 y2, s32 stepX, s32 stepY, s32 cycleMode) {
    s32 left = x1;
    s32 top = y1;
    s32 right = x2;
    s32 bottom = y2;
    if (!Stage_ClipRectToClearArea(&left, &top, &right, &bottom)) {
        return;
    }
    // Outside copy mode the right and bottom edges are exclusive, so a rectangle ending on pixel
    // 15 is written with 16.
    if (cycleMode != GFX_CYCLE_COPY) {
        right++;
        bottom++;
    }
    // Texture coordinates have five fraction bits. Moving the left edge from -8 to 0 starts s at 8
    // * 32 = 256, which skips the eight texels cut off.
    const uintptr_t s = stepX != 0 ? static_cast<uintptr_t>((left - x1) * 32) & 0xFFFF : 0;
    const uintptr_t t = stepY != 0 ? static_cast<uintptr_t>((top - y1) * 32) & 0xFFFF : 0;
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRect | Corner(right, bottom), Corner(left, top));
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRectCoords, s << 16 | t);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRectSteps,
               (static_cast<uintptr_t>(stepX) & 0xFFFF) << 16 | (static_cast<uintptr_t>(stepY) & 0xFFFF));
}

} // extern "C"

void GfxRect::Reset() {
    sGfxRect = {};
}
