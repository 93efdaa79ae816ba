#include "rastra/RastraBackendFactory.h"

#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultRastraBackendFactory, MakesNoRenderingApiForBackendsThisProgramLacks) {
    const Rastra::RastraBackendFactory factory = Rastra::DefaultRastraBackendFactory();
    for (const int32_t id :
         {static_cast<int32_t>(Rastra::RASTRA_DXGI_DX11), static_cast<int32_t>(Rastra::RASTRA_SDL_METAL), -1, 0, 5}) {
        EXPECT_EQ(factory.MakeRenderingApi(id, {}), nullptr) << id;
    }
}

TEST(DefaultRastraBackendFactory, GivesNoGuiHooksForARenderingApiThatIsNotVulkan) {
    const Rastra::RastraBackendFactory factory = Rastra::DefaultRastraBackendFactory();
    Fakes::RecordingRenderingApi api;
    const Rastra::VulkanGuiHooks hooks = factory.MakeVulkanGuiHooks(api);
    EXPECT_FALSE(hooks.Init);
    EXPECT_FALSE(hooks.NewFrame);
    EXPECT_FALSE(hooks.RenderDrawData);
    EXPECT_FALSE(hooks.Shutdown);
}

TEST(DefaultRastraBackendFactory, CountsVulkanUnsupportedWhenItIsSwitchedOff) {
    Fakes::ScopedEnv off("PORT_NO_VULKAN", "1");
    EXPECT_FALSE(Rastra::DefaultRastraBackendFactory().VulkanIsSupported());
}

} // namespace
