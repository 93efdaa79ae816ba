/*
 * Checks how the Vulkan rendering API starts, resizes and fails, and how the support probe
 * answers. The first tests use a fixture with a ready session and look at the swapchain,
 * framebuffer and frame-slot records. The later ones set an environment variable first and then
 * probe or build a session of their own, because the switch has to be in place before the start it
 * is meant to change. Tests that need a device skip where Vulkan is not available.
 */
#include "VkHarness.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VkTest;

namespace {

using VulkanStartup = VkFixture;

TEST_F(VulkanStartup, MakesTheDeviceSwapchainAndScreenFramebufferForTheWindow) {
    REQUIRE_VULKAN(*mSession);
    EXPECT_STREQ(Api().GetName(), "Vulkan");
    EXPECT_EQ(mSession->mGui->mInitResult, std::optional<bool>(true));
    EXPECT_GE(Api().SwapchainImageCount(), 2u);
    EXPECT_EQ(Api().SwapchainExtent().width, 320u);
    EXPECT_EQ(Api().SwapchainExtent().height, 240u);
    const Rastra::GfxClipParameters clip = Api().GetClipParameters();
    EXPECT_TRUE(clip.z_is_from_0_to_1);
    EXPECT_FALSE(clip.invertY);
    // Texture 0 stays an empty record; the screen is framebuffer 0 with texture 1; the interpreter made 1 and 2.
    ASSERT_NE(Api().Texture(0), nullptr);
    EXPECT_EQ(Api().Texture(0)->image, VK_NULL_HANDLE);
    ASSERT_NE(Api().Framebuffer(0), nullptr);
    EXPECT_EQ(Api().Framebuffer(0)->mTextureId, 1u);
    EXPECT_TRUE(Api().Texture(1)->isSwapchainAlias);
    EXPECT_NE(Api().Framebuffer(0)->mDepthImage, VK_NULL_HANDLE);
    EXPECT_EQ(mSession->mGfx->mTargets.mGameFb, 1);
    EXPECT_NE(Api().Framebuffer(2), nullptr);
    EXPECT_GT(Api().GetMaxTextureSize(), 1024);
}

TEST_F(VulkanStartup, AFrameWithNothingDrawnIsStillSubmittedAndPresented) {
    REQUIRE_VULKAN(*mSession);
    // Each pass opens and closes one frame, and the slot must move on even though nothing was
    // drawn. With two frames in flight, for example, five passes end on slot 5 % 2 = 1.
    for (int i = 0; i < 5; i++) {
        Api().NewFrame();
        ASSERT_TRUE(Api().FrameActive());
        Api().StartFrame();
        Api().EndFrame();
        EXPECT_FALSE(Api().FrameActive());
    }
    EXPECT_EQ(Api().CurrentSlot(), 5u % Rastra::VK_FRAMES_IN_FLIGHT);
    // At least one of the first two slots must still have its fence marked as in flight, which
    // shows that work was really submitted.
    EXPECT_TRUE(Api().Slot(0).fenceInFlight || Api().Slot(1).fenceInFlight);
}

TEST_F(VulkanStartup, ResizeRebuildsTheSwapchainAtTheNextFrame) {
    REQUIRE_VULKAN(*mSession);
    SDL_SetWindowSize(mSession->mGui->mWindow, 400, 300);
    // This call only announces the new size; the extent is checked after NewFrame, where the
    // swapchain is rebuilt.
    Api().OnResize();
    Api().NewFrame();
    ASSERT_TRUE(Api().FrameActive());
    EXPECT_EQ(Api().SwapchainExtent().width, 400u);
    EXPECT_EQ(Api().SwapchainExtent().height, 300u);
    // The screen framebuffer's record has to follow the swapchain, or drawing would go on at the
    // old 320 by 240.
    EXPECT_EQ(Api().Framebuffer(0)->mWidth, 400u);
    Api().EndFrame();
}

TEST(VulkanProbe, AnswersNoAtOnceWhenVulkanIsSwitchedOff) {
    Fakes::ScopedEnv off("PORT_NO_VULKAN", "1");
    // The self-test switch makes the probe print its driver check. Empty output with both switches
    // set shows that the off switch is answered before that check.
    Fakes::ScopedEnv selftest("PORT_VK_SELFTEST", "1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Rastra::Vulkan_IsSupported());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(VulkanProbe, ReportsTheDriverCheckWithTheSelfTestSwitch) {
    if (!GlTest::HaveDisplay()) {
        GTEST_SKIP() << "no display";
    }
    Fakes::ScopedEnv selftest("PORT_VK_SELFTEST", "1");
    testing::internal::CaptureStderr();
    const bool available = Rastra::Vulkan_IsSupported();
    const std::string printed = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the very start, so the result is 0
    // when the text begins with the prefix and npos otherwise. The prefix follows the probe's
    // answer, so the test holds with or without a driver.
    EXPECT_EQ(
        printed.rfind(available ? "[vulkan] driver check: available (" : "[vulkan] driver check: not available (", 0),
        0u)
        << printed;
}

// Holds no session, unlike the fixture above, because each test must set its switch before it
// builds one.
class VulkanSwitches : public ::testing::Test {
protected:
    Fakes::TemporaryFolder mTemp{"quenlow-vk"};
    GlTest::GlEnvironment mEnv{mTemp.Path()};
};

TEST_F(VulkanSwitches, FailingTheFirstSwapchainCreationEndsTheStartWithASwapchainError) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    Fakes::ScopedEnv fail("PORT_VK_FAIL_SWAPCHAIN_AT", "1");
    VkSession session;
    EXPECT_FALSE(session.Started());
    // Error -1 is VK_ERROR_OUT_OF_HOST_MEMORY, reported here by its number.
    EXPECT_EQ(session.Failure(), "vkCreateSwapchainKHR failed (Vulkan error -1).");
}

TEST_F(VulkanSwitches, RunningOutOfCommandBuffersOnTheRenderThreadIsFatal) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    Fakes::ScopedEnv oom("PORT_DEBUG_VK_OOM", "1");
    VkSession session;
    // The start must succeed with the switch set; the failure is expected later, when a frame
    // ends.
    REQUIRE_VULKAN(session);
    // Kept outside the try block, so an error thrown already by NewFrame is not taken for the
    // expected one.
    session.mApi.NewFrame();
    try {
        session.mApi.EndFrame();
        // Reached only if EndFrame returns normally, which fails the test.
        FAIL() << "no fatal error";
    } catch (const Rastra::VulkanFatalError& error) {
        EXPECT_STREQ(error.what(), "vkAllocateCommandBuffers failed: the graphics driver ran out of memory "
                                   "(VK_ERROR_OUT_OF_HOST_MEMORY).");
    }
}

TEST_F(VulkanSwitches, ValidationWithoutTheLayerInstalledWarnsAndStartsWithoutIt) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    Fakes::ScopedEnv validation("PORT_VK_VALIDATION", "1");
    Fakes::LogCapture log;
    VkSession session;
    REQUIRE_VULKAN(session);
    // Either the layer is installed and used, or the start goes on without it after a warning; it never fails.
    EXPECT_TRUE(session.mApi.HasDevice());
    // The variable's name in the log marks the case without the layer, and only then is the full
    // warning required.
    if (log.Contains("PORT_VK_VALIDATION")) {
        EXPECT_TRUE(log.Contains("[warning] Vulkan: PORT_VK_VALIDATION is set but the layer "
                                 "VK_LAYER_KHRONOS_validation is not installed; going on without it"));
    }
}

TEST_F(VulkanSwitches, TheSelfTestCompilesDualSourceShaders) {
    if (!HaveVulkan()) {
        GTEST_SKIP() << "no Vulkan device";
    }
    Fakes::ScopedEnv selftest("PORT_VK_SELFTEST", "1");
    testing::internal::CaptureStderr();
    {
        // The inner block destroys the session before the captured text is taken, so output from
        // both its start and its teardown is included.
        VkSession session;
        REQUIRE_VULKAN(session);
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("[vulkan] selftest on "), std::string::npos) << printed;
    EXPECT_NE(printed.find("shader modules ok"), std::string::npos) << printed;
}

} // namespace
