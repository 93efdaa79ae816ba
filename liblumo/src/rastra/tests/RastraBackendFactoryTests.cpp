/*
 * Checks which parts the default backend factory hands out: no rendering API for unknown or absent
 * backends, a window of the kind that suits the backend id, and empty Vulkan hooks for another
 * API. The window objects are only created and asked for their kind.
 */
#include "rastra/RastraBackendFactory.h"

#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"

#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultRastraBackendFactory, MakesNoRenderingApiForBackendsThisProgramLacks) {
    const Rastra::RastraBackendFactory factory = Rastra::DefaultRastraBackendFactory();
    // Besides two named backends, the list holds plain numbers, negative and zero included, that
    // must yield null too.
    for (const int32_t id :
         {static_cast<int32_t>(Rastra::RASTRA_DXGI_DX11), static_cast<int32_t>(Rastra::RASTRA_SDL_METAL), -1, 0, 5}) {
        EXPECT_EQ(factory.MakeRenderingApi(id, {}), nullptr) << id;
    }
}

TEST(DefaultRastraBackendFactory, MakesTheWindowForTheRenderingApiItPairsWith) {
    const Rastra::RastraBackendFactory factory = Rastra::DefaultRastraBackendFactory();
    const struct {
        int32_t backendId;
        Rastra::SdlWindowKind kind;
    } cases[] = {
        {Rastra::RASTRA_SDL_OPENGL, Rastra::SdlWindowKind::OpenGL},
        {Rastra::RASTRA_SDL_VULKAN, Rastra::SdlWindowKind::Vulkan},
    };
    for (const auto& c : cases) {
        Rastra::BackendParts parts;
        parts.BackendId = c.backendId;
        const auto window = factory.MakeWindowBackend(parts);
        // The factory returns the base type; the cast proves the concrete class and gives access
        // to Kind.
        const auto* sdl = dynamic_cast<const Rastra::GfxWindowBackendSDL*>(window.get());
        ASSERT_NE(sdl, nullptr) << c.backendId;
        EXPECT_EQ(sdl->Kind(), c.kind) << c.backendId;
    }
}

TEST(DefaultRastraBackendFactory, GivesNoGuiHooksForARenderingApiThatIsNotVulkan) {
    const Rastra::RastraBackendFactory factory = Rastra::DefaultRastraBackendFactory();
    // A recording fake stands for any API that is not the Vulkan one.
    Fakes::RecordingRenderingApi api;
    const Rastra::VulkanGuiHooks hooks = factory.MakeVulkanGuiHooks(api);
    EXPECT_FALSE(hooks.Init);
    EXPECT_FALSE(hooks.NewFrame);
    EXPECT_FALSE(hooks.RenderDrawData);
    EXPECT_FALSE(hooks.Shutdown);
}

TEST(DefaultRastraBackendFactory, CountsVulkanUnsupportedWhenItIsSwitchedOff) {
    // Set only for this test's scope, so other tests see the environment unchanged.
    Fakes::ScopedEnv off("PORT_NO_VULKAN", "1");
    EXPECT_FALSE(Rastra::DefaultRastraBackendFactory().VulkanIsSupported());
}

} // namespace
