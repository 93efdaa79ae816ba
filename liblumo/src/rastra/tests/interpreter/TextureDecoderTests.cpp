/*
 * Checks the pixels that each texture format decodes to, along with cropping, alpha bleeding,
 * palette lookup and the handling of missing or oversized data. Most tests pass raw bytes to
 * Decode, which loads them, sets tile 0 over the picture and imports it; At then reads single RGBA
 * texels from the recorded upload. Palettes have to be loaded before Decode, since the import
 * reads them. Expected colours are written out as numbers, so they pin the rounding of each
 * conversion too.
 */
#include "TextureFixture.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Texel = std::array<uint8_t, 4>;

// Keeps the image and palette bytes in members, so the pointers handed to the interpreter stay
// valid after the helpers return. The reference from Decode points into mApi.mUploads and must not
// be used after the next Decode, which clears that list.
class TextureDecoder : public TextureTest {
protected:
    // Block-loads `bytes` as a texture `width` texels wide (rows of a multiple of 8 bytes; at least two rows, the
    // missing ones zero) and decodes tile 0 over all of it.
    const Fakes::Upload& Decode(std::vector<uint8_t> bytes, uint32_t fmt, uint32_t siz, uint32_t width,
                                uint32_t palette = 0) {
        const uint32_t lineBytes = siz == 0 ? width / 2 : width << (siz - 1);
        // Short input is padded with zeros to two rows. For IA4 at 16 texels a row is 8 bytes, so
        // 2 bytes of input become 16 and the height is 2.
        bytes.resize(std::max<size_t>(bytes.size(), 2 * lineBytes));
        const auto height = static_cast<uint32_t>(bytes.size() / lineBytes);
        mImage = std::move(bytes);
        Timg(fmt, siz, width, mImage.data());
        Tile(7, static_cast<uint8_t>(fmt), siz, 0, 0);
        mGfx->GfxDpLoadBlock(7, 0, 0, width * height - 1, 0);
        Tile(0, static_cast<uint8_t>(fmt), siz, lineBytes / 8, 0, palette);
        TileTexels(0, width, height);
        // Old uploads are dropped first, so whatever is found afterwards came from this import.
        mApi.mUploads.clear();
        mGfx->ImportTexture(0, 0, false);
        // The empty picture is static because a reference to it is returned. It stands for an
        // import that uploaded nothing, be it refused or a cache hit.
        static const Fakes::Upload kNone{0, 0, {}};
        return mApi.mUploads.empty() ? kNone : mApi.mUploads.back();
    }

    static Texel At(const Fakes::Upload& u, uint32_t x, uint32_t y = 0) {
        const std::vector<uint8_t> p = u.Texels(x, y);
        // The size is checked before indexing. A texel outside the picture is reported as a test
        // failure and returned as zeros, so the test goes on.
        if (p.size() != 4) {
            ADD_FAILURE() << "texel (" << x << ", " << y << ") lies outside the " << u.width << " x " << u.height
                          << " picture";
            return {};
        }
        return {p[0], p[1], p[2], p[3]};
    }

    void LoadPalette(const std::vector<uint8_t>& palette) {
        mPalette = palette;
        Timg(0, 2, 1, mPalette.data());
        // Word 256 is where the palette half of texture memory starts. The 256 entries fill two
        // banks of 128 entries, 256 bytes each.
        Tile(7, 0, 2, 0, 256);
        mGfx->GfxDpLoadTlut(7, 255);
        PaletteLookup(true);
    }

    std::vector<uint8_t> mImage;
    std::vector<uint8_t> mPalette;
};

TEST_F(TextureDecoder, Rgba16ExpandsFiveBitChannelsAndOneBitAlpha) {
    // The values are big-endian 16-bit texels. 0xF801 is red 31 with alpha 1, 0x07C0 is green 31
    // with alpha 0, and 0x0842 has 1 in each colour, which becomes 1 * 255 / 31 = 8.
    const auto& u = Decode({0xF8, 0x01, 0x07, 0xC0, 0x08, 0x42, 0xFF, 0xFF}, 0, 2, 4);
    ASSERT_EQ(u.width, 4u);
    ASSERT_EQ(u.height, 2u);
    EXPECT_EQ(At(u, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(At(u, 1), (Texel{0, 255, 0, 0}));
    EXPECT_EQ(At(u, 2), (Texel{8, 8, 8, 0}));
    EXPECT_EQ(At(u, 3), (Texel{255, 255, 255, 255}));
}

TEST_F(TextureDecoder, Rgba32TakesTheBytesAsTheyAre) {
    const auto& u = Decode({1, 2, 3, 4, 250, 251, 252, 253}, 0, 3, 2);
    ASSERT_EQ(u.width, 2u);
    EXPECT_EQ(At(u, 0), (Texel{1, 2, 3, 4}));
    EXPECT_EQ(At(u, 1), (Texel{250, 251, 252, 253}));
}

TEST_F(TextureDecoder, IntensityAlphaFormats) {
    // IA4: the high nibble first; intensity in three bits, alpha in one.
    const auto& ia4 = Decode({0xFE, 0x31}, 3, 0, 16);
    // Nibble 0xF is intensity 7 and alpha 1. Three bits are scaled by 36, so full intensity is 7 *
    // 36 = 252 and not 255; nibble 3 is intensity 1, giving 36.
    EXPECT_EQ(At(ia4, 0), (Texel{252, 252, 252, 255}));
    EXPECT_EQ(At(ia4, 1), (Texel{252, 252, 252, 0}));
    EXPECT_EQ(At(ia4, 2), (Texel{36, 36, 36, 255}));
    EXPECT_EQ(At(ia4, 3), (Texel{0, 0, 0, 255}));

    // The high nibble is intensity and the low one alpha, each times 17: 0x1F gives 17 and 255,
    // 0x88 gives 136 for both.
    const auto& ia8 = Decode({0xF0, 0x1F, 0x88, 0x00, 0, 0, 0, 0}, 3, 1, 8);
    EXPECT_EQ(At(ia8, 0), (Texel{255, 255, 255, 0}));
    EXPECT_EQ(At(ia8, 1), (Texel{17, 17, 17, 255}));
    EXPECT_EQ(At(ia8, 2), (Texel{136, 136, 136, 136}));

    const auto& ia16 = Decode({0x80, 0x40, 0xFF, 0x00, 0, 0, 0, 0}, 3, 2, 4);
    EXPECT_EQ(At(ia16, 0), (Texel{0x80, 0x80, 0x80, 0x40}));
    EXPECT_EQ(At(ia16, 1), (Texel{255, 255, 255, 0}));
}

TEST_F(TextureDecoder, IntensityFormats) {
    const auto& i4 = Decode({0x5F}, 4, 0, 16);
    // The nibble times 17 goes to all four channels, alpha included: 5 * 17 = 85.
    EXPECT_EQ(At(i4, 0), (Texel{85, 85, 85, 85}));
    EXPECT_EQ(At(i4, 1), (Texel{255, 255, 255, 255}));

    const auto& i8 = Decode({0x00, 0x7F, 0xFF, 0x10, 0, 0, 0, 0}, 4, 1, 8);
    EXPECT_EQ(At(i8, 1), (Texel{0x7F, 0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(At(i8, 2), (Texel{255, 255, 255, 255}));
}

TEST_F(TextureDecoder, Ci4WithoutPaletteLookupShowsTheRawIndex) {
    // Palette 3, nibble 5: the index 0x35 in every channel.
    PaletteLookup(false);
    const auto& u = Decode({0x5A}, 2, 0, 16, 3);
    EXPECT_EQ(At(u, 0), (Texel{0x35, 0x35, 0x35, 0x35}));
    EXPECT_EQ(At(u, 1), (Texel{0x3A, 0x3A, 0x3A, 0x3A}));
}

TEST_F(TextureDecoder, Ci4ReadsTheTileSixteenEntryPalette) {
    std::vector<uint8_t> palette(512, 0);
    // Palette 9 lives in bank 1 at byte 32; entry 2 is pure blue, opaque.
    palette[256 + 32 + 4] = 0x00;
    // The entry reads 0x003F, blue 31 with alpha 1. Palette 9 is the second in bank 1 (9 - 8 = 1),
    // hence 16 entries or 32 bytes in, and entry 2 adds 4 bytes.
    palette[256 + 32 + 5] = 0x3F;
    LoadPalette(palette);
    // The nibbles are 2 and 0, so the second texel reads entry 0, which is all zero and decodes to
    // transparent black.
    const auto& u = Decode({0x20}, 2, 0, 16, 9);
    EXPECT_EQ(At(u, 0), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(At(u, 1), (Texel{0, 0, 0, 0}));
}

TEST_F(TextureDecoder, Ci8IndexesBothBanks) {
    std::vector<uint8_t> palette(512, 0);
    palette[2 * 3] = 0xF8; // entry 3: red
    palette[2 * 3 + 1] = 0x01;
    // Index 130 is 128 + 2, entry 2 of the second bank, so it lies 4 bytes after byte 256.
    palette[256 + 2 * 2] = 0x07; // entry 130: green
    palette[256 + 2 * 2 + 1] = 0xC1;
    LoadPalette(palette);
    const auto& u = Decode({3, 130, 0, 0, 0, 0, 0, 0}, 2, 1, 8);
    EXPECT_EQ(At(u, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(At(u, 1), (Texel{0, 255, 0, 255}));

    // Bank 1 loaded below word 256 is read where it lies, not after bank 0.
    std::vector<uint8_t> upper(256, 0);
    upper[2 * 2 + 1] = 0x3F; // entry 130: blue
    Timg(0, 2, 1, upper.data());
    Tile(7, 0, 2, 0, 128);
    // Only 128 entries are loaded this time, so bank 0 from LoadPalette stays in use: index 3 is
    // still red while index 130 turns blue.
    mGfx->GfxDpLoadTlut(7, 127);
    const auto& v = Decode({3, 130, 0, 0, 0, 0, 0, 0}, 2, 1, 8);
    EXPECT_EQ(At(v, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(At(v, 1), (Texel{0, 0, 255, 255}));
}

TEST_F(TextureDecoder, MissingPalettesWarnAndUploadNothing) {
    Fakes::LogCapture log;
    PaletteLookup(true);
    // Palettes 8 to 15 live in bank 1, so palette 9 is reported as slot 1. An 8-bit index can
    // reach both banks, which is why the CI8 message below names the two pointers.
    Decode({0x12}, 2, 0, 16, 9);
    EXPECT_TRUE(log.Contains("[warning] CI4: null palette slot 1 for palIdx=9"));
    EXPECT_TRUE(mApi.mUploads.empty());
    Decode({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 8);
    EXPECT_TRUE(log.Contains("[warning] CI8: null palette (pal0=0x0, pal1=0x0)"));
    EXPECT_TRUE(mApi.mUploads.empty());
}

TEST_F(TextureDecoder, EveryDecoderNamesItselfForANullAddress) {
    using Decoder = void (Rastra::Interpreter::*)(int, bool);
    // The decoders are called directly through member pointers, past ImportTexture and its own
    // check for empty slots, to reach the null check inside each one.
    const std::pair<Decoder, const char*> decoders[] = {
        {&Rastra::Interpreter::ImportTextureRgba16, "ImportTextureRgba16"},
        {&Rastra::Interpreter::ImportTextureRgba32, "ImportTextureRgba32"},
        {&Rastra::Interpreter::ImportTextureIA4, "ImportTextureIA4"},
        {&Rastra::Interpreter::ImportTextureIA8, "ImportTextureIA8"},
        {&Rastra::Interpreter::ImportTextureIA16, "ImportTextureIA16"},
        {&Rastra::Interpreter::ImportTextureI4, "ImportTextureI4"},
        {&Rastra::Interpreter::ImportTextureI8, "ImportTextureI8"},
        {&Rastra::Interpreter::ImportTextureCi4, "ImportTextureCi4"},
        {&Rastra::Interpreter::ImportTextureCi8, "ImportTextureCi8"},
        {&Rastra::Interpreter::ImportTextureImg, "ImportTextureImg"},
        {&Rastra::Interpreter::ImportTextureRaw, "ImportTextureRaw"},
    };
    Tile(5, 0, 2, 2, 0);
    for (const auto& [decoder, name] : decoders) {
        Fakes::LogCapture log;
        (mGfx.get()->*decoder)(5, false);
        // Comparing the whole text shows that a decoder logs this one line and nothing else.
        EXPECT_EQ(log.Text(), fmt::format("[error] {}: null texture address for tile 5\n", name));
    }
    EXPECT_TRUE(mApi.mUploads.empty());
}

TEST_F(TextureDecoder, ZeroLineUploadsAnEmptyPicture) {
    // The address has to be non-null to get past the null check tested above, so that the zero
    // line alone decides the outcome.
    Zdp().loaded_texture[0].addr = reinterpret_cast<const uint8_t*>(&mGfx); // read nothing from it
    Zdp().loaded_texture[0].raw_addr = Zdp().loaded_texture[0].addr;
    Tile(0, 0, 2, 0, 0);
    mGfx->ImportTextureRgba16(0, false);
    EXPECT_THAT(mApi.Calls("UploadTexture"), ElementsAre("UploadTexture(0, 0)"));
}

// Extent rule: a 16-bit texture under a tile of another size.
TEST_F(TextureDecoder, PictureIsCroppedToTheTileUnlessTheTileRepeatsIt) {
    struct Row {
        uint32_t texW, texH;
        uint32_t tileW, tileH;
        uint32_t cms, masks, cmt, maskt;
        uint32_t upW, upH;
    };
    // A wrap mode of 2 clamps and 0 repeats; a mask of n repeats after 2^n texels, so 5 means 32.
    // In the second row the repeat of 32 is longer than the 16-texel tile and the picture stays
    // whole, while in the last row maskt 4 repeats after 16 rows and the rest is cropped.
    const Row rows[] = {
        {32, 32, 16, 16, 2, 0, 2, 0, 16, 16}, // four times the tile: wide, and clamped
        {32, 32, 16, 16, 0, 5, 0, 5, 32, 32}, // wraps with masks 5
        {34, 32, 32, 32, 0, 4, 2, 0, 32, 32}, // 1.06 times the tile, not wide: cropped
        {64, 32, 32, 32, 0, 4, 2, 0, 64, 32}, // twice the tile, wide, not clamped
        {32, 32, 32, 16, 2, 0, 0, 4, 32, 16}, // the mask crops what it repeats
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> image(row.texW * row.texH * 2, 0x11);
        mImage = image;
        Timg(0, 2, row.texW, mImage.data());
        Tile(7, 0, 2, 0, 0);
        mGfx->GfxDpLoadBlock(7, 0, 0, row.texW * row.texH - 1, 0);
        // The line is in whole 8-byte words: a row of 34 texels is 68 bytes and gives 8 words, 64
        // bytes.
        Tile(0, 0, 2, row.texW * 2 / 8, 0, 0, row.cms, row.masks, row.cmt, row.maskt);
        TileTexels(0, row.tileW, row.tileH);
        mApi.mUploads.clear();
        mGfx->ImportTexture(0, 0, false);
        EXPECT_EQ(LastUpload().width, row.upW) << row.texW << "x" << row.texH;
        EXPECT_EQ(LastUpload().height, row.upH) << row.texW << "x" << row.texH;
    }
}

TEST_F(TextureDecoder, CroppedRowsStartOneSourceLineApart) {
    // 32 x 32 texels block-loaded with an image width of 1, so the slot knows no line: the tile's line counts.
    std::vector<uint8_t> image(32 * 32 * 2);
    for (uint32_t y = 0; y < 32; y++) {
        for (uint32_t x = 0; x < 32; x++) {
            image[(y * 32 + x) * 2] = static_cast<uint8_t>(y << 3); // red = row
            image[(y * 32 + x) * 2 + 1] = 1;
        }
    }
    mImage = image;
    Timg(0, 2, 1, mImage.data());
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 1023, 0);
    // Eight words are 64 bytes, 32 texels, while the tile shows 16. Rows must advance by the
    // source line and not by the cropped width.
    Tile(0, 0, 2, 8, 0); // clamped, 64-byte line
    TileTexels(0, 16, 16);
    mGfx->ImportTexture(0, 0, false);
    const auto& u = LastUpload();
    ASSERT_EQ(u.width, 16u);
    ASSERT_EQ(u.height, 16u);
    for (uint32_t y = 0; y < 16; y++) {
        // Red is the row number scaled from five bits, so row 3 reads 3 * 255 / 31 = 24. Stepping
        // by 16 texels instead would show source row 1 in output row 2.
        EXPECT_EQ(At(u, 0, y)[0], (y & 31) * 255 / 31) << y;
    }
}

TEST_F(TextureDecoder, FilteredPicturesBleedIntoTransparentNeighbours) {
    std::vector<uint8_t> image(4 * 3 * 2, 0);
    image[(1 * 4 + 1) * 2] = 0xF8; // the middle of the left 3 x 3: opaque red
    image[(1 * 4 + 1) * 2 + 1] = 0x01;
    Filtered(true);
    const auto& u = Decode(image, 0, 2, 4);
    ASSERT_EQ(u.width, 4u);
    for (uint32_t y = 0; y < 3; y++) {
        for (uint32_t x = 0; x < 3; x++) {
            // The eight texels around the red one take its colour but keep alpha 0, so filtering
            // across the edge does not mix in black.
            EXPECT_EQ(At(u, x, y), (x == 1 && y == 1 ? Texel{255, 0, 0, 255} : Texel{255, 0, 0, 0})) << x << "," << y;
        }
    }
    EXPECT_EQ(At(u, 3, 0), (Texel{0, 0, 0, 0})); // two steps away

    Fakes::ScopedEnv off("PORT_NO_ALPHA_BLEED", std::string("1"));
    // The content must differ from the first picture, or the cache would hit and nothing would be
    // decoded under the new setting.
    image[(2 * 4 + 3) * 2 + 1] = 1; // another picture: one more opaque (black) texel, away from the red one
    const auto& plain = Decode(image, 0, 2, 4);
    EXPECT_EQ(At(plain, 0, 1), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(At(plain, 2, 1), (Texel{0, 0, 0, 0}));
}

TEST(BleedTransparentTexels, AveragesOnlyOpaqueNeighboursAndSkipsHugePictures) {
    std::vector<uint8_t> px = {10, 20, 30, 255, 0, 0, 0, 0, 30, 40, 50, 255};
    // The middle texel is transparent between two opaque ones and takes their average, (10 + 30) /
    // 2 = 20 for red, with its alpha left at 0.
    Rastra::BleedTransparentTexels(px.data(), 3, 1);
    EXPECT_THAT(px, ElementsAre(10, 20, 30, 255, 20, 30, 40, 0, 30, 40, 50, 255));

    // 1025 x 1024 is 1,049,600 texels, just over the limit. Texel 0 is opaque with red 200, so a
    // bleed would show in big[4], the red of its neighbour.
    std::vector<uint8_t> big(1025 * 1024 * 4, 0);
    big[3] = 255;
    big[0] = 200;
    Rastra::BleedTransparentTexels(big.data(), 1025, 1024);
    EXPECT_EQ(big[4], 0); // over 1,048,576 texels: untouched
}

TEST_F(TextureDecoder, PictureLargerThanTheUploadBufferIsRefused) {
    Fakes::LogCapture log;
    // 128 x 64 8-bit texels: twice what a 64 x 64 buffer holds.
    const std::vector<uint8_t> image(128 * 64, 0x44);
    // Decoded texels take 4 bytes each: 128 x 64 x 4 is 32768 bytes against the 16384 of the
    // buffer.
    Decode(image, 4, 1, 128);
    EXPECT_TRUE(mApi.mUploads.empty());
    EXPECT_TRUE(log.Contains(
        "[error] ImportTextureI8: 128x64 picture of tile 0 does not fit the 16384-byte upload buffer; not uploaded"));
}

TEST_F(TextureDecoder, ResourceImageShorterThanTheLoadIsCut) {
    Fakes::LogCapture log;
    // The image holds 32 x 16 texels of 2 bytes, 1024 bytes, which is 16 rows of 64 bytes.
    auto texture = MakeTexture("tex/short", std::vector<uint8_t>(1024, 0x99), 32, 16);
    ResourceTimg(0, 2, 32, texture);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 0); // claims 4096 bytes
    // Masks 5 and 6 repeat after 32 and 64 texels, the full tile size, so the height of 16 below
    // comes from the missing bytes and not from cropping.
    Tile(0, 0, 2, 8, 0, 0, 0, 5, 0, 6);
    TileTexels(0, 32, 64);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(LastUpload().width, 32u);
    EXPECT_EQ(LastUpload().height, 16u);
    EXPECT_TRUE(log.Contains("[warning] ImportTextureRgba16: tile 0 reads 64 rows of 64 bytes but only 1024 bytes are "
                             "loaded; cut to 16 rows"));
}

TEST_F(TextureDecoder, UploadBufferIsTakenAtTheFirstDecode) {
    EXPECT_EQ(mGfx->mTexturing.mTexUploadBuffer, nullptr);
    // The size is set before the buffer exists, so a null pointer beside a non-zero size is the
    // normal state until something is decoded.
    EXPECT_EQ(mGfx->mTexturing.mTexUploadBufferSize, 64u * 64u * 4u);
    Decode({0xF8, 0x01, 0x07, 0xC0}, 0, 2, 4);
    EXPECT_NE(mGfx->mTexturing.mTexUploadBuffer, nullptr);
    // Destroy must also reset the pointer, not just release the memory behind it.
    mGfx->Destroy();
    EXPECT_EQ(mGfx->mTexturing.mTexUploadBuffer, nullptr);
}

TEST_F(TextureDecoder, UploadTimeIsCountedWhileRenderTimingIsTraced) {
    Fakes::ScopedEnv timing("PORT_TRACE_RENDER_TIMING", std::string("1"));
    // The counters are global and outlive a single test, so they are zeroed before the one decode
    // that is to be counted.
    Rastra::gRunFlags.uploadTiming = {};
    Decode({0xF8, 0x01, 0x07, 0xC0}, 0, 2, 4);
    EXPECT_EQ(Rastra::gRunFlags.uploadTiming.calls, 1u);
}

} // namespace
