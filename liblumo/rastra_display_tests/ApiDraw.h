#pragma once

// Drawing helpers for the pixel tests that drive a rendering API directly: shader ids, rectangles, targets and
// test pictures.

#include "fakes/GlHarness.h"

#include <array>
#include <vector>

namespace GlTest {

// Shader id pairs written the way the interpreter writes them: colour and alpha D of the first cycle, no custom
// shader.
constexpr uint64_t kNoCustomShader = ~uint64_t{0} << 17;
constexpr uint64_t kTexel0Id0 = uint64_t{8} << 12 | uint64_t{8} << 28;
constexpr uint64_t kInput1Id0 = uint64_t{1} << 12 | uint64_t{1} << 28;

// A rectangle from (x0, y0) to (x1, y1) in clip space at depth z, as two triangles of position and texture
// coordinates (t = 0 at y1, the top).
inline std::vector<float> TexturedQuad(float x0, float y0, float x1, float y1, float z = 0.0f) {
    const std::array<std::array<float, 4>, 6> corners = {{
        {x0, y1, 0, 0},
        {x1, y1, 1, 0},
        {x0, y0, 0, 1},
        {x1, y1, 1, 0},
        {x1, y0, 1, 1},
        {x0, y0, 0, 1},
    }};
    std::vector<float> out;
    for (const auto& c : corners) {
        out.insert(out.end(), {c[0], c[1], z, 1.0f, c[2], c[3]});
    }
    return out;
}

// The same rectangle with one RGB input colour per vertex.
inline std::vector<float> ColouredQuad(float x0, float y0, float x1, float y1, float r, float g, float b,
                                       float z = 0.0f) {
    const std::array<std::array<float, 2>, 6> corners = {{{x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}, {x0, y0}}};
    std::vector<float> out;
    for (const auto& c : corners) {
        out.insert(out.end(), {c[0], c[1], z, 1.0f, r, g, b});
    }
    return out;
}

// Makes `fb` the target of a full-size draw of its `w` x `h` pixels, cleared to black.
inline void Target(Rastra::GfxRenderingAPI& api, int fb, int w, int h) {
    api.StartDrawToFramebuffer(fb, 1.0f);
    api.ClearFramebuffer(true, true);
    api.SetViewport(0, 0, w, h);
    api.SetScissor(0, 0, w, h);
    api.SetDepthTestAndMask(false, false);
    api.SetZmodeDecal(false);
    api.SetUseAlpha(false);
}

inline void Draw(Rastra::GfxRenderingAPI& api, std::vector<float> vertices) {
    api.SetCurrentPrimDepth(0.0f);
    api.DrawTriangles(vertices.data(), vertices.size(), 2);
}

// RGBA bytes of a picture whose four quadrants are red, green (top), blue, white (bottom).
inline std::vector<uint8_t> Quadrants(uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
            p[3] = 255;
        }
    }
    return rgba;
}

// Checks the four quadrant colours of a read-back picture at the quadrant centres.
inline void ExpectQuadrants(const Picture& picture, uint32_t w, uint32_t h, const char* what) {
    EXPECT_TRUE(Near(picture.At(w / 4, h / 4), 255, 0, 0)) << what << ": top left";
    EXPECT_TRUE(Near(picture.At(3 * w / 4, h / 4), 0, 255, 0)) << what << ": top right";
    EXPECT_TRUE(Near(picture.At(w / 4, 3 * h / 4), 0, 0, 255)) << what << ": bottom left";
    EXPECT_TRUE(Near(picture.At(3 * w / 4, 3 * h / 4), 255, 255, 255)) << what << ": bottom right";
}

} // namespace GlTest
