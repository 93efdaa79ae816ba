/*
 * Turns background and sprite records into the interpreter's own tile, load and rectangle
 * commands. For a background, the pixels are found first, then loaded through tile 7, described
 * again as tile 0 and drawn from there. The sprite handler loads no image: it draws from tile 0 as
 * earlier commands left it, so those must have run before. Backgrounds with no area or no usable
 * image are dropped before any command is issued.
 */
#include "rastra/Texture.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/ResourceTextures.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <utility>

// The 2D command set's background images and object rectangles, drawn as texture rectangles.
namespace Rastra {

namespace {
constexpr uint32_t kSiz16 = 2;

// The image of a background: its pixels, or those of the texture resource whose path the pointer names.
struct BgImage {
    const void* data = nullptr;
    uint32_t flags = 0;
    RawTexMetadata meta;
};
bool LoadBackgroundImage(Interpreter& gfx, const RastrauObjBg_t& bg, BgImage& out) {
    const auto* path = reinterpret_cast<const char*>(bg.imagePtr);
    out.data = bg.imagePtr;
    if (!gfx_check_image_signature(path)) {
        // A plain pixel pointer keeps zero flags and default metadata; only null is refused.
        return out.data != nullptr;
    }
    const auto texture = AsTexture(gfx.ResolveResourceCached(path));
    if (!texture) {
        // The bytes are a path, not pixels: nothing may be read from them as an image.
        SPDLOG_WARN("Background image resource {} could not be loaded; background skipped", path);
        return false;
    }
    out.data = texture->Image();
    out.flags = texture->Flags;
    out.meta = MetadataOf(texture);
    return true;
}

// Texture start s and step of a background: a mirrored image starts at its far edge and steps backwards.
std::pair<int16_t, int16_t> BgStartAndStep(const RastrauObjBg_t& bg, int16_t step) {
    // The start is in 1/32 texels: with imageX 0 and imageW 1280 (320 texels), a mirrored image
    // starts at 1280 * 8 = 10240.
    if (bg.imageFlip == 1) {
        return {static_cast<int16_t>((bg.imageW - bg.imageX) * 8), static_cast<int16_t>(-step)};
    }
    return {static_cast<int16_t>(bg.imageX * 8), step};
}
} // namespace

void Interpreter::GfxsprastraexBgCopy(const void* record) {
    if (record == nullptr) {
        return;
    }
    const RastrauObjBg_t& bg = static_cast<const RastrauObjBg*>(record)->b;
    BgImage image;
    // Both sizes are in quarter pixels, so the product is 16 times the texel count: 1280 * 960 /
    // 16 = 76800. Rejecting zero below also keeps texels - 1 from wrapping in the load.
    const uint32_t texels = uint32_t{bg.imageW} * bg.imageH / 16;
    if (texels == 0 || !LoadBackgroundImage(*this, bg, image)) {
        return;
    }
    const auto [uls, dsdx] = BgStartAndStep(bg, 4096);
    GfxDpSetTextureImage(0, kSiz16, 0, nullptr, image.flags, std::move(image.meta), image.data);
    GfxDpSetTile(0, kSiz16, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0);
    GfxDpLoadBlock(7, 0, 0, texels - 1, 0);
    // The line length counts 8-byte words of 16-bit texels: 1280 / 16 = 80 words for 320 texels.
    GfxDpSetTile(bg.imageFmt, kSiz16, bg.imageW / 16u, 0, 0, bg.imagePal, 0, 0, 0, 0, 0, 0);
    GfxDpSetTileSize(0, 0, 0, bg.imageW, bg.imageH);
    // The lower-right corner names the last pixel, not one past it: frameX 0 and imageW 1280 give
    // 1276, which is pixel 319.
    GfxDpTextureRectangle(bg.frameX, bg.frameY, bg.frameX + bg.imageW - 4, bg.frameY + bg.imageH - 4, 0, uls,
                          static_cast<int16_t>(bg.imageY * 8), dsdx, 1024, false);
}

void Interpreter::GfxsprastraexBg1cyc(const void* record) {
    if (record == nullptr) {
        return;
    }
    const RastrauObjBg_t& bg = static_cast<const RastrauObjBg*>(record)->b;
    BgImage image;
    const uint32_t texels = uint32_t{bg.imageW} * bg.imageH / 16;
    if (texels == 0 || !LoadBackgroundImage(*this, bg, image)) {
        return;
    }
    GfxDpSetTextureImage(bg.imageFmt, bg.imageSiz, bg.imageW / 4u, nullptr, image.flags, std::move(image.meta),
                         image.data);
    GfxDpSetTile(bg.imageFmt, bg.imageSiz, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0);
    GfxDpLoadBlock(7, 0, 0, texels - 1, 0);
    // Words per row, rounded up: imageW 1280, imageX 0 and imageSiz 2 give (320 * 2 + 7) / 8 = 80.
    const uint32_t line = ((bg.imageW / 4u - bg.imageX / 4u) * bg.imageSiz + 7) / 8;
    GfxDpSetTile(bg.imageFmt, bg.imageSiz, line, 0, 0, bg.imagePal, 0, 0, 0, 0, 0, 0);
    GfxDpSetTileSize(0, 0, 0, bg.imageW, bg.imageH);
    const auto [uls, dsdx] = BgStartAndStep(bg, 1024);
    GfxDpTextureRectangle(bg.frameX, bg.frameY, bg.frameW, bg.frameH, 0, uls, static_cast<int16_t>(bg.imageY * 8), dsdx,
                          1024, false);
}

void Interpreter::GfxsprastraexRecyCopy(const void* record) {
    if (record == nullptr) {
        return;
    }
    const auto& spr = *static_cast<const RastrauObjSprite*>(record);
    // A zero scale has no size on screen.
    if (spr.scaleW == 0 || spr.scaleH == 0) {
        return;
    }
    const float scaleX = static_cast<float>(spr.scaleW) / 1024.0f;
    const float scaleY = static_cast<float>(spr.scaleH) / 1024.0f;
    const TileState& t = mZdp->texture_tile[0];
    // The scale is texels per pixel, so it divides the size. With imageW 512 (16 texels), scaleW
    // 2048 (2.0) and objX 40 (pixel 10), the edge is (8 + 10) * 4 = 72. Truncating before the * 4
    // keeps it on a whole pixel, as the & ~3 does for the start.
    const int32_t lrx = static_cast<int32_t>(static_cast<float>(spr.imageW / 32) / scaleX + spr.objX / 4) * 4;
    const int32_t lry = static_cast<int32_t>(static_cast<float>(spr.imageH / 32) / scaleY + spr.objY / 4) * 4;
    GfxDpTextureRectangle(spr.objX & ~3, spr.objY & ~3, lrx, lry, 0, static_cast<int16_t>(t.uls * 8),
                          static_cast<int16_t>(t.ult * 8), static_cast<int16_t>(scaleX * 1024.0f),
                          static_cast<int16_t>(scaleY * 1024.0f), false);
}

} // namespace Rastra
