/*
 * Runs display-list scenes through the interpreter on OpenGL and on Vulkan, and compares the game
 * framebuffers with each other and with golden pictures. A scene is a builder function, so one
 * test parameter drives both APIs and also names the golden picture. The parameterised tests open
 * a new session for each picture, while the second fixture keeps one Vulkan session for a whole
 * test, so that settings can change between frames. An empty picture stands for a session that did
 * not start.
 */
#include "DisplayListScenes.h"
#include "VkHarness.h"
#include "fakes/GlHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace GlTest;
using namespace VkTest;
using namespace DlScenes;
using Fakes::DisplayList;

namespace {

using SceneBuilder = void (*)(DisplayList&, Scene&);
using Pixels = std::vector<uint16_t>;

// The game framebuffer after one interpreted frame of the scene, read before the frame ends.
Pixels RunFrame(Rastra::Interpreter& gfx, Rastra::GfxRenderingAPI& api, SceneBuilder build) {
    // The scene stays alive until Run has walked the list that was built with it.
    Scene scene;
    DisplayList dl;
    build(dl, scene);
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;
    Pixels pixels(kW * kH);
    gfx.StartFrame();
    gfx.Run(dl.Data(), none);
    api.ReadFramebufferToCPU(gfx.mTargets.mGameFb, kW, kH, pixels.data());
    return pixels;
}

Pixels OnOpenGL(SceneBuilder build) {
    GlSession session(kW, kH);
    if (!session.Started()) {
        return {};
    }
    Pixels pixels = RunFrame(*session.mGfx, session.mApi, build);
    // RunFrame leaves the frame open, so it is ended here, after the pixels were read.
    session.mGfx->EndFrame();
    return pixels;
}

// Empty, with the reason in `failure`, when the session did not start.
Pixels OnVulkan(SceneBuilder build, std::string* failure) {
    VkSession session(kW, kH);
    if (!session.Started()) {
        *failure = session.Failure();
        return {};
    }
    Pixels pixels;
    session.Frame([&] { pixels = RunFrame(*session.mGfx, session.mApi, build); });
    return pixels;
}

// Pixels whose channels differ by more than two steps of the 16-bit format; rasterisers may place edge pixels
// differently, so a few of those are allowed.
size_t Mismatches(const Pixels& a, const Pixels& b) {
    // Both pictures must have the same size, because b is indexed by a's length; the caller
    // asserts this first.
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const Rgb5 p = Unpack(a[i]);
        const Rgb5 q = Unpack(b[i]);
        // A difference of exactly 16 still passes, and a pixel with several channels over the
        // limit counts once.
        if (std::abs(p.r - q.r) > 16 || std::abs(p.g - q.g) > 16 || std::abs(p.b - q.b) > 16) {
            count++;
        }
    }
    return count;
}

class BothApis : public ::testing::TestWithParam<std::pair<const char*, SceneBuilder>> {
protected:
    Fakes::TemporaryFolder mTemp{"quenlow-both"};
    GlEnvironment mEnv{mTemp.Path()};
};

TEST_P(BothApis, ShowTheSamePicture) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no display or no Vulkan device";
    }
    const Pixels gl = OnOpenGL(GetParam().second);
    if (gl.empty()) {
        GTEST_SKIP() << "no OpenGL 3.0 context";
    }
    std::string failure;
    const Pixels vk = OnVulkan(GetParam().second, &failure);
    // HaveVulkan has already said yes, so an empty picture is a failure here and not a skip. The
    // assertion also keeps Mismatches from reading past the end of a shorter picture.
    ASSERT_EQ(vk.size(), gl.size()) << "Vulkan did not start: " << failure;
    const size_t differing = Mismatches(gl, vk);
    // Half a percent of the pixels may differ, which would be 384 in a picture of 320 by 240.
    EXPECT_LE(differing, gl.size() / 200) << differing << " of " << gl.size() << " pixels differ";
    size_t lit = 0;
    for (uint16_t p : vk) {
        // The mask drops the lowest bit, so 0x0001 counts as dark and 0x0801 as lit. Without this
        // count, two black pictures would pass as equal.
        lit += (p & 0xFFFE) != 0 ? 1 : 0;
    }
    EXPECT_GT(lit, gl.size() / 20) << "the scene drew something";
}

TEST_P(BothApis, OpenGLShowsTheGoldenPicture) {
    const Pixels gl = OnOpenGL(GetParam().second);
    if (gl.empty()) {
        GTEST_SKIP() << "no display or no OpenGL 3.0 context";
    }
    // The Vulkan test below uses the same golden name, so one stored picture judges both APIs.
    EXPECT_TRUE(Fakes::MatchesGolden(GetParam().first, ToRgba(gl, kW), PictureTolerance(kW, kH)));
}

TEST_P(BothApis, VulkanShowsTheGoldenPicture) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no display or no Vulkan device";
    }
    std::string failure;
    const Pixels vk = OnVulkan(GetParam().second, &failure);
    ASSERT_FALSE(vk.empty()) << "Vulkan did not start: " << failure;
    EXPECT_TRUE(Fakes::MatchesGolden(GetParam().first, ToRgba(vk, kW), PictureTolerance(kW, kH)));
}

// The last argument names each test after its scene instead of its index, so scene names must be
// unique and contain only characters that googletest accepts.
INSTANTIATE_TEST_SUITE_P(Scenes, BothApis,
                         ::testing::Values(std::make_pair("ShadedAndFogged", &ShadedAndFogged),
                                           std::make_pair("GreenHalf", &GreenHalf),
                                           std::make_pair("Gradients", &Gradients)),
                         [](const auto& param) { return std::string(param.param.first); });

class VulkanDisplayListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        mSession = std::make_unique<VkSession>(kW, kH);
        // When SetUp ends in a skip or a fatal failure, googletest does not run the test body, so
        // the tests can use mSession without checking it.
        REQUIRE_VULKAN(*mSession);
    }
    void TearDown() override { mSession.reset(); }

    Picture Frame(DisplayList& dl) {
        // The picture can only be built inside the callback, while the frame is open, so the
        // pointer stays empty until then.
        std::unique_ptr<Picture> picture;
        mSession->Frame([&] {
            mSession->mGfx->StartFrame();
            mSession->mGfx->Run(dl.Data(), mNoReplacements);
            picture = std::make_unique<Picture>(mSession->mApi, mSession->mGfx->mTargets.mGameFb, kW, kH);
        });
        return *picture;
    }

    Fakes::TemporaryFolder mTemp{"quenlow-vk"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<VkSession> mSession;
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> mNoReplacements;
};

TEST_F(VulkanDisplayListPixels, ShadedAndFogBlendedTrianglesLandOnTheirPixels) {
    Scene scene;
    DisplayList dl;
    ShadedAndFogged(dl, scene);
    ExpectShadedAndFoggedPixels(Frame(dl));
}

TEST_F(VulkanDisplayListPixels, FilterAndSrgbChangesRebuildProgramsThroughTheInterpreter) {
    Scene scene;
    DisplayList dl;
    GreenHalf(dl, scene);
    // The callback runs the same list again for each picture the check asks for, so scene and list
    // must outlive this call.
    ExpectFilterAndSrgbChangesRebuildPrograms(mSession->mApi, *mSession->mGfx, [&] { return Frame(dl); });
}

} // namespace
