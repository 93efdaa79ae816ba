/*
 * Renders a GUI window through ImGui's SDL2 and OpenGL3 backends into a hidden SDL window, then
 * checks the result by reading pixels back. The window wrapper either yields a current GL context
 * or a reason text, and the test skips itself on the latter. Its handles are handed to the GUI
 * host before start-up, because the backend hooks read them. After a few frames, one pixel in the
 * title bar and one near the bottom right corner are compared with expected colours.
 */
#include "fakes/GuiHostSetup.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/GuiWindow.h"
#include "lumo_box/Env.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The GUI host on this ImGui's own SDL2 and OpenGL3 backends, drawing into an SDL window's back buffer.
class SdlOpenGlGui : public Lumo::Gui {
public:
    using Lumo::Gui::Gui;

    // Borrowed handles: the hooks below use them but never free them, and both must be set before
    // ImGuiWMInit runs.
    SDL_Window* Window = nullptr;
    SDL_GLContext GlContext = nullptr;

    void ImGuiWMInit() override { ImGui_ImplSDL2_InitForOpenGL(Window, GlContext); }
    void ImGuiBackendInit() override { ImGui_ImplOpenGL3_Init("#version 130"); }
    void ImGuiWMNewFrame() override { ImGui_ImplSDL2_NewFrame(); }
    void ImGuiBackendNewFrame() override { ImGui_ImplOpenGL3_NewFrame(); }
    void ImGuiWMShutdown() override { ImGui_ImplSDL2_Shutdown(); }
    void ImGuiBackendShutdown() override { ImGui_ImplOpenGL3_Shutdown(); }
    void ImGuiRenderDrawData(ImDrawData* data) override {
        glViewport(0, 0, kWidth, kHeight);
        // Magenta, which no part of the default style uses.
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
};

// An SDL window with an OpenGL context, or the reason there is none.
class GlWindow {
public:
    // Each failure stores its reason and returns early, leaving the handles created so far for the
    // destructor; an empty reason means the context is current.
    GlWindow() {
        if (!Lumo::EnvSwitch("DISPLAY").IsSet() && !Lumo::EnvSwitch("WAYLAND_DISPLAY").IsSet()) {
            mProblem = "no display";
            return;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            mProblem = SDL_GetError();
            return;
        }
        // SDL applies these attributes when the window and context are created, so they must be
        // set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Window = SDL_CreateWindow("Quenlow GUI test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        Context = Window != nullptr ? SDL_GL_CreateContext(Window) : nullptr;
        if (Context == nullptr) {
            mProblem = SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(Window, Context);
    }

    // The context goes before the window it was created for; either may be null after a failed
    // set-up.
    ~GlWindow() {
        if (Context != nullptr) {
            SDL_GL_DeleteContext(Context);
        }
        if (Window != nullptr) {
            SDL_DestroyWindow(Window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A copy would delete the same context and window a second time.
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    const std::string& Problem() const { return mProblem; }

    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;

private:
    std::string mProblem;
};

// Takes y counted from the top, while OpenGL counts rows from the bottom: with a height of 480, y
// = 478 reads row 1.
std::array<uint8_t, 4> PixelAt(int x, int y) {
    std::array<uint8_t, 4> rgba{};
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool Near(const std::array<uint8_t, 4>& pixel, ImU32 colour, int tolerance) {
    const ImVec4 expected = ImGui::ColorConvertU32ToFloat4(colour);
    const float channels[3] = {expected.x, expected.y, expected.z};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(static_cast<int>(pixel[i]) - static_cast<int>(channels[i] * 255.0f + 0.5f)) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(GuiOnOpenGl, DrawsTheStatisticsWindowIntoTheFrame) {
    GlWindow gl;
    if (!gl.Problem().empty()) {
        GTEST_SKIP() << "no OpenGL window: " << gl.Problem();
    }
    // Declared after gl, so it is destroyed while the GL context still exists.
    Fakes::GuiHostSetup<SdlOpenGlGui> setup;
    setup.Window->Width = kWidth;
    setup.Window->Height = kHeight;
    setup.Gui->Window = gl.Window;
    setup.Gui->GlContext = gl.Context;
    setup.Start();
    setup.Gui->GetGuiWindow("Stats")->Show();

    for (int i = 0; i < 4; ++i) {
        setup.Gui->StartDraw();
        setup.Gui->EndDraw();
        // The last frame is not swapped, since the back buffer that glReadPixels reads is
        // undefined after a swap.
        if (i < 3) {
            SDL_GL_SwapWindow(gl.Window);
        }
    }

    const ImGuiWindow* stats = ImGui::FindWindowByName("Stats");
    ASSERT_NE(stats, nullptr);
    // Right of the title text, inside the title bar.
    const int x = static_cast<int>(stats->Pos.x + stats->Size.x) - 8;
    const int y = static_cast<int>(stats->Pos.y + stats->TitleBarHeight() * 0.5f);
    const auto title = PixelAt(x, y);
    // Either title colour is accepted, so the check doesn't depend on whether the window has
    // focus.
    const bool titleColour = Near(title, ImGui::GetColorU32(ImGuiCol_TitleBgActive), 3) ||
                             Near(title, ImGui::GetColorU32(ImGuiCol_TitleBg), 3);
    EXPECT_TRUE(titleColour) << "pixel " << int(title[0]) << "," << int(title[1]) << "," << int(title[2]) << " at " << x
                             << "," << y;
    // Pixel (638, 478) must still show the magenta clear colour, proving that the GUI left this
    // corner uncovered.
    const auto outside = PixelAt(kWidth - 2, kHeight - 2);
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[1], 0);
    EXPECT_EQ(outside[2], 255);
    setup.Gui->ShutDownImGui(nullptr);
}
