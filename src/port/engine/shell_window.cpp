/*
 * Runs an SDL window with an OpenGL context that shows nothing but ImGui pictures. The window's
 * constructor creates the GUI first, because the SDL backend is built with a pointer to it. OnInit
 * then opens the backend and only afterwards starts the GUI, whose ImGui back ends take the window
 * and context stored by ShellGui::Init. A frame is StartFrame, then EndFrame, which finishes the
 * GUI before swapping the buffers. The mOpen flag records that the backend opened; teardown and
 * IsRunning depend on it.
 */
#include "port/engine/shell_window.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/GuiElement.h"
#include "lumo/window/gui/GuiWindow.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace Port {

namespace {

// The size used when the configuration holds none.
constexpr uint32_t kDefaultWidth = 640;
constexpr uint32_t kDefaultHeight = 480;

// "View" menu: the console and the statistics window, shown from the start and toggled with F1.
class ShellMenuBar : public Lumo::GuiMenuBar {
public:
    explicit ShellMenuBar(std::weak_ptr<Lumo::Gui> gui)
        : Lumo::GuiMenuBar("ShellMenuBar", true), mGui(std::move(gui)) {}

    void Draw() override {
        if (IsVisible()) {
            DrawElement();
        }
    }
    void UpdateElement() override {}
    void DrawElement() override {
        // The lock gives a strong pointer, so the GUI stays alive until this draw is over.
        const auto gui = mGui.lock();
        // ImGui wants EndMenuBar only after a BeginMenuBar that returned true, hence the early
        // return; BeginMenu and EndMenu below pair up in the same way.
        if (!gui || !ImGui::BeginMenuBar()) {
            return;
        }
        if (ImGui::BeginMenu("View")) {
            Toggle(*gui, "Console", "Console");
            Toggle(*gui, "Statistics", "Stats");
            ImGui::EndMenu();
        }
        ImGui::EndMenuBar();
    }

private:
    static void Toggle(Lumo::Gui& gui, const char* label, const char* windowName) {
        const auto window = gui.GetGuiWindow(windowName);
        // A name with no registered window simply gets no menu entry.
        if (!window) {
            return;
        }
        // MenuItem works on this local copy: it draws the check mark from it, and on a click flips
        // it and returns true. A hidden window starts as false, a click makes it true, and
        // SetVisibility(true) shows it. Without a click the window is left alone.
        bool visible = window->IsVisible();
        if (ImGui::MenuItem(label, nullptr, &visible)) {
            window->SetVisibility(visible);
        }
    }

    // Weak because the menu bar is itself handed to this GUI: if the GUI keeps the bar, a strong
    // pointer back would be a cycle that frees neither.
    std::weak_ptr<Lumo::Gui> mGui;
};

} // namespace

// ---- GUI ----

ShellGui::ShellGui() = default;

void ShellGui::Init(Rastra::GuiWindowInitData data) {
    mSdlWindow = data.Window;
    mGlContext = data.GlContext;
}

void ShellGui::HandleWindowEvents(Rastra::WindowEvent event) {
    // Events that come before ImGuiBackendInit or after ImGuiBackendShutdown are dropped, since
    // ImGui's event handler works on state that exists only while its back ends run.
    if (mBackendsStarted && event.Sdl != nullptr) {
        ImGui_ImplSDL2_ProcessEvent(event.Sdl);
    }
}

void ShellGui::ImGuiWMInit() {
    ImGui_ImplSDL2_InitForOpenGL(mSdlWindow, mGlContext);
}

void ShellGui::ImGuiBackendInit() {
    // The string is the GLSL version line ImGui puts at the head of its shaders, so the context
    // must accept GLSL 1.30, the version that came with OpenGL 3.0.
    ImGui_ImplOpenGL3_Init("#version 130");
    mBackendsStarted = true;
}

void ShellGui::ImGuiWMNewFrame() {
    ImGui_ImplSDL2_NewFrame();
}

void ShellGui::ImGuiBackendNewFrame() {
    ImGui_ImplOpenGL3_NewFrame();
}

void ShellGui::ImGuiWMShutdown() {
    ImGui_ImplSDL2_Shutdown();
}

void ShellGui::ImGuiBackendShutdown() {
    ImGui_ImplOpenGL3_Shutdown();
    mBackendsStarted = false;
}

void ShellGui::ImGuiRenderDrawData(ImDrawData* data) {
    int width = 0;
    int height = 0;
    // glViewport counts pixels, while a window's size may be in larger units: on a display scaled
    // by two, a 640 by 480 window has 1280 by 960 pixels. The window size alone would then fill
    // just a quarter of the picture.
    SDL_GetWindowSizeInPixels(mSdlWindow, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

void ShellGui::SetBanner(std::string text) {
    mBanner = std::move(text);
}

void ShellGui::DrawGame() {
    if (mBanner.empty()) {
        return;
    }
    if (const auto overlay = GetGameOverlay()) {
        // The text is placed relative to the game region, not the window: a region starting at (0,
        // 20) puts the banner at (16, 36).
        const ImVec2 origin = GetGameRegionPos();
        // The banner goes in as an argument of "%s", so a percent sign in it is printed and not
        // read as a format.
        overlay->TextDraw(origin.x + 16.0f, origin.y + 16.0f, true, ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "%s",
                          mBanner.c_str());
    }
}

// ---- Window ----

ShellWindow::ShellWindow(std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> consoleVariable)
    : Lumo::Window(std::make_shared<ShellGui>(), config) {
    // The cast is unchecked; it holds because the initializer above gave the base class a
    // ShellGui. Another GUI type there would make this pointer invalid.
    mShellGui = std::static_pointer_cast<ShellGui>(GetGui());
    // The base class was given a copy of config before this body runs, so moving the parameter
    // here is its last use.
    mBackend = std::make_unique<Rastra::GfxWindowBackendSDL>(std::move(config), nullptr, std::move(consoleVariable),
                                                             mShellGui);
}

ShellWindow::~ShellWindow() {
    // After a failed or missing OnInit there is nothing to take down. Otherwise ImGui goes first:
    // its OpenGL back end deletes GL objects, which needs the context that the backend still
    // holds.
    if (mOpen) {
        GetGui()->ShutDownImGui(this);
        mBackend->Destroy();
    }
}

void ShellWindow::OnInit(const nlohmann::json& initArgs) {
    Lumo::Window::OnInit(initArgs);
    const auto config = GetConfig();
    const bool fullscreen = config->GetBool("Window.Fullscreen.Enabled", false);
    const uint32_t width = config->GetUInt("Window.Width", kDefaultWidth);
    const uint32_t height = config->GetUInt("Window.Height", kDefaultHeight);
    // Without a stored position, SDL centres the window on that axis.
    const int32_t posX = config->GetInt("Window.PositionX", SDL_WINDOWPOS_CENTERED);
    const int32_t posY = config->GetInt("Window.PositionY", SDL_WINDOWPOS_CENTERED);
    if (!mBackend->Init("Quenlow", "OpenGL", fullscreen, width, height, posX, posY)) {
        // The exception leaves mOpen false, so the destructor touches neither the GUI nor the
        // backend.
        throw std::runtime_error("the game window could not be opened");
    }
    mOpen = true;
    // The shell has no other backend: a configured Vulkan waits for the renderer's own window.
    AddAvailableWindowBackend(2);
    // The empty object selects the framework's Init overload, not the one that takes the window
    // data. It must follow the backend's Init, as the ImGui back ends need a live window and
    // context.
    GetGui()->Init(nlohmann::json::object());
    GetGui()->SetMenuBar(std::make_shared<ShellMenuBar>(mShellGui));
}

void ShellWindow::SetTargetFps(int fps) {
    mBackend->SetTargetFps(fps);
}

void ShellWindow::Close() {
    mBackend->Close();
}

void ShellWindow::RunGuiOnly() {
    StartFrame();
    EndFrame();
}

void ShellWindow::StartFrame() {
    GetGui()->StartDraw();
}

void ShellWindow::EndFrame() {
    // The GUI must be finished before the swap, or its picture would miss this frame.
    GetGui()->EndDraw();
    mBackend->SwapBuffersBegin();
    mBackend->SwapBuffersEnd();
}

bool ShellWindow::IsFrameReady() {
    return mBackend->IsFrameReady();
}

void ShellWindow::HandleEvents() {
    mBackend->HandleEvents();
}

void ShellWindow::SetCursorVisibility(bool visible) {
    mBackend->SetCursorVisibility(visible);
}

// The backend reports size and position in one call, so this getter, like GetHeight, GetPosX and
// GetPosY, asks for all four values and keeps one.
uint32_t ShellWindow::GetWidth() {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetDimensions(&width, &height, &x, &y);
    return width;
}

uint32_t ShellWindow::GetHeight() {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetDimensions(&width, &height, &x, &y);
    return height;
}

float ShellWindow::GetAspectRatio() {
    return GetCurrentAspectRatio();
}

int32_t ShellWindow::GetPosX() {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetDimensions(&width, &height, &x, &y);
    return x;
}

int32_t ShellWindow::GetPosY() {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetDimensions(&width, &height, &x, &y);
    return y;
}

void ShellWindow::SetMousePos(Lumo::Coords pos) {
    mBackend->SetMousePos(pos.x, pos.y);
}

Lumo::Coords ShellWindow::GetMousePos() {
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetMousePos(&x, &y);
    return {x, y};
}

Lumo::Coords ShellWindow::GetMouseDelta() {
    int32_t x = 0;
    int32_t y = 0;
    mBackend->GetMouseDelta(&x, &y);
    return {x, y};
}

Lumo::CoordsF ShellWindow::GetMouseWheel() {
    float x = 0.0f;
    float y = 0.0f;
    mBackend->GetMouseWheel(&x, &y);
    return {x, y};
}

bool ShellWindow::GetMouseState(Lumo::MouseBtn btn) {
    // The button is passed on as its bare number, so Lumo::MouseBtn must number the buttons the
    // way the backend does.
    return mBackend->GetMouseState(static_cast<int>(btn));
}

void ShellWindow::SetMouseCapture(bool capture) {
    mBackend->SetMouseCapture(capture);
}

bool ShellWindow::IsMouseCaptured() {
    return mBackend->IsMouseCaptured();
}

uint32_t ShellWindow::GetCurrentRefreshRate() {
    uint32_t rate = 0;
    mBackend->GetActiveWindowRefreshRate(&rate);
    return rate;
}

bool ShellWindow::SupportsWindowedFullscreen() {
    return true;
}

bool ShellWindow::CanDisableVerticalSync() {
    return mBackend->CanDisableVsync();
}

void ShellWindow::SetResolutionMultiplier(float) {
    // GUI-only pictures are drawn at the window's own size.
}

void ShellWindow::SetMsaaLevel(uint32_t) {}

void ShellWindow::SetFullscreen(bool isFullscreen) {
    mBackend->SetFullscreen(isFullscreen);
}

bool ShellWindow::IsFullscreen() {
    return mBackend->IsFullscreen();
}

bool ShellWindow::IsRunning() {
    // Before OnInit has opened the window this is false without asking the backend.
    return mOpen && mBackend->IsRunning();
}

std::string ShellWindow::GetKeyName(int32_t scancode) {
    const char* name = mBackend->GetKeyName(scancode);
    // A std::string must not be built from a null pointer, so a key without a name gives an empty
    // string.
    return name != nullptr ? name : "";
}

uintptr_t ShellWindow::GetGfxFrameBuffer() {
    return 0;
}

void ShellWindow::SetCurrentDimensions(uint32_t width, uint32_t height) {
    // The shorter overloads fill in what the caller left out from the present state and end in the
    // five-argument one. For a window at (100, 50) that is not fullscreen, (800, 600) becomes
    // (false, 800, 600, 100, 50).
    SetCurrentDimensions(IsFullscreen(), width, height, GetPosX(), GetPosY());
}

void ShellWindow::SetCurrentDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) {
    SetCurrentDimensions(IsFullscreen(), width, height, posX, posY);
}

void ShellWindow::SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height) {
    SetCurrentDimensions(isFullscreen, width, height, GetPosX(), GetPosY());
}

void ShellWindow::SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height, int32_t posX, int32_t posY) {
    mBackend->SetDimensions(width, height, posX, posY);
    // The mode is compared after the new size is set, and switched only when it differs, so a
    // plain resize makes no fullscreen call.
    if (isFullscreen != IsFullscreen()) {
        mBackend->SetFullscreen(isFullscreen);
    }
}

Lumo::WindowRect ShellWindow::GetPrimaryMonitorRect() {
    const Rastra::MonitorRect rect = mBackend->GetPrimaryMonitorRect();
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

std::string ShellWindow::GetWindowBackendName() {
    return "OpenGL";
}

} // namespace Port
