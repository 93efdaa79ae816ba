#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <tuple>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CatalonAreaMapPicture {

constexpr u32 kMapW = 320;
constexpr u32 kMapH = 240;
constexpr u16 kMapA = 0x8000;
constexpr u16 kMapB = 0x4000;
constexpr u16 kMapR = 0x0010;
constexpr size_t kMapZoomAt = 10;
constexpr size_t kMapPictureAt = 40; // zoomed and settled: the labels show
constexpr size_t kMapLeaveAt = 50;
constexpr s16 kMapSpecies = 25;

s32 MapPictureFrame(u8 /*fadeMode*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Catalon_DrawAreaMapScreen();
    return Catalon_HandleAreaMapInput() == -1 ? 1 : 0;
}

// A 16-bit RGBA texel in the console's byte order: 5 bits a channel, alpha bit set.
constexpr u16 MapTexel(int r5, int g5, int b5) {
    return static_cast<u16>(r5 << 11 | g5 << 6 | b5 << 1 | 1);
}

// A picture of w x h texels in rows of `row`, one colour with another in its last column and a third in its last
// row (the edges stretch those), stored big-endian.
std::vector<u8> MapPicture(int w, int h, int row, u16 body, u16 lastColumn, u16 lastRow) {
    std::vector<u8> bytes(static_cast<size_t>(row) * h * 2);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < row; x++) {
            const u16 texel = x == w - 1 ? lastColumn : y == h - 1 ? lastRow : body;
            bytes[2 * (y * row + x)] = static_cast<u8>(texel >> 8);
            bytes[2 * (y * row + x) + 1] = static_cast<u8>(texel);
        }
    }
    return bytes;
}

std::vector<u8> MapPlain(int w, int h, int row, u16 colour) {
    return MapPicture(w, h, row, colour, colour, colour);
}

// Colours that tell every piece apart, in 8-bit channels of their five bits.
constexpr u16 kMapRed = MapTexel(31, 0, 0);      // top left corner
constexpr u16 kMapOrange = MapTexel(31, 16, 0);  // its last column: the top edge
constexpr u16 kMapPurple = MapTexel(16, 0, 31);  // its last row: the left edge
constexpr u16 kMapGreen = MapTexel(0, 31, 0);    // top right corner
constexpr u16 kMapTeal = MapTexel(0, 31, 16);    // its last row: the right edge
constexpr u16 kMapBlue = MapTexel(0, 0, 31);     // bottom left corner
constexpr u16 kMapSky = MapTexel(0, 16, 31);     // its last column: the bottom edge
constexpr u16 kMapYellow = MapTexel(31, 31, 0);  // bottom right corner
constexpr u16 kMapMagenta = MapTexel(31, 0, 31); // the tab
constexpr u16 kMapCyan = MapTexel(0, 31, 31);    // the tab's end
constexpr u16 kMapWhite = MapTexel(31, 31, 31);  // the fill, the markers and the cursor take their colour
constexpr u16 kMapGlyph = MapTexel(24, 8, 24);   // the R glyph

// The area map on its 320 x 240 stage, each frame drawn by the real interpreter and read back; the region model is
// missing, the frames, glyph and markers are synthetic pictures whose colours name their pieces.
class CatalonAreaMapDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CatalonAreaMapDisplay() : ScreenPictureTest("quenlow-catalon-area-map-gl", kMapW, kMapH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        mSaved = gCatalonAreaMapData;
        mSavedFrames = gCatalonAreaMapFrameData;
        CatalonAreaMapData& d = gCatalonAreaMapData;
        d = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            d.slotToArea[s] = static_cast<s16>(s + 1);
            d.areaToSlot[s] = static_cast<s16>(s + 1);
            d.mapCells[s] = {static_cast<u16>(2 * (s % 6) + 1), static_cast<s16>(2 * (s / 6) + 1)};
        }
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            d.locationToSlot[i] = i < CATALON_MAP_AREAS ? static_cast<u16>(i) : CATALON_MAP_NO_AREA;
        }
        mEncounters = {{kMapSpecies, 3, 7, 40}, {static_cast<s16>(0x8000), 0, 0, 0}};
        for (auto& table : d.encounters) {
            table[6] = table[13] = mEncounters.data();
        }
        gSessionSetup.activeTobikPort = -1;

        mCorners = {MapPicture(8, 8, 8, kMapRed, kMapOrange, kMapPurple),
                    MapPicture(8, 8, 8, kMapGreen, kMapGreen, kMapTeal),
                    MapPicture(8, 8, 8, kMapBlue, kMapSky, kMapBlue), MapPlain(8, 8, 8, kMapYellow)};
        mTab = MapPlain(46, 8, 48, kMapMagenta);
        mTabEnd = MapPlain(16, 8, 16, kMapCyan);
        mFill = MapPlain(16, 16, 16, kMapWhite);
        mGlyph = MapPlain(15, 11, 16, kMapGlyph);
        mMarker = MapPlain(8, 8, 8, kMapWhite);
        mCursor = MapPlain(14, 14, 16, kMapWhite);
        CatalonAreaMapFrameData& f = gCatalonAreaMapFrameData;
        f = CatalonAreaMapFrameData{};
        for (size_t i = 0; i < mCorners.size(); i++) {
            f.corners[i] = reinterpret_cast<uintptr_t>(mCorners[i].data());
        }
        f.tab = reinterpret_cast<uintptr_t>(mTab.data());
        f.tabEnd = reinterpret_cast<uintptr_t>(mTabEnd.data());
        f.fill = reinterpret_cast<uintptr_t>(mFill.data());
        f.rButton = reinterpret_cast<uintptr_t>(mGlyph.data());
        f.marker = reinterpret_cast<uintptr_t>(mMarker.data());
        f.cursor = reinterpret_cast<uintptr_t>(mCursor.data());
        // The handheld map: a dark blue rectangle inside its frame.
        using namespace GfxWords;
        mTobikMap = {{{kCallList, reinterpret_cast<uintptr_t>(gUiPrimFillDL)},
                      {kPipeSync, 0},
                      {TextureWords::kPrimColor, TextureWords::Rgba(0, 0, 96, 255)},
                      {kFillRect | Corner(210, 170), Corner(100, 60)},
                      {kEndList, 0}}};
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gCatalonAreaMapData = mSaved;
            gCatalonAreaMapFrameData = mSavedFrames;
        }
        ScreenPictureTest::TearDown();
    }

    // The map of kMapSpecies with the cartridge category given, run until B leaves the overview.
    void RunMap(s32 category, const ScreenTesting::PadScript& script, bool withTobikMap) {
        RunScreens(
            [&] {
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext* stage = StageContext_Allocate(0, 1, 2, 1, 2, 0);
                stage->fadeMode = STAGE_FADE_CLEAR;
                StageContext_Activate(stage);
                Catalon_LoadAreaMap(kMapSpecies, nullptr, 0, nullptr, 0);
                if (withTobikMap) {
                    gCatalonAreaMapFrames.tobikMapDisplayList = mTobikMap.data();
                }
                // The category of a cartridge whose game the tables know; the scan picks its encounter table.
                Catalon_ScanMapAreas(kMapSpecies, category);
                CatalonAreaMapState& map = *Catalon_AreaMapState();
                map.selectedSlot = map.prevSelectedSlot = Catalon_FindNextMapArea(0);
                BgStage_RunUntilCondition(0, MapPictureFrame);
                mEnded = *Catalon_AreaMapState();
                Catalon_ExitAreaMapPool();
            },
            script);
    }

    CatalonAreaMapData mSaved{};
    CatalonAreaMapFrameData mSavedFrames{};
    std::vector<CatalonEncounter> mEncounters;
    std::array<std::vector<u8>, 4> mCorners;
    std::vector<u8> mTab, mTabEnd, mFill, mGlyph, mMarker, mCursor;
    std::array<Gfx, 5> mTobikMap{};
    CatalonAreaMapState mEnded{};
};

// The player zooms onto the species' first area and leaves: the filled boxes take category 2's tint, and the labels'
// box shows once the camera has settled.
TEST_F(CatalonAreaMapDisplay, TheBoxesTakeTheCartridgeTint) {
    mWanted = {kMapPictureAt};
    RunMap(
        2,
        [](size_t frame) -> u16 {
            if (frame >= kMapZoomAt && frame < kMapZoomAt + 2) {
                return kMapA;
            }
            return frame >= kMapLeaveAt && frame % 10 < 2 ? kMapB : 0;
        },
        false);
    EXPECT_EQ(mEnded.zoomed, 0);
    EXPECT_EQ(mEnded.selectedSlot, 6);
    ASSERT_EQ(mPictures.count(kMapPictureAt), 1u);
    const GlTest::Picture& picture = mPictures.at(kMapPictureAt);
    // Inside the species line's box and the area name's box, over nothing but the cleared stage.
    const GlTest::Rgb5 species = picture.At(60, 25);
    const GlTest::Rgb5 area = picture.At(60, 215);
    EXPECT_GT(species.b, 80) << species.r << "," << species.g << "," << species.b;
    EXPECT_LT(species.r, 40);
    EXPECT_EQ(area.b, species.b);
    const GlTest::Rgb5 outside = picture.At(250, 100);
    EXPECT_LT(outside.b, species.b);
    EXPECT_TRUE(Fakes::MatchesGolden("CatalonAreaMapZoomed", picture.Rgba(), GlTest::PictureTolerance(kMapW, kMapH)));
}

// R opens the handheld map: its list inside a style 0 frame whose every piece is where it belongs, the R glyph by its
// caption, markers on the cells of the two areas in 8 frames of every 16 and the cursor on the selected one always.
TEST_F(CatalonAreaMapDisplay, TheHandheldMapShowsInItsFrameWithBlinkingMarkers) {
    constexpr size_t kOpenAt = 6;
    constexpr size_t kFirst = 20;
    mWanted = {kFirst, kFirst + 8};
    RunMap(
        2,
        [](size_t frame) -> u16 {
            if (frame >= kOpenAt && frame < kOpenAt + 2) {
                return kMapR;
            }
            return frame >= 40 && frame % 10 < 2 ? kMapB : 0;
        },
        true);
    EXPECT_EQ(mEnded.tobikMapShown, 1);
    ASSERT_EQ(mPictures.size(), 2u);
    const GlTest::Picture& a = mPictures.at(kFirst);
    const GlTest::Picture& b = mPictures.at(kFirst + 8);
    // The frame (79, 47), 151 x 134: the tab from 5 above, the top edge from left + 62, edges from the corners'
    // last texels, corners in the corners; no fill inside. Over the cleared stage each shows its picture's colour.
    const std::vector<std::tuple<const char*, u32, u32, u16>> pieces = {
        {"tab", 100, 44, kMapMagenta},
        {"tab end", 133, 44, kMapCyan},
        {"top left corner under the tab", 82, 52, kMapRed},
        {"top edge", 180, 50, kMapOrange},
        {"top right corner", 226, 50, kMapGreen},
        {"left edge", 82, 120, kMapPurple},
        {"right edge", 226, 120, kMapTeal},
        {"bottom left corner", 82, 177, kMapBlue},
        {"bottom edge", 150, 177, kMapSky},
        {"bottom right corner", 226, 177, kMapYellow},
        {"the handheld map", 200, 160, MapTexel(0, 0, 12)},
    };
    for (const auto& [what, x, y, texel] : pieces) {
        const GlTest::Rgb5 want = GlTest::Unpack(texel);
        EXPECT_TRUE(GlTest::Near(a.At(x, y), want.r, want.g, want.b)) << what;
    }
    // The glyph (86, 183), 15 x 11, over the caption's box: its colour, not the box's beside it.
    const GlTest::Rgb5 glyph = a.At(93, 188);
    const GlTest::Rgb5 box = a.At(110, 188);
    EXPECT_GT(glyph.r, box.r + 64) << "the R glyph";
    // Area 7 (slot 6, the selected one) at cell (1, 3), area 14 at cell (3, 5).
    const GlTest::Rgb5 cursorEdge = a.At(79 + 8 + 1, 47 + 24 + 1);
    EXPECT_TRUE(GlTest::Near(cursorEdge, 150, 30, 0)) << "the cursor";
    EXPECT_TRUE(GlTest::Near(b.At(79 + 8 + 1, 47 + 24 + 1), 150, 30, 0)) << "the cursor, 8 frames on";
    const auto markerShown = [](const GlTest::Picture& p) {
        return GlTest::Near(p.At(82 + 24 + 4, 50 + 40 + 4), 248, 248, 248, 8);
    };
    EXPECT_NE(static_cast<bool>(markerShown(a)), static_cast<bool>(markerShown(b))) << "the marker blinks";
}

// The fill of a filled box in each cartridge category's tint; without a cartridge it keeps the colour set before it,
// white.
class CatalonAreaMapTintDisplay : public CatalonAreaMapDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(CatalonAreaMapTintDisplay, TheFillTakesTheCategorysTint) {
    constexpr size_t kAt = 12;
    mWanted = {kAt};
    const s32 category = GetParam();
    RunMap(
        category, [](size_t frame) -> u16 { return frame >= 20 && frame % 10 < 2 ? kMapB : 0; }, false);
    ASSERT_EQ(mPictures.count(kAt), 1u);
    const GlTest::Picture& picture = mPictures.at(kAt);
    Color_RGBA8 tint{255, 255, 255, 200};
    EXPECT_EQ(Catalon_CategoryTint(category, &tint) != 0, category < 4);
    // Inside the species line's box (30, 20), 100 x 16, right of the tab and left of the top edge, and the area
    // name's box below: the white fill picture in the tint, over the cleared stage.
    EXPECT_TRUE(GlTest::Near(picture.At(60, 25), tint.r, tint.g, tint.b)) << "category " << category;
    EXPECT_TRUE(GlTest::Near(picture.At(60, 215), tint.r, tint.g, tint.b)) << "the area name's box, " << category;
    EXPECT_TRUE(GlTest::Near(picture.At(250, 100), 0, 0, 0)) << "the stage outside the boxes";
}

INSTANTIATE_TEST_SUITE_P(Categories, CatalonAreaMapTintDisplay, ::testing::Values(0, 1, 2, 3, 4));

} // namespace CatalonAreaMapPicture
