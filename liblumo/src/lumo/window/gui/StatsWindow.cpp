/*
 * Shows ImGui's own frame timing as text lines, drawn inside the window that the base class wraps
 * around DrawElement.
 */
#include "lumo/window/gui/StatsWindow.h"

#include "lumo/utils/GuardedLog.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

namespace Lumo {

StatsWindow::~StatsWindow() {
    LUMO_LOG(SPDLOG_TRACE, "destruct stats window");
}

void StatsWindow::OnInit(const nlohmann::json& initArgs) {
    GuiWindow::OnInit(initArgs);
}

void StatsWindow::DrawElement() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
    ImGui::Text("Platform: Linux");
    // DeltaTime is in seconds, so 0.016 prints as 16.000 ms; Framerate is ImGui's average over
    // recent frames.
    ImGui::Text("Status: %0.3f ms/frame (%0.1f FPS)", io.DeltaTime * 1000.0f, io.Framerate);
    ImGui::PopStyleColor();
}

void StatsWindow::UpdateElement() {}

} // namespace Lumo
