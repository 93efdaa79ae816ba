#include "fakes/LogCapture.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/modes/game_state.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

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

} // namespace
