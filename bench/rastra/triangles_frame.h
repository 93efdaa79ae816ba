#pragma once

#include "rastra/backends/GfxRenderingAPI.h"

#include <cstdint>
#include <vector>

namespace BenchScene {

constexpr uint64_t kNoCustomShader = ~uint64_t{0} << 17;
constexpr uint64_t kTexel0Id0 = uint64_t{8} << 12 | uint64_t{8} << 28;

// The frame both APIs are measured with: 5,000 textured triangles in 50 batches of 100 that switch between two
// 32 x 32 textures and two depth states, into a 640 x 480 target.
struct TrianglesFrame {
    explicit TrianglesFrame(Rastra::GfxRenderingAPI& api) {
        fb = api.CreateFramebuffer();
        api.UpdateFramebufferParameters(fb, 640, 480, 1, true, true, true, true);
        std::vector<uint8_t> texels(32 * 32 * 4, 200);
        for (uint32_t& t : textures) {
            t = api.NewTexture();
            api.SelectTexture(0, t);
            api.SetSamplerParameters(0, true, 0, 0);
            api.UploadTexture(texels.data(), 32, 32);
        }
        program = api.LookupShader(kTexel0Id0, kNoCustomShader);
        if (program == nullptr) {
            program = api.CreateAndLoadNewShader(kTexel0Id0, kNoCustomShader);
        }
        // 100 small triangles per batch spread over the picture.
        for (int i = 0; i < 100; i++) {
            const float x = -1.0f + static_cast<float>(i % 10) * 0.2f;
            const float y = -1.0f + static_cast<float>(i / 10) * 0.2f;
            const float tri[3][6] = {{x, y, 0, 1, 0, 0}, {x + 0.15f, y, 0, 1, 1, 0}, {x, y + 0.15f, 0, 1, 0, 1}};
            for (const auto& v : tri) {
                batch.insert(batch.end(), v, v + 6);
            }
        }
    }

    // Everything between the frame's start and its end.
    void Draw(Rastra::GfxRenderingAPI& api) {
        api.StartFrame();
        api.StartDrawToFramebuffer(fb, 1.0f);
        api.ClearFramebuffer(true, true);
        api.SetViewport(0, 0, 640, 480);
        api.SetScissor(0, 0, 640, 480);
        for (int b = 0; b < 50; b++) {
            api.SelectTexture(0, textures[b & 1]);
            api.SetDepthTestAndMask((b & 2) != 0, true);
            api.LoadShader(program);
            api.DrawTriangles(batch.data(), batch.size(), 100);
        }
    }

    int fb = 0;
    uint32_t textures[2] = {};
    Rastra::ShaderProgram* program = nullptr;
    std::vector<float> batch;
};

} // namespace BenchScene
