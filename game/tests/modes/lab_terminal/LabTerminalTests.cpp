#include "fakes/LabDecks.h"

#include "../../ui/UiChromeFixture.h"
#include "fakes/LogCapture.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/ui/ui_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace LabTerminalTesting {

constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;

std::vector<std::string> sFatalCalls;
std::atomic<int> sLabPops{0};

s32 LabFatalScreen(s32 port, intptr_t message) {
    sFatalCalls.push_back(std::to_string(port) + "," + std::to_string(message));
    return 0;
}

const PortFragmentEntry kLabOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayFatalError, LabFatalScreen, "fragment025"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kLabOverlayTables{kLabOverlayEntries, nullptr, 0, nullptr, 0};

// The terminal and its item screen on the whole frame machinery, player 1's pad scripted.
class LabTerminalRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Port::Fragments::SetTables(&kLabOverlayTables);
        sFatalCalls.clear();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        gLabTerminalData.rowNames[0] = "SORT";
        gLabTerminalData.rowNames[1] = "ITEMS";
        gLabTerminalData.rowNames[2] = "BOXES";
        gLabTerminalData.descriptions[0] = "SORTDESC";
        gLabTerminalData.descriptions[1] = "ITEMDESC";
        gLabTerminalData.descriptions[2] = "BOXDESC";
    }
    void TearDown() override {
        gLabTerminalData.rowNames[0] = gLabTerminalData.rowNames[1] = gLabTerminalData.rowNames[2] = nullptr;
        gLabTerminalData.descriptions[0] = gLabTerminalData.descriptions[1] = gLabTerminalData.descriptions[2] =
            nullptr;
        ScreenTest::TearDown();
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> texts;
        for (const std::string& c : mServices.Starting("print ")) {
            texts.push_back(c.substr(c.rfind(' ') + 1));
        }
        return texts;
    }
    // The terminal as the menu state runs it: on the menu state's display lists and stage.
    static s32 RunTerminal() {
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        return LabTerminal_Init(0, 0);
    }
    size_t CountPrinted(const std::string& text) const {
        const auto texts = Printed();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }

    LabTesting::LabDecks mDecks{mServices};
};

TEST_F(LabTerminalRun, CancelLeavesAfterTheFadeWithTheMainMenuQueued) {
    gSessionSetup.activeTobikPort = -1;
    s32 result = 0;
    RunScreens([&] { result = RunTerminal(); }, ScreenTesting::Sequence({kB}, 20));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);
    EXPECT_EQ(gGameLoop.D_800AF990.arg, 0u);
    // The menu window's opening sound, then the cancel.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{4, 3}));
    // The menu until B at frame 20, then 8 frames out.
    EXPECT_GE(DrawnFrames().size(), 20u + 8u);
    EXPECT_TRUE(mServices.Has("fontfree"));
}

TEST_F(LabTerminalRun, TheDescriptionFollowsTheCursor) {
    gSessionSetup.activeTobikPort = -1;
    RunScreens([&] { RunTerminal(); }, ScreenTesting::Sequence({kDown, 0, 0, 0, kB}, 20));
    EXPECT_GT(CountPrinted("SORTDESC"), 0u);
    EXPECT_GT(CountPrinted("ITEMDESC"), 0u);
    EXPECT_EQ(CountPrinted("BOXDESC"), 0u);
}

TEST_F(LabTerminalRun, TheItemScreenOpensAndLeavesBackToTheMenu) {
    mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
    gSessionSetup.activeTobikPort = 1;
    mDecks.SetItems(0x23, 1, 0, {{20, 5}});
    s32 result = 0;
    RunScreens([&] { result = RunTerminal(); },
               ScreenTesting::Sequence({kDown, 0, 0, 0, kA, 0, 0, 0, 0, 0, 0, 0, kB, 0, 0, 0, 0, 0, 0, 0, kB}, 20));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    // The menu opens, A on items, the organize window opens, B leaves it without a prompt, B leaves the terminal.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{4, 2, 4, 3, 3}));
    EXPECT_TRUE(mDecks.Steps().empty()) << "nothing changed, nothing saved";
}

// The box screen holds a pool state of its own from entering to leaving it: leaving the screen and then the
// terminal pops twice ("PBOX", then "TERM").
TEST_F(LabTerminalRun, TheBoxScreenPopsItsPoolStateWhenLeft) {
    mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
    gSessionSetup.activeTobikPort = 1;
    sLabPops = 0;
    MainPool_SetPopHook([](s32 popped) { sLabPops += popped; });
    s32 result = 0;
    RunScreens([&] { result = RunTerminal(); },
               ScreenTesting::Sequence(
                   {kDown, 0, 0, 0, kDown, 0, 0, 0, kA, 0, 0, 0, 0, 0, 0, 0, kB, 0, 0, 0, 0, 0, 0, 0, kB}, 20));
    MainPool_SetPopHook(nullptr);
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(sLabPops.load(), 2);
}

// The terminal's menu window drawn into a list of its own, settled, its row 1 under the cursor and row 2 selected.
class LabTerminalMenuRows : public ChromeTesting::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        static const char* names[LAB_TERMINAL_ROWS] = {"SORT", "ITEMS", "BOXES"};
        LabTerminal_InitMenuWindow(mWin.get(), 48, 92, 368, 206, names, LAB_TERMINAL_ROWS, nullptr, 3, nullptr);
        mWin->window.animTimer = 6;
        mWin->menu.cursor = 1;
        mWin->itemFlags[2] = 0x08;
    }
    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    std::unique_ptr<LabTerminalMenuWindow> mWin = std::make_unique<LabTerminalMenuWindow>();
    Color_RGBA8 mCursor = gLabTerminalData.cursor;
    Color_RGBA8 mSelection = gLabTerminalData.selection;
};

// Rows start at (54, 102), 356 wide and 32 high. Row 1, under the cursor, gets the menus' rounded frame inset by 2,
// (56, 136) 352 x 28, in the terminal's cursor colour: four 8 x 8 corner pieces of texture segment 4 whose clamped
// edges stretch along the sides, 1:1. Row 2, selected, gets its filled frame inset by 3, whose flat fill lies one
// pixel inside it: (58, 170) to (405, 193). No other row is framed.
TEST_F(LabTerminalMenuRows, TheCursorRowHasTheRoundedFrameAndTheSelectedRowItsFill) {
    gLabTerminalData.cursor = {0x12, 0x34, 0x56, 0xF0};
    gLabTerminalData.selection = {200, 120, 40, 255}; // 5-5-5-1: 0xCBCB
    gGfxBuffer.displayListHead = mList.data();
    LabTerminal_DrawMenuWindow(mWin.get());
    gLabTerminalData.cursor = mCursor;
    gLabTerminalData.selection = mSelection;

    constexpr uintptr_t kTop = kFrameTop, kRight = kFrameRight, kBottom = kFrameBottom, kLeft = kFrameLeft;
    EXPECT_EQ(RoundedFramePieces(), (std::vector<ChromeTesting::TexRect>{
                                        {kTop, 56, 136, 400, 144, 0, 0, 1024, 1024},
                                        {kRight, 400, 136, 408, 156, 0, 0, 1024, 1024},
                                        {kBottom, 64, 156, 408, 164, 16 - 352, 0, 1024, 1024},
                                        {kLeft, 56, 144, 64, 164, 0, 16 - 28, 1024, 1024},
                                    }));
    EXPECT_EQ(PrimBefore(kTop), 0x123456F0u) << "the frame in the terminal's cursor colour";
    const std::vector<ChromeTesting::FillRect> fills = Fills();
    EXPECT_NE(std::find(fills.begin(), fills.end(), ChromeTesting::FillRect{0xCBCBCBCB, 58, 170, 405, 193}),
              fills.end())
        << "the selected row's fill";
}

// The cartridge's changed lists are written first; when that write finally fails the console's box is neither
// written nor committed, so both saves stay as they were loaded.
class LabSaveFailure : public FrameTesting::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(0x2C0000, 0);
        LoadRom();
        Port::Fragments::SetTables(&kLabOverlayTables);
        sFatalCalls.clear();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
        mDecks.owners[0] = {true, 0x1234, "NEM"};
        mDecks.SetItems(0x12, 0, 0, {{40, 1}});
        mScreen = std::make_unique<LabItemScreen>();
    }
    s32 Save() {
        s32 saved = -1;
        RunGame([&] {
            MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
            Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
            StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
            LabTerminal_InitScreen();
            LabItem_Init(mScreen.get());
            const LabItemRow row = {20, 3};
            ByteMatrix_AppendRow(&mScreen->itemTables[LAB_LIST_BAG], &row);
            ByteMatrix_AppendRow(&mScreen->itemTables[LAB_LIST_CONSOLE], &row);
            mScreen->dirty[LAB_LIST_BAG] = mScreen->dirty[LAB_LIST_CONSOLE] = 1;
            saved = LabItem_SaveChanges(mScreen.get());
        });
        return saved;
    }

    Fakes::ScreenServices mServices;
    LabTesting::LabDecks mDecks{mServices};
    std::unique_ptr<LabItemScreen> mScreen;
};

TEST_F(LabSaveFailure, ACartridgeThatIsNeverWrittenLeavesTheConsoleUncommitted) {
    mDecks.writeResults = {0, 0, 0, 0};
    Fakes::LogCapture log;
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(sFatalCalls, std::vector<std::string>{"1,3"});
    EXPECT_FALSE(mDecks.HasStep("commit"));
    EXPECT_FALSE(mDecks.HasStep("pending"));
    EXPECT_FALSE(mDecks.HasStep("require"));
    EXPECT_EQ(mDecks.Items(0x12, 0, 0), (std::vector<std::pair<int, int>>{{40, 1}}));
    EXPECT_EQ(log.Count("console item box was not saved"), 1u);
}

TEST_F(LabSaveFailure, ARewriteThatSucceedsGoesOnToTheConsole) {
    mDecks.writeResults = {0, 1};
    EXPECT_EQ(Save(), 1);
    EXPECT_TRUE(sFatalCalls.empty());
    const std::vector<std::string> steps = mDecks.Steps();
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[steps.size() - 3], "require 1");
    EXPECT_EQ(steps[steps.size() - 2], "pending 18,0,0");
    EXPECT_EQ(steps.back(), "commit");
}

// The box and sort screens keep the same order: a cartridge that is never written leaves the console's boxes as
// loaded, neither written pending nor committed.
TEST_F(LabSaveFailure, BoxAndSortScreensLeaveTheConsoleUncommittedToo) {
    std::vector<u8>& party = mDecks.decks[{0x20, 1, 0}];
    party.assign(2 * sizeof(BattleCrin), 0);
    party[0] = 25;
    party[sizeof(BattleCrin)] = 26;
    mDecks.writeResults = {0, 0, 0, 0, 0, 0, 0, 0};
    s32 boxSaved = -1;
    s32 sortSaved = -1;
    auto box = std::make_unique<PcBoxScreen>();
    auto sort = std::make_unique<PcSortScreen>();
    RunGame([&] {
        MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
        Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        LabTerminal_InitScreen();
        PcBox_InitRecords(box.get());
        box->tobikBoxEntries[0].dirty = box->tarvelBoxEntries[0].dirty = 1;
        boxSaved = PcBox_SaveChanges(box.get());
        MainPool_PushState(0x47414D45);
        PcSort_InitRecords(sort.get(), nullptr);
        sort->dirty[0] = sort->dirty[9] = 1;
        sortSaved = PcSort_SaveChanges(sort.get());
    });
    EXPECT_EQ(boxSaved, 0);
    EXPECT_EQ(sortSaved, 0);
    EXPECT_EQ(sFatalCalls, (std::vector<std::string>{"1,3", "1,3"}));
    EXPECT_FALSE(mDecks.HasStep("pending"));
    EXPECT_FALSE(mDecks.HasStep("commit"));
}

} // namespace LabTerminalTesting
