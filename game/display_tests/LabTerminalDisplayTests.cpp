#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/LabDecks.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace LabTerminalPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
constexpr u32 kMenuArenaUnits = 0x10000;
// One press every 24 frames: every window has opened or closed before the next.
constexpr size_t kFirstPress = 30;
constexpr size_t kPressEvery = 24;

// The terminal on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL
// window and read back; player 1's pad follows a script in lockstep with the frames.
class LabTerminalDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    LabTerminalDisplay() : ScreenPictureTest("quenlow-lab-terminal-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
        mDecks.SetItems(0x23, 1, 0, {{5, 1}});
        mDecks.SetItems(0x22, 1, 0, {{20, 40}, {21, 7}});
    }
    void TearDown() override { ScreenPictureTest::TearDown(); }
    static s32 RunTerminal() {
        Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        menuStage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(menuStage);
        return LabTerminal_Init(0, 0);
    }
    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }

    LabTesting::LabDecks mDecks{mServices};
};

// The player opens item storage, moves the bag's only item (quantityless, so without the count selector) into the
// cartridge PC, leaves saving, and backs out of the terminal: the organize window shows the emptied bag, and the
// cartridge's PC list is written with the item at the insertion place.
TEST_F(LabTerminalDisplay, MovingAnItemIntoThePcShowsItAndSavesIt) {
    // Terminal: down to items, enter. Organize: move, bag, PC, the item, after the last row. Leave, save, leave.
    const std::vector<u16> presses = {kDown, kA, kA, kA, kA, kA, kDown, kDown, kA, kB, kA, kB};
    const size_t afterMove = PressFrame(9) - 2;
    mWanted = {afterMove};
    s32 result = 0;
    RunScreens([&] { result = RunTerminal(); },
               [&presses](size_t frame) -> u16 {
                   if (frame < kFirstPress) {
                       return 0;
                   }
                   const size_t step = (frame - kFirstPress) / kPressEvery;
                   return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
               });
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(mDecks.Items(0x23, 1, 0), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(mDecks.Items(0x22, 1, 0), (std::vector<std::pair<int, int>>{{20, 40}, {21, 7}, {5, 1}}));
    EXPECT_EQ(mDecks.Steps(),
              (std::vector<std::string>{"validate 1", "flush 35,1,0", "flush 34,1,0", "write 1", "require 1"}));
    ASSERT_EQ(mPictures.count(afterMove), 1u);
    const GlTest::Picture& picture = mPictures.at(afterMove);
    // The organize window at (38, 81): its fill between the lists, and the PC list's third row now holding the item.
    const Color_RGBA8 fill = gLabTerminalData.fill;
    EXPECT_TRUE(GlTest::Near(picture.At(38 + 280, 81 + 150), fill.r, fill.g, fill.b)) << "window fill";
    EXPECT_TRUE(Fakes::MatchesGolden("LabItemOrganizeMoved", picture.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

// A creature sequence: each press names its frame, a picture is kept two frames before the press named.
class LabTerminalScreens : public LabTerminalDisplay {
protected:
    s32 Run(const std::vector<u16>& presses, size_t pictureBefore) {
        mWanted = {PressFrame(pictureBefore) - 2};
        s32 result = 0;
        RunScreens([&] { result = RunTerminal(); },
                   [&presses](size_t frame) -> u16 {
                       if (frame < kFirstPress) {
                           return 0;
                       }
                       const size_t step = (frame - kFirstPress) / kPressEvery;
                       return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
                   });
        return result;
    }
    const GlTest::Picture* Picture(size_t before) const {
        const auto it = mPictures.find(PressFrame(before) - 2);
        return it == mPictures.end() ? nullptr : &it->second;
    }
    void SetCrins(int type, int port, int index, int count, int species) {
        std::vector<u8>& bytes = mDecks.decks[{type, port, index}];
        bytes.assign(sizeof(BattleCrin) * static_cast<size_t>(count), 0);
        for (int i = 0; i < count; i++) {
            bytes[sizeof(BattleCrin) * static_cast<size_t>(i)] = static_cast<u8>(species);
            bytes[sizeof(BattleCrin) * static_cast<size_t>(i) + offsetof(BattleCrin, level)] = 12;
        }
    }
};

// Box storage: the cartridge's first box moves whole into the first empty console box and is saved: the console
// box holds its creatures, the cartridge box is empty, and the cartridge is written before the console commits.
TEST_F(LabTerminalScreens, BoxStorageMovesAWholeBoxAndSavesIt) {
    SetCrins(0x21, 1, 0, 3, 25);
    // Terminal: down twice to boxes, enter. Move to the console: box 1, console box 1. Leave, save, leave.
    const std::vector<u16> presses = {kDown, kDown, kA, kA, kA, kA, kB, kA, kB};
    EXPECT_EQ(Run(presses, 6), GAME_STATE_MAIN_MENU);
    auto count = [this](int type, int port, int index) {
        return mDecks.decks[{type, port, index}].size() / sizeof(BattleCrin);
    };
    EXPECT_EQ(count(0x11, 0, 0), 3u);
    EXPECT_EQ(count(0x21, 1, 0), 0u);
    const std::vector<std::string> steps = mDecks.Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "validate 1");
    EXPECT_EQ(steps.back(), "commit");
    const GlTest::Picture* picture = Picture(6);
    ASSERT_NE(picture, nullptr);
    const Color_RGBA8 fill = gLabTerminalData.fill;
    EXPECT_TRUE(GlTest::Near(picture->At(38 + 250, 83 + 150), fill.r, fill.g, fill.b)) << "window fill";
    EXPECT_TRUE(Fakes::MatchesGolden("LabBoxStorageMoved", picture->Rgba(), GlTest::PictureTolerance(kW, kH)));
}

// Creature sort: the party's first creature moves into the cartridge's first box and is saved.
TEST_F(LabTerminalScreens, CreatureSortMovesACreatureAndSavesIt) {
    SetCrins(0x20, 1, 0, 2, 25);
    SetCrins(0x21, 1, 0, 1, 7);
    // Terminal: enter sort. Move: the party, box 1, the first creature, before box 1's first. Leave, save, leave.
    const std::vector<u16> presses = {kA, kA, kA, kA, kA, kA, kB, kA, kB};
    EXPECT_EQ(Run(presses, 6), GAME_STATE_MAIN_MENU);
    auto count = [this](int type, int port, int index) {
        return mDecks.decks[{type, port, index}].size() / sizeof(BattleCrin);
    };
    EXPECT_EQ(count(0x20, 1, 0), 1u);
    EXPECT_EQ(count(0x21, 1, 0), 2u);
    EXPECT_EQ((mDecks.decks[{0x21, 1, 0}][0]), 25) << "inserted before the box's first creature";
    EXPECT_FALSE(mDecks.HasStep("commit")) << "no console box changed";
    const GlTest::Picture* picture = Picture(6);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(Fakes::MatchesGolden("LabCreatureSortMoved", picture->Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace LabTerminalPicture
