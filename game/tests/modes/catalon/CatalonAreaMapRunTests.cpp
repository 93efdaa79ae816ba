#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/models/model_loader.h"
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace CatalonAreaMapRunTesting {

constexpr u16 kRunA = 0x8000;
constexpr u16 kRunB = 0x4000;
constexpr u16 kRunDown = 0x0400;

std::vector<int> sRunEffects;

// The Catalon on the frame machinery with port 1's save (species 1 seen); its area map opened from the action menu.
class CatalonAreaMapRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mSavedPort = gTobikSavePorts.D_800AD210[1];
        gTobikSavePorts.D_800AD210[1] = TobikSavePort{};
        gTobikSavePorts.D_800AD210[1].flags = TOBIK_SAVE_FLAG_MAIN;
        gTobikSavePorts.D_800AD210[1].mainData = mMain.data();
        TobikSave_SetSeenOwnedBits(1, 1, 1);
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
    }
    void TearDown() override {
        gTobikSavePorts.D_800AD210[1] = mSavedPort;
        ScreenTest::TearDown();
    }

    // The Catalon from the main menu, played by `presses` (one every 30 frames); the sound effects go to sRunEffects.
    s32 RunCatalon(const std::vector<u16>& presses) {
        sRunEffects.clear();
        mServices.audio.Table().playSoundEffect = [](s32 id) {
            sRunEffects.push_back(id);
            return 0;
        };
        s32 result = 0;
        RunScreens(
            [&] {
                VorpIcon_StartThread(); // the icons' model loads, as the game starts it at boot
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
                menuStage->fadeMode = STAGE_FADE_CLEAR;
                StageContext_Activate(menuStage);
                result = Catalon_Main(0, 0);
            },
            ScreenTesting::Sequence(presses, 30));
        return result;
    }

    std::array<u8, TOBIK_MAIN_DATA_SIZE> mMain{};
    TobikSavePort mSavedPort{};
};

// A species found nowhere: the map shows only its line and the unknown-habitat text, B leaves it with sound 3, and
// the Catalon goes on to quit.
TEST_F(CatalonAreaMapRun, TheMapOpensFromTheActionMenuAndBLeavesIt) {
    std::vector<u16> presses = {kRunA, 0, 0, 0, kRunDown, 0, kRunDown, 0, kRunA};
    presses.resize(presses.size() + 12, 0);
    presses.push_back(kRunB);
    presses.resize(presses.size() + 12, 0);
    presses.insert(presses.end(), {kRunB, 0, 0, 0, kRunB, 0, 0, 0, kRunB});
    const s32 result = RunCatalon(presses);
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(Catalon_AreaMapState()->speciesIndex, 0);
    EXPECT_EQ(Catalon_AreaMapState()->habitatUnknown, 1);
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), 3), 2) << "leaving the map, then the Catalon";
}

// A species met in two areas: the player opens the map, shows and hides the handheld map with R, steps to the next
// area, zooms in and out and leaves; the frames' nodes are let go with the map.
TEST_F(CatalonAreaMapRun, ThePlayerShowsTheHandheldMapAndZooms) {
    constexpr u16 kRunR = 0x0010;
    constexpr u16 kRunUp = 0x0800;
    const CatalonAreaMapData saved = gCatalonAreaMapData;
    CatalonAreaMapData& d = gCatalonAreaMapData;
    d = CatalonAreaMapData{};
    for (s32 s = 0; s < CATALON_MAP_AREAS; s++) {
        d.slotToArea[s] = static_cast<s16>(s + 1);
        d.areaToSlot[s] = static_cast<s16>(s + 1);
    }
    for (s32 i = 0; i < CATALON_MAP_LOCATIONS; i++) {
        d.locationToSlot[i] = i < CATALON_MAP_AREAS ? static_cast<u16>(i) : CATALON_MAP_NO_AREA;
    }
    const std::vector<CatalonEncounter> met = {{1, 2, 4, 30}, {static_cast<s16>(0x8000), 0, 0, 0}};
    for (auto& table : d.encounters) {
        table[3] = table[9] = met.data();
    }
    std::vector<u16> presses = {kRunA, 0, 0, 0, kRunDown, 0, kRunDown, 0, kRunA};
    presses.resize(presses.size() + 12, 0);
    presses.insert(presses.end(), {kRunR, 0, 0, kRunR, 0, 0, kRunUp, 0, 0, kRunA});
    presses.resize(presses.size() + 15, 0);
    presses.push_back(kRunB);
    presses.resize(presses.size() + 12, 0);
    presses.push_back(kRunB);
    presses.resize(presses.size() + 12, 0);
    presses.insert(presses.end(), {kRunB, 0, 0, 0, kRunB, 0, 0, 0, kRunB});
    const s32 result = RunCatalon(presses);
    gCatalonAreaMapData = saved;
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    const CatalonAreaMapState& map = *Catalon_AreaMapState();
    EXPECT_EQ(map.habitatUnknown, 0);
    EXPECT_EQ(map.selectedSlot, 9);
    EXPECT_EQ(map.zoomed, 0);
    EXPECT_EQ(map.tobikMapShown, 0);
    EXPECT_EQ(gCatalonAreaMapFrames.labelFramesNode.displayList, nullptr);
    EXPECT_EQ(gCatalonAreaMapFrames.tobikMapMarkersNode.displayList, nullptr);
    // The map's own sound effects: R opens and closes, up steps, A zooms in, B out; leaving plays sound 3.
    EXPECT_EQ(sRunEffects, (std::vector<int>{2, 3, 1, 25, 26}));
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), 3), 2) << "leaving the map, then the Catalon";
}

} // namespace CatalonAreaMapRunTesting
