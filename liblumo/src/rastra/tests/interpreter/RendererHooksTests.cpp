/*
 * Checks the link between a rendering API and the interpreter that was initialised with it. A
 * filter change on the API has to empty the interpreter's combiner pool and texture cache, custom
 * shader names have to travel from the interpreter to the API, and EndFrame has to pass on the
 * replay state. The link must also end cleanly, when the interpreter is destroyed or moves on to
 * another API.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "fakes/RecordingRenderingApi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ::testing::ElementsAre;

// Drops programs and textures on a filter change as both real rendering APIs do, and shows what it was told.
class FilterChangingApi : public Fakes::RecordingRenderingApi {
public:
    void SetTextureFilter(Rastra::FilteringMode) override {
        InvalidateTextures();
        InvalidatePrograms();
    }
    const char* ShaderName(int16_t id) const { return CustomShaderName(id); }
    bool ReplayFrame() const { return mReplayFrame; }
};

// An interpreter composed with the API above; deliberately not the process-wide instance, so that nothing reaches it
// except through the API's hooks.
class RendererHooks : public ::testing::Test {
protected:
    void SetUp() override {
        Rastra::InstallServices({});
        Rastra::GfxSetInstance(nullptr);
        mGfx = std::make_shared<Rastra::Interpreter>();
        ASSERT_TRUE(mGfx->Init(&mWindow, &mApi, "Test", false, 640, 480, 0, 0, nullptr, nullptr));
        mApi.Clear();
    }

    // A combiner with a program, made current, and one cached texture.
    void DrawSomething() {
        Rastra::ColorCombiner* comb = mGfx->LookupOrCreateColorCombiner({0x9ff9fff9ff9fffULL, ~uint64_t{0} << 17, 0});
        comb->prg[0] = mGfx->LookupOrCreateShaderProgram(comb->shader_id0, comb->shader_id1);
        // Binds a texture in slot 0, so that the filter test can see that slot go back to null.
        mGfx->TextureCacheLookup(0, Rastra::TextureCacheKey{});
        mApi.Clear();
    }

    // Members are destroyed in reverse order, so the interpreter goes before the window and the
    // API whose addresses Init was given.
    FilterChangingApi mApi;
    Fakes::FakeWindowBackend mWindow;
    std::shared_ptr<Rastra::Interpreter> mGfx;
};

TEST_F(RendererHooks, FilterChangeDropsTheProgramsAndTexturesOfTheInterpreterThatTookTheApi) {
    DrawSomething();
    ASSERT_NE(mGfx->mDraw.mRenderingState.mShaderProgram, nullptr);
    mApi.SetTextureFilter(Rastra::FilteringMode::FILTER_NONE);
    EXPECT_TRUE(mGfx->mShading.mColorCombinerPool.empty());
    // This is an iterator into the pool. Emptying the pool would leave it dangling unless it is
    // set back to end().
    EXPECT_EQ(mGfx->mShading.mPrevCombiner, mGfx->mShading.mColorCombinerPool.end());
    EXPECT_EQ(mGfx->mDraw.mRenderingState.mShaderProgram, nullptr);
    EXPECT_TRUE(mGfx->mTexturing.mTextureCache.map.empty());
    EXPECT_EQ(mGfx->mDraw.mRenderingState.mTextures[0], nullptr);
    EXPECT_THAT(mApi.Calls("Clear"), ElementsAre("ClearShaderCache()"));
}

TEST_F(RendererHooks, ApiThatOutlivesItsInterpreterClearsItsOwnPrograms) {
    DrawSomething();
    mGfx.reset();
    mApi.SetTextureFilter(Rastra::FilteringMode::FILTER_NONE);
    // With no interpreter left to drop the programs, the API still has to clear its shader cache,
    // and just once.
    EXPECT_THAT(mApi.Calls("Clear"), ElementsAre("ClearShaderCache()"));
    EXPECT_EQ(mApi.ShaderName(0), nullptr);
}

TEST_F(RendererHooks, ApiTakenByAnotherInterpreterNoLongerReachesTheFirst) {
    DrawSomething();
    FilterChangingApi other;
    // A second Init on the same interpreter swaps the API, which has to cut the first one loose.
    ASSERT_TRUE(mGfx->Init(&mWindow, &other, "Test", false, 640, 480, 0, 0, nullptr, nullptr));
    other.Clear();
    mApi.SetTextureFilter(Rastra::FilteringMode::FILTER_NONE);
    // The combiner made under the first API survives, which shows that the filter change did not
    // reach the interpreter.
    EXPECT_FALSE(mGfx->mShading.mColorCombinerPool.empty());
    EXPECT_THAT(mApi.Calls("Clear"), ElementsAre("ClearShaderCache()"));
    EXPECT_TRUE(other.Calls("Clear").empty());
}

TEST_F(RendererHooks, CustomShaderNamesComeFromTheInterpreter) {
    alignas(2) static const char kPath[] = "__KZR__shaders/glow";
    mGfx->PushShader(kPath);
    // The name comes back without its resource prefix. Index 1 is past the one pushed shader and
    // -1 is below the range, so both give null.
    EXPECT_STREQ(mApi.ShaderName(0), "shaders/glow");
    EXPECT_EQ(mApi.ShaderName(1), nullptr);
    EXPECT_EQ(mApi.ShaderName(-1), nullptr);
}

TEST_F(RendererHooks, EndFrameTellsTheApiWhetherThePictureIsAReplayedOne) {
    mGfx->mCycle.mReplayPass = true;
    mGfx->EndFrame();
    EXPECT_TRUE(mApi.ReplayFrame());
    // A picture that is read back does not count as a replayed one for the API, even in a replay
    // pass.
    mGfx->mCycle.mReplayReadback = true;
    mGfx->EndFrame();
    EXPECT_FALSE(mApi.ReplayFrame());
}

} // namespace
