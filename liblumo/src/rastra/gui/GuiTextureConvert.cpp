/*
 * Converts a texture into four bytes per texel, in the order red, green, blue, alpha, for the GUI
 * to show. ConvertTextureForGui checks that the image holds enough bytes, then copies a raw image
 * whole or decodes texel by texel, and applies the tint last to either result. An image that is
 * too short gives no value instead of a partial picture.
 */
#include "rastra/gui/GuiTextureConvert.h"

#include <cstring>

namespace Rastra {

namespace {

// Bytes of image a type needs for width x height texels; 0 for the types not converted.
size_t NeededBytes(TextureType type, size_t texels) {
    switch (type) {
    case TextureType::RGBA32bpp:
        return texels * 4;
    case TextureType::RGBA16bpp:
    case TextureType::GrayscaleAlpha16bpp:
        return texels * 2;
    case TextureType::Grayscale8bpp:
    case TextureType::GrayscaleAlpha8bpp:
        return texels;
    case TextureType::Grayscale4bpp:
    case TextureType::GrayscaleAlpha4bpp:
        // Two texels share a byte, rounded up for an odd count: 5 texels need 3 bytes.
        return (texels + 1) / 2;
    default:
        return 0;
    }
}

void Put(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

uint8_t Nibble(const uint8_t* in, size_t i) {
    // The high half of a byte is the earlier texel: 0xA3 holds 10, then 3.
    return (i % 2 == 0) ? static_cast<uint8_t>(in[i / 2] >> 4) : static_cast<uint8_t>(in[i / 2] & 0x0F);
}

} // namespace

std::optional<std::vector<uint8_t>> ConvertTextureForGui(const Texture& texture, Tint tint) {
    // Widened before multiplying, so the product is computed in size_t.
    const size_t texels = size_t{texture.Width} * texture.Height;
    std::vector<uint8_t> rgba(texels * 4);
    const uint8_t* in = texture.ImageData.data();
    const TextureType type = texture.Type;
    if ((texture.Flags & TEX_FLAG_LOAD_AS_RAW) != 0) {
        // A raw image is taken as four bytes per texel whatever its type says, except that the
        // palette types are refused.
        if (type == TextureType::Palette4bpp || type == TextureType::Palette8bpp ||
            texture.ImageData.size() < texels * 4) {
            return std::nullopt;
        }
        std::memcpy(rgba.data(), in, texels * 4);
    } else {
        const size_t needed = NeededBytes(type, texels);
        // Zero needed bytes means an unsupported type only if there are texels; an empty texture
        // passes and yields an empty result.
        if (needed == 0 && texels != 0) {
            return std::nullopt;
        }
        if (texture.ImageData.size() < needed) {
            return std::nullopt;
        }
        for (size_t i = 0; i < texels; ++i) {
            uint8_t* out = rgba.data() + 4 * i;
            switch (type) {
            case TextureType::RGBA32bpp:
                std::memcpy(out, in + 4 * i, 4);
                break;
            case TextureType::RGBA16bpp: {
                const uint8_t b0 = in[2 * i];
                const uint8_t b1 = in[2 * i + 1];
                // Five bits each of red, green and blue, then one of alpha, high byte first; green
                // straddles both bytes. The bytes 0xF8 0x01 give red 255, green and blue 0 and
                // alpha 255.
                Put(out, static_cast<uint8_t>((b0 >> 3) * 255 / 31),
                    static_cast<uint8_t>((((b0 & 7) << 2) | (b1 >> 6)) * 255 / 31),
                    static_cast<uint8_t>(((b1 >> 1) & 31) * 255 / 31), (b1 & 1) != 0 ? 255 : 0);
                break;
            }
            case TextureType::Grayscale4bpp: {
                // Multiplying by 17 spreads 0..15 evenly over 0..255. The intensity also serves as
                // alpha.
                const auto v = static_cast<uint8_t>(Nibble(in, i) * 17);
                Put(out, v, v, v, v);
                break;
            }
            case TextureType::Grayscale8bpp:
                Put(out, in[i], in[i], in[i], in[i]);
                break;
            case TextureType::GrayscaleAlpha4bpp: {
                const uint8_t nibble = Nibble(in, i);
                // Three bits of intensity and one of alpha: nibble 0xB gives 5 * 255 / 7 = 182,
                // opaque.
                const auto v = static_cast<uint8_t>((nibble >> 1) * 255 / 7);
                Put(out, v, v, v, (nibble & 1) != 0 ? 255 : 0);
                break;
            }
            case TextureType::GrayscaleAlpha8bpp: {
                // The high half is intensity and the low half alpha: 0xF8 gives 255 and 136.
                const auto v = static_cast<uint8_t>((in[i] >> 4) * 17);
                Put(out, v, v, v, static_cast<uint8_t>((in[i] & 15) * 17));
                break;
            }
            case TextureType::GrayscaleAlpha16bpp:
                Put(out, in[2 * i], in[2 * i], in[2 * i], in[2 * i + 1]);
                break;
            default:
                return std::nullopt;
            }
        }
    }
    const float factors[4] = {tint.r, tint.g, tint.b, tint.a};
    // A tint of all ones is skipped because it would change nothing. Otherwise i % 4 picks the
    // channel's factor and the product is truncated: 255 at 0.5 becomes 127.
    if (factors[0] != 1.0f || factors[1] != 1.0f || factors[2] != 1.0f || factors[3] != 1.0f) {
        for (size_t i = 0; i < rgba.size(); ++i) {
            rgba[i] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(rgba[i]) * factors[i % 4]));
        }
    }
    return rgba;
}

} // namespace Rastra
