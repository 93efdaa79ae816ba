/*
 * Checks when ImportTexture decodes and uploads a new picture and when it reuses a cached one. A
 * typical test sets an image source and a load tile, loads a block, points a drawing tile at the
 * loaded words and imports; the fake backend in mApi records what was created, bound and uploaded.
 * The tests then compare those records with the cache's map and keys and with the log text. An
 * import works from the slot and tile state left by the calls before it, so a test changes a case
 * by loading or setting the tile again first.
 */
#include "TextureFixture.h"

#include "rastra/interpreter/TextureCacheNode.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

class TextureCache : public TextureTest {
protected:
    // Block-loads a texture of `width` x `height` texels at TMEM word `tmem` and points tile 0 at it.
    void Load(const std::vector<uint8_t>& image, uint32_t fmt, uint32_t siz, uint32_t width, uint32_t height,
              uint32_t tmem = 0, uint32_t palette = 0) {
        // Sizes 0 to 3 mean 4, 8, 16 and 32 bits a texel, so a row of 8 texels takes 4, 8, 16 or
        // 32 bytes. Size 0 needs its own branch because siz - 1 would wrap to a huge unsigned
        // shift count.
        const uint32_t lineBytes = siz == 0 ? width / 2 : width << (siz - 1);
        Timg(fmt, siz, width, image.data());
        Tile(7, fmt, siz, 0, tmem);
        const uint32_t texels = width * height;
        // The load takes the index of the last texel, not a count: 8 x 8 texels end at 63. Tile 7
        // serves the load, and tile 0 then describes the same words for drawing.
        mGfx->GfxDpLoadBlock(7, 0, 0, texels - 1, 0);
        // A tile's line is counted in 8-byte words, so a row of eight 16-bit texels, 16 bytes, is
        // a line of 2.
        Tile(0, static_cast<uint8_t>(fmt), siz, lineBytes / 8, tmem, palette);
        TileTexels(0, width, height);
    }

    // Both counters read the backend's running record, so they are totals since the test began or
    // since the last mApi.Clear, not per import.
    size_t NewTextures() const { return mApi.Calls("NewTexture").size(); }
    size_t Uploads() const { return mApi.mUploads.size(); }
};

TEST_F(TextureCache, SameBytesLoadedTwiceShareOneTexture) {
    const std::vector<uint8_t> a(8 * 8 * 2, 0x11);
    // A second vector gives the second load another source address with equal content.
    const std::vector<uint8_t> b = a;
    Load(a, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    Load(b, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    // Each load made its own copy: the entry is keyed by content and decoding, not by where the bytes are.
    ASSERT_THAT(mGfx->mTexturing.mTextureCache.map, SizeIs(1));
    EXPECT_EQ(mGfx->mTexturing.mTextureCache.map.begin()->first.texture_addr, nullptr);
    EXPECT_NE(mGfx->mTexturing.mTextureCache.map.begin()->first.decode_hash, 0u);
    EXPECT_EQ(NewTextures(), 1u);
    EXPECT_EQ(Uploads(), 1u);
    // A cache hit still binds its texture, which is why two imports give two selects of id 1 but
    // one upload.
    EXPECT_THAT(mApi.Calls("SelectTexture"), ElementsAre("SelectTexture(0, 1)", "SelectTexture(0, 1)"));
    // The sampler state is sent for a new texture only.
    EXPECT_THAT(mApi.Calls("SetSamplerParameters"), ElementsAre("SetSamplerParameters(0, false, 0, 0)"));

    // Other corners decode another picture.
    mGfx->GfxDpSetTileSize(0, 0, 0, 7 * 4, 3 * 4);
    // The corners are inclusive and in quarter texels, so the tile is now 8 x 4. Nothing was
    // loaded again: the bytes are the same and the miss comes from the decoding part of the key.
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(NewTextures(), 2u);
    EXPECT_EQ(Uploads(), 2u);
}

TEST_F(TextureCache, ChangedBytesGetANewTexture) {
    std::vector<uint8_t> a(8 * 8 * 2, 0x11);
    Load(a, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    // The same vector is edited in place, so the source address stays as it was and the content
    // alone tells the two textures apart.
    a[5] = 0x12;
    Load(a, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(NewTextures(), 2u);
}

// A texture loaded again from the same place is a new one when any of its bytes changed, and the first one again
// when they are back as they were.
TEST_F(TextureCache, BytesChangedAnywhereAtTheSameSourceMakeANewTexture) {
    std::vector<uint8_t> image(8 * 8 * 2, 0x11);
    Load(image, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    ASSERT_EQ(NewTextures(), 1u);
    size_t textures = 1;
    // The first byte, one inside and the last (127) are tried, so a content hash that skipped the
    // middle or the tail of the image would fail here.
    for (const size_t at : {size_t{0}, size_t{77}, image.size() - 1}) {
        image[at] ^= 0xFF;
        Load(image, 0, 2, 8, 8);
        mGfx->ImportTexture(0, 0, false);
        // The expected count goes from 1 to 2, 3 and 4, since each of the three flips gives
        // content not seen before.
        EXPECT_EQ(NewTextures(), ++textures) << "byte " << at << " changed";
        image[at] ^= 0xFF;
        Load(image, 0, 2, 8, 8);
        // The flip is undone, so this import must find the very first entry, which is still in the
        // cache beside the changed ones.
        mGfx->ImportTexture(0, 0, false);
        EXPECT_EQ(NewTextures(), textures) << "byte " << at << " back";
    }
}

// A resource image takes the other kind of key: its address is set and the decode hash stays 0,
// the reverse of the copied loads above. Since the address stands for the content, the entry has
// to be dropped by an explicit command.
TEST_F(TextureCache, ResourceImageIsKeyedByAddressUntilInvalidated) {
    auto texture = MakeTexture("tex/box", std::vector<uint8_t>(8 * 8 * 2, 0x42), 8, 8);
    ResourceTimg(0, 2, 8, texture);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 63, 0);
    Tile(0, 0, 2, 2, 0);
    TileTexels(0, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    // The second import must be a hit, so the upload count below stays at 1.
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(Uploads(), 1u);
    ASSERT_NE(mGfx->mDraw.mRenderingState.mTextures[0], nullptr);
    ASSERT_THAT(mGfx->mTexturing.mTextureCache.map, SizeIs(1));
    EXPECT_EQ(mGfx->mTexturing.mTextureCache.map.begin()->first.texture_addr, texture->Image());
    EXPECT_EQ(mGfx->mTexturing.mTextureCache.map.begin()->first.decode_hash, 0u);

    TexList dl;
    // The opcode 0x34 sits in the top byte of the first 32-bit word, and the second word carries
    // the image address whose entry is to go.
    dl.Add(uint64_t{0x34} << 24, reinterpret_cast<uintptr_t>(texture->Image())).End();
    Run(dl);
    EXPECT_THAT(mGfx->mTexturing.mTextureCache.map, IsEmpty());
    // The unit must let go of the node together with the map, or it would point at an erased
    // entry.
    EXPECT_EQ(mGfx->mDraw.mRenderingState.mTextures[0], nullptr);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(Uploads(), 2u);
    EXPECT_EQ(NewTextures(), 1u); // the deleted entry's texture is recycled
}

// Three imports of the same index bytes must give three textures: palette 1, palette 2, then
// palette 2 with one byte changed.
TEST_F(TextureCache, Ci4PaletteNumberAndPaletteContentAreInTheKey) {
    const std::vector<uint8_t> indices(8 * 4 / 2, 0x12);
    std::vector<uint8_t> palette(512);
    std::iota(palette.begin(), palette.end(), 0);
    PaletteLookup(true);
    Timg(0, 2, 1, palette.data());
    // The palette goes to word 256, the upper half of texture memory, so the index loads at word 0
    // leave it alone. The last index 255 loads 256 two-byte entries, the whole 512 bytes.
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);

    Load(indices, 2, 0, 8, 4, 0, 1);
    mGfx->ImportTexture(0, 0, false);
    Load(indices, 2, 0, 8, 4, 0, 2);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(NewTextures(), 2u);

    // The same palette number with other colours.
    std::vector<uint8_t> other = palette;
    // Byte 64 belongs to entry 32, the first of palette 2 (entries 32 to 47). The image holds just
    // the nibbles 1 and 2, which read entries 33 and 34, so a change in an entry the picture does
    // not use still makes a new key.
    other[64] ^= 0xFF;
    Timg(0, 2, 1, other.data());
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);
    Load(indices, 2, 0, 8, 4, 0, 2);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(NewTextures(), 3u);
}

// Calls the lookup directly with keys that differ in the content hash alone, which fills the cache
// without decoding. A lookup that returns false has also inserted the key and bound a texture for
// it.
TEST_F(TextureCache, TheEntryAfterTheLimitDropsTheLeastRecentlyUsed) {
    auto key = [](uint64_t n) {
        Rastra::TextureCacheKey k;
        k.content_hash = n;
        return k;
    };
    EXPECT_FALSE(mGfx->TextureCacheLookup(1, key(0)));
    // Keys 0 and 1 go to unit 1 and the rest to unit 0, so unit 1 is still showing key 1 when that
    // entry is dropped.
    EXPECT_FALSE(mGfx->TextureCacheLookup(1, key(1)));
    for (uint64_t n = 2; n < Rastra::kTextureCacheCapacity; n++) {
        EXPECT_FALSE(mGfx->TextureCacheLookup(0, key(n)));
    }
    EXPECT_EQ(NewTextures(), Rastra::kTextureCacheCapacity);
    ASSERT_NE(mGfx->mDraw.mRenderingState.mTextures[1], nullptr);

    EXPECT_TRUE(mGfx->TextureCacheLookup(0, key(0))); // key 1 is now the least recently used
    mApi.Clear();
    EXPECT_FALSE(mGfx->TextureCacheLookup(0, key(Rastra::kTextureCacheCapacity)));
    // Key 1 was the second one inserted and holds texture id 2. The new key takes that id over, so
    // the log has no NewTexture call.
    EXPECT_THAT(mApi.mLog, ElementsAre("SelectTexture(0, 2)", "SetSamplerParameters(0, false, 0, 0)"));
    EXPECT_EQ(mGfx->mDraw.mRenderingState.mTextures[1], nullptr); // unit 1 showed the dropped texture
    EXPECT_THAT(mGfx->mTexturing.mTextureCache.map, SizeIs(Rastra::kTextureCacheCapacity));
    EXPECT_TRUE(mGfx->TextureCacheLookup(0, key(0)));
    // Key 1 is asked for last because a miss inserts the key and would push out another entry.
    EXPECT_FALSE(mGfx->TextureCacheLookup(0, key(1)));
}

// Tile 0 at word 256 reads slot 1, while the load filled slot 0. The fallback warning comes with
// both imports, although the second is a cache hit and uploads nothing.
TEST_F(TextureCache, EmptySlotFallsBackToTheOtherWithAWarningEachTime) {
    Fakes::LogCapture log;
    const std::vector<uint8_t> image(8 * 8 * 2, 0x55);
    Load(image, 0, 2, 8, 8);
    Tile(0, 0, 2, 2, 256); // slot 1, never loaded
    mGfx->ImportTexture(0, 0, false);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(log.Count("[warning] ImportTexture: tile 0 TMEM slot 1 empty, falling back to slot 0"), 2u);
    ASSERT_EQ(Uploads(), 1u);
    EXPECT_EQ(LastUpload().width, 8u);
    EXPECT_EQ(LastUpload().height, 8u);

    // With slot 0 emptied as well there is nothing to fall back to, so the import warns and leaves
    // the upload count alone.
    Zdp().loaded_texture[0] = {};
    log.Clear();
    mGfx->ImportTexture(0, 0, false);
    EXPECT_TRUE(log.Contains("[warning] ImportTexture: null texture address for tile 0 (both TMEM slots empty)"));
    EXPECT_EQ(Uploads(), 1u);
}

// A tile drawn every frame from a source that cannot be read says so once per address; the repeats are counted,
// and each power of ten of them from a thousand on is said once.
TEST_F(TextureCache, AnUnreadableSourceIsSaidOncePerAddress) {
    Fakes::LogCapture log;
    // The tile is set but nothing has been loaded, so both slots are empty from the start.
    Tile(0, 0, 2, 2, 0);
    for (int i = 0; i < 3; i++) {
        mGfx->ImportTexture(0, 0, false);
    }
    EXPECT_EQ(log.Count("null texture address for tile 0"), 1u) << log.Text();
    // Three imports give one message and two counted repeats.
    EXPECT_EQ(mGfx->mTexturing.mImportWarningRepeats, 2u);

    const auto* unlifted = reinterpret_cast<const uint8_t*>(uintptr_t{0x80400000});
    Zdp().loaded_texture[0].addr = unlifted;
    for (int i = 0; i < 3; i++) {
        mGfx->ImportTexture(0, 0, false);
    }
    EXPECT_EQ(log.Count("tile 0 names 0x80400000, which is no host address"), 1u) << log.Text();
    EXPECT_EQ(log.Count("null texture address for tile 0"), 2u) << "a new address is said again";
    // Each import now has two things to say, the unusable address and the empty slots. Three
    // imports make six messages, of which two are printed and four counted, on top of the earlier
    // 2.
    EXPECT_EQ(mGfx->mTexturing.mImportWarningRepeats, 6u);

    // Each further import adds 2 repeats, so going from 6 to 10000 takes 4997 rounds. The bound of
    // 20000 ends the loop if the counter stops growing.
    for (int i = 0; i < 20000 && mGfx->mTexturing.mImportWarningRepeats < 10000; i++) {
        mGfx->ImportTexture(0, 0, false);
    }
    ASSERT_EQ(mGfx->mTexturing.mImportWarningRepeats, 10000u);
    EXPECT_EQ(log.Count("repeats of warnings already given"), 2u) << "at 1000 and 10000";
    EXPECT_TRUE(log.Contains("ImportTexture: 10000 repeats of warnings already given about texture sources"));
    EXPECT_EQ(Uploads(), 0u);
}

TEST_F(TextureCache, SlotWhoseCopyWasReplacedIsNeverRead) {
    Fakes::LogCapture log;
    const std::vector<uint8_t> image(128, 0x55);
    Load(image, 0, 2, 8, 8, 256); // slot 1, a copy at TMEM byte 2048
    // A load from an unresolved address over TMEM 0-4095 forgets that copy and makes none.
    Timg(0, 2, 1, reinterpret_cast<const void*>(uintptr_t{0x80400000}));
    // The load starts at word 0 and covers 2048 texels of 2 bytes, 4096 bytes in all, so it runs
    // over the copy at byte 2048 that slot 1 still refers to.
    Tile(6, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(6, 0, 0, 2047, 0);
    mGfx->ImportTexture(0, 0, false);
    EXPECT_TRUE(log.Contains("[warning] ImportTexture: tile 0 points at texture memory that a later load replaced; "
                             "treated as empty"));
    EXPECT_TRUE(log.Contains("[warning] ImportTexture: null texture address for tile 0 (both TMEM slots empty)"));
    EXPECT_EQ(Uploads(), 0u);
}

// With palette lookup off, colour-indexed texels are shown as intensity: the key carries format 4
// and no palette addresses. Index 0x40 then appears in all four channels, even though a palette is
// loaded.
TEST_F(TextureCache, Ci8WithoutPaletteLookupDecodesAsIntensity) {
    std::vector<uint8_t> palette(512, 0);
    palette[2 * 0x40] = 0xF8; // entry 0x40: red, opaque
    palette[2 * 0x40 + 1] = 0x01;
    Timg(0, 2, 1, palette.data());
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);
    const std::vector<uint8_t> indices(8 * 2, 0x40);

    PaletteLookup(false);
    Load(indices, 2, 1, 8, 2);
    mGfx->ImportTexture(0, 0, false);
    ASSERT_THAT(mGfx->mTexturing.mTextureCache.map, SizeIs(1));
    const Rastra::TextureCacheKey& key = mGfx->mTexturing.mTextureCache.map.begin()->first;
    EXPECT_EQ(key.fmt, 4);
    EXPECT_EQ(key.palette_addrs[0], nullptr);
    EXPECT_EQ(key.palette_addrs[1], nullptr);
    EXPECT_THAT(LastUpload().Texels(0, 0), ElementsAre(0x40, 0x40, 0x40, 0x40));

    // The variable is set after the first import and must still take effect, with no new load in
    // between. The same index now goes through entry 0x40, whose value 0xF801 decodes to opaque
    // red.
    Fakes::ScopedEnv noRaw("PORT_NO_CI_RAW", std::string("1"));
    mGfx->ImportTexture(0, 0, false);
    EXPECT_THAT(LastUpload().Texels(0, 0), ElementsAre(255, 0, 0, 255));
}

TEST_F(TextureCache, TileInsideAnEarlierLoadReadsFromItsOffset) {
    const std::vector<uint8_t> image(4096, 0x21);
    Timg(0, 2, 1, image.data());
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 0);
    // Word 64 is byte 512, inside the 4096 bytes just loaded. Slot 1 must be filled from that
    // load, with 4096 - 512 = 3584 bytes left and a line of 4 words, 32 bytes.
    Tile(0, 0, 2, 4, 64);
    TileTexels(0, 16, 16);
    mGfx->ImportTexture(0, 0, false);
    const Rastra::LoadedTextureState& slot = Zdp().loaded_texture[1];
    // The check guards back() below, which is undefined on an empty container.
    ASSERT_FALSE(Rastra::gTextureMemory.regions.empty());
    // addr points into the kept copy and raw_addr into the caller's image; both must move by the
    // same 512 bytes.
    EXPECT_EQ(slot.addr, Rastra::gTextureMemory.regions.back().data.data() + 512);
    EXPECT_EQ(slot.raw_addr, image.data() + 512);
    EXPECT_EQ(slot.size_bytes, 3584u);
    EXPECT_EQ(slot.orig_size_bytes, 3584u);
    EXPECT_EQ(slot.line_size_bytes, 32u);
    EXPECT_EQ(slot.full_image_line_size_bytes, 32u);
    EXPECT_EQ(LastUpload().width, 16u);
}

TEST_F(TextureCache, UnsupportedFormatsLogOnceAndStayEmpty) {
    struct Row {
        uint32_t fmt, siz;
        const char* message;
    };
    const Row rows[] = {
        {0, 1, "[error] RGBA Texture that isn't 16 or 32 bit. Size = 1"},
        {1, 2, "[error] YUV Textures not supported"},
        {3, 3, "[error] IA Texture that isn't 4, 8, or 16 bit. Size = 3"},
        {4, 2, "[error] I Texture that isn't 4 or 8 bit. Size = 2"},
        {5, 2, "[error] Invalid texture format. Fmt = 5"},
    };
    const std::vector<uint8_t> image(256, 0x33);
    for (const Row& row : rows) {
        Fakes::LogCapture log;
        // The backend record is cleared for each row, so the expected count of one new texture
        // holds per format and not for the whole loop.
        mApi.Clear();
        Load(image, row.fmt, row.siz, 8, 4);
        mGfx->ImportTexture(0, 0, false);
        EXPECT_TRUE(log.Contains(row.message)) << row.message;
        EXPECT_EQ(NewTextures(), 1u);
        log.Clear();
        // The failed decode left its entry in the cache. This import hits it, so the decoder does
        // not run and the error is not repeated.
        mGfx->ImportTexture(0, 0, false);
        EXPECT_EQ(log.Text(), "") << row.message;
        EXPECT_EQ(Uploads(), 0u);
    }
}

TEST_F(TextureCache, FramebufferTextureBindsTheFramebufferItself) {
    const auto* console = reinterpret_cast<const uint8_t*>(uintptr_t{0x80200000});
    Timg(0, 2, 1, console);
    Tile(0, 0, 2, 4, 0);
    mGfx->GfxDpLoadBlock(0, 0, 0, 255, 0);
    // The framebuffer is registered under the same number that was given as the image address;
    // that match makes the import bind framebuffer 5 instead of decoding.
    mGfx->mTargets.mFbTextures[0x80200000] = 5;
    Zdp().textures_changed[0] = true;
    mGfx->ImportTexture(0, 0, false);
    // The whole log is compared, so creating or uploading a texture on the way would fail the
    // test.
    EXPECT_THAT(mApi.mLog, ElementsAre("SelectTextureFb(5)"));
    EXPECT_FALSE(Zdp().textures_changed[0]);
}

TEST_F(TextureCache, ClearRecyclesEveryTextureAndUnbindsTheUnits) {
    std::vector<uint8_t> image(128, 1);
    Load(image, 0, 2, 8, 8);
    mGfx->ImportTexture(0, 0, false);
    image[0] = 2;
    Load(image, 0, 2, 8, 8);
    // The second picture goes to unit 1, so the clear has two bound units to reset.
    mGfx->ImportTexture(1, 0, false);
    EXPECT_EQ(NewTextures(), 2u);

    gfx_texture_cache_clear();
    EXPECT_THAT(mGfx->mTexturing.mTextureCache.map, IsEmpty());
    EXPECT_THAT(mGfx->mTexturing.mTextureCache.lru, IsEmpty());
    EXPECT_THAT(mGfx->mTexturing.mTextureCache.free_texture_ids, SizeIs(2));
    for (Rastra::TextureCacheNode* unit : mGfx->mDraw.mRenderingState.mTextures) {
        EXPECT_EQ(unit, nullptr);
    }
    // The cleared cache misses here, but the backend is not asked for a new texture because one of
    // the two recycled ids is used.
    mGfx->ImportTexture(0, 0, false);
    EXPECT_EQ(NewTextures(), 2u);
}

TEST_F(TextureCache, TexturedTriangleImportsOnceWhileNothingChanges) {
    const std::vector<uint8_t> image(8 * 8 * 2, 0x77);
    mGfx->SpReset();
    Zdp().combine_mode = kTexelCombine;
    Load(image, 0, 2, 8, 8);
    for (int i = 0; i < 3; i++) {
        Rastra::LoadedVertex& v = Zsp().loaded_vertices[i];
        v = {};
        v.x = i == 1 ? 0.5f : 0.0f;
        v.y = i == 2 ? 0.5f : 0.0f;
        v.w = 1.0f;
        v.color = {255, 255, 255, 255};
        v.ortho = true;
        v.x_edge = NAN;
        // The call gets just the vertex index, so the position has to be stored before it.
        Rastra::SetPositionCodes(Zsp(), i);
    }
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->GfxSpTri1(0, 1, 2, false);
    // Triangles are held until a flush. Both fit one batch because no state changed between them,
    // which gives a single draw of 2 triangles.
    mGfx->Flush();
    EXPECT_EQ(Uploads(), 1u);
    EXPECT_THAT(mApi.Calls("SelectTexture("), ElementsAre("SelectTexture(0, 1)"));
    EXPECT_FALSE(Zdp().textures_changed[0]);
    EXPECT_THAT(mApi.mDrawTriangles, ElementsAre(2u));
}

} // namespace
