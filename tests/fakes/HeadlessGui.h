#pragma once

#include "fakes/ImGuiHeadless.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/Gui.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace Fakes {

// A GUI host with a backend that draws nowhere: the platform hooks set a fixed display size and time step, the
// renderer hook only builds the font atlas, and DrawGame opens "Main Game" and draws the overlay in it as the
// renderer's GUI does. The gamepad's Back button is a field.
class HeadlessGui : public Lumo::Gui {
public:
    using Lumo::Gui::Gui;

    bool GamepadBackDown = false;
    ImVec2 DisplaySize{1280.0f, 720.0f};
    int BackendInits = 0;
    int BackendShutdowns = 0;

    void Frame() {
        StartDraw();
        EndDraw();
    }

    void ImGuiWMInit() override { MapKeysLikeSdl(ImGui::GetIO()); }
    void ImGuiBackendInit() override {
        ++BackendInits;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void ImGuiBackendShutdown() override { ++BackendShutdowns; }
    void ImGuiWMNewFrame() override {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = DisplaySize;
        io.DeltaTime = 1.0f / 60.0f;
    }
    void ImGuiBackendNewFrame() override {}
    void DrawGame() override {
        ImGui::Begin("Main Game");
        GetGameOverlay()->Draw();
        ImGui::End();
    }

protected:
    bool IsGamepadBackDown() override { return GamepadBackDown; }
};

} // namespace Fakes
