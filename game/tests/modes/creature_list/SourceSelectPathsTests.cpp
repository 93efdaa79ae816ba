#include "fakes/LabDecks.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/creature_list/creature_list_window.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace SourceSelectPathsTesting {

using Sounds = std::vector<int>;

constexpr s32 kPort = 1;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kRight = 0x0100;
// Frames between two presses: every window and popup has finished opening by then.
constexpr size_t kGap = 16;
constexpr size_t kFirstPress = 30;

// The creature list as the main menu starts it, its source selection opening by itself, player 1's pad scripted
// over in-memory decks of the active port 1: the party holds AAA and BBB, the cartridge's second box CCC and the
// console's second box DDD.
class SourceSelectPaths : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        LinkTrainerCartridge(kPort);
        gLabPCListTexts.sourceNames[0] = "PARTY";
        gLabPCListTexts.sourceNames[1] = "TOBIK";
        gLabPCListTexts.sourceNames[2] = "CONSOLE";
        gLabPCListTexts.boxLabelFormat = "BOX%d";
        mWindowData = gLabPCListWindowData;
        static const char* const kSortMenu[5] = {"NAME", "NUMBER", "CUP", "CLEAR", "SOURCES"};
        std::copy(kSortMenu, kSortMenu + 5, gLabPCListWindowData.sortMenu);
        mDecks.AddCrin(0x20, kPort, 0, 25, "AAA");
        mDecks.AddCrin(0x20, kPort, 0, 26, "BBB");
        mDecks.AddCrin(0x21, kPort, 1, 40, "CCC");
        mDecks.AddCrin(0x11, 0, 1, 50, "DDD");
    }
    void TearDown() override {
        gLabPCListTexts = LabPCListTexts{};
        gLabPCListWindowData = mWindowData;
        ScreenTest::TearDown();
    }
    // The presses one every kGap frames, then B every kGap frames until the list has been left; the list's result.
    s32 Visit(const std::vector<u16>& presses) {
        s32 result = 0;
        RunScreens(
            [&] {
                Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
                StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
                result = LabPCList_Init(0, 0);
            },
            ScreenTesting::Spaced(presses, kFirstPress, kGap, {kB}));
        return result;
    }

    // Between two cursor clicks (sound 1), whether the cartridge boxes' list and the console boxes' list were drawn:
    // the selection at (120, 103) puts their first boxes' labels at (476, 215) and (476, 243).
    std::vector<std::pair<bool, bool>> BoxListsByCursorStep() const {
        std::vector<std::pair<bool, bool>> steps(1);
        for (const std::string& c : mServices.Calls()) {
            if (c == "sound 1") {
                steps.emplace_back();
            } else if (c == "print 476,215 BOX1") {
                steps.back().first = true;
            } else if (c == "print 476,243 BOX1") {
                steps.back().second = true;
            }
        }
        return steps;
    }

    LabTesting::LabDecks mDecks{mServices};
    LabPCListWindowData mWindowData{};
};

// The box list of the row under the cursor is shown beside it. D-pad right opens nothing on OK or the party row and
// the cartridge boxes' list on its row; a box checked there and then B cancels the whole window: nothing of the
// visit is applied, the list shows the party alone, and the next B leaves the list.
TEST_F(SourceSelectPaths, BInAnOpenBoxListCancelsTheWholeWindow) {
    const std::vector<u16> presses = {kRight,              // on OK: nothing
                                      kUp,    kUp,    kUp, // to the party
                                      kRight,              // nothing
                                      kDown,  kRight,      // the cartridge boxes' list
                                      kDown,  kA,          // its second box checked
                                      kB,                  // the whole window cancelled
                                      kB};                 // the list left
    EXPECT_EQ(Visit(presses), GAME_STATE_MAIN_MENU);
    // The list and the selection opening; three steps up, one down and the box list opening (its own cursor is
    // silent); the check; the two cancels.
    EXPECT_EQ(mServices.Sounds(), (Sounds{4, 4, 1, 1, 1, 1, 1, 2, 3, 3}));
    // On OK, the console row, the cartridge row, the party, the cartridge row, its list open.
    EXPECT_EQ(BoxListsByCursorStep(),
              (std::vector<std::pair<bool, bool>>{
                  {false, false}, {false, true}, {true, false}, {false, false}, {true, false}, {true, false}}));
    EXPECT_TRUE(PrintedText("AAA"));
    EXPECT_FALSE(PrintedText("CCC")) << "the checked box was never applied";
    EXPECT_TRUE(mDecks.Steps().empty());
}

// The sort menu's last entry opens the selection again, its checks rebuilt from the boxes: the cartridge row checked
// and cancelled is unchecked again; a console box checked in its list (D-pad left closing the list) and OK show its
// creature beside the party, and nothing of the cancelled visit.
TEST_F(SourceSelectPaths, TheSortMenuReopensTheSelectionFromTheBoxes) {
    const std::vector<u16> toSelection = {kA, kDown, kDown, kDown, kDown, kA};
    std::vector<u16> presses = {kA, kUp}; // OK on the first window; up to the list's header
    presses.insert(presses.end(), toSelection.begin(), toSelection.end());
    presses.insert(presses.end(), {kUp, kUp, kA, kB}); // the cartridge row checked, the window cancelled
    presses.insert(presses.end(), toSelection.begin(), toSelection.end());
    presses.insert(presses.end(), {kUp, kRight, kDown, kA, kLeft, kDown, kA}); // console box 2, close, OK
    EXPECT_EQ(Visit(presses), GAME_STATE_MAIN_MENU);
    EXPECT_TRUE(PrintedText("DDD"));
    EXPECT_FALSE(PrintedText("CCC")) << "the cancelled visit's cartridge boxes";
    // OK; the header, the sort menu opening (its cursor is silent), its last entry and the selection opening; the
    // row checked, the cancel; again; the console row, its list, a box checked, the list closed, down to OK and OK;
    // leaving.
    EXPECT_EQ(mServices.Sounds(), (Sounds{4, 4, 2, 1, 2, 4, 2, 4, 1, 1, 2, 3, 2, 4, 2, 4, 1, 1, 2, 1, 1, 2, 3}));
    EXPECT_TRUE(mDecks.Steps().empty());
}

} // namespace SourceSelectPathsTesting
