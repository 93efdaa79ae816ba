#include "DisplayListScenes.h"
#include "GlHarness.h"

#include "rastra/tests/InterpreterFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace GlTest;
using RastraTest::DisplayList;
using namespace DlScenes;

namespace {

class DisplayListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
    }

    void TearDown() override { mSession.reset(); }

    // Runs one frame of the list and reads the game framebuffer back before the frame ends.
    Picture Frame(DisplayList& dl) {
        Rastra::Interpreter& gfx = *mSession->mGfx;
        gfx.StartFrame();
        gfx.Run(dl.Data(), mNoReplacements);
        Picture picture(mSession->mApi, gfx.mGameFb, kW, kH);
        gfx.EndFrame();
        return picture;
    }

    Fakes::TempFolder mTemp{"quenlow-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
};

TEST_F(DisplayListPixels, ShadedAndFogBlendedTrianglesLandOnTheirPixels) {
    Scene scene;
    DisplayList dl;
    ShadedAndFogged(dl, scene);
    ExpectShadedAndFoggedPixels(Frame(dl));
}

TEST_F(DisplayListPixels, FilterAndSrgbChangesRebuildProgramsThroughTheInterpreter) {
    Scene scene;
    DisplayList dl;
    GreenHalf(dl, scene);
    ExpectFilterAndSrgbChangesRebuildPrograms(mSession->mApi, *mSession->mGfx, [&] { return Frame(dl); });
}

} // namespace
