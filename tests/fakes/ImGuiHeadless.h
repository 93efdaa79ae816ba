#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace Fakes {

// A GUI library context of its own, current for its lifetime, with no platform or renderer backend: the display
// size is set and the font atlas built, so tests can run frames and read what was drawn.
class ImGuiHeadless {
public:
    explicit ImGuiHeadless(float width = 800.0f, float height = 600.0f) : mPrevious(ImGui::GetCurrentContext()) {
        mContext = ImGui::CreateContext();
        ImGui::SetCurrentContext(mContext);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        BuildFonts();
    }

    ~ImGuiHeadless() {
        ImGui::DestroyContext(mContext);
        ImGui::SetCurrentContext(mPrevious);
    }

    ImGuiHeadless(const ImGuiHeadless&) = delete;
    ImGuiHeadless& operator=(const ImGuiHeadless&) = delete;

    // After adding fonts to the atlas.
    static void BuildFonts() {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }

    static void NewFrame() { ImGui::NewFrame(); }
    static void Render() { ImGui::Render(); }

    // The vertices that the named window drew in the last rendered frame (none when it does not exist).
    static std::vector<ImDrawVert> VerticesOf(const char* windowName) {
        std::vector<ImDrawVert> vertices;
        if (ImGuiWindow* window = ImGui::FindWindowByName(windowName)) {
            if (window->Active || window->WasActive) {
                const ImDrawList* list = window->DrawList;
                vertices.assign(list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size);
            }
        }
        return vertices;
    }

    // The font bytes of the library's built-in font, decompressed: a real TrueType file made in memory.
    static std::vector<char> DefaultFontFile() {
        ImFontAtlas atlas;
        atlas.AddFontDefault();
        const ImFontConfig& config = atlas.ConfigData[0];
        const auto* bytes = static_cast<const char*>(config.FontData);
        return std::vector<char>(bytes, bytes + config.FontDataSize);
    }

private:
    ImGuiContext* mPrevious;
    ImGuiContext* mContext;
};

} // namespace Fakes
