/*
 * Fills a table of callables with the SDL, OpenGL and Vulkan implementations, so the renderer
 * window can make its parts without naming their classes. The hooks callable takes a finished
 * rendering API, so it comes after the one that makes it.
 */
#include "rastra/RastraBackendFactory.h"

#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

namespace Rastra {

RastraBackendFactory DefaultRastraBackendFactory() {
    RastraBackendFactory factory;
    factory.VulkanIsSupported = [] { return Vulkan_IsSupported(); };
    factory.MakeWindowBackend = [](const BackendParts& parts) -> std::unique_ptr<GfxWindowBackend> {
        // Any id other than RASTRA_SDL_VULKAN gives an OpenGL window.
        const SdlWindowKind kind = parts.BackendId == RASTRA_SDL_VULKAN ? SdlWindowKind::Vulkan : SdlWindowKind::OpenGL;
        return std::make_unique<GfxWindowBackendSDL>(kind, parts.Config, parts.FileDrop, parts.ConsoleVariables,
                                                     parts.Gui);
    };
    factory.MakeRenderingApi = [](int32_t backendId, const BackendParts& parts) -> std::unique_ptr<GfxRenderingAPI> {
        // The argument decides here, not parts.BackendId, so both must name the same API for the
        // window to fit it. Other ids, such as RASTRA_SDL_METAL, give null.
        switch (backendId) {
        case RASTRA_SDL_OPENGL:
            return std::make_unique<GfxRenderingAPIOGL>(parts.ConsoleVariables, parts.ResourceManager);
        case RASTRA_SDL_VULKAN:
            return std::make_unique<GfxRenderingAPIVK>(parts.ConsoleVariables, parts.ResourceManager);
        default:
            return nullptr;
        }
    };
    factory.MakeVulkanGuiHooks = [](GfxRenderingAPI& api) -> VulkanGuiHooks {
        auto* vulkan = dynamic_cast<GfxRenderingAPIVK*>(&api);
        // For another API the hooks stay empty; RastraGui tests each one before calling it.
        if (vulkan == nullptr) {
            return {};
        }
        VulkanGuiHooks hooks;
        // The lambdas hold a plain pointer, which does not keep the API alive.
        hooks.Init = [vulkan](SDL_Window* window) { return vulkan->VulkanInit(window); };
        hooks.NewFrame = [vulkan] { vulkan->NewFrame(); };
        hooks.RenderDrawData = [vulkan](ImDrawData* data) { vulkan->RenderDrawData(data); };
        hooks.Shutdown = [vulkan] { vulkan->ShutdownImGui(); };
        return hooks;
    };
    return factory;
}

} // namespace Rastra
