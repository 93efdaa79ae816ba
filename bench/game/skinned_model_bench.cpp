#include "game/composition/game_modules.h"
#include "game/models/model_vertex.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A slot-sized flame: ten vertices in two rings of five around a vertical axis, a tip pair sharing one
// representative, springs on the lower ring and links between the rings, held by two bones.
struct FlameModel {
    std::array<Vtx_t, 10> vertices{};
    std::array<s16, 30> triangles{};
    std::vector<s16> neighbors;
    std::array<s16, 10> labels{};
    std::array<s16, 10> remap{};
    ModelSegment segment{};
    std::vector<u8> storage;
    std::array<Vec3fCounter, 10> normals{};
    MtxF modelMatrix{};
    MtxF lower{};
    MtxF upper{};

    explicit FlameModel(u16 type) {
        Game::Reset();
        D_80074A78[1] = 1; // spring class 1 on the lower ring
        D_80075894[1] = 0.4f;
        D_80074E80[2] = 1; // target class on the upper ring
        D_80074670[1] = 0;
        D_80074670[2] = 1;
        D_80074874[1] = 1;
        D_80074874[2] = 1;
        for (int i = 0; i < 10; i++) {
            const double a = 2.0 * 3.14159265358979 * (i % 5) / 5.0;
            const int ring = i / 5;
            vertices[i] = Vtx_t{{static_cast<s16>(40 * std::cos(a)), static_cast<s16>(60 * ring + 10),
                                 static_cast<s16>(40 * std::sin(a))},
                                0,
                                {static_cast<s16>(i * 64), static_cast<s16>(ring * 512)},
                                {0, 127, 0, 255}};
            labels[i] = static_cast<s16>(ring + 1);
            remap[i] = static_cast<s16>(i == 9 ? 8 : i);
            neighbors.insert(neighbors.end(),
                             {static_cast<s16>((i + 1) % 5 + 5 * ring), static_cast<s16>((i + 5) % 10), -1});
        }
        for (int t = 0; t < 10; t++) {
            triangles[3 * t] = static_cast<s16>(t % 5);
            triangles[3 * t + 1] = static_cast<s16>((t + 1) % 5);
            triangles[3 * t + 2] = static_cast<s16>(5 + t % 5);
        }
        segment = {type,
                   1,
                   10,
                   10,
                   reinterpret_cast<uintptr_t>(triangles.data()),
                   reinterpret_cast<uintptr_t>(neighbors.data()),
                   reinterpret_cast<uintptr_t>(labels.data()),
                   reinterpret_cast<uintptr_t>(remap.data()),
                   reinterpret_cast<uintptr_t>(vertices.data()),
                   0};
        MtxF_Identity(&modelMatrix);
        MtxF_Identity(&lower);
        MtxF_Identity(&upper);
        storage.resize(static_cast<size_t>(Model_GetSkinnedModelSize(10)));
        auto* model = Model();
        Model_InitSkinned(model, normals.data(), &modelMatrix, &segment);
        Model_AddSkinBone(model, 0, 50.0f, 0, 0, 0, 0, 40, 0, &lower);
        Model_AddSkinBone(model, 1, 50.0f, 0, 40, 0, 0, 80, 0, &upper);
        Model_AssignNearestBones(model);
    }
    ~FlameModel() { Game::Reset(); }

    TarvelModel* Model() { return reinterpret_cast<TarvelModel*>(storage.data()); }
};

// One frame of a ten-vertex model with two bones, the upper bone swaying; the argument is the simulation kind
// (3: in-range skinning with rest lengths, 9: nearest-bone skinning).
void BM_SkinnedModelUpdate(benchmark::State& state) {
    FlameModel flame(static_cast<u16>(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        flame.upper.mf[3][0] = static_cast<f32>(frame % 16) - 8.0f;
        Model_UpdateVertexPositions(flame.Model(), &flame.modelMatrix);
        benchmark::DoNotOptimize(flame.Model()->mvtx[0].position.base);
        frame++;
    }
}
BENCHMARK(BM_SkinnedModelUpdate)->Arg(3)->Arg(9);

} // namespace
