/*
 * Tests drawing further pictures from one display list, and the scans that decide whether a list
 * has to be drawn. ReplayBegin saves the starting state, ReplayPassStart puts it back before a
 * further picture, and ReplayEnd returns to the state the first picture left. Snapshots do the
 * same for the pixels underneath. FrameRepaintsScreen and TrackSegmentsOnly walk a list without
 * drawing it, so their tests use small hand-built lists and check the verdict.
 */
#include "FramebufferFixture.h"

#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <bit>
#include <string>

using namespace RastraTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Native list builders for the scans.
void ColorImageCmd(DisplayList& dl, uint32_t pixelWidth, const void* addr) {
    // The command holds the width minus one, so 320 is stored as 319. The 2 is the 16-bit pixel
    // size.
    dl.Op(0xFF, (2u << 19) | (pixelWidth - 1), Ptr(addr));
}
void CycleType(DisplayList& dl, uint32_t cycle) {
    dl.Add(0xE3000A01, uint64_t{cycle} << 20); // G_SETOTHERMODE_H, bits 20-21
}
void FillCmd(DisplayList& dl, uint32_t lrx, uint32_t lry, uint32_t ulx = 0, uint32_t uly = 0) {
    // Corners are in quarter pixels, so each shift is two more than the field's own position: 319
    // becomes 1276 in the field at bit 12. The lower right corner is inclusive, so 319,239 covers
    // 320 x 240.
    dl.Add(uint64_t{0xF6} << 24 | lrx << 14 | lry << 2, ulx << 14 | uly << 2);
}
void CallCmd(DisplayList& dl, DisplayList& target) {
    // The address is taken now, so the target needs its last record before this call. Adding more
    // could move its storage.
    dl.Op(0xDE, 0, target.Addr());
}

class Replay : public FramebufferTest {
protected:
    void SetUp() override {
        FramebufferTest::SetUp();
        // The window is twice the native width of 320, which is why a 320-wide screen gets a 640 x
        // 480 snapshot in the tests below.
        mGfx->mView.mCurDimensions.width = 640;
        mGfx->mView.mCurDimensions.height = 480;
        mGfx->mView.mGameWindowViewport = {0, 0, 640, 480};
        mGfx->mView.mGfxCurrentWindowDimensions = {1.0f, 640, 480, 4.0f / 3.0f};
    }

    // Texture memory as the list left it: one block load of `bytes` at TMEM word `tmem`.
    void LoadTmem(const std::vector<uint8_t>& bytes, uint32_t tmem) {
        Timg(0, 2, 8, bytes.data());
        Tile(7, 0, 2, 0, tmem);
        // The last texel is inclusive and a texel is two bytes: 64 bytes give 64 / 2 - 1 = 31.
        mGfx->GfxDpLoadBlock(7, 0, 0, static_cast<uint32_t>(bytes.size() / 2 - 1), 0);
    }

    // Tells the slot's addr, which should lie in the texture memory copy, from raw_addr, which
    // names the source the load came from.
    bool SlotPointsIntoTmem(int slot) {
        size_t avail = 0;
        return Rastra::TmemBytesFrom(Zdp().loaded_texture[slot].addr, &avail);
    }

    // The parentheses matter: braces would make a vector of two bytes, 64 and 10, instead of 64
    // bytes of 0xA.
    std::vector<uint8_t> mA = std::vector<uint8_t>(64, 0xA);
    std::vector<uint8_t> mB = std::vector<uint8_t>(64, 0xB);
};

TEST_F(Replay, EveryFurtherPictureStartsFromTheSavedStartAndTheEndIsTheFirstPictures) {
    LoadTmem(mA, 0);
    Zsp().geometry_mode = 1;
    mGfx->mRun.mSegmentPointers[3] = 0x1000;
    // From here three states are in play: the start saved now, the end of the first picture, and
    // whatever a further picture leaves behind.
    mGfx->ReplayBegin(false);

    // The first picture changes everything.
    LoadTmem(mB, 128);
    Zsp().geometry_mode = 2;
    mGfx->mRun.mSegmentPointers[3] = 0x2000;
    mGfx->SetNativeDimensions(640, 480);

    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        mGfx->ReplayPassStart();
        EXPECT_EQ(Zsp().geometry_mode, 1u);
        EXPECT_EQ(mGfx->mRun.mSegmentPointers[3], 0x1000u);
        EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 320u);
        // The one region is the load of mA at word 0. The first picture's load at word 128 must be
        // gone, and in the second pass so must the load at word 256 made by the pass before.
        EXPECT_EQ(Rastra::gTextureMemory.regions.size(), 1u);
        EXPECT_EQ(Zdp().loaded_texture[0].raw_addr, mA.data());
        EXPECT_EQ(Zdp().loaded_texture[1].raw_addr, nullptr);
        EXPECT_TRUE(SlotPointsIntoTmem(0)) << "the slot points into the live copy";
        // A further picture changes things its own way.
        Zsp().geometry_mode = 7;
        LoadTmem(mA, 256);
    }

    mGfx->ReplayEnd();
    // Mode 2 is the first picture's value. The 7 set by the further pictures has to be thrown
    // away.
    EXPECT_EQ(Zsp().geometry_mode, 2u);
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[3], 0x2000u);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 640u);
    EXPECT_EQ(Rastra::gTextureMemory.regions.size(), 2u);
    // Slot 1 last held mA, loaded at word 256 by the second pass. Finding mB here proves that the
    // slots were put back along with the regions.
    EXPECT_EQ(Zdp().loaded_texture[1].raw_addr, mB.data());
    EXPECT_TRUE(SlotPointsIntoTmem(0));
    EXPECT_TRUE(SlotPointsIntoTmem(1));
    // The replay object stays allocated, but its saved texture memory is released and it no longer
    // counts as begun.
    EXPECT_TRUE(Rastra::gFrameReplay.replay->tmemStart.empty());
    EXPECT_FALSE(Rastra::gFrameReplay.replay->begun);
}

TEST_F(Replay, EndingWithoutFurtherPicturesKeepsTheFirstPicturesState) {
    mGfx->ReplayPassStart(); // outside a replay: nothing
    EXPECT_EQ(Rastra::gFrameReplay.replay, nullptr);
    LoadTmem(mA, 0);
    mGfx->ReplayBegin(true);
    EXPECT_TRUE(Rastra::gRunFlags.replayRestore);
    Zsp().geometry_mode = 5;
    LoadTmem(mB, 0);
    // No pass has started, so the current state already is the first picture's. Restoring the
    // saved start here would bring back mA and lose mode 5.
    mGfx->ReplayEnd();
    EXPECT_EQ(Zsp().geometry_mode, 5u);
    EXPECT_EQ(Zdp().loaded_texture[0].raw_addr, mB.data());
    EXPECT_TRUE(Rastra::gFrameReplay.replay->tmemStart.empty());
    EXPECT_FALSE(Rastra::gRunFlags.replayRestore);
}

TEST_F(Replay, SnapshotsSaveThePictureUnderneathAndPutItBackForFurtherPictures) {
    DisplayList dl;
    ColorImageCmd(dl, 320, At(0));
    // Naming the same image twice must not take a second snapshot: one copy is expected below for
    // the two commands.
    ColorImageCmd(dl, 320, At(0));
    dl.End();
    mGfx->ReplayBegin(true);
    Run(dl);
    const Rastra::SnapFb snap = Rastra::gRunFlags.snapPool.at(0);
    EXPECT_THAT(
        mApi.Calls("UpdateFramebufferParameters(" + std::to_string(snap.fb)),
        ElementsAre(fmt::format("UpdateFramebufferParameters({}, 640, 480, 1, true, true, false, false)", snap.fb)));
    // The second argument is the destination and the third the source, so the first picture copies
    // framebuffer 1 into the snapshot. The further picture below has the two swapped.
    EXPECT_THAT(mApi.Calls("CopyFramebufferInStream"),
                ElementsAre(fmt::format("CopyFramebufferInStream(1, {}, 1, 640, 480)", snap.fb)));

    mApi.Clear();
    mGfx->ReplayPassStart();
    mGfx->mCycle.mReplayPass = true;
    Run(dl);
    mGfx->mCycle.mReplayPass = false;
    EXPECT_THAT(mApi.Calls("CopyFramebufferInStream"),
                ElementsAre(fmt::format("CopyFramebufferInStream(1, 1, {}, 640, 480)", snap.fb)));
    // The pass reuses the pooled framebuffer instead of making another one.
    EXPECT_THAT(mApi.Calls("CreateFramebuffer"), IsEmpty());

    mGfx->ReplayEnd();
    mApi.Clear();
    Run(dl);
    EXPECT_THAT(mApi.Calls("CopyFramebufferInStream"), IsEmpty()) << "no snapshots outside a replay";
}

TEST_F(Replay, ASnapshotIdleForNinetyOneFramesIsReleasedAndSizedAgainAtItsNextUse) {
    DisplayList dl;
    ColorImageCmd(dl, 320, At(0));
    dl.End();
    mGfx->ReplayBegin(true);
    Run(dl);
    const int fb = Rastra::gRunFlags.snapPool.at(0).fb;
    // The 90 frames added by hand and the StartFrame below make up the ninety-one.
    Rastra::gRunFlags.hostFrameNo += 90;
    mApi.Clear();
    mGfx->StartFrame();
    // The comma closes the number, so that a call for framebuffer 12 is not taken for one on
    // framebuffer 1. Release means shrinking to 1 x 1: the framebuffer keeps its number and is
    // sized again under it below.
    EXPECT_THAT(mApi.Calls(fmt::format("UpdateFramebufferParameters({},", fb)),
                ElementsAre(fmt::format("UpdateFramebufferParameters({}, 1, 1, 1, true, true, false, false)", fb)));
    EXPECT_EQ(Rastra::gRunFlags.snapPool.at(0).msaa, 0u);

    mApi.Clear();
    mGfx->ReplayBegin(true);
    Run(dl);
    EXPECT_THAT(mApi.Calls(fmt::format("UpdateFramebufferParameters({},", fb)),
                ElementsAre(fmt::format("UpdateFramebufferParameters({}, 640, 480, 1, true, true, false, false)", fb)));
    mGfx->ReplayEnd();
}

TEST_F(Replay, PicturesAreRestoredOnlyWhenTheGameDrawsIntoFramebuffers) {
    EXPECT_TRUE(mGfx->CanRestorePicture());
    {
        // The variable is read at each call, since the same interpreter changes its answer. The
        // block ends the override before the next case.
        Fakes::ScopedEnv env("PORT_INTERP_INCREMENTAL", std::string("0"));
        EXPECT_FALSE(mGfx->CanRestorePicture());
    }
    {
        Fakes::ScopedEnv env("PORT_INTERP_INCREMENTAL", std::string("1"));
        EXPECT_TRUE(mGfx->CanRestorePicture());
    }
    mGfx->mTargets.mRendersToFb = false;
    EXPECT_FALSE(mGfx->CanRestorePicture());
}

TEST_F(Replay, OnlyAFullFillOfTheShownImageInFillModeRepaintsTheScreen) {
    struct Row {
        const char* what;
        uint32_t width;
        uint32_t cycle;
        bool depth;
        uint32_t lrx, lry;
        bool repaints;
    };
    // Each row after the first changes something about a fill that counts. The height follows the
    // width: 320 goes with 240 rows and 640 with 480, so a 640-wide fill that stops at row 239
    // covers half the screen.
    const Row rows[] = {
        {"fill mode, whole screen", 320, 3, false, 319, 239, true},
        {"one-cycle mode", 320, 0, false, 319, 239, false},
        {"the depth image", 320, 3, true, 319, 239, false},
        {"one pixel short", 320, 3, false, 318, 239, false},
        {"a render target", 64, 3, false, 319, 239, false},
        {"a 640-wide screen", 640, 3, false, 639, 479, true},
        {"a 640-wide screen, 240 rows", 640, 3, false, 639, 239, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DisplayList dl;
        if (row.depth) {
            // Depth and colour image share one address here, so the fill clears depth and shows
            // nothing on the screen.
            dl.Op(0xFE, 0, Addr(0));
        }
        ColorImageCmd(dl, row.width, At(0));
        CycleType(dl, row.cycle);
        FillCmd(dl, row.lrx, row.lry);
        dl.End();
        EXPECT_EQ(Rastra::FrameRepaintsScreen(dl.Data()), row.repaints);
    }
}

TEST_F(Replay, APortCommandEndsTheListLevelItStandsIn) {
    DisplayList sub;
    sub.Op(0x21, 0, 0); // G_SETFB: a port extension
    FillCmd(sub, 319, 239);
    sub.End();
    DisplayList top;
    ColorImageCmd(top, 320, At(0));
    CycleType(top, 3);
    CallCmd(top, sub);
    top.End();
    // The fill in the called list stands behind the port command, so the scan never gets to it and
    // finds no repaint.
    EXPECT_FALSE(Rastra::FrameRepaintsScreen(top.Data()));

    DisplayList after;
    ColorImageCmd(after, 320, At(0));
    CycleType(after, 3);
    CallCmd(after, sub);
    FillCmd(after, 319, 239);
    after.End();
    EXPECT_TRUE(Rastra::FrameRepaintsScreen(after.Data())) << "the scan goes on after the call";

    DisplayList stops;
    ColorImageCmd(stops, 320, At(0));
    CycleType(stops, 3);
    stops.Op(0x21, 0, 0);
    FillCmd(stops, 319, 239);
    stops.End();
    EXPECT_FALSE(Rastra::FrameRepaintsScreen(stops.Data())) << "at the top level the scan stops";
}

TEST_F(Replay, ScansOfListsThatNeverEndStop) {
    DisplayList loop;
    // A branch does not nest, so a limit on call depth alone would never end this loop. The list
    // further down calls itself and covers the nested case.
    loop.Op(0xDE, 1u << 16, 0); // branch, patched below
    loop[0].words.w1 = loop.Addr();
    EXPECT_FALSE(Rastra::FrameRepaintsScreen(loop.Data()));

    DisplayList deep;
    deep.Op(0xDE, 0, 0); // calls itself
    deep.End();
    deep[0].words.w1 = deep.Addr(); // after the last record, so the address stays put
    EXPECT_FALSE(mGfx->TrackSegmentsOnly(deep.Data()));
    // A null list is an accepted argument and repaints nothing.
    EXPECT_FALSE(Rastra::FrameRepaintsScreen(nullptr));
}

TEST_F(Replay, SegmentTrackingDrawsOnlyListsThatChanged) {
    DisplayList dl;
    ColorImageCmd(dl, 320, At(0));
    // A segment's place in the table is given in bytes, four to an entry, so segment 5 is written
    // as 20.
    dl.Op(0xDB, (6u << 16) | (5 * 4), 0x4000); // segment 5
    dl.Add(0xF5000000 | (2u << 19), 3u << 24); // G_SETTILE: tile 3, 16-bit
    FillCmd(dl, 100, 100, 10, 10);
    dl.End();
    const uint64_t stamp = Port_GpuDrawStamp(Addr(0));
    // True means that the list has to be drawn now. This one holds a single small fill, and the
    // second call sees the same draw count and returns false.
    EXPECT_TRUE(mGfx->TrackSegmentsOnly(dl.Data())) << "first seen";
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[5], 0x4000u) << "the segment table keeps the list's changes";
    EXPECT_EQ(Zdp().texture_tile[3].siz, 2) << "texture state commands run";
    // The scan draws nothing, yet it must mark the memory of the colour image as drawn.
    EXPECT_GT(Port_GpuDrawStamp(Addr(0)), stamp);
    EXPECT_FALSE(mGfx->TrackSegmentsOnly(dl.Data())) << "the same draw count again";

    DisplayList full;
    ColorImageCmd(full, 320, At(0));
    FillCmd(full, 319, 239);
    FillCmd(full, 10, 10);
    full.End();
    // This list has two fills, so its draw count did change, but the full fill decides. No cycle
    // type command is needed for that here, whereas FrameRepaintsScreen refuses the same fill in
    // one-cycle mode.
    EXPECT_FALSE(mGfx->TrackSegmentsOnly(full.Data())) << "a repainted screen is drawn when due";

    DisplayList target;
    ColorImageCmd(target, 64, At(0x1000));
    target.End();
    // The 64-wide image is a render target. Its list has to be drawn both times, as an unchanged
    // draw count is no reason to leave a target out.
    EXPECT_TRUE(mGfx->TrackSegmentsOnly(target.Data()));
    EXPECT_TRUE(mGfx->TrackSegmentsOnly(target.Data()));

    DisplayList other;
    ColorImageCmd(other, 320, At(0));
    // Three fills give a count not seen before, which would normally ask for a draw. The variable
    // set below overrules that.
    FillCmd(other, 100, 100, 10, 10);
    FillCmd(other, 100, 100, 10, 10);
    FillCmd(other, 100, 100, 10, 10);
    other.End();
    Fakes::ScopedEnv env("PORT_SKIP_INCREMENTAL", std::string("1"));
    EXPECT_FALSE(mGfx->TrackSegmentsOnly(other.Data()));
}

TEST_F(Replay, FillTraceReportsEachFillAndTheVerdict) {
    Fakes::ScopedEnv env("PORT_TRACE_FILL", std::string("1"));
    DisplayList dl;
    ColorImageCmd(dl, 320, At(0));
    FillCmd(dl, 319, 239);
    dl.End();
    testing::internal::CaptureStderr();
    mGfx->TrackSegmentsOnly(dl.Data());
    const std::string text = testing::internal::GetCapturedStderr();
    // The verdict must=0 follows from full=1, matching the false result for a repainted screen in
    // the test above.
    EXPECT_EQ(text, "[fill] 0,0-319,239 cimgW=320 z=0\n[fill] frame full=1 draws=1 must=0\n");
}

TEST_F(Replay, TileCornersFollowTheInterpolationCommands) {
    DisplayList dl;
    dl.Op(0x46, 0, 1);                      // target index 1
    dl.Add(uint64_t{0x45} << 24, 2u << 24); // tile 2: skipped
    // These two records are data of the skipped command and have to be consumed with it. Run as a
    // command, 1.5f is 0x3FC00000 and would read as opcode 0x3F.
    dl.Add(std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(2.5f));
    dl.Add(std::bit_cast<uint32_t>(3.5f), std::bit_cast<uint32_t>(4.5f));
    dl.Op(0x46, 0, 0); // target index 0
    // The header has corners of its own, 4, 8, 40 and 80, but the tile must take the floats from
    // the next two records.
    dl.Add(uint64_t{0x45} << 24 | (4u << 12) | 8u, 2u << 24 | (40u << 12) | 80u);
    dl.Add(std::bit_cast<uint32_t>(1.5f), std::bit_cast<uint32_t>(2.5f));
    dl.Add(std::bit_cast<uint32_t>(3.5f), std::bit_cast<uint32_t>(4.5f));
    dl.Add(uint64_t{0x4A} << 24, 4u << 24); // tile 4 lerp
    // The first two records are the old corners and the next two the new ones. At a quarter of the
    // way the left edge is 0 + (4 - 0) * 0.25 = 1, and likewise 10 to 14 gives 11.
    dl.Add(std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(10.0f));
    dl.Add(std::bit_cast<uint32_t>(20.0f), std::bit_cast<uint32_t>(30.0f));
    dl.Add(std::bit_cast<uint32_t>(4.0f), std::bit_cast<uint32_t>(14.0f));
    dl.Add(std::bit_cast<uint32_t>(24.0f), std::bit_cast<uint32_t>(34.0f));
    dl.End();
    mGfx->mCycle.mInterpolationT = 0.25f;
    Run(dl);
    EXPECT_EQ(mGfx->mCycle.mInterpolationIndexTarget, 0);
    const Rastra::TileState& t2 = Zdp().texture_tile[2];
    EXPECT_FLOAT_EQ(t2.uls, 1.5f);
    EXPECT_FLOAT_EQ(t2.ult, 2.5f);
    EXPECT_FLOAT_EQ(t2.lrs, 3.5f);
    EXPECT_FLOAT_EQ(t2.lrt, 4.5f);
    const Rastra::TileState& t4 = Zdp().texture_tile[4];
    EXPECT_FLOAT_EQ(t4.uls, 1.0f);
    EXPECT_FLOAT_EQ(t4.ult, 11.0f);
    EXPECT_FLOAT_EQ(t4.lrs, 21.0f);
    EXPECT_FLOAT_EQ(t4.lrt, 31.0f);
}

} // namespace
