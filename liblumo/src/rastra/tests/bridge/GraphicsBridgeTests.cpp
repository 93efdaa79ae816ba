/*
 * Drives the free Gfx functions that pass calls from the game to whichever renderer window is
 * currently set. The window sits in one slot shared by the process, and each call goes from there
 * to the window's interpreter, whose fields the tests read to see what arrived. The slot shares
 * ownership of the window, so the tests also check when it lets go.
 */
#include "../interpreter/InterpreterFixture.h"

#include "rastra/RastraWindow.h"
#include "rastra/bridge/GraphicsBridge.h"

#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>

#include <memory>

using namespace RastraTest;
using ::testing::ElementsAre;

namespace {

class GraphicsBridge : public InterpreterTest {
protected:
    // The slot outlives a single test, so it is emptied here, before the base class takes down
    // what the window refers to. Otherwise the next test would start with this one's window.
    void TearDown() override {
        GfxSetRastraWindow(nullptr);
        InterpreterTest::TearDown();
    }
};

// The native width stays at the fixture's 320 and no depth request is queued: without a window,
// calls are dropped and not kept for a later one.
TEST_F(GraphicsBridge, WithoutAWindowNothingHappensAndDepthIsZero) {
    GfxSetRastraWindow(nullptr);
    GfxSetNativeDimensions(640, 480);
    GfxGetPixelDepthPrepare(1, 2);
    EXPECT_EQ(GfxGetPixelDepth(1, 2), 0);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 320u);
    EXPECT_TRUE(mGfx->mTargets.mGetPixelDepthPending.empty());
    EXPECT_EQ(GfxGetRastraWindow(), nullptr);
}

TEST_F(GraphicsBridge, CallsReachTheWindowsInterpreter) {
    GfxSetRastraWindow(std::make_shared<Rastra::RastraWindow>(mGfx));
    GfxSetNativeDimensions(640, 480);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 640u);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.height, 480u);
    GfxSetNativeDimensions(320, 240);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 320u);

    mGfx->mView.mCurDimensions.width = 320;
    mGfx->mView.mCurDimensions.height = 240;
    mGfx->mTargets.mRendersToFb = true;
    mApi.mDepths[{5.0f, 6.0f}] = 77;
    // Pixel (7, 8) is announced but a different one, (5, 6), is then read. The read must still
    // return its own depth, and the log may show one backend call, not one for each pixel.
    GfxGetPixelDepthPrepare(7, 8);
    EXPECT_EQ(GfxGetPixelDepth(5, 6), 77);
    EXPECT_THAT(mApi.Calls("GetPixelDepth"), ElementsAre("GetPixelDepth(1, 2)"));
}

TEST_F(GraphicsBridge, ASecondWindowReplacesTheFirstAndReleasesIt) {
    auto first = std::make_shared<Rastra::RastraWindow>(mGfx);
    std::weak_ptr<Rastra::RastraWindow> watch = first;
    // Moving the pointer in leaves the bridge as the only owner, so the weak pointer expires
    // exactly when the bridge lets go.
    GfxSetRastraWindow(std::move(first));
    auto other = std::make_shared<Rastra::Interpreter>();
    GfxSetRastraWindow(std::make_shared<Rastra::RastraWindow>(other));
    EXPECT_TRUE(watch.expired());
    GfxSetNativeDimensions(640, 480);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 320u);
    EXPECT_EQ(other->mView.mNativeDimensions.width, 640u);
    EXPECT_EQ(GfxGetRastraWindow()->GetInterpreterWeak().lock(), other);
}

// The bridge finds a window but no interpreter behind it; the size call must do nothing and the
// depth read must give 0, as with no window at all.
TEST_F(GraphicsBridge, AWindowWhoseInterpreterIsGoneChangesNothing) {
    auto window = std::make_shared<Rastra::RastraWindow>(nullptr);
    GfxSetRastraWindow(window);
    GfxSetNativeDimensions(640, 480);
    EXPECT_EQ(GfxGetPixelDepth(1, 1), 0);
}

// The runtime's teardown takes the window out: the bridge is then as at program start, and the window released.
TEST_F(GraphicsBridge, TakingTheWindowOutLeavesTheBridgeFresh) {
    auto window = std::make_shared<Rastra::RastraWindow>(mGfx);
    std::weak_ptr<Rastra::RastraWindow> watch = window;
    GfxSetRastraWindow(std::move(window));
    // The record is listed while a window is set, which shows that the check after removal can
    // fail.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("window bridges, renderer window"));
    GfxSetRastraWindow(nullptr);
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("window bridges, renderer window")));
    EXPECT_TRUE(watch.expired());
}

} // namespace
