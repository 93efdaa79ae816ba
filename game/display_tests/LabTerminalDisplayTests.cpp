#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/LabDecks.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/box_storage.h"
#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/lab_terminal/sort_screen.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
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

// A picture of our own in the console's 16-bit format: one colour, its top-left 4 x 4 corner black, so that a
// picture drawn from another row or column shows.
struct Picture {
    Picture(s32 width, s32 height, u16 colour) : pixels(static_cast<size_t>(width * height * 2)) {
        for (s32 y = 0; y < height; y++) {
            for (s32 x = 0; x < width; x++) {
                const u16 texel = x < 4 && y < 4 ? u16{0x0001} : colour;
                pixels[static_cast<size_t>((y * width + x) * 2)] = static_cast<u8>(texel >> 8);
                pixels[static_cast<size_t>((y * width + x) * 2 + 1)] = static_cast<u8>(texel);
            }
        }
        image = {width, height, width, pixels.data()};
    }
    std::vector<u8> pixels;
    UiImage image{};
};

// An image button's picture (48 x 36, intensity-alpha): an opaque bar of half intensity, so that it shows also in
// the fill colour that tints it off the cursor, whose width tells the buttons apart.
std::vector<u8> ButtonPicture(s32 index) {
    std::vector<u8> texels(48 * 36 * 2, 0);
    for (s32 y = 8; y < 28; y++) {
        for (s32 x = 8; x < 16 + 4 * index; x++) {
            texels[static_cast<size_t>((y * 48 + x) * 2)] = 0x80;
            texels[static_cast<size_t>((y * 48 + x) * 2 + 1)] = 0xFF;
        }
    }
    return texels;
}

// The terminal's pictures, colours and texts, which the game's data fills: our own while a test runs, given back
// after it. Every picture has a colour of its own; texts are drawn as blocks (ShowTextAsBlocks).
class LabArt {
public:
    LabArt() {
        mTerminal = gLabTerminalData;
        mSlash = gLabListSlash;
        mItemTexts = gLabItemTexts;
        mBoxTexts = gPcBoxTexts;
        mSortTexts = gPcSortTexts;
        std::memcpy(mTextColors.data(), gUiTextColors, sizeof gUiTextColors);
        std::memcpy(mDigits.data(), gUiDigitGlyphs, sizeof gUiDigitGlyphs);
        std::memcpy(mItemNames.data(), D_8006B570, sizeof D_8006B570);
    }
    ~LabArt() {
        gLabTerminalData = mTerminal;
        gLabListSlash = mSlash;
        gLabItemTexts = mItemTexts;
        gPcBoxTexts = mBoxTexts;
        gPcSortTexts = mSortTexts;
        std::memcpy(gUiTextColors, mTextColors.data(), sizeof gUiTextColors);
        std::memcpy(gUiDigitGlyphs, mDigits.data(), sizeof gUiDigitGlyphs);
        std::memcpy(D_8006B570, mItemNames.data(), sizeof D_8006B570);
    }
    LabArt(const LabArt&) = delete;
    LabArt& operator=(const LabArt&) = delete;

    void Install() {
        LabTerminalData& d = gLabTerminalData;
        d.consoleImage = mConsoleImage.image;
        d.consoleIcon = mConsoleIcon.image;
        for (UiImage& icon : d.cartridgeIcons) {
            icon = mCartridgeIcon.image;
        }
        d.heldBoxImage = mHeldBox.image;
        d.levelGlyph = mLevelGlyph.image;
        d.trainerImage = mTrainer.image;
        gLabListSlash = mSlashPicture.image;
        const auto arts = [this](LabButtonArt* art, s32 count, u8 red) {
            for (s32 i = 0; i < count; i++) {
                art[i] = {mButtons[static_cast<size_t>(i)].data(),
                          {red, static_cast<u8>(40 * i), static_cast<u8>(255 - 40 * i), 255}};
            }
        };
        for (size_t i = 0; i < mButtons.size(); i++) {
            mButtons[i] = ButtonPicture(static_cast<s32>(i));
        }
        arts(d.itemButtons, LAB_ITEM_BUTTONS, 255);
        arts(d.saveDataButtons, LAB_SAVE_DATA_BUTTONS, 200);
        arts(d.boxButtons, LAB_BOX_BUTTONS, 160);
        arts(d.sortButtons, LAB_SORT_BUTTONS, 120);
        d.quantitylessText[0] = {64, 255, 255, 255};
        d.quantitylessText[1] = {32, 200, 200, 255};
        d.emptyListText[0] = {255, 96, 96, 255};
        d.emptyListText[1] = {200, 64, 64, 255};
        d.emptyBoxText[0] = {160, 160, 255, 255};
        d.emptyBoxText[1] = {120, 120, 200, 255};
        d.refusedRowText[0] = {255, 128, 0, 255};
        d.refusedRowText[1] = {200, 96, 0, 255};
        d.fullRowText[0] = {255, 255, 96, 255};
        d.fullRowText[1] = {200, 200, 64, 255};
        // The kit's textures in segment 4 from a blank part of the synthetic ROM, as segment 1's: drawn, they show
        // nothing, where a texture without a source would leave the one loaded before it in its place.
        d.assets[1][0] = kBlankRom;
        d.assets[1][1] = kBlankRom + kSegment4Bytes;
        d.title = "TERMINAL";
        d.sortTitle = "SORT";
        gUiTextColors[UI_TEXT_NORMAL] = {248, 248, 248, 255};
        gUiTextColors[UI_TEXT_NORMAL + 1] = {216, 216, 216, 255};
        gUiTextColors[UI_TEXT_DISABLED] = {128, 128, 128, 255};
        gUiTextColors[UI_TEXT_DISABLED + 1] = {96, 96, 96, 255};
        gUiTextColors[UI_TEXT_SELECTED] = {255, 232, 64, 255};
        gUiTextColors[UI_TEXT_SELECTED + 1] = {232, 200, 40, 255};
        // Each digit a solid 8 x 12 block of its own grey, 6 to 15 of 15.
        for (s32 digit = 0; digit < 10; digit++) {
            std::memset(gUiDigitGlyphs[digit], (6 + digit) << 4 | 0xF, sizeof gUiDigitGlyphs[digit]);
        }
        // Two-byte item names of two, three and four characters.
        D_8006B570[5 - 1] = reinterpret_cast<uintptr_t>("\xA4\xA2\xA4\xA4");
        D_8006B570[20 - 1] = reinterpret_cast<uintptr_t>("\xA4\xA6\xA4\xA8\xA4\xAA");
        D_8006B570[21 - 1] = reinterpret_cast<uintptr_t>("\xA4\xAB\xA4\xAD\xA4\xAF\xA4\xB1");
        LabItemTexts& items = gLabItemTexts;
        items.organizeTitle = "ITEMS";
        items.listNames[0] = "BAG";
        items.listNames[1] = "PC";
        items.listNames[2] = "CONSOLE";
        items.consoleListFormat = "%s BOX";
        items.operationTitles[0] = "MOVE";
        items.operationTitles[1] = "ORDER";
        items.operationTitles[2] = "SWAP";
        items.operationTitles[3] = "BACK";
        items.quantityFormat = "x%s";
        PcBoxTexts& boxes = gPcBoxTexts;
        boxes.title = "BOXES";
        const char* const boxTitles[6] = {"TO CONSOLE", "TO CARTRIDGE", "ORDER", "SWAP", "VIEW", "BACK"};
        std::copy(boxTitles, boxTitles + 6, boxes.operationTitles);
        boxes.boxNumber = "BOX0";
        boxes.countFormat = "N%s";
        boxes.storageLabels[0] = "CARTRIDGE";
        boxes.storageLabels[1] = "CONSOLE";
        PcSortTexts& sort = gPcSortTexts;
        sort.title = "SORT";
        const char* const listNames[PC_SORT_LISTS] = {"PARTY", "BOX1", "BOX2", "BOX3", "BOX4", "BOX5", "BOX6",
                                                      "BOX7",  "BOX8", "CON1", "CON2", "CON3", "CON4"};
        std::copy(listNames, listNames + PC_SORT_LISTS, sort.listNames);
        const char* const sortTitles[6] = {"MOVE", "BACK", "SWAP", "ORDER", "VIEW", "RELEASE"};
        std::copy(sortTitles, sortTitles + 6, sort.operationTitles);
    }

private:
    static constexpr uintptr_t kBlankRom = 0x300000;
    static constexpr uintptr_t kSegment4Bytes = 0x12000; // past the kit's last texture there
    Picture mConsoleImage{46, 26, 0xF83F};               // magenta
    Picture mConsoleIcon{40, 26, 0x07FF};                // cyan
    Picture mCartridgeIcon{24, 26, 0x07C1};              // green
    Picture mHeldBox{20, 20, 0xFC01};                    // orange
    Picture mLevelGlyph{8, 10, 0xFFC1};                  // yellow
    Picture mTrainer{40, 40, 0xF801};                    // red
    Picture mSlashPicture{8, 10, 0xFFFF};                // white
    std::array<std::vector<u8>, 6> mButtons;
    LabTerminalData mTerminal{};
    UiImage mSlash{};
    LabItemTexts mItemTexts{};
    PcBoxTexts mBoxTexts{};
    PcSortTexts mSortTexts{};
    std::array<Color_RGBA8, UI_TEXT_COLOR_COUNT> mTextColors{};
    std::array<u8, sizeof gUiDigitGlyphs> mDigits{};
    std::array<u64, TOBIK_ITEM_NAME_COUNT> mItemNames{};
};

// The terminal on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL
// window and read back, with pictures, colours and texts of our own; player 1's pad follows a script in lockstep
// with the frames.
class LabTerminalDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    LabTerminalDisplay() : ScreenPictureTest("quenlow-lab-terminal-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        mArt.Install();
        ShowTextAsBlocks();
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = 1;
        mDecks.SetItems(0x23, 1, 0, {{5, 1}});
        mDecks.SetItems(0x22, 1, 0, {{20, 40}, {21, 7}});
    }
    static s32 RunTerminal() {
        Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        menuStage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(menuStage);
        return LabTerminal_Init(0, 0);
    }
    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }

    LabArt mArt;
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
    // The organize window at (38, 81): its fill between the lists (and between two buttons' frames), and the PC
    // list's third row now holding the item.
    const Color_RGBA8 fill = gLabTerminalData.fill;
    EXPECT_TRUE(GlTest::Near(picture.At(38 + 280, 81 + 165), fill.r, fill.g, fill.b)) << "window fill";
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
    // `count` creatures of `species` at level 12, named `nickname`.
    void SetCrins(int type, int port, int index, int count, int species, const char* nickname) {
        std::vector<u8>& bytes = mDecks.decks[{type, port, index}];
        bytes.assign(sizeof(BattleCrin) * static_cast<size_t>(count), 0);
        for (int i = 0; i < count; i++) {
            u8* crin = bytes.data() + sizeof(BattleCrin) * static_cast<size_t>(i);
            crin[0] = static_cast<u8>(species);
            crin[offsetof(BattleCrin, level)] = 12;
            std::strncpy(reinterpret_cast<char*>(crin + offsetof(BattleCrin, nickname)), nickname,
                         sizeof(BattleCrin::nickname) - 1);
        }
    }
};

// Box storage: the cartridge's first box moves whole into the first empty console box and is saved: the console
// box holds its creatures, the cartridge box is empty, and the cartridge is written before the console commits.
TEST_F(LabTerminalScreens, BoxStorageMovesAWholeBoxAndSavesIt) {
    SetCrins(0x21, 1, 0, 3, 25, "RIBO");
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
    SetCrins(0x20, 1, 0, 2, 25, "RIBO");
    SetCrins(0x21, 1, 0, 1, 7, "TUNKA");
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
