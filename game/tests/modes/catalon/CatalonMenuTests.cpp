/*
 * Runs the menu overlay on scripted button presses and checks where it leads. Each test hands its
 * presses to Run, then reads the queued overlay from gGameLoop and, where it matters, the
 * selection and the recorded sounds.
 */
#include "game/modes/catalon/catalon_menu.h"

#include "fakes/ScreenFrameFixture.h"

#include "game/modes/game_state.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CatalonMenuTesting {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;

// The menu overlay on the whole frame machinery, player 1's pad scripted.
class CatalonMenuRun : public ScreenTesting::ScreenTest {
protected:
    // The result is captured by reference because CatalonMenu_Init runs inside the callback given
    // to RunScreens; it stays 0 if that callback never gets to assign it.
    s32 Run(const std::vector<u16>& presses) {
        s32 result = 0;
        RunScreens(
            [&] {
                UseMenuStage();
                result = CatalonMenu_Init(0, 0);
            },
            ScreenTesting::Sequence(presses, 10));
        return result;
    }
    // Narrows the queued pointer to 32 bits so that it can be compared with an overlay's romStart.
    static u32 QueuedRom() { return static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)); }
};

TEST_F(CatalonMenuRun, UpFromTheFirstItemSelectsTheSixthWhichReturnsToTheMainMenu) {
    EXPECT_EQ(Run({kUp, kA}), GAME_STATE_MAIN_MENU);
    // Up from item 0 wraps to 5, the last of six.
    EXPECT_EQ(gCatalonMenu.selection, 5);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(QueuedRom(), kOverlayMainMenu.romStart);
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(mServices.Has("music 2"));
    EXPECT_TRUE(mServices.Has("fontfree"));
}

TEST_F(CatalonMenuRun, TheSecondItemOpensThePartyScreenWithArgumentOne) {
    EXPECT_EQ(Run({kDown, kA}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(QueuedRom(), kOverlayPartyScreen.romStart);
    EXPECT_EQ(gGameLoop.D_800AF990.arg, 1u);
}

TEST_F(CatalonMenuRun, DownPastTheLastItemWrapsToTheCatalon) {
    // Five presses reach item 5 and the sixth wraps to 0.
    EXPECT_EQ(Run({kDown, kDown, kDown, kDown, kDown, kDown, kA}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gCatalonMenu.selection, 0);
    EXPECT_EQ(QueuedRom(), kOverlayCatalon.romStart);
    EXPECT_EQ(gGameLoop.D_800AF990.arg, 0u);
}

TEST_F(CatalonMenuRun, CancelReturnsToTheMainMenu) {
    EXPECT_EQ(Run({kDown, kB}), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(QueuedRom(), kOverlayMainMenu.romStart);
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{1, 3}));
}

} // namespace CatalonMenuTesting
