/*
 * Turns console texels into RGBA8 pictures and hands each one to the rendering backend. The decode
 * derives the picture's size and row distance from the load record and the tile, cuts the height
 * to the readable bytes, runs the row loop for the format, bleeds colour where filtering needs it
 * and uploads. The upload buffer and gTextureDecode are shared scratch, so one decode must finish
 * before the next begins, and ci4RawPalette must already be set for the tile.
 */
#include "rastra/interpreter/Interpreter.h"

#include "lumo/utils/ByteOrder.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDecode.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The console texel formats decoded into packed RGBA8 pictures in the upload buffer, one upload per texture.
namespace Rastra {

namespace {
struct FormatInfo {
    const char* name;
    int bits;
    uint32_t tileLineFactor; // a 32-bit tile line counts one half of texture memory
    bool extentAndBleed;     // cropped to the tile and bled when filtered
    bool colourIndexed;
};

// Indexed by the numeric value of TexelFormat, so the rows must stay in the order of its
// enumerators.
constexpr FormatInfo kFormats[] = {
    {"ImportTextureRgba16", 16, 1, true, false}, {"ImportTextureRgba32", 32, 2, true, false},
    {"ImportTextureIA4", 4, 1, false, false},    {"ImportTextureIA8", 8, 1, false, false},
    {"ImportTextureIA16", 16, 1, false, false},  {"ImportTextureI4", 4, 1, false, false},
    {"ImportTextureI8", 8, 1, false, false},     {"ImportTextureCi4", 4, 1, true, true},
    {"ImportTextureCi8", 8, 1, true, true},
};

const FormatInfo& Info(TexelFormat format) {
    return kFormats[static_cast<int>(format)];
}

uint32_t TexelsIn(int bits, uint32_t bytes) {
    switch (bits) {
    case 4:
        return bytes * 2;
    case 8:
        return bytes;
    case 16:
        return bytes / 2;
    default:
        return bytes / 4;
    }
}

uint64_t BytesOf(int bits, uint64_t texels) {
    return bits == 4 ? (texels + 1) / 2 : texels * static_cast<uint64_t>(bits / 8);
}

// A mask counts coordinate bits: 5 spans 32 texels. The cap at 31 bounds the shift; callers test
// for 0, no mask, first.
uint64_t MaskSpan(uint8_t mask) {
    return uint64_t{1} << std::min<uint8_t>(mask, 31);
}

// Crops a W0 x H0 texture to what the tile shows, keeping it whole where the tile repeats it or where it is much
// larger than the tile.
void ApplyExtent(const TileState& t, bool unscaled, uint32_t& w, uint32_t& h) {
    const uint32_t tw = TileExtent(t.uls, t.lrs);
    const uint32_t th = TileExtent(t.ult, t.lrt);
    const uint64_t tileArea = uint64_t{tw} * th;
    const uint64_t texArea = uint64_t{w} * h;
    // The limit is 13/8 of the tile's area. A 64x32 texture under a 32x32 tile gives 16384 against
    // 13312 and counts as wide; 48x32 gives 12288 and does not. An empty tile counts as wide too.
    const bool wide = tileArea == 0 || texArea <= tileArea || 8 * texArea >= 13 * tileArea;
    const bool sMask = t.masks != 0 && MaskSpan(t.masks) >= tw;
    const bool tMask = t.maskt != 0 && MaskSpan(t.maskt) >= th;
    const bool sRepeat = (t.cms & 2) == 0 && sMask;
    const bool tRepeat = (t.cmt & 2) == 0 && tMask;
    if (sMask) {
        w = static_cast<uint32_t>(std::min<uint64_t>(w, MaskSpan(t.masks)));
    }
    if (tMask) {
        h = static_cast<uint32_t>(std::min<uint64_t>(h, MaskSpan(t.maskt)));
    }
    // The bit of value 2 in cms and cmt asks for clamping. An unscaled texture that repeats or is
    // wide is cropped only on a clamped axis, as a wrapped one can show texels beyond the tile;
    // otherwise the axis is cropped. The tests below only shrink a size, and an extent of 0 leaves
    // it alone.
    const bool cropS = unscaled && (sRepeat || wide) ? (t.cms & 2) != 0 : true;
    const bool cropT = unscaled && (tRepeat || wide) ? (t.cmt & 2) != 0 : true;
    if (cropS && tw > 0 && tw < w) {
        w = tw;
    }
    if (cropT && th > 0 && th < h) {
        h = th;
    }
}

// Widens each 5-bit channel by a truncating division, so 31 gives 255 and 16 gives 131. The word
// 0xF801 becomes opaque red.
void Rgba16(uint8_t* out, uint32_t p) {
    out[0] = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
    out[1] = static_cast<uint8_t>(((p >> 6) & 31) * 255 / 31);
    out[2] = static_cast<uint8_t>(((p >> 1) & 31) * 255 / 31);
    out[3] = (p & 1) != 0 ? 255 : 0;
}

void Grey(uint8_t* out, uint8_t i, uint8_t a) {
    out[0] = out[1] = out[2] = i;
    out[3] = a;
}

struct DecodeArgs {
    const uint8_t* src;
    uint64_t stride;
    uint32_t w, h;
    uint8_t* out;
    const uint8_t* pal[2];
    uint8_t palette;
    int ciRaw;
};

uint8_t TexelNibble(const uint8_t* row, uint32_t x) {
    return (x & 1) == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
}

// One loop per format, so the texel conversion is not chosen again for every texel.
template <TexelFormat F> void DecodeRows(const DecodeArgs& a) {
    const uint8_t* ci4 = nullptr;
    // Each bank holds eight palettes of 16 two-byte entries, 32 bytes apiece, so palette 9 starts
    // 32 bytes into bank 1. The caller has ruled out a null bank.
    if constexpr (F == TexelFormat::Ci4) {
        ci4 = a.pal[(a.palette / 8) & 1] + (a.palette % 8) * 32;
    }
    for (uint32_t y = 0; y < a.h; y++) {
        const uint8_t* row = a.src + y * a.stride;
        uint8_t* o = a.out + size_t{y} * a.w * 4;
        for (uint32_t x = 0; x < a.w; x++, o += 4) {
            if constexpr (F == TexelFormat::Rgba16) {
                Rgba16(o, Lumo::LoadBe16(row + 2 * x));
            } else if constexpr (F == TexelFormat::Rgba32) {
                o[0] = row[4 * x];
                o[1] = row[4 * x + 1];
                o[2] = row[4 * x + 2];
                o[3] = row[4 * x + 3];
            } else if constexpr (F == TexelFormat::IA4) {
                const uint8_t v = TexelNibble(row, x);
                Grey(o, static_cast<uint8_t>(((v >> 1) & 7) * 36), (v & 1) != 0 ? 255 : 0);
            } else if constexpr (F == TexelFormat::IA8) {
                Grey(o, static_cast<uint8_t>((row[x] >> 4) * 17), static_cast<uint8_t>((row[x] & 15) * 17));
            } else if constexpr (F == TexelFormat::IA16) {
                Grey(o, row[2 * x], row[2 * x + 1]);
            } else if constexpr (F == TexelFormat::I4) {
                const uint8_t v = TexelNibble(row, x);
                // A raw index keeps its palette number in the high nibble: palette 3 with index 10
                // gives 0x3A, while a plain intensity of 10 gives 170.
                const auto i = static_cast<uint8_t>(a.ciRaw >= 0 ? (a.ciRaw << 4) | v : v * 17);
                Grey(o, i, i);
            } else if constexpr (F == TexelFormat::I8) {
                Grey(o, row[x], row[x]);
            } else if constexpr (F == TexelFormat::Ci4) {
                const uint8_t* e = ci4 + TexelNibble(row, x) * 2;
                Rgba16(o, Lumo::LoadBe16(e));
            } else {
                // The index runs across both banks of 128 entries: 200 reads entry 72 of bank 1.
                const uint8_t* e = a.pal[row[x] / 128] + (row[x] % 128) * 2;
                Rgba16(o, Lumo::LoadBe16(e));
            }
        }
    }
}
} // namespace

void BleedTransparentTexels(uint8_t* rgba, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || uint64_t{width} * height > 0x100000 || Env::NoAlphaBleed()) {
        return;
    }
    std::vector<uint8_t>& scratch = gTextureDecode.bleedScratch;
    scratch.assign(rgba, rgba + size_t{width} * height * 4);
    const uint8_t* in = scratch.data();
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const size_t at = (size_t{y} * width + x) * 4;
            if (in[at + 3] != 0) {
                continue;
            }
            uint32_t sum[3] = {0, 0, 0};
            uint32_t count = 0;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    const int64_t nx = int64_t{x} + dx;
                    const int64_t ny = int64_t{y} + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) {
                        continue;
                    }
                    const uint8_t* n = in + (static_cast<size_t>(ny) * width + static_cast<size_t>(nx)) * 4;
                    // Filled texels keep alpha 0 and so never count as neighbours, which limits
                    // the effect to a border one texel wide.
                    if (n[3] != 0) {
                        sum[0] += n[0];
                        sum[1] += n[1];
                        sum[2] += n[2];
                        count++;
                    }
                }
            }
            // The mean truncates: reds of 10, 20 and 25 give 55 / 3 = 18. Without a visible
            // neighbour the texel keeps its own colour.
            if (count != 0) {
                rgba[at] = static_cast<uint8_t>(sum[0] / count);
                rgba[at + 1] = static_cast<uint8_t>(sum[1] / count);
                rgba[at + 2] = static_cast<uint8_t>(sum[2] / count);
            }
        }
    }
}

void Interpreter::UploadPicture(const uint8_t* rgba, uint32_t width, uint32_t height) {
    TimeRenderCall timer(gRunFlags.uploadTiming);
    mRapi->UploadTexture(rgba, width, height);
}

void Interpreter::DecodeConsoleTexture(TexelFormat format, int tile, const TextureSource& src) {
    const FormatInfo& info = Info(format);
    const ZDP& zdp = *mZdp;
    const TileState& t = zdp.texture_tile[tile & 7];
    const LoadedTextureState& slot = *src.slot;
    const uint8_t* pal[2] = {zdp.palettes[0], zdp.palettes[1]};

    // A 4-bit texture reads just the bank of its palette number, while an 8-bit one may read
    // either, so the two tests differ.
    if (format == TexelFormat::Ci4 && pal[(t.palette / 8) & 1] == nullptr) {
        SPDLOG_WARN("CI4: null palette slot {} for palIdx={}", t.palette / 8, t.palette);
        return;
    }
    if (format == TexelFormat::Ci8 && (pal[0] == nullptr || pal[1] == nullptr)) {
        SPDLOG_WARN("CI8: null palette (pal0={}, pal1={})", static_cast<const void*>(pal[0]),
                    static_cast<const void*>(pal[1]));
        return;
    }

    const uint32_t S = slot.size_bytes;
    const uint32_t F = slot.full_image_line_size_bytes;
    const uint32_t Ln = slot.line_size_bytes;
    const float hs = slot.raw_tex_metadata.h_byte_scale;
    const float vs = slot.raw_tex_metadata.v_pixel_scale;

    uint32_t lb;
    // A line that differs from the total size comes from a load of several rows and is used as it
    // is. A line equal to the total, within an image line of another length, is a single row.
    // Otherwise the load tells nothing of rows and the tile's line decides: 2048 bytes with a
    // 64-byte line make a 32x32 Rgba16 picture.
    if (Ln != S && Ln != 0) {
        lb = Ln;
    } else if (Ln == S && S != 0 && F != S) {
        lb = S;
    } else {
        lb = t.line_size_bytes * info.tileLineFactor;
    }
    if (info.colourIndexed && hs != 1.0f) {
        lb = static_cast<uint32_t>(std::max(0.0f, static_cast<float>(lb) * hs));
    }

    uint32_t w = TexelsIn(info.bits, lb);
    uint32_t h = lb != 0 ? S / lb : 0;
    if (info.extentAndBleed) {
        ApplyExtent(t, hs == 1.0f && vs == 1.0f, w, h);
    }
    // Rows start one source line apart, cropped or not.
    uint64_t stride = F != S ? F : lb;
    // Rounds down to whole texels, so that each row starts a whole number of texels after the
    // last: 65 becomes 64.
    if (info.bits == 16) {
        stride &= ~uint64_t{1};
    } else if (info.bits == 32) {
        stride &= ~uint64_t{3};
    }

    const uint64_t rowBytes = BytesOf(info.bits, w);
    // The last row needs only its own bytes, not a full stride, and h is tested first because h -
    // 1 would wrap at 0. With 1000 readable bytes and rows of 64, 936 / 64 + 1 leaves 15 rows. A
    // stride of 0 rereads one row, so nothing is cut.
    if (h != 0 && src.avail != SIZE_MAX && (h - 1) * stride + rowBytes > src.avail) {
        const uint64_t fit = rowBytes > src.avail ? 0 : stride == 0 ? h : (src.avail - rowBytes) / stride + 1;
        SPDLOG_WARN("{}: tile {} reads {} rows of {} bytes but only {} bytes are loaded; cut to {} rows", info.name,
                    tile, h, rowBytes, src.avail, std::min<uint64_t>(fit, h));
        h = static_cast<uint32_t>(std::min<uint64_t>(fit, h));
    }
    // Has to follow the cuts above and precede the decode, since DecodeRows checks no bounds of
    // its own.
    if (uint64_t{w} * h * 4 > mTexturing.mTexUploadBufferSize) {
        SPDLOG_ERROR("{}: {}x{} picture of tile {} does not fit the {}-byte upload buffer; not uploaded", info.name, w,
                     h, tile, mTexturing.mTexUploadBufferSize);
        return;
    }

    uint8_t* out = mTexturing.TexUploadBuffer();
    const DecodeArgs args{src.addr, stride, w, h, out, {pal[0], pal[1]}, t.palette, gTextureDecode.ci4RawPalette};
    // Turns the run-time format into a template argument. A new format needs a case here, a row in
    // kFormats and a branch in DecodeRows, whose last branch would otherwise read it as Ci8.
    switch (format) {
    case TexelFormat::Rgba16:
        DecodeRows<TexelFormat::Rgba16>(args);
        break;
    case TexelFormat::Rgba32:
        DecodeRows<TexelFormat::Rgba32>(args);
        break;
    case TexelFormat::IA4:
        DecodeRows<TexelFormat::IA4>(args);
        break;
    case TexelFormat::IA8:
        DecodeRows<TexelFormat::IA8>(args);
        break;
    case TexelFormat::IA16:
        DecodeRows<TexelFormat::IA16>(args);
        break;
    case TexelFormat::I4:
        DecodeRows<TexelFormat::I4>(args);
        break;
    case TexelFormat::I8:
        DecodeRows<TexelFormat::I8>(args);
        break;
    case TexelFormat::Ci4:
        DecodeRows<TexelFormat::Ci4>(args);
        break;
    case TexelFormat::Ci8:
        DecodeRows<TexelFormat::Ci8>(args);
        break;
    }
    // Bits 12 and 13 select the texture filter, 0 being point sampling, which never mixes
    // neighbouring texels. ImportCacheKey hashes the same test because the picture depends on it.
    if (info.extentAndBleed && ((zdp.other_mode_h >> 12) & 3) != 0) {
        BleedTransparentTexels(out, w, h);
    }
    UploadPicture(out, w, h);
}

// Defines one import method per format. Its name is also the text DecoderSource puts in warnings;
// when that call returns false, nothing is decoded or uploaded.
#define RASTRA_DECODER(Name, Format)                                                                                   \
    void Interpreter::Name(int tile, bool importReplacement) {                                                         \
        TextureSource src;                                                                                             \
        if (DecoderSource(tile & 7, importReplacement, #Name, &src)) {                                                 \
            DecodeConsoleTexture(TexelFormat::Format, tile & 7, src);                                                  \
        }                                                                                                              \
    }

RASTRA_DECODER(ImportTextureRgba16, Rgba16)
RASTRA_DECODER(ImportTextureRgba32, Rgba32)
RASTRA_DECODER(ImportTextureIA4, IA4)
RASTRA_DECODER(ImportTextureIA8, IA8)
RASTRA_DECODER(ImportTextureIA16, IA16)
RASTRA_DECODER(ImportTextureI4, I4)
RASTRA_DECODER(ImportTextureI8, I8)
RASTRA_DECODER(ImportTextureCi4, Ci4)
RASTRA_DECODER(ImportTextureCi8, Ci8)

#undef RASTRA_DECODER

} // namespace Rastra
