#pragma once

// The one place where the renderer window's backend is chosen and made, replaceable so that the choice can be
// tested without a display.

#include "rastra/RastraGui.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Lumo {
class Config;
class ConsoleVariable;
class ResourceManager;
} // namespace Lumo

namespace Rastra {

class GfxRenderingAPI;
class GfxWindowBackend;

// Window backend ids, as the configuration stores them.
enum WindowBackend : int32_t {
    RASTRA_DXGI_DX11 = 1,
    RASTRA_SDL_OPENGL = 2,
    RASTRA_SDL_METAL = 3,
    RASTRA_SDL_VULKAN = 4,
};

// What the backend factory gets to build with.
struct BackendParts {
    // RASTRA_SDL_OPENGL or RASTRA_SDL_VULKAN: the rendering API the window is made for.
    int32_t BackendId = RASTRA_SDL_OPENGL;
    std::shared_ptr<Lumo::Config> Config;
    std::shared_ptr<DroppedFileSink> FileDrop;
    std::shared_ptr<Lumo::ConsoleVariable> ConsoleVariables;
    std::shared_ptr<RastraGui> Gui;
    std::shared_ptr<Lumo::ResourceManager> ResourceManager;
};

// How the renderer window makes its window backend and rendering API. The program uses the default one; tests
// give their own to check the choice of backend without a display.
struct RastraBackendFactory {
    // Whether Vulkan can run here; it is offered only when it is also the configured backend.
    std::function<bool()> VulkanIsSupported;
    std::function<std::unique_ptr<GfxWindowBackend>(const BackendParts&)> MakeWindowBackend;
    // For RASTRA_SDL_OPENGL or RASTRA_SDL_VULKAN.
    std::function<std::unique_ptr<GfxRenderingAPI>(int32_t backendId, const BackendParts&)> MakeRenderingApi;
    // The GUI's drawing through the Vulkan rendering API the window made; asked only when Vulkan is in use. The
    // window shuts its GUI down before it lets go of the rendering API, so the hooks may hold on to it.
    std::function<VulkanGuiHooks(GfxRenderingAPI&)> MakeVulkanGuiHooks;
};

// The SDL window with the OpenGL or the Vulkan rendering API. Vulkan counts as supported when the Vulkan backend's
// own probe finds a driver with a device; the SDL window is made as a Vulkan window when the rendering API is Vulkan,
// and the GUI then draws through that API's own GUI renderer. Without Vulkan a configured Vulkan backend falls back
// to OpenGL.
RastraBackendFactory DefaultRastraBackendFactory();

} // namespace Rastra
