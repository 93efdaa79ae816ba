/*
 * Carries out the commands that describe a texture source and then load it, keeping the results in
 * the ZDP state. The set commands only record an image or a tile; a load then combines the
 * recorded image with the tile it names, so both must be set first. Block and tile loads fill the
 * slot picked by the tile's tmem_index, take their copy from TmemLoad, and raise textures_changed
 * for that slot. Palette loads fill two banks instead. Pending render-to-texture work at the
 * source address is finished before a load reads it.
 */
#include "rastra/interpreter/Interpreter.h"

#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/TextureMemory.h"
#include "rastra/interpreter/WordRanges.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The texture-loading half of the display processor: texture image, tiles, palette loads and the block and tile
// loads that fill texture memory and the two loaded-texture slots.
namespace Rastra {

// Outlives single commands: it counts the dumped textures and holds tlutCopy, to which a palette
// pointer can refer after a load.
TextureDecodeState gTextureDecode;
[[maybe_unused]] const bool kTextureDecodeRegistered =
    Lumo::StateRecords::Register("renderer texture decoding", gTextureDecode);

namespace {
// Range passed to RttFinishIfPending ahead of a load. It is fixed at 1 MiB because the call comes
// before the load's own size has been worked out.
constexpr size_t kRttLoadSpan = 0x100000;
// Exact comparison is intended: with both scales at 1 the loads stay in integer arithmetic and
// lose nothing to float rounding.
bool Unscaled(const RawTexMetadata& meta) {
    return meta.h_byte_scale == 1.0f && meta.v_pixel_scale == 1.0f;
}

// Converting a float outside the range of uint32_t is undefined in C++, so both ends are clamped
// first. 4294967040 is the largest float below 2^32; from there on the result is UINT32_MAX.
uint32_t Trunc(float v) {
    return v <= 0.0f ? 0u : v >= 4294967040.0f ? UINT32_MAX : static_cast<uint32_t>(v);
}

// Clamps instead of wrapping: 0x100000000 becomes 0xFFFFFFFF, where a plain cast would give 0 and
// make a huge load look empty.
uint32_t Saturate(uint64_t v) {
    return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
}

// The fixed 4096 bytes fit the condition in GfxDpLoadBlock, which calls this for 2048 texels of
// two bytes each. Only blocks whose dxt equals the configured one are written.
void DumpTexture(const uint8_t* image, uint32_t dxt) {
    const char* dir = Env::TexDumpDir();
    if (dir == nullptr || !IsHostAddress(image) || dxt != static_cast<uint32_t>(Env::TexDumpDxt())) {
        return;
    }
    char path[4096];
    // The number wraps after 40 files, so the 41st dump overwrites tex_00.bin.
    std::snprintf(path, sizeof(path), "%s/tex_%02d.bin", dir, static_cast<int>(gTextureDecode.texDumpCount++ % 40));
    if (FILE* f = Lumo::RegularFile::OpenStream(path, "wb")) {
        std::fwrite(image, 1, 4096, f);
        std::fclose(f);
    }
}

// A texel count in bytes for a texel size code.
uint64_t TexelBytes(uint8_t siz, uint64_t texels) {
    // Size code 0 packs two texels into a byte and rounds up, so 5 texels take 3 bytes. Codes of 3
    // and above count four bytes per texel.
    switch (siz) {
    case 0:
        return (texels + 1) / 2;
    case 1:
        return texels;
    case 2:
        return texels * 2;
    default:
        return texels * 4;
    }
}
// The image a load reads: the current one, or none after a refused texture image.
const TextureImageState& LoadSource(const ZDP& zdp) {
    // The refused state keeps the size code and width of its command, so a load can still work out
    // how much texture memory it replaces.
    return zdp.texture_image_refused ? zdp.refused_texture : zdp.texture_to_load;
}
} // namespace

void Interpreter::GfxDpSetTextureImage(uint32_t format, uint32_t size, uint32_t width, const char* texPath,
                                       uint32_t texFlags, RawTexMetadata rawTexMetadata, const void* addr) {
    if (PortTexLog()) {
        std::fprintf(stderr, "[tex] timg fmt=%u siz=%u w=%u addr=%p\n", format, size, width, addr);
    }
    // Finished for the image's first byte only; the load commands ask again for a wider range.
    if (addr != nullptr) {
        RttFinishIfPending(addr, 1);
    }
    // Ends an earlier refusal, so loads read texture_to_load again.
    mZdp->texture_image_refused = false;
    TextureImageState& timg = mZdp->texture_to_load;
    timg.addr = static_cast<const uint8_t*>(addr);
    timg.siz = static_cast<uint8_t>(size);
    timg.width = width;
    timg.tex_flags = texFlags;
    timg.raw_tex_metadata = std::move(rawTexMetadata);
}

// Leaves texture_to_load untouched and diverts loads to a separate state through the flag, which
// stays up until the next GfxDpSetTextureImage. The state is reset first so that no address or
// metadata from an earlier refusal survives.
void Interpreter::RefuseTextureImage(uint32_t size, uint32_t width) {
    TextureImageState& refused = mZdp->refused_texture;
    refused = TextureImageState{};
    refused.siz = static_cast<uint8_t>(size);
    refused.width = width;
    mZdp->texture_image_refused = true;
}

void Interpreter::GfxDpSetTile(uint8_t fmt, uint32_t siz, uint32_t line, uint32_t tmem, uint8_t tile, uint32_t palette,
                               uint32_t cmt, uint32_t maskt, uint32_t shiftt, uint32_t cms, uint32_t masks,
                               uint32_t shifts) {
    // Keeps the index within the eight tiles before it is used on the array.
    tile &= 7;
    if (PortTexLog()) {
        std::fprintf(stderr, "[tex] tile%u fmt=%u siz=%u line=%u tmem=%u pal=%u cms=%u masks=%u cmt=%u maskt=%u\n",
                     tile, fmt, siz, line, tmem, palette, cms, masks, cmt, maskt);
    }
    if (gPortServices.drawLog) {
        std::fprintf(stderr, "[seq] settile %u fmt=%u siz=%u line=%u tmem=%u\n", tile, fmt, siz, line, tmem);
    }
    if (Env::Tile1Log() && (tmem != 0 || tile == 1) && mDiagnostics.tile1Tiles.Take()) {
        std::fprintf(stderr, "[tile1] settile %u fmt=%u siz=%u line=%u tmem=%u\n", tile, fmt, siz, line, tmem);
    }
    // Wrapping without a mask cannot repeat anything: the console clamps.
    if (cms == 0 && masks == 0) {
        // Changed only after the logging above, which therefore shows the values as the command
        // gave them.
        cms = 2;
    }
    if (cmt == 0 && maskt == 0) {
        cmt = 2;
    }
    TileState& t = mZdp->texture_tile[tile];
    t.palette = static_cast<uint8_t>(palette);
    t.fmt = fmt;
    t.siz = static_cast<uint8_t>(siz);
    t.cms = static_cast<uint8_t>(cms);
    t.cmt = static_cast<uint8_t>(cmt);
    t.masks = static_cast<uint8_t>(masks);
    t.maskt = static_cast<uint8_t>(maskt);
    t.shifts = static_cast<uint8_t>(shifts);
    t.shiftt = static_cast<uint8_t>(shiftt);
    // Line lengths arrive in 64-bit texture memory words: a line of 16 is stored as 128 bytes. The
    // tmem field below stays in words, and its users multiply by 8 themselves.
    t.line_size_bytes = line * 8;
    t.tmem = static_cast<uint16_t>(tmem);
    // Decides which slot later loads through this tile fill: texture memory word 0 goes to slot 0,
    // every other address to slot 1. Loads read this field, so the tile must be set before its
    // load.
    t.tmem_index = tmem != 0 ? 1 : 0;
    // A tile change marks both textures, while a block or tile load marks only the slot it filled.
    mZdp->textures_changed[0] = true;
    mZdp->textures_changed[1] = true;
}

// The corners are stored as given, in quarter texels. GfxDpLoadTile writes the same four fields,
// so whichever command comes last for a tile decides its size.
void Interpreter::GfxDpSetTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    tile &= 7;
    if (PortTexLog()) {
        std::fprintf(stderr, "[tex] tsize%u %u %u %u %u\n", tile, uls, ult, lrs, lrt);
    }
    TileState& t = mZdp->texture_tile[tile];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    mZdp->textures_changed[0] = true;
    mZdp->textures_changed[1] = true;
}

// Texture memory words from 256 up hold the palettes, and loads there are copied into staging
// banks. Below 256 the palette is only pointed to. A load that is ignored leaves the earlier
// palettes in place.
void Interpreter::GfxDpLoadTlut(uint8_t tile, uint32_t high_index) {
    ZDP& zdp = *mZdp;
    const uint8_t* src = LoadSource(zdp).addr;
    RttFinishIfPending(src, kRttLoadSpan);
    const uint32_t tmem = zdp.texture_tile[tile & 7].tmem;
    // high_index is the last entry, not the count: 15 means 16 entries of two bytes, 32 bytes in
    // all.
    const uint32_t byteCount = (high_index + 1) * 2;
    if (gPortServices.drawLog) {
        std::fprintf(stderr, "[seq] tlut tmem=%u entries=%u src=%p\n", tmem * 8, high_index + 1,
                     static_cast<const void*>(src));
    }
    // A null source below word 256 clears palette 1, unlike the ignored loads below, so it has to
    // be tested before the address check.
    if (tmem < 256 && src == nullptr) {
        zdp.palettes[1] = nullptr;
        zdp.palette_dram_addr[1] = nullptr;
        return;
    }
    if (!IsHostAddress(src)) {
        SPDLOG_WARN("G_LOADTLUT: palette source {} is not a host address; load ignored", static_cast<const void*>(src));
        return;
    }
    // The whole palette must be readable before anything is copied; a short source is refused
    // rather than loaded in part.
    const size_t paletteBytes = tmem == 256 && high_index == 255 ? 512 : byteCount;
    if (PortReadableBytes(src, paletteBytes) < paletteBytes) {
        SPDLOG_WARN("G_LOADTLUT: palette source {} holds fewer than {} bytes; load ignored",
                    static_cast<const void*>(src), paletteBytes);
        return;
    }

    size_t off = 0;
    // A nonzero result from WordArrayAt means the bytes sit in swapped words. They are put in
    // order in a copy, leaving the source unchanged, and src moves to that copy so every branch
    // below reads ordered bytes.
    if (byteCount <= kTlutCopyBytes) {
        if (const int ws = WordArrayAt(src, &off)) {
            std::memcpy(gTextureDecode.tlutCopy, src, byteCount);
            SwapWordsFrom(gTextureDecode.tlutCopy, byteCount, ws, off);
            src = gTextureDecode.tlutCopy;
        }
    }

    // No copy is made here, so the bytes behind src must stay alive for as long as palettes[1] is
    // used.
    if (tmem < 256) {
        zdp.palettes[1] = src;
        zdp.palette_dram_addr[1] = src;
    } else if (tmem == 256 && high_index == 255) {
        // A full palette of 256 entries is split into two banks of 128 entries, 256 bytes each.
        std::memcpy(zdp.palette_staging[0], src, 256);
        std::memcpy(zdp.palette_staging[1], src + 256, 256);
        zdp.palettes[0] = zdp.palette_staging[0];
        zdp.palettes[1] = zdp.palette_staging[1];
        zdp.palette_dram_addr[0] = src;
        zdp.palette_dram_addr[1] = src + 256;
    } else {
        // One 16-bit entry per TMEM palette word.
        const uint32_t offset = (tmem - 256) * 2;
        // Word 272 gives offset 32, so bank 0 at byte 32; word 400 gives offset 288, so bank 1 at
        // byte 32.
        const int bank = offset <= 255 ? 0 : 1;
        const uint32_t at = bank == 0 ? offset : offset - 256;
        // The copy is cut at the end of its bank: at byte 224 at most 32 bytes fit. From word 512
        // on nothing fits. Bytes outside the copied range stay, so several small loads can build
        // up one bank.
        if (at < 256) {
            std::memcpy(zdp.palette_staging[bank] + at, src, std::min(byteCount, 256 - at));
        }
        zdp.palettes[bank] = zdp.palette_staging[bank];
        zdp.palette_dram_addr[bank] = src;
    }
}

// Expects a filled slot, since the lookup works from it; both loads therefore call this after the
// address is final. A slot can be masked without being blended, when its entry has no replacement
// data.
void Interpreter::UpdateMaskFlags(LoadedTextureState& slot) {
    slot.masked = false;
    slot.blended = false;
    if (const MaskedTextureEntry* entry = MaskEntryFor(slot)) {
        slot.masked = true;
        slot.blended = entry->replacementData != nullptr;
    }
}

// Treats the load as one unbroken run of bytes, then derives a line length from the image, because
// the command itself carries no row count.
void Interpreter::GfxDpLoadBlock(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t dxt) {
    ZDP& zdp = *mZdp;
    const TextureImageState& timg = LoadSource(zdp);
    const TileState& t = zdp.texture_tile[tile & 7];
    RttFinishIfPending(timg.addr, kRttLoadSpan);

    if (timg.siz == 2 && lrs == 2047) {
        DumpTexture(timg.addr, dxt);
    }
    // lrs + 1 texels; a 4-bit count rounds up to whole bytes.
    const uint32_t origSize =
        Saturate(timg.siz == 0 ? (uint64_t{lrs} + 2) / 2 : TexelBytes(timg.siz, uint64_t{lrs} + 1));
    if (PortTexLog()) {
        std::fprintf(stderr, "[tex] loadblock t%u siz=%u lrs=%u dxt=%u data:", tile, timg.siz, lrs, dxt);
        if (IsHostAddress(timg.addr)) {
            for (uint32_t i = 0; i < std::min<uint32_t>(24, origSize); i++) {
                std::fprintf(stderr, "%02x", timg.addr[i]);
            }
        }
        std::fprintf(stderr, "\n");
    }
    const RawTexMetadata& meta = timg.raw_tex_metadata;
    const bool unscaled = Unscaled(meta);
    uint32_t sizeBytes = origSize;
    // Each product is truncated on its own: 2048 bytes at scales 2 and 2 become 4096, then 8192.
    // origSize keeps the unscaled size, which is what the load covers in texture memory.
    if (!unscaled) {
        const uint32_t scaledLine = Trunc(static_cast<float>(origSize) * meta.h_byte_scale);
        sizeBytes = Trunc(static_cast<float>(scaledLine) * meta.v_pixel_scale);
    }

    // Without a usable row length the whole load counts as a single line.
    uint32_t line = sizeBytes;
    if (timg.width >= 2) {
        // For a scaled image the height in its metadata gives the line, since the command's width
        // describes the unscaled image.
        if (!unscaled && meta.height != 0 && sizeBytes % meta.height == 0) {
            line = sizeBytes / meta.height;
        } else {
            const uint64_t candidate = TexelBytes(timg.siz, timg.width);
            // The width is believed only if it divides the load into two or more whole rows: width
            // 32 at two bytes gives 64, and a load of 2048 bytes then has 32 lines.
            if (candidate != 0 && candidate < sizeBytes && sizeBytes % candidate == 0) {
                line = static_cast<uint32_t>(candidate);
            }
        }
    }

    const uint8_t slotIndex = t.tmem_index;
    LoadedTextureState& slot = zdp.loaded_texture[slotIndex];
    slot.orig_size_bytes = origSize;
    slot.size_bytes = sizeBytes;
    slot.full_image_line_size_bytes = line;
    slot.line_size_bytes = line;
    slot.tex_flags = timg.tex_flags;
    slot.raw_tex_metadata = meta;
    // For a non-resource image addr is replaced below by the copy in texture memory, while
    // raw_addr keeps the source address.
    slot.addr = timg.addr;
    slot.raw_addr = timg.addr;
    if (!meta.resource) {
        // One row whose stride equals its length makes TmemLoad copy the bytes without gaps.
        slot.addr = TmemLoad(t.tmem, timg.addr, sizeBytes, sizeBytes, 1);
    } else {
        // A resource image is no copy, but it still replaces what texture memory held there; otherwise an older
        // region at the same address would be found in its place when the texture is imported.
        TmemForget(uint32_t{t.tmem} * 8, std::max<uint32_t>(origSize, 8));
    }
    UpdateMaskFlags(slot);
    zdp.textures_changed[slotIndex] = true;
}

// Cuts a rectangle out of the image. Corners are inclusive and in quarter texels: uls 0 and lrs
// 124 make (124 >> 2) + 1 = 32 texels.
void Interpreter::GfxDpLoadTile(uint8_t tile, uint32_t uls, uint32_t ult, uint32_t lrs, uint32_t lrt) {
    ZDP& zdp = *mZdp;
    const TextureImageState& timg = LoadSource(zdp);
    tile &= 7;
    RttFinishIfPending(timg.addr, kRttLoadSpan);
    if (PortTexLog()) {
        std::fprintf(stderr, "[tex] loadtile t%u %u %u %u %u\n", tile, uls, ult, lrs, lrt);
    }
    // Inverted corners would make a load far larger than the image; the console loads nothing useful either.
    if (lrs < uls || lrt < ult) {
        SPDLOG_WARN("G_LOADTILE: tile {} has its lower-right corner ({}, {}) before its upper-left corner ({}, {}); "
                    "load skipped",
                    tile, lrs, lrt, uls, ult);
        return;
    }

    // Shift from texels to bytes; size codes 0 and 1 both count one byte per texel here.
    const uint32_t shift = timg.siz == 3 ? 2 : timg.siz == 2 ? 1 : 0;
    // The products below are formed in 64 bits so that they cannot wrap before Saturate clamps
    // them.
    const uint64_t offsetX = uls >> 2;
    const uint64_t offsetY = ult >> 2;
    const uint64_t tileWidth = ((lrs - uls) >> 2) + 1;
    const uint64_t tileHeight = ((lrt - ult) >> 2) + 1;
    const uint64_t full = uint64_t{timg.width} << shift;
    uint64_t tileLine = tileWidth << shift;
    uint64_t fullLine = full;
    const uint64_t origSize = tileHeight * tileLine;
    uint64_t startOffset;
    uint64_t sizeBytes;

    const RawTexMetadata& meta = timg.raw_tex_metadata;
    if (Unscaled(meta)) {
        // At two bytes per texel and width 64 a row is 128 bytes, so a tile starting at texel (16,
        // 8) begins at 8 * 128 + 32 = 1056.
        startOffset = offsetY * full + (offsetX << shift);
        sizeBytes = origSize;
    } else {
        const float h = meta.h_byte_scale;
        const float v = meta.v_pixel_scale;
        // Rows grow by the vertical scale and bytes within a row by the horizontal one, so the row
        // offset takes both and the column offset only h.
        startOffset = Trunc(
            (static_cast<float>(offsetY) * v * static_cast<float>(full) + static_cast<float>(offsetX << shift)) * h);
        sizeBytes = Trunc(static_cast<float>(origSize) * v * h);
        fullLine = Trunc(static_cast<float>(full) * h);
        tileLine = Trunc(static_cast<float>(tileLine) * h);
    }

    const TileState& t = zdp.texture_tile[tile];
    const uint8_t slotIndex = t.tmem_index;
    LoadedTextureState& slot = zdp.loaded_texture[slotIndex];
    slot.orig_size_bytes = Saturate(origSize);
    slot.size_bytes = Saturate(sizeBytes);
    slot.full_image_line_size_bytes = Saturate(fullLine);
    slot.line_size_bytes = Saturate(tileLine);
    slot.tex_flags = timg.tex_flags;
    slot.raw_tex_metadata = meta;
    // Address arithmetic on integers: the image address may be an unresolved console value.
    slot.addr = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(timg.addr) + startOffset);
    slot.raw_addr = slot.addr;
    if (!meta.resource) {
        // A tile that starts past the end of the console data holding the image has nothing to read.
        if (slot.line_size_bytes != 0 && PortReadableBytes(timg.addr, startOffset + 1) <= startOffset) {
            // The load still replaces what was in texture memory, so older data there must not be
            // found for this tile.
            TmemForget(uint32_t{t.tmem} * 8, std::max<uint32_t>(slot.size_bytes, 8));
            slot.addr = nullptr;
            slot.raw_addr = nullptr;
        } else if (slot.line_size_bytes != 0) {
            // The row count comes from the sizes: 2048 bytes in lines of 64 give 32 rows.
            slot.addr = TmemLoad(t.tmem, slot.addr, slot.line_size_bytes, slot.full_image_line_size_bytes,
                                 slot.size_bytes / slot.line_size_bytes);
            // TmemLoad packs the rows together, so the image's wider stride no longer applies to
            // the slot.
            slot.full_image_line_size_bytes = slot.line_size_bytes;
        }
    } else {
        TmemForget(uint32_t{t.tmem} * 8, std::max<uint32_t>(slot.orig_size_bytes, 8));
    }
    UpdateMaskFlags(slot);

    // The load also sets the tile's size, even when the source had nothing to read; only the early
    // return for inverted corners leaves it alone.
    TileState& target = zdp.texture_tile[tile];
    target.uls = static_cast<float>(uls);
    target.ult = static_cast<float>(ult);
    target.lrs = static_cast<float>(lrs);
    target.lrt = static_cast<float>(lrt);
    zdp.textures_changed[slotIndex] = true;
}

// Assigns in place, so the registered object keeps its address while the dump count and palette
// copy start over.
void TextureDecode::Reset() {
    gTextureDecode = {};
}

} // namespace Rastra
