#include "fakes/LogCapture.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/modes/game_state.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/main_menu/main_menu_state.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class MainMenuScreenRun : public ScreenTesting::ScreenTest {};

// The menu's record comes from the small general heap: with none left it says so and leaves for the title.
TEST_F(MainMenuScreenRun, WithoutRoomForItsRecordTheMenuGoesBackToTheTitle) {
    Fakes::LogCapture log;
    s32 result = 0;
    RunScreens(
        [&] {
            for (s32 size = 4096; size >= 16; size /= 2) {
                while (Util_Malloc(size) != nullptr) {
                }
            }
            result = MainMenu_Init(1);
        },
        [](size_t) -> u16 { return 0; });
    EXPECT_EQ(result, GAME_STATE_RETURN_TO_TITLE);
    EXPECT_EQ(log.Count("main menu: no room for its"), 1u);
    EXPECT_TRUE(mServices.Has("fontfree")) << "what it had set up is given back";
}

// The cursor was left on the lab terminal last time, and a stored creature of the other region closes it now: A and
// yes pick the item the cursor moved to, never the closed lab. Should A ever beep on a closed item, a later right
// press moves on, so the run always ends.
TEST_F(MainMenuScreenRun, RegionClosedLabCannotBeOpenedFromTheRememberedCursor) {
    constexpr u16 kPressA = 0x8000;
    constexpr u16 kPressRight = 0x0100;
    constexpr u32 kLabTerminalRom = 0x238BD0;
    constexpr u32 kCreatureListRom = 0x252E10;
    mServices.link.ports[1] = {.saveState = 0, .game = 1, .catalon = true, .savedAtCenter = true, .western = true};
    mServices.link.consoleBoxes[2] = {{300, 9, false}};
    s32 result = 0;
    RunScreens(
        [&] {
            UseMenuStage();
            gSessionSetup.activeTobikPort = 1;
            gMainMenu.lastCursor = 1;
            gGameLoop.D_800AF990 = {};
            result = MainMenu_Init(1);
        },
        ScreenTesting::Either(ScreenTesting::Pulses(kPressA, 60, 100000, 24),
                              ScreenTesting::Pulses(kPressRight, 400, 402)));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_NE(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kLabTerminalRom);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kCreatureListRom);
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound 8"), 0) << "the cursor was never on the closed item";
    EXPECT_EQ(gMainMenu.lastCursor, 3) << "the creature list is remembered";
}

} // namespace
