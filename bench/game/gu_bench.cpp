// The graphics utilities' conversions and products, called for every matrix of every drawn object.
// Goals: guMtxF2L at most 20 ns a matrix, guMtxCatL at most 100 ns a product. The float product and the game's
// 32-bit conversion run beside them as references.

#include "game/math/matrix.h"
#include "gu/gu.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kMatrices = 64;

// Model matrices as a scene builds them: a rotation about a slanted axis, a scale and a translation in world
// units, with the odd projection among them.
std::vector<MtxF> SceneMatrices() {
    std::vector<MtxF> matrices(kMatrices);
    for (size_t i = 0; i < kMatrices; i++) {
        float rotation[4][4];
        float scale[4][4];
        float move[4][4];
        const float f = static_cast<float>(i);
        if (i % 16 == 15) {
            guPerspectiveF(matrices[i].mf, nullptr, 45 + f, 4.0f / 3.0f, 10, 4000, 1);
            continue;
        }
        guRotateF(rotation, f * 23.5f, 0.3f, 1, 0.1f * f);
        guScaleF(scale, 0.5f + f / 32, 0.5f + f / 32, 0.5f + f / 32);
        guTranslateF(move, f * 37 - 1200, f * 3 - 40, 800 - f * 29);
        guMtxCatF(rotation, scale, rotation);
        guMtxCatF(rotation, move, matrices[i].mf);
    }
    return matrices;
}

std::vector<Mtx> FixedMatrices(std::vector<MtxF>& floats) {
    std::vector<Mtx> fixed(floats.size());
    for (size_t i = 0; i < floats.size(); i++) {
        guMtxF2L(floats[i].mf, &fixed[i]);
    }
    return fixed;
}

void BM_guMtxF2L(benchmark::State& state) {
    std::vector<MtxF> matrices = SceneMatrices();
    Mtx out;
    size_t i = 0;
    for (auto _ : state) {
        guMtxF2L(matrices[i].mf, &out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kMatrices;
    }
}
BENCHMARK(BM_guMtxF2L);

void BM_MtxF_ToFixed(benchmark::State& state) {
    std::vector<MtxF> matrices = SceneMatrices();
    Mtx out;
    size_t i = 0;
    for (auto _ : state) {
        MtxF_ToFixed(&out, &matrices[i]);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kMatrices;
    }
}
BENCHMARK(BM_MtxF_ToFixed);

void BM_guMtxCatL(benchmark::State& state) {
    std::vector<MtxF> floats = SceneMatrices();
    std::vector<Mtx> matrices = FixedMatrices(floats);
    Mtx out;
    size_t i = 0;
    for (auto _ : state) {
        guMtxCatL(&matrices[i], &matrices[(i + 1) % kMatrices], &out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kMatrices;
    }
}
BENCHMARK(BM_guMtxCatL);

void BM_guMtxCatF(benchmark::State& state) {
    std::vector<MtxF> matrices = SceneMatrices();
    MtxF out;
    size_t i = 0;
    for (auto _ : state) {
        guMtxCatF(matrices[i].mf, matrices[(i + 1) % kMatrices].mf, out.mf);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % kMatrices;
    }
}
BENCHMARK(BM_guMtxCatF);

} // namespace
