#pragma once

// A display list of the size and mix of a battle frame, for the interpreter on any rendering API: about 4,000
// commands and 4,500 triangles. 36 models, each with its own matrix and five bones, one of eight 32 x 32 textures
// loaded through texture memory, one of four combiners, culling on or off, opaque or translucent, and 160 vertices in
// five loads, one in 16 behind the near plane; half the models face away (culled where culling is on); two passes
// into a 64 x 64 render target between the models; then 130 HUD rectangles.

#include "rastra/interpreter/RastraTypes.h"

#include "fakes/DisplayListBuilder.h"

#include <cstdint>
#include <vector>

namespace BenchScene {

class BattleFrame {
public:
    static constexpr int kModels = 36;
    static constexpr int kLoadsPerModel = 5;
    static constexpr int kTrianglesPerLoad = 24;

    BattleFrame() {
        for (auto& texels : mTextures) {
            texels.resize(32 * 32);
            for (size_t i = 0; i < texels.size(); i++) {
                texels[i] = static_cast<uint16_t>(i * 2654435761u >> 16 | 1);
            }
        }
        mScreen.resize(320 * 240);
        mTarget.resize(64 * 64);
        const float projection[4][4] = {{1, 0, 0, 0}, {0, 1.33f, 0, 0}, {0, 0, -1.02f, -1}, {0, 0, -2.02f, 0}};
        mProjection = Fakes::ToMtx(projection);
        for (int b = 0; b < kLoadsPerModel; b++) {
            const float t = static_cast<float>(b) * 0.05f;
            const float bone[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {t, -t, t, 1}};
            mBones[b] = Fakes::ToMtx(bone);
        }
        mModels.resize(kModels);
        for (int m = 0; m < kModels; m++) {
            const float x = static_cast<float>(m % 6) * 0.5f - 1.25f;
            const float y = static_cast<float>(m / 6) * 0.4f - 1.0f;
            const float model[4][4] = {{0.01f, 0, 0, 0}, {0, 0.01f, 0, 0}, {0, 0, 0.01f, 0}, {x, y, -3.0f, 1}};
            mModels[m].matrix = Fakes::ToMtx(model);
            // Each load of 32 is a strip of two rows; one vertex in 16 comes 2.5 units towards the viewer, behind
            // the near plane.
            for (int i = 0; i < 32 * kLoadsPerModel; i++) {
                const int load = i / 32;
                const auto vx = static_cast<int16_t>((i % 32 / 2) * 8 - 64 + m);
                const auto vy = static_cast<int16_t>((i % 2) * 20 + load * 20 - 50);
                const auto vz = static_cast<int16_t>(i % 16 == 5 ? 250 : -(i * 37 % 200));
                mModels[m].vertices.push_back(Fakes::Vtx(vx, vy, vz, static_cast<int16_t>((i % 32 / 2) << 6),
                                                         static_cast<int16_t>((i % 2) << 10),
                                                         static_cast<uint8_t>(i * 5), 180, 90, 255));
            }
        }
        Build();
    }

    Rastra::RastraGfx* Data() { return mList.Data(); }
    size_t Commands() const { return mList.Size(); }
    static constexpr int Triangles() { return kModels * kLoadsPerModel * kTrianglesPerLoad + 2 * 100; }

private:
    struct Model {
        Rastra::MtxS matrix;
        std::vector<Rastra::RastraVtx> vertices;
    };

    static uintptr_t Ptr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

    // One (a - b) * c + d for colour and alpha, the same in both cycles.
    void Combine(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab, uint32_t ac, uint32_t ad) {
        const uint64_t w0 = uint64_t{0xFC} << 24 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
        const uint64_t w1 =
            uint64_t{b} << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
        mList.Add(w0, w1);
    }

    void CombinerOf(int n) {
        switch (n % 4) {
        case 0: // shade
            Combine(15, 15, 31, 4, 7, 7, 7, 4);
            break;
        case 1: // texel * shade
            Combine(1, 15, 4, 7, 1, 7, 4, 7);
            break;
        case 2: // (texel - environment) * shade + primitive
            Combine(1, 5, 4, 3, 1, 7, 4, 7);
            break;
        default: // primitive * shade
            Combine(3, 15, 4, 7, 3, 7, 4, 7);
            break;
        }
    }

    // A 32 x 32 16-bit texture loaded as one block through the load tile, then described on tile 0.
    void LoadTexture(const std::vector<uint16_t>& texels) {
        mList.Add(uint64_t{0xFD} << 24 | 0u << 21 | 2u << 19, Ptr(texels.data()));
        mList.Add(uint64_t{0xF5} << 24 | 0u << 21 | 2u << 19, uint64_t{7} << 24);
        mList.Op(0xE6);
        mList.Add(uint64_t{0xF3} << 24, uint64_t{7} << 24 | uint64_t{1023} << 12 | 256);
        mList.Op(0xE7);
        mList.Add(uint64_t{0xF5} << 24 | 0u << 21 | 2u << 19 | 8u << 9, 0u << 18 | 5u << 14 | 0u << 8 | 5u << 4);
        mList.Add(uint64_t{0xF2} << 24, uint64_t{124} << 12 | 124);
    }

    void Vertices(const Rastra::RastraVtx* v, uint32_t n) {
        mList.Add(uint64_t{0x01} << 24 | n << 12 | n << 1, Ptr(v));
    }

    // Strip triangles in pairs, all facing the viewer, or all facing away when reversed.
    void Triangles(uint32_t count, bool reversed) {
        for (uint32_t t = 0; t + 1 < count; t += 2) {
            const uint32_t a = t % 28;
            const uint32_t b = reversed ? a + 2 : a + 1;
            const uint32_t c = reversed ? a + 1 : a + 2;
            const uint64_t first = uint64_t{0x06} << 24 | (a * 2) << 16 | (b * 2) << 8 | c * 2;
            const uint64_t second = uint64_t{(a + 3) * 2} << 16 | (c * 2) << 8 | b * 2;
            mList.Add(first, second);
        }
    }

    void ColourImage(std::vector<uint16_t>& pixels, uint32_t width, uint32_t height) {
        mList.Add(uint64_t{0xFF} << 24 | 2u << 19 | (width - 1), Ptr(pixels.data()));
        mList.Add(uint64_t{0xED} << 24, uint64_t{width * 4} << 12 | height * 4);
    }

    void RenderTargetPass(const Model& model) {
        mList.Op(0xE9);
        ColourImage(mTarget, 64, 64);
        CombinerOf(0);
        mList.Add(uint64_t{0xDA} << 24 | (0x02 ^ 1), Ptr(&model.matrix));
        for (int load = 0; load < 4; load++) {
            Vertices(&model.vertices[static_cast<size_t>(load) * 32], 32);
            Triangles(load == 3 ? 28 : 24, false);
        }
        mList.Op(0xE9);
        ColourImage(mScreen, 320, 240);
    }

    void Build() {
        ColourImage(mScreen, 320, 240);
        mList.Add(uint64_t{0xDA} << 24 | (0x04 ^ 0x02 ^ 1), Ptr(&mProjection));
        mList.Add(uint64_t{0xD7} << 24 | 2, 0xFFFFFFFFu);
        for (int m = 0; m < kModels; m++) {
            const Model& model = mModels[m];
            if (m == 12 || m == 24) {
                RenderTargetPass(model);
            }
            mList.Op(0xE7);
            // Opaque or translucent surface with depth, culling on or off.
            mList.Add(0xE200001C, m % 5 == 4 ? 0x005049D8 : 0x00552078);
            const uint32_t cull = m % 3 == 0 ? 0 : 0x400;
            mList.Add(uint64_t{0xD9} << 24 | (0xFFFFFF & ~0x600u), 0x1 | 0x4 | 0x200000 | cull);
            CombinerOf(m);
            mList.Add(uint64_t{0xFA} << 24, 0x80808000u | static_cast<uint32_t>(m));
            mList.Add(uint64_t{0xFB} << 24, 0x20406080u);
            if (m % 4 != 0) {
                LoadTexture(mTextures[m % 8]);
            }
            mList.Add(uint64_t{0xDA} << 24 | (0x02 ^ 1), Ptr(&model.matrix));
            for (int load = 0; load < kLoadsPerModel; load++) {
                // Each load is one bone: its matrix pushed onto the model's, popped after.
                mList.Op(0xE7);
                mList.Add(uint64_t{0xDA} << 24 | (0x01 ^ 1), Ptr(&mBones[load]));
                Vertices(&model.vertices[static_cast<size_t>(load) * 32], 32);
                Triangles(kTrianglesPerLoad, m % 2 == 1);
                mList.Add(0xD8380002, 0x40);
                if (load == 2) {
                    mList.Add(uint64_t{0xFA} << 24, 0xC0A08000u | static_cast<uint32_t>(m));
                }
            }
        }
        // The HUD: bars and boxes as primitive-coloured rectangles over the scene.
        mList.Add(0xE200001C, 0x0F0A4000);
        Combine(15, 15, 31, 3, 7, 7, 7, 3);
        for (uint32_t r = 0; r < 130; r++) {
            const uint32_t x = 8 + (r % 10) * 30;
            const uint32_t y = 8 + (r / 10) * 17;
            mList.Op(0xE7);
            mList.Add(uint64_t{0xFA} << 24, 0x30C06000u | r);
            mList.Add(uint64_t{0xF6} << 24 | uint64_t{(x + 24) * 4} << 12 | (y + 12) * 4, (x * 4) << 12 | y * 4);
        }
        mList.Op(0xE9);
        mList.End();
    }

    std::vector<uint16_t> mTextures[8];
    std::vector<uint16_t> mScreen;
    std::vector<uint16_t> mTarget;
    Rastra::MtxS mProjection{};
    Rastra::MtxS mBones[kLoadsPerModel]{};
    std::vector<Model> mModels;
    Fakes::DisplayList mList;
};

} // namespace BenchScene
