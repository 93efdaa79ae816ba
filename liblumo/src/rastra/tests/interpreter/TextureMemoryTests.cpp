/*
 * Exercises the texture loading commands and checks what they leave behind: tile descriptors,
 * loaded-texture slots, the regions of gTextureMemory and the two palette banks. A typical case
 * sets an image, then a tile, then issues a load, which reads from the image and writes at the
 * tile's tmem word. Word 0 belongs to slot 0 and other words to slot 1. Further cases cover word
 * arrays, whose bytes a load swaps back in its own copy, and the trace and dump output. Those who
 * set a hook or flag on the global gPortServices clear it again at the end.
 */
#include "TextureFixture.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <numeric>
#include <thread>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// The values wrap after 255, so a ramp longer than 256 bytes repeats. Two offsets that differ by a
// multiple of 256 hold the same bytes, which is why some tests compare source pointers as well.
std::vector<uint8_t> Ramp(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// Only the place and length of a region, so that ElementsAre can compare whole lists without the
// bytes.
struct RegionView {
    uint32_t start;
    uint32_t len;
    bool operator==(const RegionView&) const = default;
};

// Keeps the stored order. The expectations below rely on it: the newest load comes last, after
// what is left of the older ones.
std::vector<RegionView> Regions() {
    std::vector<RegionView> out;
    for (const auto& r : Rastra::gTextureMemory.regions) {
        out.push_back({r.start, r.len});
    }
    return out;
}

class TextureMemory : public TextureTest {};

TEST_F(TextureMemory, SetTileClampsOnlyAWrapWithoutMask) {
    struct Row {
        uint32_t mode, mask, stored;
    };
    // Mode 0 with mask 0 is stored as 2, while mode 0 with mask 5 stays 0. Modes 1 and 3 keep
    // their value even without a mask. Both axes get the same input, so each must follow the rule
    // by itself.
    for (const Row row : {Row{0, 0, 2}, Row{0, 5, 0}, Row{1, 0, 1}, Row{3, 0, 3}}) {
        TexList dl;
        dl.SetTile(3, 0, 2, 8, 0, 0, row.mode, row.mask, row.mode, row.mask).End();
        Run(dl);
        EXPECT_EQ(Zdp().texture_tile[3].cms, row.stored) << row.mode << "/" << row.mask;
        EXPECT_EQ(Zdp().texture_tile[3].cmt, row.stored) << row.mode << "/" << row.mask;
        EXPECT_EQ(Zdp().texture_tile[3].masks, row.mask);
    }
}

TEST_F(TextureMemory, TileAtWordZeroUsesSlotZeroAndEveryOtherWordSlotOne) {
    for (uint32_t tmem : {0u, 1u, 256u, 511u}) {
        TexList dl;
        dl.SetTile(1, 2, 1, 4, tmem, 7).End();
        // Cleared in each round, so the check below proves that this one command marks both slots
        // as changed, whichever slot the tile uses.
        Zdp().textures_changed[0] = Zdp().textures_changed[1] = false;
        Run(dl);
        const Rastra::TileState& t = Zdp().texture_tile[1];
        EXPECT_EQ(t.tmem_index, tmem == 0 ? 0 : 1) << tmem;
        EXPECT_EQ(t.tmem, tmem);
        // Four words of 8 bytes each.
        EXPECT_EQ(t.line_size_bytes, 32u);
        EXPECT_EQ(t.palette, 7);
        EXPECT_TRUE(Zdp().textures_changed[0] && Zdp().textures_changed[1]);
    }
}

TEST_F(TextureMemory, TileSizeStoresUndividedCorners) {
    TexList dl;
    // 124 and 252 are the last column and row of a 32 x 64 tile in quarter texels; they are
    // expected back as given, not as 31 and 63.
    dl.SetTileSize(2, 4, 8, 124, 252).End();
    Run(dl);
    const Rastra::TileState& t = Zdp().texture_tile[2];
    EXPECT_EQ(t.uls, 4.0f);
    EXPECT_EQ(t.ult, 8.0f);
    EXPECT_EQ(t.lrs, 124.0f);
    EXPECT_EQ(t.lrt, 252.0f);
    EXPECT_TRUE(Zdp().textures_changed[0] && Zdp().textures_changed[1]);
}

// The size is (lrs + 1) texels at the texel size, rounded up to whole bytes. The line length is
// the image width in bytes if that divides the load evenly: 32 texels of 2 bytes give 64, and 4096
// / 64 leaves no rest. Otherwise the whole load counts as one line, as with 48 texels, where 96
// does not divide 4096. A width of 1 also gives a single line.
TEST_F(TextureMemory, BlockLoadSizesAndLineLengths) {
    struct Row {
        uint32_t siz, lrs, width, size, line;
    };
    const std::vector<uint8_t> image = Ramp(4096);
    // Three 4-bit texels take two bytes.
    for (const Row row :
         {Row{0, 2, 16, 2, 2}, Row{2, 2047, 32, 4096, 64}, Row{2, 2047, 1, 4096, 4096}, Row{2, 2047, 48, 4096, 4096},
          Row{0, 255, 16, 128, 8}, Row{1, 255, 16, 256, 16}, Row{3, 15, 4, 64, 16}}) {
        TexList dl;
        dl.SetTimg(0, row.siz, row.width, image.data()).SetTile(7, 0, row.siz, 0, 0).LoadBlock(7, row.lrs).End();
        Run(dl);
        const Rastra::LoadedTextureState& s = Zdp().loaded_texture[0];
        EXPECT_EQ(s.orig_size_bytes, row.size) << row.siz << "/" << row.width;
        EXPECT_EQ(s.size_bytes, row.size);
        EXPECT_EQ(s.line_size_bytes, row.line) << row.siz << "/" << row.width;
        EXPECT_EQ(s.full_image_line_size_bytes, row.line);
        EXPECT_EQ(s.raw_addr, image.data());
        ASSERT_NE(s.addr, image.data()); // a private copy
        EXPECT_TRUE(std::equal(s.addr, s.addr + row.size, image.data()));
        EXPECT_TRUE(Zdp().textures_changed[0]);
    }
    // Each smaller load cut the bytes it covered out of the larger ones before it.
    EXPECT_THAT(Regions(), ElementsAre(RegionView{64, 192}, RegionView{256, 3840}, RegionView{0, 64}));
}

TEST_F(TextureMemory, TileLoadCopiesTheTileRowsPacked) {
    const std::vector<uint8_t> image = Ramp(64 * 2 * 8); // 64 x 8 16-bit texels
    TexList dl;
    // In whole texels the corners are (2, 1) and (9, 4), both inclusive: 8 texels of 2 bytes make
    // a 16-byte row, and 4 rows make 64 bytes.
    dl.SetTimg(0, 2, 64, image.data()).SetTile(7, 0, 2, 2, 0).LoadTile(7, 8, 4, 36, 16).End();
    Run(dl);
    const Rastra::LoadedTextureState& s = Zdp().loaded_texture[0];
    EXPECT_EQ(s.orig_size_bytes, 64u);
    EXPECT_EQ(s.size_bytes, 64u);
    EXPECT_EQ(s.line_size_bytes, 16u);
    EXPECT_EQ(s.full_image_line_size_bytes, 16u);
    // One row of 128 bytes plus two texels of 2 bytes gives 132.
    EXPECT_EQ(s.raw_addr, image.data() + 132);
    for (int row = 0; row < 4; row++) {
        // The source advances by the full image row of 128 bytes, the copy by only 16.
        EXPECT_TRUE(std::equal(s.addr + row * 16, s.addr + row * 16 + 16, image.data() + 132 + row * 128)) << row;
    }
    // The load also sets the tile's corners, still in quarter texels, although no SetTileSize was
    // sent.
    const Rastra::TileState& t = Zdp().texture_tile[7];
    EXPECT_EQ(t.uls, 8.0f);
    EXPECT_EQ(t.ult, 4.0f);
    EXPECT_EQ(t.lrs, 36.0f);
    EXPECT_EQ(t.lrt, 16.0f);
    EXPECT_THAT(Regions(), ElementsAre(RegionView{0, 64}));
}

TEST_F(TextureMemory, TileLoadWithInvertedCornersIsSkipped) {
    Fakes::LogCapture log;
    const std::vector<uint8_t> image = Ramp(256);
    TexList dl;
    // The left edge 16 lies beyond the right edge 4. The slot must stay as SetUp left it, with no
    // address and no size.
    dl.SetTimg(0, 2, 8, image.data()).SetTile(7, 0, 2, 2, 0).LoadTile(7, 16, 0, 4, 8).End();
    Run(dl);
    EXPECT_TRUE(log.Contains("[warning] G_LOADTILE: tile 7 has its lower-right corner (4, 8) before its upper-left "
                             "corner (16, 0); load skipped"));
    EXPECT_EQ(Zdp().loaded_texture[0].addr, nullptr);
    EXPECT_EQ(Zdp().loaded_texture[0].size_bytes, 0u);
    EXPECT_TRUE(Rastra::gTextureMemory.regions.empty());
}

TEST_F(TextureMemory, UnresolvedImageAddressMakesNoRegion) {
    const auto* console = reinterpret_cast<const uint8_t*>(uintptr_t{0x80123400});
    Timg(0, 2, 32, console);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 0);
    EXPECT_EQ(Zdp().loaded_texture[0].addr, console);
    EXPECT_TRUE(Rastra::gTextureMemory.regions.empty());
    // A tile load from it keeps the value and its offset; nothing is read.
    mGfx->GfxDpLoadTile(7, 4, 4, 8, 8);
    // Row 1 of a 32-texel, 16-bit image starts at byte 64, and column 1 adds 2 more.
    EXPECT_EQ(Zdp().loaded_texture[0].addr, console + 64 + 2);
    EXPECT_TRUE(Rastra::gTextureMemory.regions.empty());
}

TEST_F(TextureMemory, LaterLoadCutsOlderRegionsAroundIt) {
    const std::vector<uint8_t> first = Ramp(4096);
    const std::vector<uint8_t> second(1024, 0xEE);
    Timg(0, 2, 1, first.data());
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 0);
    Timg(0, 2, 1, second.data());
    // Word 128 is byte 1024, and 512 texels of 2 bytes reach up to byte 2047. The older load is
    // therefore split into a head of 1024 bytes and a tail that starts at 2048.
    Tile(6, 0, 2, 0, 128);
    mGfx->GfxDpLoadBlock(6, 0, 0, 511, 0);

    EXPECT_THAT(Regions(), ElementsAre(RegionView{0, 1024}, RegionView{2048, 2048}, RegionView{1024, 1024}));
    const auto& r = Rastra::gTextureMemory.regions;
    EXPECT_TRUE(std::equal(r[0].data.begin(), r[0].data.end(), first.begin()));
    EXPECT_TRUE(std::equal(r[1].data.begin(), r[1].data.end(), first.begin() + 2048));
    // The tail's source pointer moves along with its start. Since the ramp repeats every 256
    // bytes, this check is what pins the offset.
    EXPECT_EQ(r[1].raw, first.data() + 2048);
    EXPECT_EQ(r[2].data, second);
}

TEST_F(TextureMemory, CopyRepointsSlotsIntoTheCopy) {
    const std::vector<uint8_t> image = Ramp(512);
    Timg(0, 2, 1, image.data());
    Tile(7, 0, 2, 0, 64);
    mGfx->GfxDpLoadBlock(7, 0, 0, 255, 0);
    Rastra::LoadedTextureState& slot = Zdp().loaded_texture[1];
    // Moved into the middle of the region, to show that the copy keeps a slot's offset and doesn't
    // reset it to the region's start.
    slot.addr += 100;
    const uint8_t* outside = image.data();
    // Points into no region, so CopyTmem has to leave it alone.
    Zdp().loaded_texture[0].addr = outside;

    // Changes the slots as well as copying: afterwards a slot that pointed into the old regions
    // points into `copy`, which must therefore outlive any use of that slot.
    const Rastra::TmemRegionList copy = Rastra::CopyTmem(Rastra::gTextureMemory.regions, Zdp());
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_NE(copy[0].data.data(), Rastra::gTextureMemory.regions[0].data.data());
    EXPECT_EQ(slot.addr, copy[0].data.data() + 100);
    EXPECT_EQ(Zdp().loaded_texture[0].addr, outside);
}

TEST_F(TextureMemory, LoadsOverFourMebibytesKeepNoCopyButForgetTheirBytes) {
    const std::vector<uint8_t> small = Ramp(64);
    Timg(0, 2, 1, small.data());
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 31, 0);
    ASSERT_EQ(Rastra::gTextureMemory.regions.size(), 1u);

    const std::vector<uint8_t> big(Rastra::kTmemMaxLoadBytes + 4);
    Timg(0, 3, 1, big.data());
    // The last index is the limit divided by 4, so the load is one 4-byte texel longer than the
    // limit. The slot then points at the source itself, and the small region at the same place is
    // dropped because its bytes are no longer current.
    mGfx->GfxDpLoadBlock(7, 0, 0, Rastra::kTmemMaxLoadBytes / 4, 0);
    EXPECT_TRUE(Rastra::gTextureMemory.regions.empty());
    EXPECT_EQ(Zdp().loaded_texture[0].addr, big.data());
}

// Words 256 to 383 belong to bank 0 and words 384 to 511 to bank 1, with one 2-byte entry per
// word. The byte inside a bank is thus twice the distance from its first word: word 448 is 64
// words into bank 1, which is byte 128.
TEST_F(TextureMemory, PaletteLoadsFillTheBanksByTmemAddress) {
    const std::vector<uint8_t> pal = Ramp(512, 1);
    // A filler that shows any byte written outside the expected range.
    std::vector<uint8_t> before(256, 0xAA);

    // The whole palette at word 256 fills both banks.
    Timg(0, 2, 1, pal.data());
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);
    EXPECT_EQ(Zdp().palettes[0], Zdp().palette_staging[0]);
    EXPECT_EQ(Zdp().palettes[1], Zdp().palette_staging[1]);
    EXPECT_EQ(Zdp().palette_dram_addr[0], pal.data());
    // Both halves of this palette hold the same ramp, so the source address is what shows that
    // bank 1 took the second half.
    EXPECT_EQ(Zdp().palette_dram_addr[1], pal.data() + 256);
    EXPECT_TRUE(std::equal(pal.begin() + 256, pal.end(), Zdp().palette_staging[1]));

    // Sixteen entries at word 256 change bank 0 bytes 0-31 only.
    std::copy(before.begin(), before.end(), Zdp().palette_staging[0]);
    mGfx->GfxDpLoadTlut(7, 15);
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 32, Zdp().palette_staging[0]));
    EXPECT_TRUE(std::all_of(Zdp().palette_staging[0] + 32, Zdp().palette_staging[0] + 256,
                            [](uint8_t b) { return b == 0xAA; }));

    // Sixteen entries at word 448 change bank 1 bytes 128-159.
    std::copy(before.begin(), before.end(), Zdp().palette_staging[1]);
    Tile(7, 0, 2, 0, 448);
    mGfx->GfxDpLoadTlut(7, 15);
    EXPECT_EQ(Zdp().palettes[1], Zdp().palette_staging[1]);
    EXPECT_EQ(Zdp().palette_dram_addr[1], pal.data());
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 32, Zdp().palette_staging[1] + 128));
    // The neighbours on either side of the 32 bytes written, 128 to 159.
    EXPECT_EQ(Zdp().palette_staging[1][127], 0xAA);
    EXPECT_EQ(Zdp().palette_staging[1][160], 0xAA);

    // Word 384 is the first of bank 1.
    Tile(7, 0, 2, 0, 384);
    mGfx->GfxDpLoadTlut(7, 15);
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 32, Zdp().palette_staging[1]));
    EXPECT_EQ(Zdp().palette_staging[1][32], 0xAA);

    // Below word 256 the bank points at the source itself.
    Tile(7, 0, 2, 0, 128);
    mGfx->GfxDpLoadTlut(7, 15);
    // No bytes are staged here, so the source has to stay alive as long as the bank is in use.
    EXPECT_EQ(Zdp().palettes[1], pal.data());
    EXPECT_EQ(Zdp().palette_dram_addr[1], pal.data());
}

TEST_F(TextureMemory, PaletteLoadFromAnUnresolvedAddressIsIgnored) {
    Fakes::LogCapture log;
    Timg(0, 2, 1, reinterpret_cast<const void*>(uintptr_t{0x80010000}));
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);
    // Both banks stay null: nothing is staged and the raw address isn't kept, unlike in an image
    // load.
    EXPECT_EQ(Zdp().palettes[0], nullptr);
    EXPECT_EQ(Zdp().palettes[1], nullptr);
    EXPECT_TRUE(log.Contains("[warning] G_LOADTLUT: palette source 0x80010000 is not a host address; load ignored"));
}

// Console data ends where the blob or segment holding it ends: a load reads up to there and leaves the rest zero,
// and a palette that does not fit is not loaded.
TEST_F(TextureMemory, LoadsFromConsoleDataStopAtTheEndOfTheData) {
    // Static, so the hook below can use it without a capture.
    static std::vector<uint8_t> sImage;
    sImage = Ramp(256, 1);
    sImage.resize(512, 0xEE); // past the 100 bytes the console data holds
    // Answers how many bytes are left from `p` to the end of the 100-byte data, or 0 for an
    // address outside it. An address 40 bytes in would get 60.
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= sImage.data() && at < sImage.data() + 100 ? static_cast<size_t>(sImage.data() + 100 - at) : 0;
    };
    TexList dl;
    dl.SetTimg(0, 2, 1, sImage.data()).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 127).End(); // 256 bytes
    Run(dl);
    const Rastra::LoadedTextureState& s = Zdp().loaded_texture[0];
    ASSERT_EQ(s.size_bytes, 256u);
    EXPECT_TRUE(std::equal(s.addr, s.addr + 100, sImage.data()));
    // Source bytes 100 to 254 are not zero, so a load that read beyond the extent would fail here.
    EXPECT_TRUE(std::all_of(s.addr + 100, s.addr + 256, [](uint8_t b) { return b == 0; }));

    // A tile whose first row (row 4 of 32 bytes) lies past the data reads nothing at all.
    Timg(0, 2, 16, sImage.data());
    Tile(7, 0, 2, 0, 0);
    // Top edge 16 is row 4, which starts at byte 4 * 32 = 128, beyond the 100 available.
    mGfx->GfxDpLoadTile(7, 0, 16, 4, 20);
    EXPECT_EQ(Zdp().loaded_texture[0].addr, nullptr);

    Fakes::LogCapture log;
    Timg(0, 2, 1, sImage.data());
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 255);
    EXPECT_EQ(Zdp().palettes[0], nullptr);
    EXPECT_TRUE(log.Contains("holds fewer than 512 bytes; load ignored")) << log.Text();
    Rastra::gPortServices.rawExtent = nullptr;
}

// `offset` is where the data begins inside its word array. Bytes before the next word boundary and
// an incomplete word at the end stay as they are. With size 4 and offset 2, bytes 0 and 1 are
// skipped, 2 to 5 are reversed and 6 is left. Offset 7 is one byte short of a boundary, so 1 to 4
// are reversed. A size of 3 changes nothing.
TEST(WordSwap, SwapsWholeWordsFromTheFirstBoundary) {
    struct Row {
        int size;
        size_t offset;
        std::vector<uint8_t> expected;
    };
    const std::vector<Row> rows = {
        {2, 0, {1, 0, 3, 2, 5, 4, 6}}, {2, 1, {0, 2, 1, 4, 3, 6, 5}}, {4, 0, {3, 2, 1, 0, 4, 5, 6}},
        {4, 2, {0, 1, 5, 4, 3, 2, 6}}, {4, 7, {0, 4, 3, 2, 1, 5, 6}}, {3, 0, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> data = Ramp(7);
        Rastra::SwapWordsFrom(data.data(), data.size(), row.size, row.offset);
        EXPECT_EQ(data, row.expected) << row.size << "/" << row.offset;
    }
}

TEST_F(TextureMemory, LoadFromAWordArraySwapsItBackToConsoleOrder) {
    const std::vector<uint8_t> array = Ramp(64);
    Port_RegisterWordArray(array.data(), array.size(), 4);
    // Starts two bytes into a 4-byte word. Bytes 2 and 3 and the closing 16 and 17 are parts of
    // words the load doesn't cover whole, so they keep their order, and only the three full words
    // between are reversed.
    Timg(0, 2, 1, array.data() + 2);
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 7, 0); // 16 bytes
    const uint8_t* copy = Zdp().loaded_texture[0].addr;
    EXPECT_THAT(std::vector<uint8_t>(copy, copy + 16),
                ElementsAre(2, 3, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 16, 17));
    EXPECT_THAT(std::vector<uint8_t>(array.begin(), array.begin() + 4), ElementsAre(0, 1, 2, 3)); // source untouched
}

TEST_F(TextureMemory, PaletteFromAWordArrayIsSwapped) {
    const std::vector<uint8_t> pal = Ramp(32);
    Port_RegisterWordArray(pal.data(), pal.size(), 2);
    Timg(0, 2, 1, pal.data());
    Tile(7, 0, 2, 0, 256);
    mGfx->GfxDpLoadTlut(7, 15);
    EXPECT_THAT(std::vector<uint8_t>(Zdp().palette_staging[0], Zdp().palette_staging[0] + 4), ElementsAre(1, 0, 3, 2));
}

TEST_F(TextureMemory, WordRangeLookupFindsTheContainingRangeInAnyRegistrationOrder) {
    std::vector<uint8_t> a(32), b(32), c(32);
    Port_RegisterWordArray(c.data(), c.size(), 4);
    Port_RegisterWordArray(a.data(), a.size(), 2);
    // Only the first half is registered, so the address just past the range still lies in `b` and
    // can't fall into another array.
    Port_RegisterWordArray(b.data(), 16, 4);
    size_t offset = 99;
    EXPECT_EQ(Rastra::WordArrayAt(a.data() + 5, &offset), 2);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(Rastra::WordArrayAt(c.data() + 31, &offset), 4);
    EXPECT_EQ(offset, 31u);
    offset = 99;
    // The end of a range is exclusive. A miss returns 0 and leaves the caller's offset as it was.
    EXPECT_EQ(Rastra::WordArrayAt(b.data() + 16, &offset), 0); // past the registered part
    EXPECT_EQ(offset, 99u);
}

TEST_F(TextureMemory, WordArrayOfAnotherWordSizeIsRefused) {
    Fakes::LogCapture log;
    std::vector<uint8_t> a(32);
    Port_RegisterWordArray(a.data(), a.size(), 3);
    EXPECT_TRUE(Rastra::WordRanges().empty());
    EXPECT_TRUE(log.Contains("Port_RegisterWordArray: ignored range"));
}

// Uses no fixture, so it empties the shared table itself, both before and after.
TEST(WordRanges, RegistrationWhileTheInterpreterLooksUpIsSafe) {
    Rastra::WordArrays::Reset();
    Fakes::Watchdog watchdog("word-range registration");
    constexpr int kArrays = 2000;
    // Allocated in full before the thread starts, so the addresses stay fixed while both threads
    // use them.
    std::vector<std::vector<uint8_t>> arrays(kArrays, std::vector<uint8_t>(16));
    std::atomic<bool> done = false;
    std::thread registrar([&] {
        for (int i = 0; i < kArrays; i++) {
            Port_RegisterWordArray(arrays[i].data(), 16, i % 2 == 0 ? 2 : 4);
        }
        done = true;
    });
    // Lookups while the table grows: what they answer is checked after the join; here they must only be safe.
    while (!done) {
        size_t offset = 0;
        (void)Rastra::WordArrayAt(arrays[kArrays / 2].data() + 3, &offset);
    }
    // After the join all registrations are visible here, so the answers can be checked exactly:
    // one entry per array, with word sizes 2 and 4 in turn.
    registrar.join();
    for (int i = 0; i < kArrays; i++) {
        size_t offset = 0;
        EXPECT_EQ(Rastra::WordArrayAt(arrays[i].data() + 4, &offset), i % 2 == 0 ? 2 : 4);
        EXPECT_EQ(offset, 4u);
    }
    EXPECT_EQ(Rastra::WordRanges().size(), size_t{kArrays});
    Rastra::WordArrays::Reset();
}

TEST_F(TextureMemory, TexLogTracesEveryTextureCommand) {
    Fakes::ScopedEnv env("PORT_TEXLOG", std::string("1"));
    const std::vector<uint8_t> image = Ramp(64);
    TexList dl;
    dl.SetTimg(0, 2, 4, image.data())
        .SetTile(1, 0, 2, 1, 0, 0, 0, 5, 0, 0)
        .SetTileSize(1, 0, 0, 12, 12)
        .LoadBlock(1, 15, 7)
        .LoadTile(1, 0, 0, 12, 4)
        .End();
    testing::internal::CaptureStderr();
    Run(dl);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err,
                HasSubstr(fmt::format("[tex] timg fmt=0 siz=2 w=4 addr={}\n", static_cast<const void*>(image.data()))));
    EXPECT_THAT(err, HasSubstr("[tex] tile1 fmt=0 siz=2 line=1 tmem=0 pal=0 cms=0 masks=5 cmt=0 maskt=0\n"));
    EXPECT_THAT(err, HasSubstr("[tex] tsize1 0 0 12 12\n"));
    // The load takes 32 bytes, but the trace prints only the first 24.
    EXPECT_THAT(
        err,
        HasSubstr("[tex] loadblock t1 siz=2 lrs=15 dxt=7 data:000102030405060708090a0b0c0d0e0f1011121314151617\n"));
    EXPECT_THAT(err, HasSubstr("[tex] loadtile t1 0 0 12 4\n"));
}

TEST_F(TextureMemory, DrawLogTracesTilesPalettesAndLoads) {
    const std::vector<uint8_t> image = Ramp(64);
    Rastra::gPortServices.drawLog = true;
    testing::internal::CaptureStderr();
    Timg(0, 2, 1, image.data());
    // Word 256 shows up unchanged in the settile line but as byte 2048 in the tlut and load lines.
    Tile(7, 0, 2, 2, 256);
    mGfx->GfxDpLoadTlut(7, 15);
    mGfx->GfxDpLoadBlock(7, 0, 0, 31, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    Rastra::gPortServices.drawLog = false;
    EXPECT_THAT(err, HasSubstr("[seq] settile 7 fmt=0 siz=2 line=2 tmem=256\n"));
    EXPECT_THAT(err, HasSubstr(fmt::format("[seq] tlut tmem=2048 entries=16 src={}\n",
                                           static_cast<const void*>(image.data()))));
    EXPECT_THAT(err, HasSubstr(fmt::format("[seq] load tmem=2048 len=64 src={} (?+0x0)\n",
                                           static_cast<const void*>(image.data()))));
}

TEST_F(TextureMemory, TextureDumpWritesMatchingSixteenBitBlocks) {
    // Declared before the two environment settings, so it is destroyed after them.
    Fakes::TemporaryFolder folder("quenlow-texdump");
    Fakes::ScopedEnv dir("PORT_TEXDUMP", folder.Path().string());
    Fakes::ScopedEnv dxt("PORT_TEXDUMP_DXT", std::string("32"));
    const std::vector<uint8_t> image = Ramp(4096);
    Timg(0, 2, 1, image.data());
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 64); // other filter value: no dump
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 32);
    // The same load twice: each match writes its own numbered file, starting at 00, even if the
    // bytes are equal. The load with 64 uses up no number, so two files are expected and tex_02
    // must not exist.
    mGfx->GfxDpLoadBlock(7, 0, 0, 2047, 32);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "tex_02.bin"));
    ASSERT_TRUE(std::filesystem::exists(folder.Path() / "tex_01.bin"));
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "tex_00.bin"), 4096u);
}

} // namespace
