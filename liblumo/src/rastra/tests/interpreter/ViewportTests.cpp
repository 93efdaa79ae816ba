/*
 * Drives the interpreter's scissor, viewport and aspect code with small inputs, then checks either
 * the state it keeps or the calls that reach the recording graphics API. A test sets the render
 * size first, because the scaling depends on it, then loads vertices 0 to 2 and draws. Most cases
 * use a 1920 x 1080 target: a 4:3 picture is 1440 pixels wide there, which leaves 240 on each side
 * and gives the factor 0.75 that recurs in the expected numbers.
 */
#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace RastraTest;
using ::testing::ElementsAre;

namespace {

class Viewport : public InterpreterTest {
protected:
    // Marks the scene as rendering to a framebuffer as well, so the size set here is the one in
    // effect for the calls that follow.
    void Render(uint32_t w, uint32_t h) {
        mGfx->mView.mCurDimensions.width = w;
        mGfx->mView.mCurDimensions.height = h;
        mGfx->mTargets.mRendersToFb = true;
    }

    // Fills a slot as a screen-space vertex: ortho is set and w is 1, so x and y stand as clip
    // coordinates without a division. The position codes are derived from those fields, so they
    // must be set last. x_edge stays NaN unless a test names an edge.
    void Put(int slot, float x, float y, float xEdge = NAN) {
        Rastra::LoadedVertex& v = Zsp().loaded_vertices[slot];
        v = {};
        v.x = x;
        v.y = y;
        v.w = 1;
        v.ortho = true;
        v.x_edge = xEdge;
        Rastra::SetPositionCodes(Zsp(), slot);
    }

    // Flushes at once, because the triangle may otherwise stay buffered and the API calls the
    // tests look for would not have been made yet.
    void DrawTriangle(bool rect = false) {
        Zdp().combine_mode = kShadeCombine;
        mGfx->GfxSpTri1(0, 1, 2, rect);
        mGfx->Flush();
    }
};

TEST_F(Viewport, ScissorScalesFromNativeToRenderPixels) {
    Render(1280, 960);
    // Scissor corners come in quarter pixels: 1280 / 4 = 320 and 960 / 4 = 240, the full native
    // screen. At 1280 x 960 each native pixel covers four render pixels, which gives 1280 x 960
    // again.
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    const Rastra::XYWidthHeight expected{0, 0, 1280, 960};
    EXPECT_EQ(Zdp().scissor, expected);
    EXPECT_TRUE(Zdp().viewport_or_scissor_changed);
}

TEST_F(Viewport, InvertedScissorIsRejectedOnce) {
    Fakes::LogCapture log;
    Render(640, 480);
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    const Rastra::XYWidthHeight before = Zdp().scissor;
    // Here the right edge, 40, lies left of the left edge, 100; the next call inverts only the
    // vertical pair. Both must leave the earlier scissor in place, and the second must add no log
    // line.
    mGfx->GfxDpSetScissor(0, 100, 100, 40, 400);
    mGfx->GfxDpSetScissor(0, 0, 100, 40, 40);
    EXPECT_EQ(Zdp().scissor, before);
    EXPECT_EQ(log.Count("corners inverted"), 1u);
}

TEST_F(Viewport, EachInterpreterReportsItsOwnFirstInvertedScissor) {
    Fakes::LogCapture log;
    mGfx->GfxDpSetScissor(0, 100, 100, 40, 400);
    // A second interpreter shows that the once-only report is kept per object: four inverted calls
    // on two interpreters give two lines.
    Rastra::Interpreter other;
    other.GfxDpSetScissor(0, 100, 100, 40, 400);
    other.GfxDpSetScissor(0, 100, 100, 40, 400);
    mGfx->GfxDpSetScissor(0, 100, 100, 40, 400);
    EXPECT_EQ(log.Count("corners inverted"), 2u) << "once for each interpreter, whatever ran before";
}

TEST_F(Viewport, ViewportFromTheConsoleRecord) {
    Render(640, 480);
    // The record holds scale and offset in quarter pixels, with the scale being half the size: 640
    // / 4 = 160, so the width is 320 around centre 160. Doubled for a 640-wide target, that is 0
    // to 640.
    Rastra::RastraVp_t vp{{640, 480, 511, 0}, {640, 480, 511, 0}};
    mGfx->CalcAndSetViewport(&vp);
    const Rastra::XYWidthHeight expected{0, 0, 640, 480};
    EXPECT_EQ(Zdp().viewport, expected);
}

TEST_F(Viewport, AnchorShiftsTheViewportOnAWideWindow) {
    struct Row {
        int anchor;
        int x;
    };
    // Anchors -1 and 1 move the viewport by the side border, (1920 - 1440) / 2 = 240, to the left
    // or right. Anchors 2 and 0 leave it at 0.
    for (const Row row : {Row{-1, -240}, Row{1, 240}, Row{2, 0}, Row{0, 0}}) {
        mApi.Clear();
        Render(1920, 1080);
        Rastra::RastraVp_t vp{{640, 480, 511, 0}, {640, 480, 511, 0}};
        mGfx->CalcAndSetViewport(&vp);
        // Forgets the viewport last sent, so the draw has to send one even where it equals the
        // previous row's.
        mGfx->mDraw.mRenderingState.viewport = {};
        Rastra::gRunFlags.anchor = row.anchor;
        Put(0, 0, 0);
        Put(1, 0.5f, 0);
        Put(2, 0, 0.5f);
        DrawTriangle();
        ASSERT_EQ(mApi.Calls("SetViewport").size(), 1u) << row.anchor;
        EXPECT_EQ(mApi.Calls("SetViewport")[0], fmt::format("SetViewport({}, 0, 1920, 1080)", row.x));
    }
}

TEST_F(Viewport, RectangleScissorIsSqueezedTowardTheCentreUnlessFullWidth) {
    Render(1920, 1080);
    Put(0, 0, 0);
    Put(1, 0.5f, 0);
    Put(2, 0, 0.5f);
    mGfx->GfxDpSetScissor(0, 0, 0, 640, 960); // left half of 320 x 240
    DrawTriangle(true);
    // k = 0.75 around the centre 960: 0 -> 240, 960 -> 960
    EXPECT_THAT(mApi.Calls("SetScissor"), ElementsAre("SetScissor(240, 0, 720, 1080)"));
    mApi.Clear();
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    DrawTriangle(true);
    EXPECT_THAT(mApi.Calls("SetScissor"), ElementsAre("SetScissor(0, 0, 1920, 1080)"));
}

TEST_F(Viewport, ScreenSpaceTriangleClipsToTheCentred43Area) {
    Render(1920, 1080);
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    Put(0, 0, 0);
    Put(1, 0.5f, 0);
    Put(2, 0, 0.5f);
    DrawTriangle();
    EXPECT_THAT(mApi.Calls("SetScissor"), ElementsAre("SetScissor(240, 0, 1440, 1080)"));
}

TEST_F(Viewport, BackdropAtThe43BorderIsStretchedToTheWindowBorder) {
    Render(1920, 1080);
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    Put(0, -0.75f, -1.0f, -1.0f);
    Put(1, 0.75f, -1.0f, 1.0f);
    Put(2, 0.75f, 1.0f, 1.0f);
    DrawTriangle();
    ASSERT_EQ(mApi.mDraws.size(), 1u);
    // x = -0.75 is where the left edge of the 4:3 picture falls on this window. With x_edge at -1
    // the vertex is moved out to the window's own border.
    EXPECT_FLOAT_EQ(mApi.mDraws[0][0], -1.0f);
    EXPECT_TRUE(Rastra::gRunFlags.filledWideThisRun); // untextured and full width: a wide fill
    EXPECT_THAT(mApi.Calls("SetScissor"), ElementsAre("SetScissor(0, 0, 1920, 1080)"));
}

TEST_F(Viewport, ScaleHelpersClampToOnePixelAndEvenNativeSizes) {
    Render(1, 1);
    uint32_t w = 1, h = 1;
    // 1 x 1 / 640 would round down to 0, so both sizes are held at 1.
    mGfx->AdjustWidthHeightForScale(w, h, 640, 480);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
    Render(640, 480);
    w = 321;
    h = 240;
    // The odd native width 321 is taken as 320, so the factor is 640 / 320 = 2 and 321 becomes
    // 642. Dividing by 321 itself would give 640.
    mGfx->AdjustWidthHeightForScale(w, h, 321, 240);
    EXPECT_EQ(w, 642u);
    mGfx->AdjustWidthHeightForScale(w = 1, h = 1, 0, 0); // zero native sizes count as 2
    EXPECT_EQ(w, 320u);
}

TEST_F(Viewport, ZeroNativeAndRenderSizesStayFinite) {
    mGfx->SetNativeDimensions(0, 0);
    Render(0, 0);
    mGfx->GfxDpSetScissor(0, 0, 0, 1280, 960);
    EXPECT_LT(Zdp().scissor.width, 100000u);
    EXPECT_TRUE(std::isfinite(mGfx->AdjXForAspectRatio(1.0f)));
}

TEST_F(Viewport, FixedAspectFramebufferKeepsX) {
    Render(1920, 1080);
    Rastra::FBInfo fb;
    fb.resize = true;
    fb.forceFixedAspect = true;
    mGfx->mTargets.mFrameBuffers[5] = fb;
    // The active framebuffer is an iterator into the map, so the entry has to be inserted before
    // it is looked up.
    mGfx->mTargets.mActiveFrameBuffer = mGfx->mTargets.mFrameBuffers.find(5);
    mGfx->mTargets.mFbActive = true;
    EXPECT_FLOAT_EQ(mGfx->AdjXForAspectRatio(0.5f), 0.5f);
    mGfx->mTargets.mFbActive = false;
    // With no framebuffer active the window's factor applies again: 0.5 x 0.75 = 0.375.
    EXPECT_FLOAT_EQ(mGfx->AdjXForAspectRatio(0.5f), 0.375f);
}

} // namespace
