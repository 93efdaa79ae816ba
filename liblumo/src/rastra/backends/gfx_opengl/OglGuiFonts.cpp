#include "rastra/backends/gfx_opengl/OglGuiFonts.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>
#include <cstring>

namespace Rastra {

bool CreateGuiObjectsWithAlphaFonts() {
    if (ImGui::GetCurrentContext() == nullptr) {
        return false;
    }
    const int version = epoxy_gl_version();
    const bool desktop = epoxy_is_desktop_gl();
    const bool red = version >= 30 || (desktop && epoxy_has_gl_extension("GL_ARB_texture_rg"));
    const bool swizzle = (desktop ? version >= 33 : version >= 30) ||
                         epoxy_has_gl_extension("GL_ARB_texture_swizzle") ||
                         epoxy_has_gl_extension("GL_EXT_texture_swizzle");
    if (!red || !swizzle) {
        return false;
    }
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // The back end makes its shaders and buffers only together with an RGBA font texture of the atlas it finds: it
    // is shown a one-texel atlas, and the texture it made takes the real atlas's single channel.
    ImFontAtlas stub;
    stub.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
    *stub.TexPixelsRGBA32 = 0xFFFFFFFFu;
    stub.TexWidth = 1;
    stub.TexHeight = 1;
    io.Fonts = &stub;
    ImGui_ImplOpenGL3_DestroyDeviceObjects();
    const bool made = ImGui_ImplOpenGL3_CreateDeviceObjects();
    const ImTextureID texture = stub.TexID;
    io.Fonts = atlas;
    if (!made || texture == nullptr) {
        return false;
    }

    GLint lastTexture = 0;
    GLint lastAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &lastAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() == GL_NO_ERROR) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    } else {
        // A driver that refused the format still takes what the back end would have uploaded.
        unsigned char* rgba = nullptr;
        atlas->GetTexDataAsRGBA32(&rgba, &width, &height);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, lastAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(lastTexture));
    atlas->SetTexID(texture);
    return true;
}

} // namespace Rastra
