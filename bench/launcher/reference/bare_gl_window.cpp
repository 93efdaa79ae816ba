// The launcher's start benchmark's reference: the least any OpenGL GUI on SDL does before its first picture, as a
// program of its own. It starts SDL's video, opens a window and a GL context with the program's attributes, compiles
// one textured program (the GUI back end's kind), uploads a one-channel atlas of the launcher's size, draws a screen
// of glyph quads from it and swaps; then it keeps the window a moment, so that the watch can still read whose it is.
// usage: bare_gl_window <window width> <window height> <atlas width> <atlas height>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kVertexShader = R"(#version 120
uniform mat4 ProjMtx;
attribute vec2 Position;
attribute vec2 UV;
attribute vec4 Color;
varying vec2 Frag_UV;
varying vec4 Frag_Color;
void main() {
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

constexpr const char* kFragmentShader = R"(#version 120
uniform sampler2D Texture;
varying vec2 Frag_UV;
varying vec4 Frag_Color;
void main() {
    gl_FragColor = Frag_Color * vec4(1.0, 1.0, 1.0, texture2D(Texture, Frag_UV.st).r);
}
)";

struct QuadVertex {
    float x, y, u, v;
    unsigned char rgba[4];
};

GLuint CompiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bare_gl_window: %s: %s\n", what, SDL_GetError());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bare_gl_window <window width> <window height> <atlas width> <atlas height>\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int atlasWidth = std::atoi(argv[3]);
    const int atlasHeight = std::atoi(argv[4]);
    if (width <= 0 || height <= 0 || atlasWidth <= 0 || atlasHeight <= 0 || width > 8192 || height > 8192 ||
        atlasWidth > 8192 || atlasHeight > 8192) {
        std::fprintf(stderr, "bare_gl_window: sizes must be 1 to 8192\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return Fail("SDL's video did not start");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        return Fail("no window");
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return Fail("no GL context");
    }
    SDL_GL_SetSwapInterval(0);

    const GLuint program = glCreateProgram();
    glAttachShader(program, CompiledShader(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, CompiledShader(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(program);
    glUseProgram(program);

    // Glyph-like coverage: runs of full and empty texels, so that the upload is not of a constant page.
    std::vector<unsigned char> atlas(static_cast<size_t>(atlasWidth) * static_cast<size_t>(atlasHeight));
    for (size_t i = 0; i < atlas.size(); i++) {
        atlas[i] = (i * 2654435761u >> 13) % 3 == 0 ? 255 : 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());

    // A screen of text: 8 x 16 pixel glyph quads over the whole window, each from its own atlas cell.
    std::vector<QuadVertex> vertices;
    for (int y = 0; y + 16 <= height; y += 16) {
        for (int x = 0; x + 8 <= width; x += 8) {
            const float u = static_cast<float>((x * 7 + y) % atlasWidth) / static_cast<float>(atlasWidth);
            const float v = static_cast<float>((y * 3) % atlasHeight) / static_cast<float>(atlasHeight);
            const float du = 8.0f / static_cast<float>(atlasWidth);
            const float dv = 16.0f / static_cast<float>(atlasHeight);
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            const QuadVertex corners[4] = {{fx, fy, u, v, {230, 230, 230, 255}},
                                           {fx + 8, fy, u + du, v, {230, 230, 230, 255}},
                                           {fx + 8, fy + 16, u + du, v + dv, {230, 230, 230, 255}},
                                           {fx, fy + 16, u, v + dv, {230, 230, 230, 255}}};
            for (const int corner : {0, 1, 2, 0, 2, 3}) {
                vertices.push_back(corners[corner]);
            }
        }
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    const auto position = static_cast<GLuint>(glGetAttribLocation(program, "Position"));
    const auto uv = static_cast<GLuint>(glGetAttribLocation(program, "UV"));
    const auto color = static_cast<GLuint>(glGetAttribLocation(program, "Color"));
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(uv);
    glEnableVertexAttribArray(color);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, rgba)));
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "ProjMtx"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program, "Texture"), 0);

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    SDL_GL_SwapWindow(window);
    glFinish();

    const Uint32 shown = SDL_GetTicks();
    while (SDL_GetTicks() - shown < 200) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        SDL_Delay(5);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
