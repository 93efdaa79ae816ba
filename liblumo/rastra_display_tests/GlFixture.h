#pragma once

// The fixture of the OpenGL pixel tests: a real GL session per test, with off-screen framebuffers to draw into.

#include "ApiDraw.h"
#include "fakes/GlHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace GlTest {

// A display test on one GL session; the session starts in SetUp, after the environment is in place.
class GlFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { mSession.reset(); }

    void Start() {
        mSession.reset();
        mSession = std::make_unique<GlSession>(320, 240);
    }

    Rastra::GfxRenderingAPIOGL& Api() { return mSession->mApi; }

    // An off-screen framebuffer of the given size.
    int Offscreen(uint32_t w, uint32_t h, uint32_t msaa = 1, bool invertY = true) {
        const int fb = Api().CreateFramebuffer();
        Api().UpdateFramebufferParameters(fb, w, h, msaa, invertY, true, true, true);
        return fb;
    }

    Fakes::TemporaryFolder mTemp{"quenlow-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
};

} // namespace GlTest

#define GL_FIXTURE_REQUIRED() REQUIRE_GL(*mSession)
