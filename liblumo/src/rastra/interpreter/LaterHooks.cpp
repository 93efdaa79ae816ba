#include "rastra/interpreter/LaterHooks.h"

#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/RunFlags.h"

// Minimal bodies of the operations that the texture, framebuffer, rectangle and replay work fills in. They keep
// the interpreter's state consistent (change flags, stored fields) without drawing anything.
namespace Rastra {

void RectRecordsRunStart(bool lastRunExact) {}

bool FrameRepaintsScreen(const RastraGfx* list) {
    return false;
}

void Interpreter::GfxDpSetTextureImage(uint32_t format, uint32_t size, uint32_t width, const char* texPath,
                                       uint32_t texFlags, RawTexMetadata rawTexMetadata, const void* addr) {
    TextureImageState& timg = mZdp->texture_to_load;
    timg.addr = static_cast<const uint8_t*>(addr);
    timg.siz = static_cast<uint8_t>(size);
    timg.width = width;
    timg.tex_flags = texFlags;
    timg.raw_tex_metadata = std::move(rawTexMetadata);
}

void Interpreter::GfxDpSetTile(uint8_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint32_t palette,
                               uint32_t cmt, uint32_t maskt, uint32_t shiftt, uint32_t cms, uint32_t masks,
                               uint32_t shifts) {
    TileState& t = mZdp->texture_tile[tile & 7];
    if (cms == 0 && masks == 0) {
        cms = 2;
    }
    if (cmt == 0 && maskt == 0) {
        cmt = 2;
    }
    t.palette = static_cast<uint8_t>(palette);
    t.fmt = fmt;
    t.siz = static_cast<uint8_t>(siz);
    t.cms = static_cast<uint8_t>(cms);
    t.cmt = static_cast<uint8_t>(cmt);
    t.masks = static_cast<uint8_t>(masks);
    t.maskt = static_cast<uint8_t>(maskt);
    t.shifts = static_cast<uint8_t>(shifts);
    t.shiftt = static_cast<uint8_t>(shiftt);
    t.line_size_bytes = line * 8;
    t.tmem = static_cast<uint16_t>(tmem);
    t.tmem_index = tmem != 0 ? 1 : 0;
    mZdp->textures_changed[0] = true;
    mZdp->textures_changed[1] = true;
}

void Interpreter::GfxDpSetTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileState& t = mZdp->texture_tile[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    mZdp->textures_changed[0] = true;
    mZdp->textures_changed[1] = true;
}

void Interpreter::GfxDpLoadTlut(uint8_t tile, uint32_t high_index) {}

void Interpreter::GfxDpLoadBlock(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    mZdp->textures_changed[mZdp->texture_tile[tile & 7].tmem_index] = true;
}

void Interpreter::GfxDpLoadTile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    mZdp->textures_changed[mZdp->texture_tile[tile & 7].tmem_index] = true;
}

void Interpreter::ImportTexture(int i, int tile, bool importReplacement) {}

void Interpreter::ImportTextureMask(int i, int tile) {}

void Interpreter::TextureCacheClear() {}

void Interpreter::TextureCacheDelete(const uint8_t* origAddr) {}

void Interpreter::RegisterBlendedTexture(const char* name, uint8_t* mask, uint8_t* replacement) {}

bool Interpreter::RttLookup(const uint8_t* addr, RttHit* hit) {
    return false;
}

void Interpreter::RttFinishReadbacks() {}

void Interpreter::CreatePendingRenderTarget(uint32_t height) {
    sPendingOffscreenAddr = 0;
}

void Interpreter::GfxDpSetColorImage(uint32_t format, uint32_t size, uint32_t width, void* address) {
    mZdp->color_image_address = address;
}

void Interpreter::GfxDpSetDepthImage(void* address) {
    mZdp->z_buf_address = address;
}

void Interpreter::SetFramebuffer(int fb) {}

void Interpreter::ResetFramebuffer() {}

void Interpreter::CopyFramebuffer(int fbDst, int fbSrc, bool once, bool* hasCopiedPtr) {}

void Interpreter::ReadFramebuffer(int fb, bool swapBytes, uint16_t* rgba16, uint32_t width, uint32_t height) {}

void Interpreter::GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                                        int16_t ult, int16_t dsdx, int16_t dtdy, bool flip) {}

void Interpreter::GfxDpImageRectangle(uint8_t tile, int16_t w, int16_t h, int16_t ulx, int16_t uly, int16_t uls,
                                      int16_t ult, int16_t lrx, int16_t lry, int16_t lrs, int16_t lrt) {}

void Interpreter::GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {}

void Interpreter::GfxsprastraexBg1cyc(const void* bg) {}

void Interpreter::GfxsprastraexBgCopy(const void* bg) {}

void Interpreter::GfxsprastraexObjRectangle(const void* sprite) {}

void Interpreter::SetTileSizeInterp(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {}

void Interpreter::SetTileSizeLerp(uint8_t tile, const uint32_t start[4], const uint32_t end[4]) {}

} // namespace Rastra
