#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/LabDecks.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list_window.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CreatureListWindowPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kR = 0x0010;
constexpr u16 kCRight = 0x0001;
constexpr u32 kMenuArenaUnits = 0x10000;
constexpr u32 kTag = 0x5445524D; // "TERM"
constexpr s32 kFontSizes = 60;
constexpr s32 kPort = 1;
constexpr size_t kFirstPress = 30;
constexpr size_t kPressEvery = 24;
constexpr s32 kWindowX = 38;
constexpr s32 kWindowY = 72;
// Where the rows begin: the list frame at window + (6, 58), the rows 22 below its top.
constexpr s32 kRowsX = kWindowX + 6;
constexpr s32 kRowsY = kWindowY + 58 + 22;
constexpr Color_RGBA8 kRowEven = {40, 60, 120, 255};
constexpr Color_RGBA8 kRowOdd = {30, 45, 90, 255};
constexpr Color_RGBA8 kColumnOdd = {60, 90, 150, 255};

// The list window on the whole frame machinery, as the creature list's list state runs it: each frame advances its
// opening, draws it and reads player 1's pad, which follows a script in lockstep with the frames. The creatures come
// from in-memory decks of the active port 1 and the console.
class CreatureListWindowDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CreatureListWindowDisplay() : ScreenPictureTest("quenlow-creature-list-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        std::memcpy(mSavedSpecies.data(), gSpeciesData, sizeof gSpeciesData);
        std::memcpy(mSavedInfo.data(), D_80064C5C, sizeof D_80064C5C);
        std::memcpy(mSavedDigits.data(), gUiDigitGlyphs, sizeof gUiDigitGlyphs);
        mSavedData = gLabPCListWindowData;
        // Digits as solid blocks, so that a row with a creature shows its number.
        std::memset(gUiDigitGlyphs, 0xFF, sizeof gUiDigitGlyphs);
        LabPCListWindowData& data = gLabPCListWindowData;
        for (s32 parity = 0; parity < 2; parity++) {
            data.rowColors[parity][0] = parity == 0 ? kRowEven : kRowOdd;
            data.rowColors[parity][1] = kColumnOdd;
        }
        data.headerColors[0] = {90, 90, 90, 255};
        data.headerColors[1] = {120, 120, 120, 255};
        data.lineColor = {250, 250, 250, 255};
        data.litCell = {255, 160, 40, 255};
        static const char* const kLevelMenu[3] = {"\xA4\xA2", "\xA4\xA4", "\xA4\xA6"};
        static const char* const kSortMenu[5] = {"\xA4\xA2", "\xA4\xA4", "\xA4\xA6", "\xA4\xA8", "\xA4\xAA"};
        std::copy(kLevelMenu, kLevelMenu + 3, data.columnMenus[12]);
        std::copy(kSortMenu, kSortMenu + 5, data.sortMenu);
        gSpeciesInfoTable[kEligible - 1].cupEligibilityFlags = SPECIES_ELIGIBLE_LV50;
        gSpeciesInfoTable[kOther - 1].cupEligibilityFlags = 0;
        gSpeciesInfoTable[kEligibleToo - 1].cupEligibilityFlags = SPECIES_ELIGIBLE_LV50;
        mServices.link.ports[kPort] = {
            .saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = kPort;
        SetCrins(0x20, kPort, 0, {{kEligible, 30}, {kOther, 60}, {kEligibleToo, 45}});
        SetCrins(0x21, kPort, 0, {{kEligibleToo, 45}, {kOther, 70}});
        SetCrins(0x11, 0, 1, {{kEligible, 90}});
    }
    void TearDown() override {
        if (!IsSkipped()) {
            std::memcpy(gSpeciesData, mSavedSpecies.data(), sizeof gSpeciesData);
            std::memcpy(D_80064C5C, mSavedInfo.data(), sizeof D_80064C5C);
            std::memcpy(gUiDigitGlyphs, mSavedDigits.data(), sizeof gUiDigitGlyphs);
            gLabPCListWindowData = mSavedData;
        }
        ScreenPictureTest::TearDown();
    }
    struct Crin {
        u8 species;
        u8 level;
    };
    void SetCrins(int type, int port, int index, const std::vector<Crin>& crins) {
        std::vector<u8>& bytes = mDecks.decks[{type, port, index}];
        bytes.assign(sizeof(BattleCrin) * crins.size(), 0);
        for (size_t i = 0; i < crins.size(); i++) {
            BattleCrin crin{};
            crin.species.id = crins[i].species;
            crin.level = crins[i].level;
            std::memcpy(bytes.data() + sizeof(BattleCrin) * i, &crin, sizeof crin);
        }
    }

    static s32 Frame(u8 /*fadeMode*/) {
        CreatureListWindowDisplay& t = *sTest;
        Cont_StartReadInputs();
        Cont_ReadInputs();
        BgStage_DrawFrame();
        Ui_DrawTintedScreenBackground(56, 480, 40, 64, 96);
        Window_UpdateAnimation(&t.mScreen->window);
        LabPCList_DrawListScreen(t.mScreen.get());
        return LabPCList_UpdateList(t.mScreen.get()) == LAB_PC_LIST_LEAVE ? 1 : 0;
    }
    void RunListWindow() {
        Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* stage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        stage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(stage);
        MainPool_PushState(kTag);
        TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
        StageLoader_UpdateSegments();
        sTest = this;
        LabPCList_ReadActivePort();
        LabPCList_InitListWindow(mScreen.get(), kWindowX, kWindowY, &mResult);
        BgStage_RunUntilCondition(0, Frame);
        StageLoader_WaitForRetrace();
        TextService_Calls()->fontFree();
        MainPool_PopState(kTag);
    }
    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }
    // The levels of the shown rows, in order.
    std::vector<int> ShownLevels() const {
        std::vector<int> levels;
        const ByteMatrix* items = mScreen->list.items;
        for (s32 i = 0; i < items->count; i++) {
            levels.push_back(static_cast<const LabPCEntry*>(Menu_ItemAt(items, i, 0))->crin.level);
        }
        return levels;
    }

    static constexpr u8 kEligible = 6;
    static constexpr u8 kOther = 7;
    static constexpr u8 kEligibleToo = 4;
    static inline CreatureListWindowDisplay* sTest = nullptr;
    LabTesting::LabDecks mDecks{mServices};
    std::unique_ptr<LabPCListScreen> mScreen = std::make_unique<LabPCListScreen>();
    LabItemResult mResult{};
    LabPCListWindowData mSavedData{};
    std::array<u8, sizeof gSpeciesData> mSavedSpecies{};
    std::array<u8, sizeof D_80064C5C> mSavedInfo{};
    std::array<u8, sizeof gUiDigitGlyphs> mSavedDigits{};
};

// The player shows every box, sorts by level (highest first) from the level column's menu on the third page and
// switches the cup filter on from the sort menu: four cup-eligible creatures remain, the two of level 45 in storage
// order, and the table shows them on the third page of columns.
TEST_F(CreatureListWindowDisplay, ShowsTheFilteredCreaturesInLevelOrderOnTheThirdPage) {
    // Source selection: console boxes on, cartridge boxes on, OK. Columns: R, two pages right, the level column's
    // menu, highest first. The species header's sort menu: the cup filter. Then leave.
    const std::vector<u16> presses = {kUp,     kA, kUp, kA,    kDown, kDown, kA,    kR, kCRight,
                                      kCRight, kA, kA,  kLeft, kA,    kDown, kDown, kA, kB};
    const size_t filtered = PressFrame(17) - 2;
    mWanted = {filtered};
    RunScreens([&] { RunListWindow(); },
               [&presses](size_t frame) -> u16 {
                   if (frame < kFirstPress) {
                       return 0;
                   }
                   const size_t step = (frame - kFirstPress) / kPressEvery;
                   return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
               });
    EXPECT_EQ(mScreen->page, 2);
    EXPECT_EQ(mScreen->sortKey, LAB_PC_SORT_LEVEL_DESC);
    EXPECT_EQ(mScreen->activeFilters, LAB_PC_FILTER_CUP);
    EXPECT_EQ(ShownLevels(), (std::vector<int>{90, 45, 45, 30}));
    const auto* second = static_cast<const LabPCEntry*>(Menu_ItemAt(mScreen->list.items, 1, 0));
    EXPECT_EQ(second->box->source->order, LAB_PC_SOURCE_PARTY) << "equal levels in storage order";
    ASSERT_EQ(mPictures.count(filtered), 1u);
    const GlTest::Picture& picture = mPictures.at(filtered);
    // Four rows show their numbers as digit blocks; the fifth row is an empty cell in the even row colour.
    for (s32 row = 0; row < 4; row++) {
        EXPECT_TRUE(GlTest::Near(picture.At(kRowsX + 4, kRowsY + 20 * row + 8), 255, 255, 255)) << "number " << row;
    }
    EXPECT_TRUE(GlTest::Near(picture.At(kRowsX + 4, kRowsY + 20 * 4 + 8), kRowEven.r, kRowEven.g, kRowEven.b))
        << "fifth row empty";
    EXPECT_TRUE(Fakes::MatchesGolden("CreatureListFilteredByLevel", picture.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace CreatureListWindowPicture
