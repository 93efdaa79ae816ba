#pragma once

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace Fakes {

// Keys as this ImGui's SDL backend feeds them: io.KeysDown is indexed by SDL scancode.
inline void MapKeysLikeSdl(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

// Sets up an ImGui context the way a backend would, without one: display size, time step, a built font atlas.
inline void PrepareHeadless(ImGuiIO& io) {
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.DeltaTime = 1.0f / 60.0f;
    MapKeysLikeSdl(io);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

// The text that `draw` renders, one item a line. Call it inside a window: ending a window stops ImGui's capture.
template <typename Draw> std::string CaptureText(Draw&& draw) {
    ImGui::LogToBuffer();
    draw();
    std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    return text;
}

// An ImGui context of its own for one test, made current for its lifetime; frames run without any backend.
class HeadlessImGui {
public:
    HeadlessImGui() : mPrevious(ImGui::GetCurrentContext()), mContext(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(mContext);
        PrepareHeadless(ImGui::GetIO());
    }

    ~HeadlessImGui() {
        ImGui::DestroyContext(mContext);
        ImGui::SetCurrentContext(mPrevious);
    }

    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // Runs one frame with `draw` between NewFrame and Render.
    template <typename Draw> void Frame(Draw&& draw) {
        ImGui::SetCurrentContext(mContext);
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }

    void Frame() {
        Frame([] {});
    }

    ImGuiIO& IO() { return ImGui::GetIO(); }

private:
    ImGuiContext* mPrevious;
    ImGuiContext* mContext;
};

} // namespace Fakes
