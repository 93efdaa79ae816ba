#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace CreatureItemUsePicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u32 kMenuArenaUnits = 0x10000;
constexpr u32 kTag = 0x4954454D; // "ITEM"
constexpr s32 kFontSizes = 60;
constexpr size_t kFirstPress = 30;
constexpr size_t kPressEvery = 24;
constexpr s32 kSpecies = 4;
constexpr u8 kDiscT01 = 201;
constexpr u8 kTaughtMove = 5;
constexpr u8 kKnownMove = 10;

// The item window on the whole frame machinery, as the creature list's item state runs it: each frame advances its
// opening, draws it and reads player 1's pad, which follows a script in lockstep with the frames. A T disc is taught
// to a creature with a free move slot; every frame is drawn by the real interpreter and read back where asked.
class CreatureItemUseDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    CreatureItemUseDisplay() : ScreenPictureTest("quenlow-creature-item-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();
        std::memcpy(mSavedSpecies, gSpeciesData, sizeof mSavedSpecies);
        mSavedTeach = D_8006B8C4[0];
        // The frame's sides as clear 16-bit texels: the window's fill shows through them as through the game's art.
        mSavedFrame = gUiFrameStandard;
        gUiFrameStandard = {0, 0, mClearSide, mClearSide, mClearSide, mClearSide};
        gSpeciesData[kSpecies - 1].speciesId = kSpecies;
        gSpeciesData[kSpecies - 1].discLearnset[0] = 0x01;
        D_8006B8C4[0] = kTaughtMove;
        mEntry.box = &mBox;
        mEntry.crin.species.id = kSpecies;
        mEntry.crin.moves[0] = kKnownMove;
        mEntry.crin.level = 50;
        mDeck.deckKind = 0x23;
        mDeck.present = 1;
        TableView_Initialize(&mDeck.items, mRows, 2, 20, 0);
        const u8 row[2] = {kDiscT01, 1};
        ByteMatrix_AppendRow(&mDeck.items, row);
        PointerList_Initialize(&mList, mPointers, LAB_PC_USABLE_ITEMS, 0);
        LabPCList_BuildUsableItemList(&mList, mUsable, &mDeck, 1);
        LabPCList_UpdateItemUsability(&mList, &mEntry);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            std::memcpy(gSpeciesData, mSavedSpecies, sizeof mSavedSpecies);
            D_8006B8C4[0] = mSavedTeach;
            gUiFrameStandard = mSavedFrame;
        }
        ScreenPictureTest::TearDown();
    }

    static s32 Frame(u8 /*fadeMode*/) {
        CreatureItemUseDisplay& t = *sTest;
        Cont_StartReadInputs();
        Cont_ReadInputs();
        BgStage_DrawFrame();
        Ui_DrawTintedScreenBackground(56, 480, 40, 64, 96);
        Window_UpdateAnimation(&t.mWindow->window);
        LabPCList_DrawItemWindow(t.mWindow.get());
        const s32 result = LabPCList_UpdateItemWindow(t.mWindow.get());
        t.mLearnTimers.push_back(t.mWindow->moveSelect.learnTimer);
        if (result == LAB_ITEM_TEACH) {
            LabPCList_TeachDiscMove(&t.mEntry, LabPCList_GetItemWindowItem(t.mWindow.get()),
                                    LabPCList_GetItemWindowMoveSlot(t.mWindow.get()));
        }
        return result == LAB_ITEM_STAY ? 0 : 1;
    }
    void RunItemWindow() {
        Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* stage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        stage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(stage);
        MainPool_PushState(kTag);
        TextService_Calls()->fontInit(kFontSizes, MAIN_POOL_SIDE_LEFT);
        StageLoader_UpdateSegments();
        sTest = this;
        LabPCList_InitItemWindow(mWindow.get(), 38 + 171, 72 + 13, &mList, mFlags, &mEntry);
        BgStage_RunUntilCondition(0, Frame);
        StageLoader_WaitForRetrace();
        TextService_Calls()->fontFree();
        MainPool_PopState(kTag);
    }
    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }

    static inline CreatureItemUseDisplay* sTest = nullptr;
    SpeciesData mSavedSpecies[SPECIES_COUNT];
    u8 mSavedTeach = 0;
    FrameTextures mSavedFrame{};
    u8 mClearSide[8 * 8 * 2]{};
    LabPCBox mBox{};
    LabPCEntry mEntry{};
    LabItemDeck mDeck{};
    u8 mRows[40]{};
    LabUsableItem mUsable[LAB_PC_USABLE_ITEMS]{};
    void* mPointers[LAB_PC_USABLE_ITEMS]{};
    PointerList mList{};
    u16 mFlags[LAB_PC_USABLE_ITEMS]{};
    std::unique_ptr<LabItemWindow> mWindow = std::make_unique<LabItemWindow>();
    std::vector<s32> mLearnTimers;
};

// The player picks the disc, confirms it, watches the 60-frame learning animation (an A during it does nothing) and
// confirms once it has finished: the move is taught into the first free slot and the disc is used up.
TEST_F(CreatureItemUseDisplay, TeachingADiscPlaysTheLearningAnimation) {
    // Item, confirm, an A while the animation runs, then A after it.
    const std::vector<u16> presses = {kA, kA, kA, 0, kA};
    const size_t midAnimation = PressFrame(2) - 2;
    mWanted = {midAnimation};
    RunScreens([&] { RunItemWindow(); },
               [&presses](size_t frame) -> u16 {
                   if (frame < kFirstPress) {
                       return 0;
                   }
                   const size_t step = (frame - kFirstPress) / kPressEvery;
                   return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
               });
    EXPECT_EQ(mEntry.crin.moves[0], kKnownMove);
    EXPECT_EQ(mEntry.crin.moves[1], kTaughtMove);
    EXPECT_EQ(mBox.changed, 1);
    EXPECT_EQ(mDeck.items.count, 0) << "the only T disc is used up";
    EXPECT_EQ(mDeck.dirty, 1);
    // The animation counted down one step a drawn frame from 60 to 0, and the swap played the learning sound.
    size_t countdown = 0;
    for (size_t i = 1; i < mLearnTimers.size(); i++) {
        countdown += mLearnTimers[i] == mLearnTimers[i - 1] - 1 ? 1 : 0;
    }
    EXPECT_EQ(countdown, static_cast<size_t>(LAB_LEARN_FRAMES));
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 34), sounds.end());
    ASSERT_EQ(mPictures.count(midAnimation), 1u);
    const GlTest::Picture& picture = mPictures.at(midAnimation);
    // The move select window at (209 + 213, 85 + 129) over the list, and the disc's row lit under the cursor (right of
    // its name).
    const Color_RGBA8 fill = gLabItemUseData.windowColor;
    EXPECT_TRUE(GlTest::Near(picture.At(422 + 84, 214 + 100), fill.r, fill.g, fill.b)) << "move select fill";
    // The item window at (209, 85), 388 x 366: its list, bands and text frame cover all of it but the frame's sides.
    EXPECT_TRUE(GlTest::Near(picture.At(209 + 3, 85 + 200), fill.r, fill.g, fill.b)) << "item window fill, left side";
    EXPECT_TRUE(GlTest::Near(picture.At(209 + 384, 85 + 200), fill.r, fill.g, fill.b))
        << "item window fill, right side";
    EXPECT_TRUE(GlTest::Near(picture.At(209 + 100, 85 + 362), fill.r, fill.g, fill.b)) << "item window fill, bottom";
    const Color_RGBA8 lit = gLabItemUseData.rowLit;
    EXPECT_TRUE(GlTest::Near(picture.At(215 + 300, 107 + 14), lit.r, lit.g, lit.b)) << "the disc's row";
    EXPECT_TRUE(Fakes::MatchesGolden("CreatureItemLearning", picture.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

} // namespace CreatureItemUsePicture
