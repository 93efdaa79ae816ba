#pragma once

// The GUI host made concrete for the renderer: Dear ImGui on the SDL window, drawn by the rendering API in use.

#include "lumo/window/gui/Gui.h"
#include "rastra/backends/GfxWindowGui.h"
#include "rastra/gui/GuiTextureConvert.h"

#include <imgui.h>

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumo {
class ConsoleVariable;
class GuiTexture;
class ResourceManager;
class Window;
} // namespace Lumo

namespace Rastra {

class Interpreter;
class Texture;

// A GUI texture's rendering-API id and size.
struct GuiTextureEntry {
    uint32_t RendererTextureId = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// What the GUI asks of a Vulkan rendering API for its own drawing; set by the backend factory when Vulkan is built.
struct VulkanGuiHooks {
    std::function<bool(SDL_Window*)> Init;
    std::function<void()> NewFrame;
    std::function<void(ImDrawData*)> RenderDrawData;
    std::function<void()> Shutdown;
};

// The renderer's ImGui host: the SDL platform and OpenGL (or Vulkan) renderer back ends for the window back end in
// use, the game viewport "Main Game" (render size before the frame, the picture after it) and GUI textures by name.
// This ImGui (1.86) has no docking and no platform windows: SupportsViewports() is false and nothing floats outside
// the main window; gamepad navigation follows ImGuiConfigFlags_NavEnableGamepad, set by the host. Main thread only.
class RastraGui : public Lumo::Gui, public WindowGui {
public:
    RastraGui();
    explicit RastraGui(std::vector<std::shared_ptr<Lumo::GuiWindow>> guiWindows);
    ~RastraGui() override;

    // Started by the window back end once the window (and its OpenGL context) exist.
    using Lumo::Component::Init;
    void Init(GuiWindowInitData data) override;
    void PrepareBeforeWindow() override;
    void HandleWindowEvents(WindowEvent event) override;
    void SetVulkanHooks(VulkanGuiHooks hooks) { mVulkan = std::move(hooks); }
    // The window this GUI belongs to, known before the back end starts it.
    void AttachWindow(const std::shared_ptr<Lumo::Window>& window) { mWindow = window; }

    // Back-end hooks of the host
    bool SupportsViewports() override;
    void RefreshImGuiGamepads() override;
    void DrawFloatingWindows() override;
    void DrawGame() override;
    void CalculateGameViewport() override;
    void ImGuiBackendNewFrame() override;
    void ImGuiWMNewFrame() override;
    void ImGuiWMInit() override;
    void ImGuiWMShutdown() override;
    void ImGuiBackendInit() override;
    void ImGuiBackendShutdown() override;
    void ImGuiRenderDrawData(ImDrawData* data) override;

    // Game viewport
    void ApplyResolutionChanges();
    void UseNearestSamplingForImGui();
    int16_t GetIntegerScaleFactor();

    // GUI textures
    ImTextureID GetTextureById(int id);
    bool HasTextureByName(const std::string& name);
    ImTextureID GetTextureByName(const std::string& name);
    ImVec2 GetTextureSize(const std::string& name);
    void LoadTextureFromRawImage(const std::string& name, const std::string& path);
    void LoadTextureFromResource(const std::string& name, const std::shared_ptr<Lumo::GuiTexture>& texture);
    void LoadGuiTexture(const std::string& name, const Texture& texture, const ImVec4& tint);
    void LoadGuiTexture(const std::string& name, const std::string& path, const ImVec4& tint);
    void UnloadTexture(const std::string& name);
    // Counts the changes of what the GUI's textures hold (its own textures and the font atlas): equal draw data of two
    // frames draws the same picture only when this did not change between them.
    uint64_t TextureGeneration() const { return mTextureGeneration; }

private:
    // The window, console variables and resources, from the context; throws when one is missing.
    void FindDependencies();
    int32_t BackendId() const;
    std::shared_ptr<Interpreter> LockInterpreter();
    void OpenMainGameWindow();
    // Uploads RGBA8 texels through the rendering API and registers them under the name.
    void RegisterTexture(const std::string& name, const uint8_t* rgba, int32_t width, int32_t height);
    // Gives ImGui a key's press or release now, or keeps it for a later frame (see mHeldKeys).
    void PassKey(bool down, int32_t scancode);
    // The kept key events, in order, once ImGui has read the keys of the frame before.
    void PassHeldKeys();

    // A key press or release kept for a later frame.
    struct HeldKey {
        bool Down = false;
        int32_t Scancode = 0;
    };

    std::weak_ptr<Interpreter> mInterpreter;
    GuiWindowInitData mImpl;
    std::unordered_map<std::string, GuiTextureEntry> mGuiTextures;
    VulkanGuiHooks mVulkan;
    // Which ImGui back ends run, so that shut-down stops exactly those.
    bool mPlatformStarted = false;
    bool mRendererStarted = false;
    // The back end id the renderer started for: at shut-down the window may already be going and no longer answer.
    int32_t mRendererId = -1;
    uint64_t mTextureGeneration = 0;
    // This ImGui reads each key's state once a frame, so a key changes at most once between two frames: a release
    // whose press came in the same frame, and every later event of that key, waits in order for the next frames.
    std::vector<HeldKey> mHeldKeys;
    // The keys (by SDL scancode, as ImGui indexes them) that changed since ImGui last read them.
    std::bitset<512> mKeysChanged;
};

namespace GuiSampler {
// Forgets the game picture's nearest-filtering sampler, a name in a GL context that goes with its window.
void Reset();
} // namespace GuiSampler

} // namespace Rastra
