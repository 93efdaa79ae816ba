/*
 * Checks the stage backdrop, the light and material callbacks and the faint numbering. The drawing
 * tests set the stage, scale and viewport, draw into a small arena and read back the words between
 * its start and the display list head. The callbacks are called directly with a mode number and
 * judged by the fields they change. The faint tests use a fixture of their own, without any
 * graphics, that fills the global session with two sides of two rosters.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/stage/stage_shell.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/records/session_context.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace StageShellTesting {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// In a 16-bit image the fill colour holds two pixels, so this is 0x0001 twice: black with the
// alpha bit set.
constexpr uintptr_t kFillBlackWord = 0x00010001;
// Opcodes are the top byte of a command's first word.
constexpr uintptr_t kTexRectOpcode = 0xE4;
constexpr uintptr_t kFillColorOpcode = 0xF7;
constexpr uintptr_t kFillRectOpcode = 0xF6;

// Provides a 320 by 240 colour image with a depth image attached, plus a scene and camera reached
// through the global scene record.
class StageShell : public ::testing::Test {
protected:
    void SetUp() override {
        BattleStage::Reset();
        BattleFaults::Reset();
        GfxImage_Initialize(&mDepth, 0, IMAGE_SIZE_BITS_16, 320, 240, mDepthPixels.data());
        GfxImage_Initialize(&mColor, 0, IMAGE_SIZE_BITS_16, 320, 240, mColorPixels.data());
        GfxImage_AttachDepthBuffer(&mColor, &mDepth);
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, &mColor);
        // Setting the render target takes the display list head and may write to it. Rewinding
        // afterwards makes the list start with the words of the call under test.
        mArena.Rewind();
        std::memset(&mScene, 0, sizeof mScene);
        std::memset(&mCamera, 0, sizeof mCamera);
        mScene.camera = &mCamera;
        gBattleSceneRecord.battleScene = &mScene;
        // All three entries share one texture, so these tests show whether a backdrop is drawn but
        // not which texture was picked.
        gBattleStageShell.stageBackdropTextures[0] = mTexture.data();
        gBattleStageShell.stageBackdropTextures[1] = mTexture.data();
        gBattleStageShell.stageBackdropTextures[2] = mTexture.data();
        // The tint is kept in gBattleAnimColors, apart from the stage shell, so it is saved and
        // restored by hand.
        mSavedTint = gBattleAnimColors.stageTintColor;
    }
    void TearDown() override {
        BattleStage::Reset();
        BattleSceneRecord::Reset();
        GfxImage_ResetCurrent();
        gBattleAnimColors.stageTintColor = mSavedTint;
    }
    void Viewport(s16 x, s16 y, s16 w, s16 h) {
        mCamera.viewport.x = x;
        mCamera.viewport.y = y;
        mCamera.viewport.width = w;
        mCamera.viewport.height = h;
    }
    std::vector<Word> Drawn() { return ListCapture::Between(mArena.Start(), gGfxBuffer.displayListHead); }
    // Looks at the fill colour and not at the rectangles, because the depth clear also fills a
    // rectangle, with the farthest depth as its colour.
    static bool FilledBlack(const std::vector<Word>& words) {
        for (const Word& w : OfOpcode(words, kFillColorOpcode)) {
            if (w.w1 == kFillBlackWord) {
                return true;
            }
        }
        return false;
    }

    Fakes::FrameArena mArena{4096};
    std::array<u16, 320 * 240> mColorPixels{};
    std::array<u16, 320 * 240> mDepthPixels{};
    std::array<u32, 256> mTexture{};
    GfxImage mColor{};
    GfxImage mDepth{};
    BattleScene mScene{};
    CameraNode mCamera{};
    Color_RGBA8_u32 mSavedTint = 0;
};

// The two flags are independent: a 300 wide viewport expects both the backdrop and a black fill,
// since the picture leaves part of the 320 wide screen uncovered.
struct BackdropCase {
    const char* name;
    s32 stage;
    f32 scale;
    s16 width;
    s16 height;
    bool backdrop;
    bool black;
};

TEST_F(StageShell, TheBackdropIsDrawnOnlyForStagesOneToThreeAtScaleExactlyOne) {
    // The texture step divides by half the viewport height. One row halves to 0, so it is expected
    // to be handled like no rows at all: black and no backdrop.
    const BackdropCase cases[] = {
        {"full viewport", 1, 1.0f, 320, 240, true, false},
        {"stage 3", 3, 1.0f, 320, 240, true, false},
        {"300 wide", 2, 1.0f, 300, 240, true, true},
        {"scale 0.999", 1, 0.999f, 320, 240, false, true},
        {"scale 1.001", 1, 1.001f, 320, 240, false, true},
        {"stage 0", 0, 1.0f, 320, 240, false, true},
        // The console reads its texture from address 0 and divides by zero here: black, nothing more.
        {"stage 4", 4, 1.0f, 320, 240, false, true},
        {"one row high", 1, 1.0f, 320, 1, false, true},
        {"no rows", 1, 1.0f, 320, 0, false, true},
    };
    for (const BackdropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the rewind, the words of the earlier cases would be counted again.
        mArena.Rewind();
        gBattleStageShell.battleStageIndex = c.stage;
        Battle_SetStageScale(c.scale);
        Viewport(0, 0, c.width, c.height);
        Battle_DrawStageBackdrop();
        const std::vector<Word> words = Drawn();
        // A drawn backdrop is two textured rectangles, one for each half of the viewport.
        EXPECT_EQ(OfOpcode(words, kTexRectOpcode).size(), c.backdrop ? 2u : 0u);
        EXPECT_EQ(FilledBlack(words), c.black);
    }
}

TEST_F(StageShell, TheBackdropSpreadsItsRowsOverTheUpperHalfAndRepeatsTheLastBelow) {
    gBattleStageShell.battleStageIndex = 1;
    Battle_SetStageTintColor(0x10, 0x20, 0x30);
    // Height 200 gives halves of 100 rows: 20 to 120 and 120 to 220.
    Viewport(10, 20, 300, 200);
    Battle_DrawStageBackdrop();
    const std::vector<Word> words = Drawn();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), (Word{0x00530001, 0}));
    const std::vector<Word> prim = OfOpcode(words, 0xFA);
    ASSERT_EQ(prim.size(), 1u);
    // The three tint bytes come with alpha FF here, whereas the material callback passes on the
    // low byte of the stored word.
    EXPECT_EQ(prim[0].w1, 0x102030FFu);
    std::vector<Word> rects;
    // A textured rectangle takes three words: the corners, the texture start and the steps. The
    // bound keeps the copy of three inside the list.
    for (size_t i = 0; i + 2 < words.size(); i++) {
        if ((words[i].w0 >> 24) == kTexRectOpcode) {
            // The steps count in 1/1024 texel, so 100 rows at 655 cover 65500 / 1024, just under
            // 64 texture rows. The starts count in 1/32 texel, so 63 * 32 is row 63, and a step of
            // 0 holds it for the whole lower half. The horizontal step is 0 in both, which paints
            // each row in a single texel's colour.
            rects.insert(rects.end(), words.begin() + static_cast<ptrdiff_t>(i),
                         words.begin() + static_cast<ptrdiff_t>(i) + 3);
        }
    }
    // 65536 / 100 = 655: the 64 rows over 100 rows of screen; the right edge is x + w.
    const std::vector<Word> expected = {
        {GfxWords::kTexRect | GfxWords::Corner(310, 120), GfxWords::Corner(10, 20)},
        {GfxWords::kTexRectCoords, 0},
        {GfxWords::kTexRectSteps, 655},
        {GfxWords::kTexRect | GfxWords::Corner(310, 220), GfxWords::Corner(10, 120)},
        {GfxWords::kTexRectCoords, 63 * 32},
        {GfxWords::kTexRectSteps, 0},
    };
    EXPECT_EQ(rects, expected);
}

TEST_F(StageShell, AFullViewportOnlyClearsTheDepthBeforeTheBackdrop) {
    gBattleStageShell.battleStageIndex = 2;
    Viewport(0, 0, 320, 240);
    Battle_DrawStageBackdrop();
    const std::vector<Word> fills = OfOpcode(Drawn(), kFillColorOpcode);
    ASSERT_EQ(fills.size(), 1u);
    // The one fill left is the depth clear; a black fill would have added a second colour command.
    EXPECT_EQ(fills[0].w1, GfxWords::kFarthestDepth);
    EXPECT_EQ(OfOpcode(Drawn(), kFillRectOpcode).size(), 1u);
}

// Angles are 16-bit with 0x10000 as a full turn, so 0x2000 is an eighth. The expected X is the
// camera's pitch plus 0x2000 and Y its yaw minus 0x2000. An eye on +Z has yaw 0, and 0 - 0x2000
// wraps to 0xE000; an eye on +X has yaw 0x4000, which leaves 0x2000.
TEST_F(StageShell, TheLightFacesTheCameraTurnedAnEighthEachWay) {
    // The callback reads the camera through this global, which TearDown does not restore, so the
    // test puts it back at its end.
    CameraNode* const saved = gGeoRender.D_80060488;
    gGeoRender.D_80060488 = &mCamera;
    mCamera.view.targetPosition = {0, 0, 0};
    GeoLightNode light{};
    struct {
        Vec3f eye;
        u16 rotationX;
        u16 rotationY;
    } const cases[] = {
        {{0, 0, 100}, 0x2000, 0xE000},
        {{100, 0, 0}, 0x2000, 0x2000},
        {{0, 100, 0.001f}, 0x6000, 0xE000},
    };
    // The last case looks almost straight down: pitch 0x4000 plus 0x2000 is 0x6000. Its z of 0.001
    // keeps the yaw defined, as an eye exactly above the target would have no horizontal
    // direction.
    for (const auto& c : cases) {
        mCamera.view.eyePosition = c.eye;
        EXPECT_EQ(Battle_StageLightAngleCallbackA(2, &light), 0);
        EXPECT_EQ(static_cast<u16>(light.rotationX), c.rotationX);
        EXPECT_EQ(static_cast<u16>(light.rotationY), c.rotationY);
    }
    // 7 is a marker: a call with mode 0 must leave the light as it was.
    light.rotationX = 7;
    Battle_StageLightAngleCallbackA(0, &light);
    EXPECT_EQ(light.rotationX, 7);
    gGeoRender.D_80060488 = saved;
}

TEST_F(StageShell, TheMaterialCallbackGivesTheScaleAndTheWholeTintWordOnRenderOnly) {
    // The whole word is set first to give the low byte a known value. Setting the tint replaces
    // the upper three bytes and keeps 0x44.
    gBattleAnimColors.stageTintColor = 0x11223344;
    Battle_SetStageTintColor(0xAA, 0xBB, 0xCC);
    EXPECT_EQ(gBattleAnimColors.stageTintColor, 0xAABBCC44u);
    Battle_SetStageScale(0.5f);
    DisplayObject object{};
    // Mode 0 comes first, while the object is still all zero, so a write by it would show.
    Battle_StageMaterialTintCallback(0, &object);
    EXPECT_EQ(object.textureTint, 0u);
    EXPECT_EQ(Battle_StageMaterialTintCallback(2, &object), 0);
    EXPECT_EQ(object.textureTint, 0xAABBCC44u);
    EXPECT_EQ(object.scale.x, 0.5f);
    EXPECT_EQ(object.scale.y, 0.5f);
    EXPECT_EQ(object.scale.z, 0.5f);
}

// Rosters 0 and 1 belong to side 0, 2 and 3 to side 1. Three creatures are brought per roster, but
// all in the array get 50 HP, so a creature faints only where a test sets 0. A faintBatch of 0
// means not stamped.
class FaintBatches : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = gSessionContext;
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        BattleStage::Reset();
        for (s32 side = 0; side < 2; side++) {
            BattleSide& s = gSessionContext.battleSides[side];
            s.tagTeamSize = 2;
            for (s32 r = 0; r < 2; r++) {
                TeamRoster& roster = gSessionContext.trainerSlots[side * 2 + r];
                roster.numberOfVorplinBrought = 3;
                for (BattleCrin& crin : roster.vorplinPicked) {
                    crin.hp = 50;
                }
                s.teamMember[r] = &roster;
            }
        }
    }
    void TearDown() override {
        gSessionContext = mSaved;
        BattleStage::Reset();
    }
    static BattleCrin& Crin(s32 slot, s32 index) { return gSessionContext.trainerSlots[slot].vorplinPicked[index]; }

    SessionContext mSaved{};
};

TEST_F(FaintBatches, CreaturesFaintingInOneFrameShareANumberAndTheCounterGrowsByOne) {
    Crin(0, 1).hp = 0;
    // Slot 3 is side 1's second roster, so the shared number spans both sides.
    Crin(3, 2).hp = 0;
    Battle_UpdateFaintBatches();
    EXPECT_EQ(Crin(0, 1).faintBatch, 1);
    EXPECT_EQ(Crin(3, 2).faintBatch, 1);
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 2);

    // Nothing new: no number used up.
    Battle_UpdateFaintBatches();
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 2);

    // A later faint takes the next number; the earlier ones keep theirs, revived or seen again at 0 HP.
    Crin(0, 1).hp = 20;
    Crin(1, 0).hp = 0;
    // Roster 0's creature 1 is alive again and roster 3's creature 2 is still at 0 HP. Neither may
    // be stamped anew, so a stamp other than 0 has to be left alone whatever the HP.
    Battle_UpdateFaintBatches();
    EXPECT_EQ(Crin(1, 0).faintBatch, 2);
    EXPECT_EQ(Crin(0, 1).faintBatch, 1);
    EXPECT_EQ(Crin(3, 2).faintBatch, 1);
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 3);
}

TEST_F(FaintBatches, OnlyBroughtCreaturesOfTheTagTeamsRostersAreStamped) {
    // With three brought, the indices in play are 0 to 2.
    Crin(0, 3).hp = 0;                              // not brought
    gSessionContext.battleSides[1].tagTeamSize = 1; // slot 3 is not in the battle
    Crin(3, 0).hp = 0;
    gSessionContext.trainerSlots[2].numberOfVorplinBrought = 0;
    Crin(2, 0).hp = 0;
    Battle_UpdateFaintBatches();
    EXPECT_EQ(Crin(0, 3).faintBatch, 0);
    EXPECT_EQ(Crin(3, 0).faintBatch, 0);
    EXPECT_EQ(Crin(2, 0).faintBatch, 0);
    // The counter still holds its starting value, as no creature was stamped.
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 1);
}

TEST_F(FaintBatches, CountsPastTheRecordsReadNoFurtherThanTheRecords) {
    // Two rosters a side and six creatures a roster, whatever the session says: nothing after the roster's six
    // creatures is written.
    gSessionContext.battleSides[0].tagTeamSize = 3;
    TeamRoster& roster = gSessionContext.trainerSlots[0];
    roster.numberOfVorplinBrought = 200;
    for (BattleCrin& crin : roster.vorplinPicked) {
        crin.hp = 0;
    }
    const auto* after = reinterpret_cast<const u8*>(&roster.rosterInfo);
    const auto* end = reinterpret_cast<const u8*>(&gSessionContext + 1);
    // The snapshot is taken after the counts and HP are set, so later differences can come only
    // from the update or the reset. It runs from the field behind the creatures to the end of the
    // session and is compared after both calls, which covers stamping and clearing alike.
    const std::vector<u8> before(after, end);
    Battle_UpdateFaintBatches();
    // Index 5 is the last of the six, so the limit must not stop short either.
    EXPECT_EQ(roster.vorplinPicked[5].faintBatch, 1);
    Battle_ResetFaintBatches();
    EXPECT_EQ(std::vector<u8>(after, end), before);
    // Clearing the stamps does not turn the counter back: it stays at 2 after the reset.
    EXPECT_EQ(gBattleStageShell.faintBatchCounter, 2);
}

TEST_F(FaintBatches, ResetClearsEveryBroughtStamp) {
    Crin(0, 0).hp = 0;
    Crin(2, 2).hp = 0;
    Battle_UpdateFaintBatches();
    // Makes sure there is a stamp to clear; otherwise the checks below would pass without the
    // reset doing anything.
    ASSERT_EQ(Crin(2, 2).faintBatch, 1);
    Battle_ResetFaintBatches();
    EXPECT_EQ(Crin(0, 0).faintBatch, 0);
    EXPECT_EQ(Crin(2, 2).faintBatch, 0);
}

} // namespace StageShellTesting
