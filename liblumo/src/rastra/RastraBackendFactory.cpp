#include "rastra/RastraBackendFactory.h"

#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"

namespace Rastra {

RastraBackendFactory DefaultRastraBackendFactory() {
    RastraBackendFactory factory;
    factory.VulkanIsSupported = [] { return false; };
    factory.MakeWindowBackend = [](const BackendParts& parts) -> std::unique_ptr<GfxWindowBackend> {
        return std::make_unique<GfxWindowBackendSDL>(parts.Config, parts.FileDrop, parts.ConsoleVariables, parts.Gui);
    };
    factory.MakeRenderingApi = [](int32_t backendId, const BackendParts& parts) -> std::unique_ptr<GfxRenderingAPI> {
        if (backendId != RASTRA_SDL_OPENGL) {
            return nullptr;
        }
        return std::make_unique<GfxRenderingAPIOGL>(parts.ConsoleVariables, parts.ResourceManager);
    };
    return factory;
}

} // namespace Rastra
