#pragma once

// The render set-ups and command pieces the menu kit and the screens built on it append: the calls of the kit's
// render-state lists, flat and primitive fills, the decal, tinted and copy set-ups, 1:1 texture rectangles and the
// colour words. Game-state thread only.

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/ui/vorp_icon.h"
#include "lumo/config/ColorTypes.h"

#include <cstdint>

namespace UiKit {

constexpr uintptr_t kTranslucentSurface = 0x00504240;
constexpr uintptr_t kCombineDecal[2] = {0xFCFFFFFF, 0xFFFCF279};
constexpr uintptr_t kCombineTinted[2] = {0xFC11FE23, 0xFFFFF3F9};
constexpr s32 kCopyMode = 0x00200000;
constexpr s32 kFrameMin = 16;

inline void Emit(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

// A colour as the colour commands take it: r in the top byte.
inline uintptr_t Packed(const Color_RGBA8& c) {
    return TextureWords::Rgba(c.r, c.g, c.b, c.a);
}

// The top five bits of r, g and b with the alpha bit always set.
inline u16 To5551(const Color_RGBA8& c) {
    return static_cast<u16>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | 1);
}

// A side below 17 pixels counts as 16.
inline s32 AtLeastFrame(s32 size) {
    return size < kFrameMin + 1 ? kFrameMin : size;
}

// A call of one of the game's render-state lists.
void CallList(Gfx* list);
// Pipe sync, fill colour and the inclusive rectangle (x, y)-(x + w - 1, y + h - 1).
void FillRect(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour);
// The fill-mode list, then FillRect.
void FlatFill(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour);
// The primitive-fill list, pipe sync, primitive colour and (x, y)-(x + w, y + h).
void PrimFill(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour);
void PrimColor(const Color_RGBA8& colour);
void DecalSetup();
void TintedSetup(const Color_RGBA8& tint);
void CopyBegin();
void CopyEnd();
// A texture rectangle (x0, y0)-(x1, y1), exclusive, with 1:1 steps from texel (s, t).
void TexRect(s32 x0, s32 y0, s32 x1, s32 y1, s32 s = 0, s32 t = 0);
// An 8-bit intensity-alpha picture through the kit's block loader, 1:1.
void DrawBlockIa8(uintptr_t texels, s32 width, s32 height, s32 x, s32 y);

// The begin and end of a text pass in a font, with the environment colour.
void BeginText(s32 font, s32 spacing, const Color_RGBA8& env);
void EndText();
// Console text at (x, y); nothing for null.
void Print(s32 x, s32 y, const char* text);
// A number in decimal through one of the game's formats (its "%s" takes the digits), or alone without a format.
void FormatNumber(char* line, s32 capacity, const char* format, s32 value);
// FormatNumber's line printed at (x, y), inside a text pass.
void PrintNumber(s32 x, s32 y, const char* format, s32 value);
// Two numbers through one format, its first "%s" taking the first and its second the second; the first alone
// without a format.
void FormatNumber(char* line, s32 capacity, const char* format, s32 first, s32 second);
void PrintNumber(s32 x, s32 y, const char* format, s32 first, s32 second);

// A model preview rendered into its own picture, the stage frame begun again so that what follows reaches the
// screen, and the picture's top-left width x height copied to (x, y) in strips.
void DrawModelPreview(VorpModelPreview* preview, s32 x, s32 y, s32 width, s32 height);

} // namespace UiKit

namespace UiKit {

// An image loaded through the 2D layer's loader and drawn as a texture rectangle whose rows above the screen are cut
// off, its texture start moved to match; nothing when it lies wholly above. Copy mode ends on the last pixel and
// steps 4 texels a pixel.
void DrawClippedImage(const TextureWords::TexelKind& kind, uintptr_t texels, s32 loadWidth, s32 width, s32 height,
                      s32 x, s32 y, bool copy);
// A texture rectangle of 1:1 steps, cut at the top of the screen in the same way.
void ClippedTexRect(s32 x0, s32 y0, s32 x1, s32 y1);
// `digits` digits of the game's digit images, ones rightmost, leading zeros drawn; no set-up.
void DrawDigits(s32 x, s32 y, s32 value, s32 digits);

} // namespace UiKit
