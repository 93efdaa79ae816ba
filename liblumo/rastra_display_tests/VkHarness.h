#pragma once

// What the Vulkan pixel tests run on: a real Vulkan window and rendering API, skipped where the machine has none.

#include "fakes/GlHarness.h"

#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace VkTest {

// A GUI whose start on a Vulkan window starts the backend's device, as the renderer GUI's backend hook does.
class VulkanGui : public Rastra::WindowGui {
public:
    explicit VulkanGui(Rastra::GfxRenderingAPIVK* api) : mApi(api) {}
    void Init(Rastra::GuiWindowInitData data) override {
        mWindow = data.Window;
        mInitResult = mApi->VulkanInit(data.Window);
    }
    void HandleWindowEvents(Rastra::WindowEvent) override {}

    Rastra::GfxRenderingAPIVK* mApi;
    SDL_Window* mWindow = nullptr;
    std::optional<bool> mInitResult;
};

// Whether this machine has a Vulkan driver with a device (lavapipe under Xvfb in CI); asked once.
inline bool HaveVulkan() {
    static const bool sHave = GlTest::HaveDisplay() && Rastra::Vulkan_IsSupported();
    return sHave;
}

// A real SDL window made for Vulkan, the Vulkan rendering API over the built-in archive and the interpreter started
// on both. Not started (and the test skipped) without a display or a Vulkan device.
class VkSession {
public:
    explicit VkSession(uint32_t width = 320, uint32_t height = 240,
                       std::shared_ptr<Lumo::ConsoleVariable> cvars = nullptr)
        : mApiOwner(std::make_unique<Rastra::GfxRenderingAPIVK>(std::move(cvars), mResources.Manager())),
          mApi(*mApiOwner), mGui(std::make_shared<VulkanGui>(&mApi)),
          mWindow(Rastra::SdlWindowKind::Vulkan, nullptr, nullptr, nullptr, mGui),
          mGfx(std::make_shared<Rastra::Interpreter>()) {
        Rastra::InstallServices({});
        Rastra::gPortServices.shaderCreated = nullptr;
        Rastra::GfxSetInstance(mGfx);
        if (!HaveVulkan()) {
            return;
        }
        try {
            mStarted =
                mGfx->Init(&mWindow, &mApi, "Quenlow test", false, width, height, 0, 0, nullptr, mResources.Manager());
        } catch (const Rastra::VulkanFatalError& error) {
            mFailure = error.what();
        }
        if (!mStarted && mFailure.empty()) {
            mFailure = std::string("the window did not open: ") + SDL_GetError();
        }
        mStarted = mStarted && mApi.HasDevice();
    }

    ~VkSession() {
        // The surface and swapchain go before the window they belong to.
        mApiOwner.reset();
        if (mGui->mWindow != nullptr) {
            mGfx->Destroy();
        }
        Rastra::InstanceHandle::Reset();
        Rastra::Vulkan::Reset();
    }

    VkSession(const VkSession&) = delete;
    VkSession& operator=(const VkSession&) = delete;

    bool Started() const { return mStarted; }
    const std::string& Failure() const { return mFailure; }

    // One frame of the interpreter around `body`, with the GUI's frame start first as the renderer does.
    template <typename Body> void Frame(Body&& body) {
        mApi.NewFrame();
        body();
        mGfx->EndFrame();
    }

    Fakes::BuiltinResources mResources;
    std::unique_ptr<Rastra::GfxRenderingAPIVK> mApiOwner;
    Rastra::GfxRenderingAPIVK& mApi;
    std::shared_ptr<VulkanGui> mGui;
    Rastra::GfxWindowBackendSDL mWindow;
    std::shared_ptr<Rastra::Interpreter> mGfx;

private:
    bool mStarted = false;
    std::string mFailure;
};

// A display test on one Vulkan session, started in SetUp after the environment is in place.
class VkFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { mSession.reset(); }

    void Start(uint32_t w = 320, uint32_t h = 240) {
        mSession.reset();
        mSession = std::make_unique<VkSession>(w, h);
    }

    Rastra::GfxRenderingAPIVK& Api() { return mSession->mApi; }

    int Offscreen(uint32_t w, uint32_t h, uint32_t msaa = 1) {
        const int fb = Api().CreateFramebuffer();
        Api().UpdateFramebufferParameters(fb, w, h, msaa, true, true, true, true);
        return fb;
    }

    Fakes::TemporaryFolder mTemp{"quenlow-vk"};
    GlTest::GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<VkSession> mSession;
};

} // namespace VkTest

#define REQUIRE_VULKAN(session)                                                                                        \
    do {                                                                                                               \
        if (!(session).Started()) {                                                                                    \
            GTEST_SKIP() << "no display or no Vulkan device " << (session).Failure();                                  \
        }                                                                                                              \
    } while (false)
