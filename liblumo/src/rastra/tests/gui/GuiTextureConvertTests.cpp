/*
 * Checks the conversion of console texture formats to four bytes of RGBA per texel. Make builds a
 * texture resource from raw bytes, Convert passes it on with a tint, and the tests compare the
 * bytes that come back. An empty optional means the texture was refused.
 */
#include "rastra/gui/GuiTextureConvert.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Rastra::TextureType;

// A texture resource, held by a pointer (resources cannot be copied); converted through Convert below.
std::shared_ptr<Rastra::Texture> Make(TextureType type, uint16_t width, uint16_t height, std::vector<uint8_t> bytes,
                                      uint32_t flags = 0) {
    auto texture = std::make_shared<Rastra::Texture>(nullptr);
    texture->Type = type;
    texture->Width = width;
    texture->Height = height;
    texture->Flags = flags;
    texture->ImageData = std::move(bytes);
    return texture;
}

std::optional<std::vector<uint8_t>> Convert(const std::shared_ptr<Rastra::Texture>& texture, Rastra::Tint tint) {
    return Rastra::ConvertTextureForGui(*texture, tint);
}

struct PixelCase {
    const char* name;
    TextureType type;
    // The table's images are one row high; the four-bit formats use a width of 2 because two
    // texels share a byte.
    uint16_t width;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> rgba;
};

TEST(GuiTextureConvert, ConsoleFormatsBecomeRgba) {
    // Narrow channels widen to the full 0 to 255 range: in I4 the byte 0x3C gives 3 * 17 = 51,
    // then 12 * 17 = 204, high nibble first. Pure intensity formats copy the grey into alpha as
    // well. IA4 has three bits of grey and one of alpha, so nibble 1 is opaque black.
    const PixelCase cases[] = {
        {"RGBA16 red, no alpha", TextureType::RGBA16bpp, 1, {0xF8, 0x00}, {255, 0, 0, 0}},
        {"RGBA16 white", TextureType::RGBA16bpp, 1, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {"RGBA32 copied", TextureType::RGBA32bpp, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"IA4 two texels", TextureType::GrayscaleAlpha4bpp, 2, {0xF1}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"I4 two texels", TextureType::Grayscale4bpp, 2, {0x3C}, {51, 51, 51, 51, 204, 204, 204, 204}},
        {"I8", TextureType::Grayscale8bpp, 1, {0x80}, {128, 128, 128, 128}},
        {"IA8", TextureType::GrayscaleAlpha8bpp, 1, {0xF3}, {255, 255, 255, 51}},
        {"IA16", TextureType::GrayscaleAlpha16bpp, 1, {0x40, 0x90}, {0x40, 0x40, 0x40, 0x90}},
    };
    for (const auto& c : cases) {
        const auto rgba = Convert(Make(c.type, c.width, 1, c.bytes), {});
        ASSERT_TRUE(rgba.has_value()) << c.name;
        EXPECT_EQ(*rgba, c.rgba) << c.name;
    }
}

TEST(GuiTextureConvert, TintScalesEachChannel) {
    const auto rgba = Convert(Make(TextureType::RGBA16bpp, 1, 1, {0xFF, 0xFF}), {1.0f, 1.0f, 1.0f, 0.5f});
    ASSERT_TRUE(rgba.has_value());
    // 255 * 0.5 is 127.5, which is cut to 127 rather than rounded up.
    EXPECT_EQ((*rgba)[3], 127);
    EXPECT_EQ((*rgba)[0], 255);
}

TEST(GuiTextureConvert, RefusesPalettesAndShortImages) {
    EXPECT_FALSE(Convert(Make(TextureType::Palette8bpp, 1, 1, {0}), {}));
    // The raw flag does not let this palette texture through; it also has one byte where two RGBA
    // texels need eight.
    EXPECT_FALSE(Convert(Make(TextureType::Palette4bpp, 2, 1, {0}, Rastra::TEX_FLAG_LOAD_AS_RAW), {}));
    // 4 x 4 RGBA16 needs 32 bytes; a damaged resource with fewer is refused rather than read past.
    EXPECT_FALSE(Convert(Make(TextureType::RGBA16bpp, 4, 4, std::vector<uint8_t>(30)), {}));
    // A raw image is RGBA already.
    const auto raw = Convert(Make(TextureType::RGBA16bpp, 1, 1, {9, 8, 7, 6}, Rastra::TEX_FLAG_LOAD_AS_RAW), {});
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(*raw, (std::vector<uint8_t>{9, 8, 7, 6}));
}

} // namespace
