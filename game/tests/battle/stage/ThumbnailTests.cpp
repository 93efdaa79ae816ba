/*
 * Drives the battle portraits through their slide, framing, rendering and drawing, and reads the
 * results from the camera nodes and the display list. The base fixture swaps the global
 * participants, records and stage for its own objects, so the functions under test work on data
 * the tests can set and inspect. The tick functions move a camera's viewport and set its node
 * flags; the render function consumes the render flag, and the fill function turns the viewport
 * position into textured rectangles. The derived fixture adds a one-camera tree, an image and an
 * arena for those last two steps.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/stage/thumbnail.h"
#include "game/models/model_renderer.h"
#include "game/runtime/display_state.h"
#include "port/app/game_hooks.h"
#include "port/os/os_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ThumbnailTesting {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// Compared with the top byte of w0, which holds the command's opcode.
constexpr uintptr_t kTexRectOpcode = 0xE4;

class Thumbnails : public ::testing::Test {
protected:
    // Saving comes before the first overwrite, and TearDown puts everything back while the
    // fixture's objects still exist, so no global is left pointing at a destroyed participant or
    // stage. The readiness values are saved too, although they are not set here, because one of
    // the tests changes them.
    void SetUp() override {
        mSavedParticipants[0] = gBattleParticipants.activeVorplin[0];
        mSavedParticipants[1] = gBattleParticipants.activeVorplin[1];
        mSavedSide1 = gBattleParticipants.side1ActiveVorplin;
        mSavedRecords[0] = gSpeciesAssets.sidePresentationTransform[0];
        mSavedRecords[1] = gSpeciesAssets.sidePresentationTransform[1];
        mSavedStage = stage;
        mSavedReady[0] = gModelRenderer.D_800AFB30[0];
        mSavedReady[1] = gModelRenderer.D_800AFB30[1];
        gBattleParticipants.activeVorplin[0] = mLeft.get();
        gBattleParticipants.activeVorplin[1] = mRight.get();
        gBattleParticipants.side1ActiveVorplin = mLeft.get();
        gSpeciesAssets.sidePresentationTransform[0] = &mRecords[0];
        gSpeciesAssets.sidePresentationTransform[1] = &mRecords[1];
        mLeft->thumbnail.side = 1;
        mRight->thumbnail.side = -1;
        mLeft->thumbnail.camera = &mCameras[0];
        mRight->thumbnail.camera = &mCameras[1];
        // Both portraits start hidden, 76 by 76 with their top at 80. The rectangle tests derive
        // their numbers from these values and from the clip bounds set below.
        mCameras[0].viewport = {nullptr, THUMBNAIL_LEFT_HIDDEN_X, 80, 76, 76};
        mCameras[1].viewport = {nullptr, THUMBNAIL_RIGHT_HIDDEN_X, 80, 76, 76};
        mStage.clearLeft = 0;
        mStage.clearRight = 319;
        mStage.clearTop = 0;
        mStage.clearBottom = 239;
        stage = &mStage;
    }
    void TearDown() override {
        gBattleParticipants.activeVorplin[0] = mSavedParticipants[0];
        gBattleParticipants.activeVorplin[1] = mSavedParticipants[1];
        gBattleParticipants.side1ActiveVorplin = mSavedSide1;
        gSpeciesAssets.sidePresentationTransform[0] = mSavedRecords[0];
        gSpeciesAssets.sidePresentationTransform[1] = mSavedRecords[1];
        stage = mSavedStage;
        gModelRenderer.D_800AFB30[0] = mSavedReady[0];
        gModelRenderer.D_800AFB30[1] = mSavedReady[1];
        Port::GameHooks::Reset();
    }
    // A pose restart is observed through the render request bit on the camera node. The bit stays
    // set until something clears it, so a test has to clear it before looking for a new request.
    static bool PoseRestarted(const CameraNode& camera) { return (camera.node.flags & THUMBNAIL_CAMERA_RENDER) != 0; }
    static bool Enabled(const CameraNode& camera) { return (camera.node.flags & THUMBNAIL_CAMERA_ENABLED) != 0; }

    std::unique_ptr<ActiveVorplin> mLeft = std::make_unique<ActiveVorplin>();
    std::unique_ptr<ActiveVorplin> mRight = std::make_unique<ActiveVorplin>();
    CameraNode mCameras[2]{};
    SpeciesModelTransform mRecords[2]{};
    StageContext mStage{};
    ActiveVorplin* mSavedParticipants[2]{};
    ActiveVorplin* mSavedSide1 = nullptr;
    SpeciesModelTransform* mSavedRecords[2]{};
    StageContext* mSavedStage = nullptr;
    u16 mSavedReady[2]{};
};

TEST_F(Thumbnails, FromTheirHidingPlacesBothNeedElevenFramesToRest) {
    mLeft->thumbnail.showing = 1;
    mRight->thumbnail.showing = 1;
    for (int frame = 1; frame <= 11; frame++) {
        BattleThumbnail_TickBothOwnerSlideAnimations(mLeft.get(), mRight.get());
        // Not being at rest after frame 10 and being there after frame 11 pins the length of the
        // slide exactly. Checking the end alone would also accept a faster one.
        if (frame == 10) {
            EXPECT_NE(mCameras[0].viewport.x, THUMBNAIL_LEFT_REST_X);
            EXPECT_NE(mCameras[1].viewport.x, THUMBNAIL_RIGHT_REST_X);
        }
    }
    EXPECT_EQ(mCameras[0].viewport.x, THUMBNAIL_LEFT_REST_X);
    EXPECT_EQ(mCameras[1].viewport.x, THUMBNAIL_RIGHT_REST_X);
    EXPECT_TRUE(Enabled(mCameras[0]));
    EXPECT_TRUE(Enabled(mCameras[1]));

    // And 11 back out, hidden on arrival.
    mLeft->thumbnail.showing = 0;
    mRight->thumbnail.showing = 0;
    for (int frame = 1; frame <= 11; frame++) {
        BattleThumbnail_TickBothOwnerSlideAnimations(mLeft.get(), mRight.get());
        // The camera has to stay enabled while the portrait is still partly on its way, so the bit
        // is expected through frame 10 and gone on frame 11, the frame of arrival.
        EXPECT_EQ(Enabled(mCameras[0]), frame < 11) << frame;
    }
    EXPECT_EQ(mCameras[0].viewport.x, THUMBNAIL_LEFT_HIDDEN_X);
    EXPECT_EQ(mCameras[1].viewport.x, THUMBNAIL_RIGHT_HIDDEN_X);
    EXPECT_FALSE(Enabled(mCameras[1]));
}

TEST_F(Thumbnails, ThePoseRestartsOnlyFromTheHidingPlaceAndNotWithTheDecoy) {
    struct {
        const char* name;
        s16 startX;
        u16 flags;
        bool restarted;
    } const cases[] = {
        {"from hiding", THUMBNAIL_LEFT_HIDDEN_X, 0, true},
        {"part-way", -30, 0, false},
        {"decoy shown", THUMBNAIL_LEFT_HIDDEN_X, THUMBNAIL_DECOY_SHOWN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same camera serves all three cases, so flags, position and participant flags are set
        // afresh each time. The part-way case starts at -30, which is neither the hiding place nor
        // the rest position.
        mCameras[0].node.flags = 0;
        mCameras[0].viewport.x = c.startX;
        mLeft->state.flags = c.flags;
        BattleThumbnail_TickOwnerSlideIn(mLeft.get(), THUMBNAIL_SLIDE_STEP);
        EXPECT_EQ(PoseRestarted(mCameras[0]), c.restarted);
        // Never again once moving.
        mCameras[0].node.flags = 0;
        // The first tick has moved the portrait off its hiding place, so in the first case the
        // start condition no longer holds. The flag was cleared just before, so a bit left from
        // that first tick can't be mistaken for a new restart.
        BattleThumbnail_TickOwnerSlideIn(mLeft.get(), THUMBNAIL_SLIDE_STEP);
        EXPECT_FALSE(PoseRestarted(mCameras[0]));
    }
}

TEST_F(Thumbnails, StatusTurnsTwoOnlyOnceTheSideModelIsReadyAndZeroOnSlideOut) {
    // A value of 2 is not ready yet and 3 is. The second tick picks up the change although the
    // slide has already begun, so readiness is looked at during the slide and not just at its
    // start.
    gModelRenderer.D_800AFB30[0] = 2;
    BattleThumbnail_TickOwnerSlideIn(mLeft.get(), THUMBNAIL_SLIDE_STEP);
    EXPECT_EQ(mLeft->thumbnail.status, 0);
    gModelRenderer.D_800AFB30[0] = 3;
    BattleThumbnail_TickOwnerSlideIn(mLeft.get(), THUMBNAIL_SLIDE_STEP);
    EXPECT_EQ(mLeft->thumbnail.status, 2);
    BattleThumbnail_TickOwnerSlideOut(mLeft.get(), THUMBNAIL_SLIDE_STEP);
    EXPECT_EQ(mLeft->thumbnail.status, 0);
}

TEST_F(Thumbnails, FramingMirrorsBySideOnlyWhenTheRecordSaysSo) {
    mRight->thumbnail.displayObject.position = {100, 10, -50};
    struct {
        s16 mirror;
        u16 yaw;
        f32 sideways;
    } const cases[] = {{255, static_cast<u16>(-0x1000), -20.0f}, {3, 0x1000, 20.0f}};
    for (const auto& c : cases) {
        // The record's third number, 20, is stored as z but shifts the camera target along x. With
        // mirror 255 it becomes -20 and the target x is 100 - 20 = 80; with 3 it stays 20 and
        // gives 120. The target y is 10 + 40 = 50 in both cases, and the target z is the object's
        // own -50.
        mRecords[1] = SpeciesModelTransform{{300.0f, 40.0f, 20.0f}, 0x0800, 0x1000, c.mirror, 12, {}};
        BattleThumbnail_ApplyOwnerCameraFraming(mRight.get());
        const ThumbnailState& t = mRight->thumbnail;
        // The cast makes the negative yaw comparable: -0x1000 is 0xF000 as a u16.
        EXPECT_EQ(static_cast<u16>(t.rotationY), c.yaw);
        EXPECT_EQ(t.rotationX, 0x0800);
        EXPECT_EQ(t.z, c.sideways);
        EXPECT_EQ(t.x, 300.0f);
        EXPECT_EQ(t.y, 40.0f);
        EXPECT_EQ(t.idleTimer, 12);
        EXPECT_EQ(mCameras[1].view.targetPosition.x, 100.0f + c.sideways);
        EXPECT_EQ(mCameras[1].view.targetPosition.y, 50.0f);
        EXPECT_EQ(mCameras[1].view.targetPosition.z, -50.0f);
    }
}

class ThumbnailFill : public Thumbnails {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the camera that becomes the root's only child
        // gets its viewport there. The image is backed by mPixels, which lives as long as the
        // fixture.
        Thumbnails::SetUp();
        mRoot.children = &mCameras[0].node;
        GfxImage_Initialize(&mImage, 0, IMAGE_SIZE_BITS_16, 76, 76, mPixels.data());
    }
    std::vector<Word> Fill(s16 x) {
        mCameras[0].viewport.x = x;
        // Rewinding puts the display list head back at the arena's start. The fill function writes
        // at that head and returns nothing, so start to head is exactly what this call added, even
        // when a test fills twice.
        mArena.Rewind();
        Battle_FillActiveVorplinThumbnail(&mRoot, &mImage);
        return ListCapture::Between(mArena.Start(), gGfxBuffer.displayListHead);
    }
    // Keeps each rectangle command together with the word after it, which carries the starting
    // texture coordinates. A band therefore takes two entries: band * 2 is the rectangle and band
    // * 2 + 1 its texture start. The loop bound keeps the second read inside the list.
    static std::vector<Word> Rects(const std::vector<Word>& words) {
        std::vector<Word> rects;
        for (size_t i = 0; i + 1 < words.size(); i++) {
            if ((words[i].w0 >> 24) == kTexRectOpcode) {
                rects.push_back(words[i]);
                rects.push_back(words[i + 1]);
            }
        }
        return rects;
    }

    Fakes::FrameArena mArena{2048};
    GraphNode mRoot{};
    GfxImage mImage{};
    std::vector<u16> mPixels = std::vector<u16>(76 * 76 + 64);
};

TEST_F(ThumbnailFill, FourHalfSizeBandsAtRest) {
    const std::vector<Word> rects = Rects(Fill(THUMBNAIL_LEFT_REST_X));
    ASSERT_EQ(rects.size(), 8u);
    const s32 tops[] = {80, 90, 100, 110};
    const s32 bottoms[] = {90, 100, 110, 117};
    for (int band = 0; band < 4; band++) {
        SCOPED_TRACE(band);
        // Corners are packed as 12-bit quarter pixels, x above y, with the lower right in w0 and
        // the upper left in w1. The picture's 76 texels shrink to 38 pixels, so columns run from
        // 23 to 60 and rows from 80 to 117.
        const Word& r = rects[band * 2];
        EXPECT_EQ((r.w1 >> 12 & 0xFFF) / 4, 23u);
        EXPECT_EQ((r.w0 >> 12 & 0xFFF) / 4, 60u);
        EXPECT_EQ(static_cast<s32>((r.w1 & 0xFFF) / 4), tops[band]);
        EXPECT_EQ(static_cast<s32>((r.w0 & 0xFFF) / 4), bottoms[band]);
        // Coordinates count in 1/32 texel, so 16 is half a texel. All four bands start at the same
        // t, because t is counted from a band's own first row and not from the top of the picture.
        EXPECT_EQ(rects[band * 2 + 1].w1, 16u << 16 | 16u) << "half-texel start";
    }
}

TEST_F(ThumbnailFill, ALeftClippedBandSkipsTwoTexelsForEveryClippedPixel) {
    const std::vector<Word> rects = Rects(Fill(-30));
    ASSERT_EQ(rects.size(), 8u);
    EXPECT_EQ((rects[0].w1 >> 12 & 0xFFF) / 4, 0u);
    // The right edge follows the unclipped position, -30 + 37 = 7, while the left edge stops at
    // the clip bound 0.
    EXPECT_EQ((rects[0].w0 >> 12 & 0xFFF) / 4, 7u);
    // 30 pixels clipped at two texels each: s = 60.5 texels (10.5), not 30.5.
    EXPECT_EQ(rects[1].w1 >> 16, 60u * 32 + 16);
}

TEST_F(ThumbnailFill, APortraitAtItsHidingPlaceDrawsNoRectangle) {
    // The node flags are 0 here just as in the test at rest, so the position alone makes the
    // difference.
    EXPECT_TRUE(Rects(Fill(THUMBNAIL_LEFT_HIDDEN_X)).empty());
}

TEST_F(ThumbnailFill, TheHudMarkerNeedsCamerasRegisteredWithinFourRetraces) {
    Port::Os::gTick.store(200);
    Port_SetHudAnchorCameras(&mCameras[0], &mCameras[1]);
    std::vector<Word> words = Fill(THUMBNAIL_LEFT_REST_X);
    EXPECT_EQ(words.at(1), (Word{0x00520001, 0}));
    EXPECT_EQ(OfOpcode(words, 0x00).back(), (Word{0x00520000, 0}));

    // Five retraces after the registration is one too many. The opening marker disappears, but the
    // closing 0x00520000 is still written.
    Port::Os::gTick.store(205);
    words = Fill(THUMBNAIL_LEFT_REST_X);
    for (const Word& w : OfOpcode(words, 0x00)) {
        EXPECT_NE(w.w0, 0x00520001u);
        EXPECT_NE(w.w0, 0x00520002u);
    }
    EXPECT_EQ(OfOpcode(words, 0x00).back(), (Word{0x00520000, 0}));
}

TEST_F(ThumbnailFill, ThePictureIsRenderedOnlyWhenFlaggedAndTheViewportComesBack) {
    GraphNode root{};
    root.children = &mCameras[0].node;
    mCameras[0].viewport.x = 23;
    mArena.Rewind();
    Battle_RenderActiveVorplinThumbnail(&root, &mImage);
    EXPECT_EQ(gGfxBuffer.displayListHead, mArena.Start());
    // The call before this had no flags and wrote nothing. Now the render bit is consumed and the
    // enabled bit kept, so one request gives one picture. The viewport must come back unchanged
    // because the slide and the fill step use the same one.
    mCameras[0].node.flags = THUMBNAIL_CAMERA_RENDER | THUMBNAIL_CAMERA_ENABLED;
    Battle_RenderActiveVorplinThumbnail(&root, &mImage);
    EXPECT_NE(gGfxBuffer.displayListHead, mArena.Start());
    EXPECT_EQ(mCameras[0].node.flags, THUMBNAIL_CAMERA_ENABLED);
    EXPECT_EQ(mCameras[0].viewport.x, 23);
    EXPECT_EQ(mCameras[0].viewport.width, 76);
    GfxImage_ResetCurrent();
}

} // namespace ThumbnailTesting

namespace ThumbnailTesting {

// Both axes step two texels a pixel, so a clip skips two texels a pixel on both: the picture stays put in its frame.
TEST_F(ThumbnailFill, ClippedRowsSkipTwoTexelsEachAsClippedColumnsDo) {
    // The portrait covers columns from 0 and rows from 80, so these bounds cut 5 columns and 4
    // rows. Band 1 spans rows 80 to 90 and is the only one that reaches above row 84.
    mStage.clearLeft = 5;
    mStage.clearTop = 84;
    const std::vector<Word> rects = Rects(Fill(0));
    ASSERT_EQ(rects.size(), 8u);
    EXPECT_EQ((rects[0].w1 & 0xFFF) / 4, 84u) << "band 1 loses its top 4 rows";
    EXPECT_EQ(rects[1].w1 >> 16, 10u * 32 + 16) << "5 columns clipped: s = 10.5 texels";
    EXPECT_EQ(rects[1].w1 & 0xFFFF, 8u * 32 + 16) << "4 rows clipped: t = 8.5 texels";
    for (int band = 1; band < 4; band++) {
        EXPECT_EQ(rects[band * 2 + 1].w1 & 0xFFFF, 16u) << "band " << band + 1 << " is not clipped in t";
    }
}

} // namespace ThumbnailTesting
