#pragma once

// A screen on the whole frame machinery whose every submitted frame the real interpreter draws into an OpenGL
// window; the frames a test names in mWanted are read back into mPictures.

#include "fakes/GlHarness.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TemporaryFolder.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace ScreenTesting {

class ScreenPictureTest : public ScreenTest {
protected:
    ScreenPictureTest(const char* folder, u32 width, u32 height)
        : mTemp{folder}, mEnv{mTemp.Path()}, mWidth(width), mHeight(height) {}

    // Opens the window and sends every frame there; the test is skipped when there is no OpenGL (check
    // IsSkipped() after it).
    void OpenPictureWindow() {
        mSession = std::make_unique<GlTest::GlSession>(mWidth, mHeight);
        REQUIRE_GL(*mSession);
        sPictureTest = this;
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        hooks.runGameFrame = [](void* dl, bool) {
            sPictureTest->Draw(static_cast<Rastra::RastraGfx*>(dl));
            FrameTesting::Recorder::Instance().Add(FrameTesting::Event::Draw, dl);
        };
        Port::SetOsHooks(hooks);
    }

    void TearDown() override {
        ScreenTest::TearDown();
        mSession.reset();
        sPictureTest = nullptr;
    }

    // Main thread: the frame drawn and the pictures the test asked for kept.
    void Draw(Rastra::RastraGfx* dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        const size_t frame = mFrames++;
        gfx.StartFrame();
        gfx.Run(dl, mNoReplacements);
        if (mWanted.count(frame) != 0) {
            mPictures.emplace(frame, GlTest::Picture(mSession->mApi, gfx.mTargets.mGameFb, mWidth, mHeight));
        }
        gfx.EndFrame();
    }

    static inline ScreenPictureTest* sPictureTest = nullptr;
    Fakes::TemporaryFolder mTemp;
    GlTest::GlEnvironment mEnv;
    std::unique_ptr<GlTest::GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
    std::set<size_t> mWanted;
    std::map<size_t, GlTest::Picture> mPictures;
    size_t mFrames = 0;
    u32 mWidth;
    u32 mHeight;
};

} // namespace ScreenTesting
