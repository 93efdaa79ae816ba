/*
 * Checks how the bitmap font is set up from the ROM. The fixture writes a small font archive into
 * a ROM image, the tests call Font_Init with a mask of glyph sets inside the running game, and the
 * loaded context is then inspected for files, metrics and current set. Font_Free ends each run.
 */
#include "game/text/font.h"

#include "fakes/GameStorageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kFontArchive = 0x2B2C80;
constexpr size_t kFontArchiveEnd = 0x2E0BE0;

// A ROM whose font archive holds six small glyph files, file n starting with "set n".
class FontSetup : public StorageTesting::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The image reaches 0x100 bytes beyond the archive's end, so a read of the whole archive
        // range stays inside it.
        mRom.resize(kFontArchiveEnd + 0x100, 0);
        PutBe(kFontArchive, 0);
        PutBe(kFontArchive + 4, 0);
        PutBe(kFontArchive + 8, 0x200);
        // The fourth header word is the number of files. The 16-byte entries follow it, each with
        // the file's offset from the archive's start and its size.
        PutBe(kFontArchive + 12, 6);
        for (uint32_t n = 0; n < 6; n++) {
            // Files are 0x20 bytes long and packed from 0x100, so file 5 lies at 0x1A0 and ends at
            // 0x1C0, clear of the entries and of one another.
            const uint32_t offset = 0x100 + 0x20 * n;
            PutBe(kFontArchive + 16 + 16 * n, offset);
            PutBe(kFontArchive + 20 + 16 * n, 0x20);
            PutText(kFontArchive + offset, "set " + std::to_string(n));
        }
        LoadRom();
    }
    void TearDown() override {
        BitmapFont::Reset();
        StorageTest::TearDown();
    }
};

std::string FileText(const FontGlyphSet8001A3E4& set) {
    // Only the five characters of "set n" are read. A set that was not loaded has a null texture.
    return set.tex != nullptr ? std::string(static_cast<const char*>(set.tex), 5) : std::string("none");
}

TEST_F(FontSetup, SetsOfTheMaskAreLoadedFromTheTopAndTheLowestEndsCurrent) {
    RunGame([&] {
        // 0x24 has bits 2 and 5 set, so only sets 2 and 5 are loaded, and the lower one becomes
        // current.
        ASSERT_EQ(Font_Init(0x24, MAIN_POOL_SIDE_LEFT), 1);
        FontContext* font = gBitmapFont.D_800AD200;
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->set, 2);
        EXPECT_EQ(font->spacing, 0);
        EXPECT_EQ(FileText(font->sets[2]), "set 2");
        EXPECT_EQ(FileText(font->sets[5]), "set 5");
        EXPECT_EQ(FileText(font->sets[0]), "none");
        EXPECT_EQ(FileText(font->sets[3]), "none");
        EXPECT_EQ(font->sets[5].advance, 32);
        EXPECT_EQ(font->sets[5].width, 32);
        EXPECT_EQ(font->sets[2].height, 16);
        s32 tag = 0;
        EXPECT_NE(MainPool_Search(font, &tag), nullptr);
        EXPECT_EQ(static_cast<u32>(tag), POOL_TAG('P', 'R', 'N', 'T'));
        Font_Free();
        EXPECT_EQ(gBitmapFont.D_800AD200, nullptr) << "the block's free callback forgets the context";
    });
}

struct MetricsCase {
    s32 mask;
    u8 advance;
    u8 height;
    u8 width;
};

TEST_F(FontSetup, EachSetHasItsMetrics) {
    RunGame([&] {
        // 0x3F asks for all six sets, so each mask below finds a loaded one and set 0 ends up
        // current.
        Font_Init(0x3F, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(gBitmapFont.D_800AD200, nullptr);
        const MetricsCase cases[] = {{0x01, 10, 10, 16}, {0x02, 12, 12, 16}, {0x04, 16, 16, 16},
                                     {0x08, 20, 20, 24}, {0x10, 24, 24, 24}, {0x20, 32, 32, 32}};
        for (const MetricsCase& c : cases) {
            const FontGlyphSet8001A3E4& set = gBitmapFont.D_800AD200->sets[Font_GetSetIndexFromMask(c.mask)];
            EXPECT_EQ(set.advance, c.advance) << c.mask;
            EXPECT_EQ(set.height, c.height) << c.mask;
            EXPECT_EQ(set.width, c.width) << c.mask;
        }
        EXPECT_EQ(gBitmapFont.D_800AD200->set, 0);
        Font_Free();
    });
}

} // namespace
