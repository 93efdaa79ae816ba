#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CatalonAreaMapPicture {

constexpr u32 kMapW = 320;
constexpr u32 kMapH = 240;
constexpr u16 kMapA = 0x8000;
constexpr u16 kMapB = 0x4000;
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

// The area map on its 320 x 240 stage, each frame drawn by the real interpreter and read back; without the ROM the
// region model, frame textures and texts are missing, so what shows is the cartridge's tint in the filled boxes.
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
        CatalonAreaMapData& d = gCatalonAreaMapData;
        d = CatalonAreaMapData{};
        for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
            d.slotToArea[s] = static_cast<s16>(s + 1);
            d.areaToSlot[s] = static_cast<s16>(s + 1);
        }
        for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
            d.locationToSlot[i] = i < CATALON_MAP_AREAS ? static_cast<u16>(i) : CATALON_MAP_NO_AREA;
        }
        mEncounters = {{kMapSpecies, 3, 7, 40}, {static_cast<s16>(0x8000), 0, 0, 0}};
        d.encounters[2][6] = mEncounters.data();
        gActiveTobikPort = -1;
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gCatalonAreaMapData = mSaved;
        }
        ScreenPictureTest::TearDown();
    }

    CatalonAreaMapData mSaved{};
    std::vector<CatalonEncounter> mEncounters;
};

// The player zooms onto the species' only area and leaves: the filled boxes take category 2's tint.
TEST_F(CatalonAreaMapDisplay, TheBoxesTakeTheCartridgeTint) {
    mWanted = {kMapPictureAt};
    bool zoomed = false;
    RunScreens(
        [&] {
            Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
            StageContext* stage = StageContext_Allocate(0, 1, 2, 1, 2, 0);
            stage->fadeMode = STAGE_FADE_CLEAR;
            StageContext_Activate(stage);
            Catalon_LoadAreaMap(kMapSpecies, nullptr, 0, nullptr, 0);
            // The category of a cartridge whose game the tables know; the scan picks its encounter table.
            Catalon_ScanMapAreas(kMapSpecies, 2);
            CatalonAreaMapState& map = *Catalon_AreaMapState();
            map.selectedSlot = map.prevSelectedSlot = Catalon_FindNextMapArea(0);
            BgStage_RunUntilCondition(0, MapPictureFrame);
            zoomed = map.zoomed == 0 && map.selectedSlot == 6;
            Catalon_ExitAreaMapPool();
        },
        [](size_t frame) -> u16 {
            if (frame >= kMapZoomAt && frame < kMapZoomAt + 2) {
                return kMapA;
            }
            return frame >= kMapLeaveAt && frame % 10 < 2 ? kMapB : 0;
        });
    EXPECT_TRUE(zoomed);
    ASSERT_EQ(mPictures.count(kMapPictureAt), 1u);
    const GlTest::Picture& picture = mPictures.at(kMapPictureAt);
    // Inside the species line's box and the area name's box; outside every box the clear colour stays.
    const GlTest::Rgb5 species = picture.At(80, 28);
    const GlTest::Rgb5 area = picture.At(90, 218);
    EXPECT_GT(species.b, 80) << species.r << "," << species.g << "," << species.b;
    EXPECT_LT(species.r, 40);
    EXPECT_EQ(area.b, species.b);
    const GlTest::Rgb5 outside = picture.At(250, 100);
    EXPECT_LT(outside.b, species.b);
    EXPECT_TRUE(Fakes::MatchesGolden("CatalonAreaMapZoomed", picture.Rgba(), GlTest::PictureTolerance(kMapW, kMapH)));
}

} // namespace CatalonAreaMapPicture
