#pragma once

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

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

// The text that `draw` renders, one item a line. Call it inside a window: ending a window stops ImGui's capture.
template <typename Draw> std::string CaptureText(Draw&& draw) {
    ImGui::LogToBuffer();
    draw();
    std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    return text;
}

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
        MapKeysLikeSdl(io);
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

    // One frame of this context with `draw` between NewFrame and Render.
    template <typename Draw> void Frame(Draw&& draw) {
        ImGui::SetCurrentContext(mContext);
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }
    void Frame() {
        Frame([] {});
    }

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

    // A glyph drawn: its quad's corners on the screen and the font's glyph it samples.
    struct GlyphQuad {
        ImVec2 min;
        ImVec2 max;
        const ImFontGlyph* glyph;
    };

    // The glyphs of `font` that the named window drew in the last rendered frame, in drawing order: four vertices
    // whose corners sample one of its glyphs.
    static std::vector<GlyphQuad> GlyphQuadsOf(const char* windowName, const ImFont* font) {
        std::vector<GlyphQuad> quads;
        const std::vector<ImDrawVert> vertices = VerticesOf(windowName);
        for (size_t i = 0; i + 3 < vertices.size(); ++i) {
            const ImVec2 first = vertices[i].uv;
            const ImVec2 third = vertices[i + 2].uv;
            for (const ImFontGlyph& g : font->Glyphs) {
                if (g.Visible && g.U0 == first.x && g.V0 == first.y && g.U1 == third.x && g.V1 == third.y) {
                    quads.push_back({vertices[i].pos, vertices[i + 2].pos, &g});
                    i += 3;
                    break;
                }
            }
        }
        return quads;
    }

    // The size in pixels a glyph was drawn at: its quad's height over its height at the font's own size.
    static float DrawnSize(const GlyphQuad& quad, const ImFont* font) {
        return (quad.max.y - quad.min.y) / (quad.glyph->Y1 - quad.glyph->Y0) * font->FontSize;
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
