/*
 * Checks the rendering API that draws nothing but still keeps enough state for callers to run
 * against it: call and triangle counts, shader programs by id, framebuffers and texture handles.
 * Programs follow a look up, create, look up again cycle until the cache is cleared. The last test
 * holds the recording fake to the same counting and program keeping.
 */
#include "rastra/backends/common/ShaderFeatures.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"

#include "fakes/RecordingRenderingApi.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Rastra::GfxRenderingAPINull;

// Fills all bits above the option flags, which can then be ORed in below the shift.
constexpr uint64_t kNoCustomShader = ~uint64_t{0} << Rastra::SHADER_ID_SHIFT;

TEST(NullBackend, CountsEveryCallAndTheTrianglesDrawn) {
    GfxRenderingAPINull api;
    float batch[3] = {};
    api.Init();
    api.StartFrame();
    // Three floats could not describe five triangles: the total is taken from the last argument, 5
    // + 2 = 7. The six calls counted include the GetClipParameters query.
    api.DrawTriangles(batch, 3, 5);
    api.DrawTriangles(batch, 3, 2);
    (void)api.GetClipParameters();
    api.EndFrame();
    EXPECT_EQ(api.mCalls, 6u);
    EXPECT_EQ(api.mTrianglesDrawn, 7u);
}

TEST(NullBackend, ProgramsReportWhatTheirIdsAsk) {
    const struct {
        uint64_t id0;
        uint64_t id1;
    } cases[] = {
        {0x80008000, kNoCustomShader},
        {0x10001000, kNoCustomShader | Rastra::OptBit(Rastra::_2CYC)},
        {0x0, kNoCustomShader},
    };
    for (const auto& c : cases) {
        GfxRenderingAPINull api;
        Rastra::CCFeatures f;
        gfx_cc_get_features(c.id0, c.id1, &f);
        EXPECT_EQ(api.LookupShader(c.id0, c.id1), nullptr);
        Rastra::ShaderProgram* prg = api.CreateAndLoadNewShader(c.id0, c.id1);
        ASSERT_NE(prg, nullptr);
        EXPECT_EQ(api.LookupShader(c.id0, c.id1), prg);
        uint8_t inputs = 0xff;
        // Starts from the opposite of the expected answers, as inputs starts from 0xff, so
        // ShaderGetInfo cannot pass by leaving a value unwritten.
        bool used[2] = {!f.usedTextures[0], !f.usedTextures[1]};
        api.ShaderGetInfo(prg, &inputs, used);
        EXPECT_EQ(inputs, f.numInputs) << std::hex << c.id0;
        EXPECT_EQ(used[0], f.usedTextures[0]) << std::hex << c.id0;
        EXPECT_EQ(used[1], f.usedTextures[1]) << std::hex << c.id0;
        // Ends the use of prg: after this the id is unknown again and would have to be created
        // anew.
        api.ClearShaderCache();
        EXPECT_EQ(api.LookupShader(c.id0, c.id1), nullptr);
    }
}

TEST(NullBackend, ClipConventionsFollowTheFramebufferWhenAsked) {
    GfxRenderingAPINull api;
    const int fb = api.CreateFramebuffer();
    api.UpdateFramebufferParameters(fb, 320, 240, 1, true, true, true, false);
    api.StartDrawToFramebuffer(fb, 1.0f);
    // The framebuffer was set up with inverted y, yet the answer stays false until
    // mClipFollowsFramebuffer is turned on. Framebuffer 0 then goes back to not inverted.
    EXPECT_FALSE(api.GetClipParameters().invertY);
    api.mClipFollowsFramebuffer = true;
    EXPECT_TRUE(api.GetClipParameters().invertY);
    api.StartDrawToFramebuffer(0, 1.0f);
    EXPECT_FALSE(api.GetClipParameters().invertY);
}

TEST(NullBackend, FramebuffersAndTexturesGetDistinctHandles) {
    GfxRenderingAPINull api;
    const int a = api.CreateFramebuffer();
    const int b = api.CreateFramebuffer();
    EXPECT_NE(a, b);
    EXPECT_NE(api.GetFramebufferTextureId(a), api.GetFramebufferTextureId(b));
    EXPECT_NE(api.GetFramebufferTextureId(a), nullptr);
    EXPECT_NE(api.NewTexture(), api.NewTexture());
}

// The recording variant is the null API with a log: it counts triangles and keeps programs as the null one does.
TEST(NullBackend, RecordingVariantCountsAsTheNullOne) {
    Fakes::RecordingRenderingApi api;
    float batch[3] = {};
    api.StartFrame();
    api.DrawTriangles(batch, 3, 4);
    Rastra::ShaderProgram* prg = api.CreateAndLoadNewShader(0x80008000, kNoCustomShader);
    EXPECT_EQ(api.LookupShader(0x80008000, kNoCustomShader), prg);
    EXPECT_EQ(api.mTrianglesDrawn, 4u);
    EXPECT_EQ(api.mLog.size(), 3u);
}

} // namespace
