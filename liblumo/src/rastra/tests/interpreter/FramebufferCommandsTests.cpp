/*
 * Drives the interpreter's framebuffer functions, directly or through short display lists, and
 * compares the calls that reach a recording graphics API with the target state left behind.
 * Expected rectangles, scales and coordinates follow from the view sizes, so tests that depend on
 * a particular size set it with Render first. The API log keeps growing, so several tests clear it
 * just before the step they check. Records keyed by console address live in globals outside the
 * interpreter, which is why one test replaces the interpreter and checks that nothing carries
 * over.
 */
#include "FramebufferFixture.h"

#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace RastraTest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class FramebufferCommands : public FramebufferTest {
protected:
    // Gives the picture, the game viewport and the window one size with the viewport at the
    // origin, so that no offset enters the expected numbers. Tests that need an offset or a larger
    // window overwrite those fields afterwards.
    void Render(uint32_t w, uint32_t h) {
        mGfx->mView.mCurDimensions.width = w;
        mGfx->mView.mCurDimensions.height = h;
        mGfx->mView.mGameWindowViewport = {0, 0, w, h};
        mGfx->mView.mGfxCurrentWindowDimensions = {1.0f, w, h, static_cast<float>(w) / static_cast<float>(h)};
    }
};

TEST_F(FramebufferCommands, GameFramebuffersFollowTheRenderSizeWhenAskedTo) {
    Render(1280, 960);
    const int fixed = gfx_create_framebuffer(100, 50, 320, 240, 0, false);
    // The factor comes from the 320 x 240 console picture, not from the 321 x 241 passed here:
    // 1280 / 320 = 4 turns 100 x 50 into 400 x 200, while dividing by 321 would give a width of
    // about 398.
    const int scaled = gfx_create_framebuffer(100, 50, 321, 241, 1, true);
    EXPECT_THAT(
        mApi.Calls("UpdateFramebufferParameters"),
        ElementsAre(fmt::format("UpdateFramebufferParameters({}, 100, 50, 1, true, true, true, true)", fixed),
                    fmt::format("UpdateFramebufferParameters({}, 400, 200, 1, true, true, true, true)", scaled)));
    const Rastra::FBInfo& info = mGfx->mTargets.mFrameBuffers.at(scaled);
    EXPECT_EQ(info.orig_width, 100u);
    EXPECT_EQ(info.applied_width, 400u);
    EXPECT_EQ(info.native_width, 321u);
    EXPECT_TRUE(info.resize);
    EXPECT_TRUE(info.forceFixedAspect);
}

TEST_F(FramebufferCommands, SetAndResetSelectTheFramebufferAndTheGamePicture) {
    const int fb = gfx_create_framebuffer(64, 64, 64, 64, 0, false);
    mApi.Clear();
    DisplayList dl;
    dl.Op(0x21, 0, static_cast<uint64_t>(fb)); // G_SETFB
    dl.Op(0x22);                               // G_RESETFB
    dl.Op(0x21, 0, 0);                         // G_SETFB 0
    dl.End();
    Run(dl);
    // The first and last calls come from the run itself, which starts on the game framebuffer and
    // finishes on the window. The three between them belong to the three commands, in order.
    EXPECT_THAT(mApi.Calls("StartDrawToFramebuffer"),
                ElementsAre("StartDrawToFramebuffer(1, 2)", fmt::format("StartDrawToFramebuffer({}, 1)", fb),
                            "StartDrawToFramebuffer(1, 2)", "StartDrawToFramebuffer(0, 2)",
                            "StartDrawToFramebuffer(0, 1)"));
    EXPECT_FALSE(mGfx->mTargets.mFbActive);

    // The run above left no framebuffer selected, so these direct calls start from a clean state.
    // mActiveFrameBuffer is an iterator that equals end() when nothing is selected, so it may be
    // dereferenced only while mFbActive is set.
    mGfx->GfxSetFb(fb);
    EXPECT_TRUE(mGfx->mTargets.mFbActive);
    EXPECT_EQ(mGfx->mTargets.mActiveFrameBuffer->first, fb);
    mGfx->GfxResetFb();
    EXPECT_FALSE(mGfx->mTargets.mFbActive);
    EXPECT_EQ(mGfx->mTargets.mActiveFrameBuffer, mGfx->mTargets.mFrameBuffers.end());
}

TEST_F(FramebufferCommands, CopyOnceCopiesOncePerFlag) {
    Render(640, 480);
    bool copied = false;
    DisplayList dl;
    // Bit 22 asks for a single copy, the bits from 11 up name the destination (5) and the low bits
    // the source (0). Source 0 means the game picture, which is logged as framebuffer 1 because
    // the game is drawn there.
    const uint64_t copyOnce = (1u << 22) | (5u << 11) | 0u;
    dl.Op(0x3B, static_cast<uint32_t>(copyOnce), reinterpret_cast<uintptr_t>(&copied));
    // The first command has set the flag by now, so this one copies nothing: three commands give
    // two calls.
    dl.Op(0x3B, static_cast<uint32_t>(copyOnce), reinterpret_cast<uintptr_t>(&copied));
    dl.Op(0x3B, (5u << 11) | 7u, 0); // every time, from framebuffer 7
    dl.End();
    Run(dl);
    EXPECT_TRUE(copied);
    EXPECT_THAT(mApi.Calls("CopyFramebuffer("), ElementsAre("CopyFramebuffer(5, 1, 0, 0, 640, 480, 0, 0, 640, 480)",
                                                            "CopyFramebuffer(5, 7, 0, 0, 640, 480, 0, 0, 640, 480)"));
}

TEST_F(FramebufferCommands, CopyFromTheWindowTakesTheGameViewport) {
    Render(640, 480);
    mGfx->mView.mGameWindowViewport = {10, 20, 320, 240};
    mGfx->mTargets.mRendersToFb = false;
    mGfx->CopyFrameBuffer(4, 0, false, nullptr);
    // The source is given as edges, not as a size: 10 + 320 = 330 and 20 + 240 = 260. The
    // destination is the full 640 x 480 picture.
    EXPECT_THAT(mApi.Calls("CopyFramebuffer("), ElementsAre("CopyFramebuffer(4, 0, 10, 20, 330, 260, 0, 0, 640, 480)"));
    // A flag address the list cannot own is not written.
    mApi.Clear();
    // The copy still goes ahead and is logged; just the store to the flag is left out.
    mGfx->CopyFrameBuffer(4, 9, true, reinterpret_cast<bool*>(uintptr_t{0x80001000}));
    EXPECT_EQ(mApi.Calls("CopyFramebuffer(").size(), 1u);
}

TEST_F(FramebufferCommands, ReadFramebufferFillsTheCallersBufferSwappedWhenAsked) {
    mApi.mFbPixels[6] = {0x1234, 0xABCD, 0x0001};
    // Makes 6 bytes known at this address, exactly the 3 x 1 pixels of 2 bytes each that the
    // command writes. Without a known block the read would be skipped.
    Block(0, 6);
    auto* buffer = reinterpret_cast<uint16_t*>(At(0));
    DisplayList dl;
    // Bit 8 asks for swapped bytes, so 0x1234 arrives as 0x3412; the low bits name framebuffer 6.
    // The record after it carries the height in the upper half and the width in the lower.
    dl.Op(0x3E, 0x100 | 6, Addr(0)); // G_READFB, swapped
    dl.Add(0, 1u << 16 | 3u);        // 3 x 1
    dl.Op(0x3E, 6, 0);               // no buffer: skipped
    dl.Add(0, 1u << 16 | 3u);
    dl.End();
    Run(dl);
    EXPECT_THAT(std::vector<uint16_t>(buffer, buffer + 3), ElementsAre(0x3412, 0xCDAB, 0x0100));
    EXPECT_THAT(mApi.Calls("ReadFramebufferToCPU"), ElementsAre("ReadFramebufferToCPU(6, 3, 1)"));
}

// A list names the buffer; only a block whose owner is known to hold every pixel is written.
TEST_F(FramebufferCommands, ReadFramebufferIntoABufferOfUnknownOrShortExtentIsSkipped) {
    mApi.mFbPixels[6] = {0x1234, 0xABCD, 0x0001};
    Block(64, 4); // two pixels' room
    DisplayList dl;
    dl.Op(0x3E, 6, Addr(0)); // no known block
    dl.Add(0, 1u << 16 | 3u);
    dl.Op(0x3E, 6, Addr(64)); // a block too small for 3 x 1
    dl.Add(0, 1u << 16 | 3u);
    dl.End();
    Run(dl);
    EXPECT_THAT(mApi.Calls("ReadFramebufferToCPU"), IsEmpty());
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(At(0)), 0);
    // Filling just the two pixels that fit would leave 0x1234 here, so this also rules out a
    // partial write.
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(At(64)), 0);
}

TEST_F(FramebufferCommands, DepthQueriesReadEveryPreparedPointAtOnceAndCacheTheAnswers) {
    Render(640, 480);
    // The API is asked in picture pixels, twice the console coordinates at 640 x 480: point (10,
    // 20) is looked up at (20, 40), and (20, 40) at (40, 80).
    mApi.mDepths[{20.0f, 40.0f}] = 100;
    mApi.mDepths[{40.0f, 80.0f}] = 200;
    mGfx->GetPixelDepthPrepare(10, 20);
    EXPECT_EQ(mGfx->GetPixelDepth(20, 40), 200);
    EXPECT_EQ(mGfx->GetPixelDepth(10, 20), 100) << "read with the first query";
    // One call for framebuffer 1 with two points: the prepared one and the one that was asked for.
    EXPECT_THAT(mApi.Calls("GetPixelDepth"), ElementsAre("GetPixelDepth(1, 2)"));
    EXPECT_EQ(mGfx->GetPixelDepth(1, 1), 0) << "a point the API leaves out";
    EXPECT_EQ(mGfx->GetPixelDepth(1, 1), 0);
    // The two queries for (1, 1) add a call each to the first one, because the 0 returned for a
    // missing point is not cached.
    EXPECT_EQ(mApi.Calls("GetPixelDepth").size(), 3u) << "a missing answer is asked for again";

    // Each run starts with an empty cache.
    DisplayList dl;
    dl.End();
    Run(dl);
    EXPECT_EQ(mGfx->GetPixelDepth(20, 40), 200);
    EXPECT_EQ(mApi.Calls("GetPixelDepth").size(), 4u);
}

TEST_F(FramebufferCommands, DepthQueryCoordinatesFollowTheActiveFramebuffer) {
    Render(1280, 960);
    float x = 160;
    float y = 120;
    mGfx->AdjustPixelDepthCoordinates(x, y);
    EXPECT_FLOAT_EQ(x, 640);
    EXPECT_FLOAT_EQ(y, 480);

    const int fb = gfx_create_framebuffer(64, 32, 64, 32, 0, false);
    mGfx->GfxSetFb(fb);
    x = 32;
    y = 16;
    mGfx->AdjustPixelDepthCoordinates(x, y);
    // Half the difference between the 320 and 1280 widths is -480, so x moves from 32 to 512,
    // while y stays as it is.
    EXPECT_FLOAT_EQ(x, 32 - (320 - 1280) / 2.0f);
    EXPECT_FLOAT_EQ(y, 16);

    // The framebuffer is deselected first so that the window case applies. There the viewport's
    // left edge is added to x, and y gets the 30 rows that remain below the viewport (1000 - 960 -
    // 10).
    mGfx->GfxResetFb();
    mGfx->mTargets.mRendersToFb = false;
    mGfx->mView.mGameWindowViewport = {100, 10, 1280, 960};
    mGfx->mView.mGfxCurrentWindowDimensions = {1.0f, 1480, 1000, 0.0f};
    x = 0;
    y = 0;
    mGfx->AdjustPixelDepthCoordinates(x, y);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 1000 - 960 - 10);
}

TEST_F(FramebufferCommands, EachShownAddressKeepsItsFramebufferAndDrawStamp) {
    Render(640, 480);
    Screen(0);
    EXPECT_EQ(Rastra::gRunFlags.mainFbs.at(Addr(0)), 1) << "the first address draws into the game framebuffer";
    mApi.Clear();
    Screen(0x40000);
    const int second = Rastra::gRunFlags.mainFbs.at(Addr(0x40000));
    EXPECT_NE(second, 1);
    EXPECT_EQ(mGfx->mTargets.mGameFb, second);
    EXPECT_THAT(mApi.mLog,
                ElementsAre(fmt::format("CreateFramebuffer() -> {}", second),
                            fmt::format("UpdateFramebufferParameters({}, 640, 480, 1, true, true, true, true)", second),
                            fmt::format("StartDrawToFramebuffer({}, 2)", second), "ClearFramebuffer(false, true)"));
    EXPECT_EQ(Port_GpuDrawStamp(Addr(0)), 1u);
    // The stamp counts up across addresses: the second screen gets 2, and drawing the first again
    // moves that one from 1 to 3.
    EXPECT_EQ(Port_GpuDrawStamp(Addr(0x40000)), 2u);
    Screen(0);
    EXPECT_EQ(mGfx->mTargets.mGameFb, 1);
    EXPECT_EQ(Port_GpuDrawStamp(Addr(0)), 3u);
    // Going back to the first address reuses its framebuffer, so the second address accounts for
    // the one creation since the log was cleared.
    EXPECT_EQ(mApi.Calls("CreateFramebuffer").size(), 1u);
    // A 640-wide image makes the console picture 640 x 480; a 320-wide one 320 x 240.
    ColorImage(640, At(0));
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 640u);
    Screen(0);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.height, 240u);
}

TEST_F(FramebufferCommands, WideWindowsClearBothMarginsOncePerRun) {
    struct Row {
        uint32_t w, h;
        size_t triangles;
    };
    // Each margin is a rectangle of two triangles, so 1280 x 720 gives 4; clearing again for the
    // second colour image would give 8. 640 x 480 is exactly 4:3. At 1292 x 960 the 4:3 picture is
    // 1280 wide, and the 6 pixels left on either side are not cleared.
    for (const Row row : {Row{1280, 720, 4}, Row{640, 480, 0}, Row{1292, 960, 0}}) {
        SCOPED_TRACE(row.w);
        Render(row.w, row.h);
        mApi.Clear();
        DisplayList dl;
        dl.Op(0xFF, (2u << 19) | 319, Addr(0));
        dl.Op(0xFF, (2u << 19) | 319, Addr(0));
        dl.End();
        Run(dl);
        size_t triangles = 0;
        for (const size_t t : mApi.mDrawTriangles) {
            triangles += t;
        }
        EXPECT_EQ(triangles, row.triangles);
    }
    // The 16:9 run's two fills stand left and right of the 4:3 picture, from x = -0.75 and x = 0.75 outwards.
    Render(1280, 720);
    mApi.Clear();
    DisplayList dl;
    dl.Op(0xFF, (2u << 19) | 319, Addr(0));
    dl.End();
    Run(dl);
    std::vector<float> floats;
    for (const auto& draw : mApi.mDraws) {
        floats.insert(floats.end(), draw.begin(), draw.end());
    }
    ASSERT_FALSE(floats.empty());
    // Two rectangles of 6 vertices make 12, so this is the number of floats per vertex, with x
    // first. It holds as long as the run draws nothing but the margins. Vertices 0 and 4 are
    // opposite corners of the left fill, 6 and 10 those of the right. A 960-wide picture in 1280
    // ends at 960 / 1280 = 0.75.
    const size_t stride = floats.size() / 12;
    EXPECT_LT(floats[0], -1.0f) << "left fill, upper-left corner";
    EXPECT_FLOAT_EQ(floats[4 * stride], -0.75f) << "left fill, lower-right corner";
    EXPECT_FLOAT_EQ(floats[6 * stride], 0.75f) << "right fill, upper-left corner";
    EXPECT_GT(floats[10 * stride], 1.0f) << "right fill, lower-right corner";
}

TEST_F(FramebufferCommands, MarginClearCanBeSwitchedOff) {
    Fakes::ScopedEnv env("PORT_NO_MARGIN_CLEAR", std::string("1"));
    // This size draws four margin triangles without the variable, so an empty draw list shows that
    // the switch took effect.
    Render(1280, 720);
    DisplayList dl;
    dl.Op(0xFF, (2u << 19) | 319, Addr(0));
    dl.End();
    Run(dl);
    EXPECT_THAT(mApi.mDrawTriangles, IsEmpty());
}

// A second interpreter in one process (a new window) gets framebuffer ids from its own API, which numbers them from
// the start again: the first one's records of the second screen image and of its render targets must not send the
// new one's screen into a render target of its own, nor let a texture sample a framebuffer of the old API.
class FramebufferCommandsNextWindow : public FramebufferCommands {
protected:
    // Outlives the fixture's tear-down, which finishes the reads still pending.
    Fakes::RecordingRenderingApi mNextApi;
};

TEST_F(FramebufferCommandsNextWindow, AnInterpreterStartedAfterAnotherKeepsNoneOfItsFramebuffers) {
    Render(640, 480);
    mVi.shown = {Addr(0), Addr(0x40000)};
    Screen(0);
    Screen(0x40000);
    const int oldSecond = Rastra::gRunFlags.mainFbs.at(Addr(0x40000));
    const int oldIcon = Target(0x80000, 40, 40).fb;
    Screen(0);
    mGfx->Destroy();

    mGfx = std::make_shared<Rastra::Interpreter>();
    Rastra::GfxSetInstance(mGfx);
    ASSERT_TRUE(mGfx->Init(&mWindow, &mNextApi, "Test", false, 640, 480, 0, 0, nullptr, nullptr));
    mGfx->mTargets.mRendersToFb = true;
    Render(640, 480);
    const int icon = Target(0x90000, 40, 40).fb;
    // The rest proves something only if the ids collide: a stale screen record for 0x40000 would
    // then point at this new target.
    ASSERT_EQ(icon, oldSecond) << "the new API hands out the old screen framebuffer's id to the first target";
    Rastra::Interpreter::RttHit hit{};
    EXPECT_FALSE(mGfx->RttLookup(At(0x80000), &hit)) << "the old API's target at " << oldIcon;
    Screen(0);
    EXPECT_EQ(mGfx->mTargets.mGameFb, 1);
    Screen(0x40000);
    EXPECT_NE(mGfx->mTargets.mGameFb, icon) << "the second screen image is drawn into the render target";
    EXPECT_EQ(Rastra::gRenderTargets.offscreenFbs.at(Addr(0x90000)).fb, icon);
    EXPECT_THAT(mNextApi.mLog, Contains(fmt::format("StartDrawToFramebuffer({}, 2)", mGfx->mTargets.mGameFb)));
}

TEST_F(FramebufferCommands, TexturesOfRegisteredAddressesComeFromTheirFramebuffer) {
    gfx_register_fb_texture(Addr(0x100), 9);
    EXPECT_EQ(mGfx->mTargets.mFbTextures.at(Addr(0x100)), 9);
    gfx_unregister_fb_texture(Addr(0x100));
    EXPECT_TRUE(mGfx->mTargets.mFbTextures.empty());
}

} // namespace
