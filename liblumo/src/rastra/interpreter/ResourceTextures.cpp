/*
 * Resolves textures given by resource hash or path, binds framebuffers as textures, and turns
 * masks and resource images into pictures for the rendering API. The command handlers set the
 * texture image or the mask registry; the import methods later read the loaded slot and tile to
 * find the source, its size and its metadata. Images already in the right layout are uploaded from
 * their own memory, while others are first assembled in the shared upload buffer, whose size is
 * checked before writing.
 */
#include "rastra/interpreter/ResourceTextures.h"

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/TextureDecode.h"

#include "lumo/resource/Resource.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <string>

// Textures named by resource hash or path, framebuffer textures, and the masks and replacement textures a game
// registers for resource paths.
namespace Rastra {

using namespace Cmd;

namespace {
constexpr size_t kKzrPrefixLength = 7;

// Drops the prefix, so that a name with it and the same name without it reach one registry entry.
std::string MaskKey(const char* name) {
    return gfx_check_image_signature(name) ? std::string(name + kKzrPrefixLength) : std::string(name);
}

// Texels in a line of the given byte count: 64 bytes hold 16 texels for code 3, 32 for code 2, 64
// for code 1 and 128 otherwise.
uint32_t TexelsPerLine(uint8_t siz, uint32_t line) {
    switch (siz) {
    case 3:
        return line / 4;
    case 2:
        return line / 2;
    case 1:
        return line;
    default:
        return line * 2;
    }
}
} // namespace

// Takes two commands: the second holds the hash, high half in w0 and low half in w1, so 1 and 2
// give 0x100000002. An unknown hash or a resource that is not a texture leaves the current texture
// image as it was.
bool gfx_set_timg_kzr_hash_handler_custom(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    ++(*cmd);
    const RastraGfx* payload = *cmd;
    const uint64_t hash = (static_cast<uint64_t>(payload->words.w0) << 32) + static_cast<uint64_t>(payload->words.w1);
    const char* path = PortHashToPath(hash);
    if (path == nullptr) {
        return false;
    }
    const auto texture = AsTexture(PortLoadResource(path));
    if (!texture) {
        SPDLOG_ERROR("G_SETTIMG_KZR_HASH: Texture is null");
        return false;
    }
    if (uint8_t* image = texture->Image()) {
        // The list now names the image directly.
        self->words.w1 = reinterpret_cast<uintptr_t>(image);
        // The low 12 bits store the width less one, so 31 means 32 texels.
        G().GfxDpSetTextureImage(C0(self, 21, 3), C0(self, 19, 2), C0(self, 0, 12) + 1, nullptr, texture->Flags,
                                 MetadataOf(texture), image);
    }
    return false;
}

// Here w1 points to the path text itself, so one command is enough, and unlike the hash handler
// this one leaves the list unchanged.
bool gfx_set_timg_kzr_filepath_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const auto texture = AsTexture(PortLoadResource(reinterpret_cast<const char*>(self->words.w1)));
    if (!texture) {
        SPDLOG_ERROR("G_SETTIMG_KZR_FILEPATH: Texture is null");
        return false;
    }
    if (uint8_t* image = texture->Image()) {
        G().GfxDpSetTextureImage(C0(self, 21, 3), C0(self, 19, 2), C0(self, 0, 12) + 1, nullptr, texture->Flags,
                                 MetadataOf(texture), image);
    }
    return false;
}

bool gfx_set_timg_fb_handler_custom(RastraGfx** cmd) {
    Interpreter& gfx = G();
    // Queued triangles must be drawn with the texture they were queued under, before the binding
    // changes.
    gfx.Flush();
    gfx.mRapi->SelectTextureFb(static_cast<int>((*cmd)->words.w1));
    // The framebuffer stays bound until the next tile or load command.
    gfx.mZdp->textures_changed[0] = false;
    // With both changed marks cleared, the next draw does not import a tile texture over the
    // framebuffer.
    gfx.mZdp->textures_changed[1] = false;
    return false;
}

bool gfx_register_blended_texture_handler_custom(RastraGfx** cmd) {
    Interpreter& gfx = G();
    const RastraGfx* self = *cmd;
    gfx.Flush();
    // Stepping to the second command comes before the name check, so a rejected name still
    // consumes the mask and replacement words.
    ++(*cmd);
    const auto* name = reinterpret_cast<const char*>(self->words.w1);
    auto* mask = reinterpret_cast<uint8_t*>((*cmd)->words.w0);
    auto* replacement = reinterpret_cast<uint8_t*>((*cmd)->words.w1);
    if (!gfx_check_image_signature(name)) {
        SPDLOG_ERROR("KZR_G_REGBLENDEDTEX: Texture is not a valid KZR resource name, unable to register blended "
                     "texture");
        return false;
    }
    // A null mask is the request to remove the registration.
    if (mask != nullptr) {
        gfx.RegisterBlendedTexture(name, mask, replacement);
    } else {
        gfx.UnregisterBlendedTexture(name);
    }
    return false;
}

// Strips one leading "alt/": "alt/a/b" becomes "a/b", and other paths come back unchanged. The
// result is a view into the caller's text and lives no longer than that text.
std::string_view Interpreter::GetBaseTexturePath(std::string_view path) {
    constexpr std::string_view kAlt = "alt/";
    if (path.size() > 3 && path.substr(0, kAlt.size()) == kAlt) {
        return path.substr(kAlt.size());
    }
    return path;
}

// The replacement may be raw image data or the prefixed name of a texture resource. A name that
// yields no texture leaves the replacement null while the mask is still registered. Registering a
// name again overwrites its entry.
void Interpreter::RegisterBlendedTexture(const char* name, uint8_t* mask, uint8_t* replacement) {
    if (name == nullptr) {
        SPDLOG_ERROR("RegisterBlendedTexture: no texture name");
        return;
    }
    MaskedTextureEntry entry{mask, replacement, nullptr};
    if (gfx_check_image_signature(reinterpret_cast<const char*>(replacement))) {
        // The registration points into the resource's image, so it holds the resource.
        auto resource = PortLoadResource(reinterpret_cast<const char*>(replacement));
        const auto texture = AsTexture(resource);
        entry.replacementData = texture ? texture->Image() : nullptr;
        entry.replacementResource = texture ? std::move(resource) : nullptr;
    }
    mTexturing.mMaskedTextures[MaskKey(name)] = std::move(entry);
}

// Forms the key as the registration does, so either spelling of the name works; an unknown name
// changes nothing.
void Interpreter::UnregisterBlendedTexture(const char* name) {
    if (name == nullptr) {
        return;
    }
    const auto it = mTexturing.mMaskedTextures.find(MaskKey(name));
    if (it != mTexturing.mMaskedTextures.end()) {
        mTexturing.mMaskedTextures.erase(it);
    }
}

void Interpreter::ImportTextureMask(int i, int tile) {
    const TileState& t = mZdp->texture_tile[tile & 7];
    const LoadedTextureState& slot = mZdp->loaded_texture[t.tmem_index];
    const MaskedTextureEntry* entry = MaskEntryFor(slot);
    // The line size divides the loaded size below, so zero has to stop here.
    if (entry == nullptr || entry->mask == nullptr || t.line_size_bytes == 0) {
        return;
    }
    const uint8_t* mask = entry->mask;
    TextureCacheKey key;
    // The mask's address alone identifies its picture in the cache. On a miss the lookup has
    // already selected a texture on unit i, and the upload at the end fills that one.
    key.texture_addr = mask;
    if (TextureCacheLookup(i, key)) {
        return;
    }
    // For example, 2048 loaded bytes in 64-byte lines give 32 rows, and with size code 2 each row
    // has 32 texels.
    const uint32_t height = slot.orig_size_bytes / t.line_size_bytes;
    const uint32_t width = TexelsPerLine(t.siz, t.line_size_bytes);
    if (uint64_t{width} * height * 4 > mTexturing.mTexUploadBufferSize) {
        SPDLOG_ERROR("ImportTextureMask: {}x{} mask of tile {} does not fit the {}-byte upload buffer; not uploaded",
                     width, height, tile, mTexturing.mTexUploadBufferSize);
        return;
    }
    uint8_t* out = mTexturing.TexUploadBuffer();
    // The mask holds one byte per texel, whatever the tile's format. Any nonzero byte becomes
    // opaque black, zero becomes transparent black.
    const size_t texels = size_t{width} * height;
    for (size_t k = 0; k < texels; k++) {
        out[4 * k] = out[4 * k + 1] = out[4 * k + 2] = 0;
        out[4 * k + 3] = mask[k] != 0 ? 255 : 0;
    }
    UploadPicture(out, width, height);
}

void Interpreter::ImportTextureImg(int tile, bool importReplacement) {
    TextureSource src;
    if (DecoderSource(tile & 7, importReplacement, "ImportTextureImg", &src)) {
        DecodeImg(tile & 7, src);
    }
}

void Interpreter::ImportTextureRaw(int tile, bool importReplacement) {
    TextureSource src;
    if (DecoderSource(tile & 7, importReplacement, "ImportTextureRaw", &src)) {
        DecodeRaw(tile & 7, src);
    }
}

void Interpreter::DecodeImg(int tile, const TextureSource& src) {
    const RawTexMetadata& meta = src.slot->raw_tex_metadata;
    const uint64_t bytes = uint64_t{meta.width} * meta.height * 4;
    // SIZE_MAX stands for an unknown length, which cannot be checked. A 32x32 image needs 4096
    // bytes.
    if (src.avail != SIZE_MAX && bytes > src.avail) {
        SPDLOG_ERROR("ImportTextureImg: {}x{} image of tile {} needs {} bytes but has {}; not uploaded", meta.width,
                     meta.height, tile, bytes, src.avail);
        return;
    }
    UploadPicture(src.addr, meta.width, meta.height);
}

// Palette images go to the console decoder; the rest are treated as four bytes per texel. If the
// tile covers the whole image it is uploaded in place, otherwise the loaded rows are packed into
// the upload buffer and a size is worked out for them.
void Interpreter::DecodeRaw(int tile, const TextureSource& src) {
    const LoadedTextureState& slot = *src.slot;
    const RawTexMetadata& meta = slot.raw_tex_metadata;
    if (meta.type == TextureType::Palette8bpp) {
        DecodeConsoleTexture(TexelFormat::Ci8, tile, src);
        return;
    }
    if (meta.type == TextureType::Palette4bpp) {
        DecodeConsoleTexture(TexelFormat::Ci4, tile, src);
        return;
    }
    const TileState& t = mZdp->texture_tile[tile];
    const uint32_t T = t.siz == 3 ? t.line_size_bytes * 2 : t.line_size_bytes;
    if (T == 0) {
        return;
    }
    // Scales the console-sized load to the resource's size: a 64-byte line at scale 4 gives 256
    // bytes, and 2048 bytes in such lines at vertical scale 2 give 64 rows. The clamp matters
    // because converting a negative float to unsigned is undefined.
    const auto scaledLine = static_cast<uint32_t>(std::max(0.0f, static_cast<float>(T) * meta.h_byte_scale));
    const auto rows =
        static_cast<uint32_t>(std::max(0.0f, static_cast<float>(slot.orig_size_bytes / T) * meta.v_pixel_scale));

    // In that example a 64x64 image matches exactly, as 64 * 4 is 256, and needs no copy.
    if (uint64_t{meta.width} * 4 == scaledLine && rows == meta.height) {
        if (src.avail != SIZE_MAX && uint64_t{scaledLine} * rows > src.avail) {
            SPDLOG_ERROR("ImportTextureRaw: {}x{} image of tile {} has only {} bytes; not uploaded", meta.width, rows,
                         tile, src.avail);
            return;
        }
        UploadPicture(src.addr, meta.width, rows);
        return;
    }

    const uint32_t S = slot.size_bytes;
    uint32_t D = S;
    // The smaller of the declared and the held size bounds what may be read from the resource.
    if (meta.resource) {
        D = static_cast<uint32_t>(std::min<size_t>(meta.resource->ImageDataSize, meta.resource->ImageData.size()));
    }
    const uint32_t total = std::min(S, D);
    // When the load asks for more than the image holds, the image is copied as a single row. With
    // S 4096 and D 1024, one row of 1024 bytes is copied and the remaining 3072 are zeroed.
    const uint32_t stride = D < S ? D : slot.full_image_line_size_bytes;
    const uint32_t rowLen = D < S ? D : slot.line_size_bytes;
    // Both must fit: S bounds the row offsets and the zero fill below, and rowLen bounds a single
    // row.
    if (uint64_t{S} > mTexturing.mTexUploadBufferSize || uint64_t{rowLen} > mTexturing.mTexUploadBufferSize) {
        SPDLOG_ERROR("ImportTextureRaw: {} bytes of tile {} do not fit the {}-byte upload buffer; not uploaded", S,
                     tile, mTexturing.mTexUploadBufferSize);
        return;
    }
    uint8_t* out = mTexturing.TexUploadBuffer();
    size_t written = 0;
    if (rowLen != 0) {
        // Source rows lie stride bytes apart, but are written without gaps: with stride 256 and
        // rowLen 64, row 2 is read at 512 and written at 128.
        for (uint64_t k = 0; k * rowLen < total; k++) {
            const uint64_t from = k * stride;
            // A source that ends inside a row supplies just its remaining bytes; the short copy
            // then ends the loop.
            const uint64_t readable = src.avail == SIZE_MAX ? rowLen : (from < src.avail ? src.avail - from : 0);
            const uint64_t room = mTexturing.mTexUploadBufferSize - k * rowLen;
            const size_t n = static_cast<size_t>(std::min({uint64_t{rowLen}, readable, room}));
            std::memcpy(out + k * rowLen, src.addr + from, n);
            written = static_cast<size_t>(k * rowLen + n);
            if (n < rowLen) {
                SPDLOG_WARN("ImportTextureRaw: image of tile {} ends after {} bytes", tile, src.avail);
                break;
            }
        }
    }
    if (D < S) {
        std::memset(out + D, 0, S - D);
        written = std::max<size_t>(written, S);
    }

    uint32_t width = rowLen / 4;
    uint32_t height = rowLen != 0 ? total / rowLen : 0;
    // A row too wide for the rendering API, or a lone row longer than the scaled line, is not the
    // picture's real shape. The metadata size is taken if its height times this row fills the
    // total, otherwise the scaled one: a 128-byte line and 32 rows turn a 1024-byte row into
    // 32x32.
    if (width > static_cast<uint32_t>(std::max(mRapi->GetMaxTextureSize(), 0)) ||
        (scaledLine != 0 && height < 2 && scaledLine < rowLen)) {
        if (uint64_t{meta.height} * width * 4 == total) {
            width = meta.width;
            height = meta.height;
        } else {
            width = scaledLine / 4;
            height = rows;
        }
    }
    // The reshaped size does not come from S, so it has to be checked against the buffer again.
    const uint64_t bytes = uint64_t{width} * height * 4;
    if (bytes > mTexturing.mTexUploadBufferSize) {
        SPDLOG_ERROR("ImportTextureRaw: {}x{} picture of tile {} does not fit the {}-byte upload buffer; not uploaded",
                     width, height, tile, mTexturing.mTexUploadBufferSize);
        return;
    }
    // The buffer is not cleared between textures: bytes this image did not fill are black.
    if (bytes > written) {
        std::memset(out + written, 0, static_cast<size_t>(bytes - written));
    }
    UploadPicture(out, width, height);
}

} // namespace Rastra
