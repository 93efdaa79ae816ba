#include "rastra/RastraGui.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceInitData.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/resource/GuiTexture.h"
#include "rastra/CVarKeys.h"
#include "rastra/RastraWindow.h"
#include "rastra/Texture.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/gfx_opengl/OglGuiFonts.h"
#include "rastra/gui/GameViewport.h"
#include "rastra/interpreter/Interpreter.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <stdexcept>

namespace Rastra {

namespace {

constexpr int32_t kOpenGL = 2;
constexpr int32_t kVulkan = 4;

constexpr ImGuiWindowFlags kMainGameFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                            ImGuiWindowFlags_NoBackground;

void NearestSamplingCallback(const ImDrawList*, const ImDrawCmd* cmd) {
    static_cast<RastraGui*>(cmd->UserCallbackData)->UseNearestSamplingForImGui();
}

// ImGui's marker for "reset the renderer's state", as a callback value of its own (1.86 names it by a macro).
const ImDrawCallback kResetRenderState = ImDrawCallback_ResetRenderState;

// The game picture's nearest-filtering sampler on OpenGL, made at its first use. Main thread only.
struct GuiSamplerState {
    bool tried = false;
    GLuint sampler = 0;
    bool bind = false;
    bool operator==(const GuiSamplerState&) const = default;
};
GuiSamplerState sGuiSampler;
[[maybe_unused]] const bool kGuiSamplerRegistered = Lumo::StateRecords::Register("renderer GUI sampler", sGuiSampler);

// ImGui's pointer is where SDL's own events place it over the window, and nowhere once it has left. Not the
// desktop's pointer, which the SDL back end reads: SDL's X11 driver refreshes that only on a device's raw motion or
// button, so a pointer moved any other way (a warp, as window managers and input tools do) would keep hover and
// tooltips where the last click was.
void FollowPointer(SDL_Window* window) {
    ImGuiIO& io = ImGui::GetIO();
    if (window != nullptr && SDL_GetMouseFocus() == window) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    } else if (!io.MouseDown[0] && !io.MouseDown[1] && !io.MouseDown[2]) {
        // Outside the window nothing is hovered; a drag that left it keeps the back end's reading.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
}

// The modifiers whose keys ImGui holds down count as held. SDL's own modifier state, which the back end reads, has
// already seen every event of the frame: a Ctrl released in the same frame as the key it went with is still down
// for ImGui until its release is passed on.
void KeepModifiersOfHeldKeys() {
    ImGuiIO& io = ImGui::GetIO();
    const auto held = [&io](SDL_Scancode left, SDL_Scancode right) { return io.KeysDown[left] || io.KeysDown[right]; };
    io.KeyShift = io.KeyShift || held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    io.KeyCtrl = io.KeyCtrl || held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    io.KeyAlt = io.KeyAlt || held(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    io.KeySuper = io.KeySuper || held(SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
}

static_assert(SDL_NUM_SCANCODES == IM_ARRAYSIZE(ImGuiIO{}.KeysDown), "ImGui's keys are indexed by SDL scancode");

} // namespace

void GuiSampler::Reset() {
    sGuiSampler = {};
}

RastraGui::RastraGui() = default;

RastraGui::RastraGui(std::vector<std::shared_ptr<Lumo::GuiWindow>> guiWindows) : Lumo::Gui(std::move(guiWindows)) {}

RastraGui::~RastraGui() = default;

void RastraGui::Init(GuiWindowInitData data) {
    mImpl = data;
    FindDependencies();
    Lumo::Component::Init(nlohmann::json::object());
}

void RastraGui::PrepareBeforeWindow() {
    FindDependencies();
    PrepareWithoutWindow();
}

void RastraGui::FindDependencies() {
    // The context is the component registry here, not a component that starts: it only has to be there.
    const auto context = GetContext();
    if (!context) {
        throw std::runtime_error("Component 'RastraGui' requires dependency 'Context' to exist before use");
    }
    auto window = context->GetChildren().GetFirst<Lumo::Window>();
    if (!window) {
        throw std::runtime_error("Component 'RastraGui' requires dependency 'Window' to exist before use");
    }
    mWindow = window;
    mConsoleVariable = RequireDependency(context->GetChildren().GetFirst<Lumo::ConsoleVariable>(), "ConsoleVariable");
    mResourceManager = RequireDependency(context->GetChildren().GetFirst<Lumo::ResourceManager>(), "ResourceManager");
}

void RastraGui::HandleWindowEvents(WindowEvent event) {
    auto window = mWindow.lock();
    if (!window && GetContext()) {
        window = GetContext()->GetChildren().GetFirst<Lumo::Window>();
        mWindow = window;
    }
    if (!window || !window->IsInitialized() || ImGui::GetCurrentContext() == nullptr || !mPlatformStarted ||
        event.Sdl == nullptr) {
        return;
    }
    const int32_t id = window->GetWindowBackend();
    if (id < kOpenGL || id > kVulkan) {
        return;
    }
    if (event.Sdl->type == SDL_KEYDOWN || event.Sdl->type == SDL_KEYUP) {
        PassKey(event.Sdl->type == SDL_KEYDOWN, event.Sdl->key.keysym.scancode);
    } else {
        ImGui_ImplSDL2_ProcessEvent(event.Sdl);
    }
}

void RastraGui::PassKey(bool down, int32_t scancode) {
    if (scancode < 0 || static_cast<size_t>(scancode) >= mKeysChanged.size()) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    const bool changes = io.KeysDown[scancode] != down;
    const bool waiting = std::any_of(mHeldKeys.begin(), mHeldKeys.end(),
                                     [scancode](const HeldKey& key) { return key.Scancode == scancode; });
    if (waiting || (changes && mKeysChanged.test(static_cast<size_t>(scancode)))) {
        mHeldKeys.push_back({down, scancode});
        return;
    }
    if (changes) {
        mKeysChanged.set(static_cast<size_t>(scancode));
    }
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    ImGui_ImplSDL2_ProcessEvent(&event);
    KeepModifiersOfHeldKeys();
}

void RastraGui::PassHeldKeys() {
    // Each kept event is looked at once a frame: passed on, or kept again behind its key's earlier change.
    std::vector<HeldKey> held;
    held.swap(mHeldKeys);
    for (const HeldKey& key : held) {
        PassKey(key.Down, key.Scancode);
    }
    // ImGui reads the keys next, in the frame that this call starts.
    mKeysChanged.reset();
}

int32_t RastraGui::BackendId() const {
    const auto window = mWindow.lock();
    return window ? window->GetWindowBackend() : -1;
}

std::shared_ptr<Interpreter> RastraGui::LockInterpreter() {
    if (mInterpreter.expired()) {
        // Known once the back end starts; texture loads before that find it through the window.
        if (const auto window = std::dynamic_pointer_cast<RastraWindow>(mWindow.lock())) {
            mInterpreter = window->GetInterpreterWeak();
        }
    }
    return mInterpreter.lock();
}

// Back ends

bool RastraGui::SupportsViewports() {
    // This ImGui has no platform windows, whatever the desktop.
    return false;
}

void RastraGui::RefreshImGuiGamepads() {
    // The 1.86 SDL back end reads the first game controller itself while the host sets
    // ImGuiConfigFlags_NavEnableGamepad; there is no gamepad mode to choose.
}

void RastraGui::DrawFloatingWindows() {
    // Without multi-viewports every GUI window is drawn inside the main window; nothing floats.
}

void RastraGui::ImGuiWMInit() {
    const auto window = mWindow.lock();
    if (const auto rastraWindow = std::dynamic_pointer_cast<RastraWindow>(window)) {
        mInterpreter = rastraWindow->GetInterpreterWeak();
    }
    const int32_t id = BackendId();
    if ((id != kOpenGL && id != kVulkan) || mImpl.Window == nullptr) {
        return;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (mConsoleVariable && mConsoleVariable->Get(kCVarAllowBackgroundInputs) != 0) {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
    mPlatformStarted = id == kOpenGL ? ImGui_ImplSDL2_InitForOpenGL(mImpl.Window, mImpl.GlContext)
                                     : ImGui_ImplSDL2_InitForVulkan(mImpl.Window);
    RefreshImGuiGamepads();
}

void RastraGui::ImGuiWMShutdown() {
    mHeldKeys.clear();
    mKeysChanged.reset();
    if (mPlatformStarted) {
        ImGui_ImplSDL2_Shutdown();
        mPlatformStarted = false;
    }
}

void RastraGui::ImGuiBackendInit() {
    const int32_t id = BackendId();
    if (id == kOpenGL && mImpl.GlContext != nullptr) {
        mRendererStarted = ImGui_ImplOpenGL3_Init("#version 120");
    } else if (id == kVulkan && mVulkan.Init) {
        mRendererStarted = mVulkan.Init(mImpl.Window);
    }
    mRendererId = mRendererStarted ? id : -1;
}

void RastraGui::ImGuiBackendShutdown() {
    if (!mRendererStarted) {
        return;
    }
    if (mRendererId == kVulkan) {
        if (mVulkan.Shutdown) {
            mVulkan.Shutdown();
        }
    } else {
        ImGui_ImplOpenGL3_Shutdown();
    }
    mRendererStarted = false;
    mRendererId = -1;
}

void RastraGui::ImGuiBackendNewFrame() {
    if (!mRendererStarted) {
        return;
    }
    // The back end uploads the font atlas when it has no texture for it (at the start, or after the fonts changed).
    const ImTextureID fonts = ImGui::GetIO().Fonts->TexID;
    if (mRendererId == kVulkan) {
        if (mVulkan.NewFrame) {
            mVulkan.NewFrame();
        }
    } else {
        if (ImGui::GetIO().Fonts->TexID == nullptr) {
            CreateGuiObjectsWithAlphaFonts();
        }
        ImGui_ImplOpenGL3_NewFrame();
    }
    if (ImGui::GetIO().Fonts->TexID != fonts) {
        mTextureGeneration++;
    }
}

void RastraGui::ImGuiWMNewFrame() {
    if (mPlatformStarted) {
        PassHeldKeys();
        ImGui_ImplSDL2_NewFrame();
        FollowPointer(mImpl.Window);
    } else if (ImGui::GetIO().DisplaySize.x <= 0.0f) {
        // Without a platform back end ImGui still needs a display to lay windows out in.
        const auto window = mWindow.lock();
        ImGui::GetIO().DisplaySize =
            window ? ImVec2(static_cast<float>(window->GetWidth()), static_cast<float>(window->GetHeight()))
                   : ImVec2(640.0f, 480.0f);
    }
}

void RastraGui::ImGuiRenderDrawData(ImDrawData* data) {
    if (!mRendererStarted) {
        return;
    }
    if (mRendererId == kVulkan) {
        if (mVulkan.RenderDrawData) {
            mVulkan.RenderDrawData(data);
        }
    } else {
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
}

// Game viewport

void RastraGui::OpenMainGameWindow() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::Begin("Main Game", nullptr, kMainGameFlags);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void RastraGui::CalculateGameViewport() {
    const auto gfx = LockInterpreter();
    if (!gfx || !mConsoleVariable) {
        return;
    }
    OpenMainGameWindow();
    const ImVec2 windowPos = ImGui::GetWindowPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const GameViewportSettings settings = ReadGameViewportSettings(*mConsoleVariable);
    const GameViewportLayout layout = Rastra::CalculateGameViewport(
        {windowPos.x - mTemporaryWindowPos.x, windowPos.y - mTemporaryWindowPos.y}, {avail.x, avail.y},
        gfx->mView.mCurDimensions.internal_mul, ImGui::GetIO().DisplayFramebufferScale.x, settings);
    gfx->mView.mCurDimensions.width = layout.width;
    gfx->mView.mCurDimensions.height = layout.height;
    gfx->mView.mGameWindowViewport = layout.viewport;
    ImGui::End();
}

void RastraGui::ApplyResolutionChanges() {
    const auto gfx = LockInterpreter();
    if (!gfx || !mConsoleVariable) {
        return;
    }
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ApplyResolutionRule(gfx->mView.mCurDimensions.width, gfx->mView.mCurDimensions.height, {avail.x, avail.y},
                        gfx->mView.mGameWindowViewport, ReadGameViewportSettings(*mConsoleVariable));
}

void RastraGui::DrawGame() {
    const auto gfx = LockInterpreter();
    const auto window = mWindow.lock();
    OpenMainGameWindow();
    if (mGameOverlay) {
        mGameOverlay->Draw();
    }
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const uintptr_t frameBuffer = window ? window->GetGfxFrameBuffer() : 0;
    if (!gfx || !mConsoleVariable || frameBuffer == 0) {
        ImGui::End();
        return;
    }
    const GameViewportSettings settings = ReadGameViewportSettings(*mConsoleVariable);
    const PicturePlacement place =
        PlaceGamePicture({avail.x, avail.y}, gfx->mView.mCurDimensions.width, gfx->mView.mCurDimensions.height,
                         ImGui::GetIO().DisplayFramebufferScale.x, settings);
    auto* texture = reinterpret_cast<ImTextureID>(frameBuffer);
    const bool nearest = settings.NearestUpscale && gfx->mTargets.mGfxFrameBufferFb >= 0;
    const bool vulkan = BackendId() == kVulkan;
    if (vulkan && nearest && gfx->GetCurrentRenderingAPI() != nullptr) {
        if (void* sharp =
                gfx->GetCurrentRenderingAPI()->GetFramebufferTextureIdNearest(gfx->mTargets.mGfxFrameBufferFb)) {
            texture = sharp;
        }
    }
    ImGui::SetCursorPos(ImVec2(place.pos.x, place.pos.y));
    if (!vulkan && nearest) {
        ImGui::GetWindowDrawList()->AddCallback(NearestSamplingCallback, this);
    }
    ImGui::Image(texture, ImVec2(place.size.x, place.size.y), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
    if (!vulkan && nearest) {
        ImGui::GetWindowDrawList()->AddCallback(kResetRenderState, nullptr);
    }
    ImGui::End();
}

void RastraGui::UseNearestSamplingForImGui() {
    if (BackendId() != kOpenGL || mImpl.GlContext == nullptr) {
        return;
    }
    GuiSamplerState& state = sGuiSampler;
    if (!state.tried) {
        state.tried = true;
        if (epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_sampler_objects")) {
            glGenSamplers(1, &state.sampler);
            glSamplerParameteri(state.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glSamplerParameteri(state.sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(state.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glSamplerParameteri(state.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        state.bind = state.sampler != 0;
    }
    if (state.bind) {
        glBindSampler(0, state.sampler);
    }
}

int16_t RastraGui::GetIntegerScaleFactor() {
    const auto gfx = LockInterpreter();
    if (!gfx || !mConsoleVariable) {
        return 1;
    }
    return IntegerScaleFactor(gfx->mView.mGameWindowViewport, gfx->mView.mCurDimensions.width,
                              gfx->mView.mCurDimensions.height, ReadGameViewportSettings(*mConsoleVariable));
}

} // namespace Rastra
