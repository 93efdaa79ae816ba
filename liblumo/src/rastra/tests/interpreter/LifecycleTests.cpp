/*
 * Checks what the interpreter does around the drawing itself: what Init reads and creates, how a
 * frame start sizes the framebuffers, and how a frame is finished and presented. The fakes write
 * each call into a log, and the tests compare those logs as text, so both the arguments and the
 * order count. Framebuffer 0 is the window, 1 holds the game's picture and 2 takes a resolved copy
 * of it when one is needed. Run flags, services and the command set are process-wide; the
 * Lifecycle fixture resets them around each test, while the plain tests before it manage their
 * own.
 */
#include "InterpreterFixture.h"
#include "rastra/CVarKeys.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"

#include "lumo/config/ConsoleVariable.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"

#include <gmock/gmock.h>

using namespace RastraTest;
using ::testing::ElementsAre;

namespace {

TEST(InterpreterInit, OpensTheWindowThenSetsUpTheApi) {
    // Both variables are removed for the test so that the default native size of 320 x 240 applies
    // whatever the surrounding environment holds.
    Fakes::ScopedEnv w("PORT_NATIVE_W", std::nullopt);
    Fakes::ScopedEnv h("PORT_NATIVE_H", std::nullopt);
    Fakes::RecordingRenderingApi api;
    Fakes::FakeWindowBackend window;
    auto gfx = std::make_shared<Rastra::Interpreter>();
    EXPECT_EQ(gfx->mView.mCurDimensions.internal_mul, 0.0f);
    EXPECT_EQ(gfx->mView.mNativeDimensions.width, 0u);
    // Starts from another command set, so the 4 expected below can only come from Init.
    Rastra::gDispatch.ucodeHandlerIndex = 1;
    gfx->Init(&window, &api, "Game", true, 800, 600, 0, 0, nullptr, nullptr);
    EXPECT_THAT(window.mLog, ElementsAre("Init(Game, Null, true, 800, 600)"));
    EXPECT_THAT(api.mLog, ElementsAre("Init()", "UpdateFramebufferParameters(0, 800, 600, 1, false, true, true, true)",
                                      "CreateFramebuffer() -> 1", "CreateFramebuffer() -> 2"));
    EXPECT_EQ(gfx->mView.mNativeDimensions.width, 320u);
    EXPECT_EQ(gfx->mView.mNativeDimensions.height, 240u);
    EXPECT_EQ(Rastra::gDispatch.ucodeHandlerIndex, 4u);
    EXPECT_EQ(gfx->mView.mCurDimensions.internal_mul, 1.0f);
    EXPECT_EQ(gfx->mTexturing.mTexUploadBufferSize, 64u * 64u * 4u);
}

// Zero, negative and non-numeric sizes fall back to 320 x 240. Init reads the variables, so they
// have to be set before it is called.
TEST(InterpreterInit, NativeSizeFromTheEnvironmentAndBadValuesFallBack) {
    struct Row {
        const char* w;
        const char* h;
        uint32_t width;
        uint32_t height;
    };
    for (const Row row : {Row{"640", "480", 640, 480}, Row{"abc", "-3", 320, 240}, Row{"0", "240", 320, 240}}) {
        Fakes::LogCapture log;
        Fakes::ScopedEnv w("PORT_NATIVE_W", std::string(row.w));
        Fakes::ScopedEnv h("PORT_NATIVE_H", std::string(row.h));
        Fakes::RecordingRenderingApi api;
        Fakes::FakeWindowBackend window;
        Rastra::Interpreter gfx;
        gfx.Init(&window, &api, "Game", false, 640, 480, 0, 0, nullptr, nullptr);
        EXPECT_EQ(gfx.mView.mNativeDimensions.width, row.width) << row.w;
        EXPECT_EQ(gfx.mView.mNativeDimensions.height, row.height) << row.h;
    }
}

// Without a console variable component, Init asks the installed service functions. Each one
// answers for a single name and hands back the caller's default for others, as an unset variable
// would.
TEST(InterpreterInit, ConsoleVariablesComeThroughTheSeam) {
    Rastra::PortServices services;
    services.CVarGetFloat = [](const char* name, float def) {
        return std::string(name) == Rastra::kCVarInternalResolution.Name ? 2.0f : def;
    };
    services.CVarGetInteger = [](const char* name, int def) {
        return std::string(name) == Rastra::kCVarMsaaValue.Name ? 4 : def;
    };
    Rastra::InstallServices(services);
    Fakes::RecordingRenderingApi api;
    Fakes::FakeWindowBackend window;
    Rastra::Interpreter gfx;
    gfx.Init(&window, &api, "Game", false, 640, 480, 0, 0, nullptr, nullptr);
    EXPECT_EQ(gfx.mView.mCurDimensions.internal_mul, 2.0f);
    EXPECT_EQ(gfx.mTargets.mMsaaLevel, 4u);
    // The services are process-wide and no fixture resets them here, so the two functions are
    // taken out again by hand.
    Rastra::InstallServices({});
}

TEST(InterpreterInit, ReadsTheConsoleVariableComponentWhenGiven) {
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(nullptr);
    cvars->Set(Rastra::kCVarInternalResolution, 1.5f);
    cvars->Set(Rastra::kCVarMsaaValue, 0);
    Fakes::RecordingRenderingApi api;
    Fakes::FakeWindowBackend window;
    Rastra::Interpreter gfx;
    gfx.Init(&window, &api, "Game", false, 640, 480, 0, 0, cvars, nullptr);
    EXPECT_EQ(gfx.mView.mCurDimensions.internal_mul, 1.5f);
    EXPECT_EQ(gfx.mTargets.mMsaaLevel, 1u); // no multisampling below one sample
}

// Zero, negative numbers and text give the default of 50 milliseconds. The variable is read anew
// for each call; a value kept from the first row would fail the last one.
TEST(RenderTiming, SpikeLimitParsesPositiveNumbersOnly) {
    struct Row {
        const char* value;
        double limit;
    };
    for (const Row row : {Row{"0", 50}, Row{"-3", 50}, Row{"abc", 50}, Row{"16.7", 16.7}}) {
        Fakes::ScopedEnv env("PORT_RENDER_SPIKE_MS", std::string(row.value));
        EXPECT_DOUBLE_EQ(Rastra::Env::RenderSpikeLimitMs(), row.limit) << row.value;
    }
}

class Lifecycle : public InterpreterTest {};

// Sizes are cut, not rounded: 319.9 becomes 319.
TEST_F(Lifecycle, NativeSizeDropsFractions) {
    mGfx->SetNativeDimensions(319.9f, 239.9f);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 319u);
    EXPECT_EQ(mGfx->mView.mNativeDimensions.height, 239u);
}

// The aspect ratio is width divided by height, so a zero height has to be raised before the
// division: 640 / 1 = 640.
TEST_F(Lifecycle, ZeroRenderHeightBecomesOneAtFrameStart) {
    mGfx->mView.mCurDimensions.height = 0;
    mGfx->StartFrame();
    EXPECT_EQ(mGfx->mView.mCurDimensions.height, 1u);
    EXPECT_FLOAT_EQ(mGfx->mView.mCurDimensions.aspect_ratio, 640.0f);
}

TEST_F(Lifecycle, MinimisedWindowKeepsARenderTargetOfOnePixel) {
    mGfx->mView.mCurDimensions.width = 0;
    mGfx->mView.mCurDimensions.height = 0;
    mGfx->StartFrame();
    EXPECT_EQ(mGfx->mView.mCurDimensions.width, 1u);
    EXPECT_FLOAT_EQ(mGfx->mView.mCurDimensions.aspect_ratio, 1.0f);
}

// A multisampled buffer can be resolved straight into the window only if both have the same size,
// so framebuffer 1 takes the window's 1000 x 700 instead of the render size of 640 x 480. No
// separate picture is left to show, which is why mGfxFrameBuffer stays 0.
TEST_F(Lifecycle, MultisampledGameResolvesStraightToTheScreenWhenSizesMatch) {
    mGfx->SetMsaaLevel(4);
    mGfx->mView.mGameWindowViewport.width = 640;
    mGfx->mView.mGameWindowViewport.height = 480;
    mWindow.mWidth = 1000;
    mWindow.mHeight = 700;
    mGfx->StartFrame();
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(1"),
                ElementsAre("UpdateFramebufferParameters(1, 1000, 700, 4, false, true, true, true)"));
    // Drops the calls of the frame start, leaving only those that the run makes.
    mApi.Clear();
    DisplayList dl;
    dl.End();
    Run(dl);
    EXPECT_THAT(mApi.Calls("Resolve"), ElementsAre("ResolveMSAAColorBuffer(0, 1)"));
    EXPECT_EQ(mGfx->mTargets.mGfxFrameBuffer, 0u);
}

// The flag after the sample count is true here and false for the multisampled framebuffer above.
TEST_F(Lifecycle, SingleSampleGameKeepsTopDownRowsAndIsShownByHandle) {
    mGfx->mView.mGameWindowViewport.width = 640;
    mGfx->mView.mGameWindowViewport.height = 480;
    mGfx->StartFrame();
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(1"),
                ElementsAre("UpdateFramebufferParameters(1, 640, 480, 1, true, true, true, true)"));
}

// The game viewport is not set to the render size here, so the samples go into framebuffer 2
// first, which has one sample and the render size.
TEST_F(Lifecycle, MultisampledGameOfAnotherSizeResolvesIntoItsOwnFramebuffer) {
    mGfx->SetMsaaLevel(2);
    mGfx->StartFrame();
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(2"),
                ElementsAre("UpdateFramebufferParameters(2, 640, 480, 1, false, false, false, false)"));
    mApi.Clear();
    DisplayList dl;
    dl.End();
    Run(dl);
    EXPECT_THAT(mApi.Calls("Resolve"), ElementsAre("ResolveMSAAColorBuffer(2, 1)"));
    EXPECT_EQ(mGfx->mTargets.mGfxFrameBufferFb, 2);
}

// The third number of a pool entry acts as the frame of its last use. In frame 91 the first has
// been idle for 91 frames, more than 90, and shrinks to 1 x 1 with its sample count set to 0; the
// second has been idle for exactly 90 and keeps the render size.
TEST_F(Lifecycle, IdleSnapshotsShrinkAfter90Frames) {
    Rastra::gRunFlags.snapPool = {{7, 1, 0}, {8, 1, 1}};
    Rastra::gRunFlags.hostFrameNo = 90; // the next frame is 91
    mGfx->StartFrame();
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(7"),
                ElementsAre("UpdateFramebufferParameters(7, 1, 1, 1, true, true, false, false)"));
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(8"),
                ElementsAre("UpdateFramebufferParameters(8, 640, 480, 1, true, true, false, false)"));
    EXPECT_EQ(Rastra::gRunFlags.snapPool[0].msaa, 0u);
    EXPECT_EQ(Rastra::gRunFlags.snapPool[1].msaa, 1u);
}

// The render size is twice the native 320 x 240, so the framebuffer grows to 640 x 480. A second
// frame of the same size must not set it up again.
TEST_F(Lifecycle, ResizableFramebuffersFollowARenderSizeChange) {
    Rastra::FBInfo fb;
    fb.orig_width = 320;
    fb.orig_height = 240;
    fb.native_width = 320;
    fb.native_height = 240;
    fb.resize = true;
    mGfx->mTargets.mFrameBuffers[3] = fb;
    mGfx->StartFrame();
    EXPECT_THAT(mApi.Calls("UpdateFramebufferParameters(3"),
                ElementsAre("UpdateFramebufferParameters(3, 640, 480, 1, true, true, true, true)"));
    mApi.Clear();
    mGfx->StartFrame();
    EXPECT_TRUE(mApi.Calls("UpdateFramebufferParameters(3").empty());
}

// The API and the window keep separate logs, so the order is checked within each of them, not
// between them.
TEST_F(Lifecycle, EndFramePresentsInOrderAndFlagsReplayedPictures) {
    mWindow.mLog.clear();
    mGfx->mCycle.mReplayPass = true;
    mGfx->EndFrame();
    EXPECT_TRUE(Rastra::gPortServices.replayFrame);
    EXPECT_THAT(mApi.mLog, ElementsAre("EndFrame()", "FinishRender()"));
    EXPECT_THAT(mWindow.mLog, ElementsAre("SwapBuffersBegin()", "SwapBuffersEnd()"));
    // A replayed picture that is read back is not flagged as a replay.
    mGfx->mCycle.mReplayReadback = true;
    mGfx->EndFrame();
    EXPECT_FALSE(Rastra::gPortServices.replayFrame);
}

TEST_F(Lifecycle, GuiOnlyPictureClearsTheGameAndShowsIt) {
    mGfx->StartFrame();
    mApi.Clear();
    mGfx->RunGuiOnly();
    EXPECT_THAT(mApi.mLog, ElementsAre("UpdateFramebufferParameters(0, 640, 480, 1, false, true, true, false)",
                                       "StartFrame()", "StartDrawToFramebuffer(1, 2)", "ClearFramebuffer(true, true)",
                                       "StartDrawToFramebuffer(0, 1)", "ClearFramebuffer(true, true)",
                                       "GetFramebufferTextureId(1)"));
}

// The first list sets a geometry mode bit without clearing others and points segment 5 at an
// address. The second does nothing, so a reset at the start or end of a run would show.
TEST_F(Lifecycle, TwoRunsKeepMatricesModesAndSegments) {
    DisplayList dl;
    dl.Op(0xD9, 0xFFFFFF, 0x20000);
    dl.Op(0xDB, (6 << 16) | (5 * 4), 0xABCD);
    dl.End();
    Run(dl);
    DisplayList empty;
    empty.End();
    Run(empty);
    EXPECT_EQ(Zsp().geometry_mode, 0x20000u);
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[5], 0xABCDu);
}

// Asking for an unknown address must not insert it, or each query would make the map grow.
TEST_F(Lifecycle, DrawStampOfAnUnknownImageIsZeroAndAddsNothing) {
    EXPECT_EQ(Port_GpuDrawStamp(0x80200000), 0u);
    EXPECT_TRUE(Rastra::gRunFlags.mainFbDrawStamp.empty());
    Rastra::gRunFlags.drawStamp = 5;
    Rastra::gRunFlags.mainFbDrawStamp[0x80100000] = 3;
    EXPECT_EQ(Port_GpuDrawStamp(0x80100000), 3u);
    EXPECT_EQ(Port_GpuDrawStampGlobal(), 5u);
    EXPECT_EQ(Port_LastFrameFilledWide(), 0);
}

TEST_F(Lifecycle, CurrentWindowIsEmptyWithoutOne) {
    EXPECT_EQ(Rastra::Interpreter::GetCurrentWindow(), nullptr);
}

TEST_F(Lifecycle, ForwardsToTheWindowBackend) {
    mGfx->SetTargetFps(30);
    EXPECT_EQ(mGfx->GetTargetFps(), 30);
    mGfx->HandleWindowEvents();
    EXPECT_TRUE(mGfx->IsFrameReady());
    EXPECT_EQ(mGfx->GetCurrentRenderingAPI(), &mApi);
}

} // namespace
