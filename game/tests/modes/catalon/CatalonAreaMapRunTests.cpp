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

// The Catalon on the frame machinery with port 1's save (species 1 seen); its area map opened from the action menu.
class CatalonAreaMapRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        mSavedPort = D_800AD210[1];
        D_800AD210[1] = TobikSavePort{};
        D_800AD210[1].flags = TOBIK_SAVE_FLAG_MAIN;
        D_800AD210[1].mainData = mMain.data();
        TobikSave_SetSeenOwnedBits(1, 1, 1);
        mServices.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "ASH"};
        gActiveTobikPort = 1;
    }
    void TearDown() override {
        D_800AD210[1] = mSavedPort;
        ScreenTest::TearDown();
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
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(Catalon_AreaMapState()->speciesIndex, 0);
    EXPECT_EQ(Catalon_AreaMapState()->habitatUnknown, 1);
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_GE(std::count(sounds.begin(), sounds.end(), 3), 2) << "leaving the map, then the Catalon";
}

} // namespace CatalonAreaMapRunTesting
