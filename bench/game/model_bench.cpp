// Speed of model animation and model loading. Goals: three components (translation, rotation, scale) of 50
// animated parts, as the renderer evaluates them for one object, in under 5 us; a 100 KiB model fragment read from
// the ROM through the storage thread, relocated, and its 50-node layout built, in under 1 ms.

#include "fakes/ByteVectors.h"
#include "fakes/ConsoleThreadRun.h"
#include "fakes/ModelFragments.h"

#include "game/composition/game_modules.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_animation_events.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/storage_thread.h"
#include "game/scene/geo_node.h"
#include "game/scene/geo_render.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/gfx/memmap.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Times keyframe evaluation and fragment loading as two separate runs that share only the part
// count. The first writes a synthetic curve into a buffer mapped at a console address, binds it to
// one object and reads its 150 channels for three components each round. The second places a
// generated model in a ROM image, then loads it and builds its layout repeatedly on a console
// thread. Both reset the game before building their own state.
constexpr int kBenchParts = 50;
constexpr int kBenchKeys = 30;

// A 30-frame curve of 150 channels with keys in every component, as raw console bytes: packed rotations and
// translations, 16-bit scales.
std::vector<u8> BenchCurve(u32 base) {
    // Offsets in bytes: 150 channel records of 10 bytes start at 64, 4500 scales of 2 bytes at
    // 1564, and packed rotations at 10564. At 12 bits a key those take 3375 halfwords, so with 2
    // spare bytes translations start at 17316.
    const u32 channels = 0x40;
    const u32 channelCount = 3 * kBenchParts;
    const u32 scales = channels + 10 * channelCount;
    const u32 keyCount = channelCount * kBenchKeys;
    const u32 rotations = scales + 2 * keyCount;
    const u32 translations = rotations + (keyCount * 12 + 15) / 16 * 2 + 2;
    std::vector<u8> b(translations + (keyCount * 12 + 15) / 16 * 2 + 16, 0);
    Fakes::PutBe16(b, 4, 0);
    Fakes::PutBe16(b, 6, 0);
    Fakes::PutBe16(b, 8, channelCount);
    Fakes::PutBe16(b, 10, kBenchKeys);
    // These four pointers are absolute console addresses, so the curve works only when copied to
    // the start of the mapping that gave base.
    Fakes::PutBe32(b, 12, base + channels);
    Fakes::PutBe32(b, 16, base + scales);
    Fakes::PutBe32(b, 20, base + rotations);
    Fakes::PutBe32(b, 24, base + translations);
    for (u32 c = 0; c < channelCount; c++) {
        const u32 at = channels + 10 * c;
        // A record holds three key counts, a zero byte, then three first-key indices. The last
        // index, 149 * 30 = 4470, fits its 16 bits.
        b[at] = b[at + 1] = b[at + 2] = kBenchKeys;
        Fakes::PutBe16(b, at + 4, c * kBenchKeys);
        Fakes::PutBe16(b, at + 6, c * kBenchKeys);
        Fakes::PutBe16(b, at + 8, c * kBenchKeys);
    }
    // Four 12-bit keys share three halfwords: keys 0 and 1 both write halfword 0 and the later one
    // stays, while key 4499 lands in the last, 3374.
    for (u32 k = 0; k < keyCount; k++) {
        Fakes::PutBe16(b, scales + 2 * k, 900 + k % 200);
        // The packed fields hold a varied pattern; their values do not matter for the speed.
        Fakes::PutBe16(b, rotations + 2 * (k * 12 / 16), (k * 2654435761u) >> 16);
        Fakes::PutBe16(b, translations + 2 * (k * 12 / 16), (k * 40503u) & 0xFFFF);
    }
    return b;
}

void BM_ModelAnimThreeComponentsOfFiftyParts(benchmark::State& state) {
    Game::Reset();
    std::vector<u8> bytes(0x20000, 0);
    // Mapping comes before BenchCurve because the curve's pointers are computed from the returned
    // address.
    const u32 base = Port_VAlloc(bytes.data(), static_cast<u32>(bytes.size()), 0x80200000u);
    const std::vector<u8> curve = BenchCurve(base);
    std::memcpy(bytes.data(), curve.data(), curve.size());
    std::vector<u8> pool(1u << 16);
    MainPoolState* nodes = MainPool_InitState(pool.data(), static_cast<u32>(pool.size()));
    Vec3f zero = {0, 0, 0};
    Vec3s none = {0, 0, 0};
    Vec3f unit = {1, 1, 1};
    DisplayObject* object = GeoNode_CreateModelPart(nodes, nullptr, 1, &zero, &none, &unit);
    ModelAnim_BindTransformCurve(object, 0, base, 0x10000);
    f32 sum = 0;
    for (auto _ : state) {
        gGeoRender.D_80060484++;
        ModelAnim_BeginCurveContext(&object->transformAnim, 1);
        for (s32 g = 0; g < kBenchParts; g++) {
            for (s32 k = 0; k < 3; k++) {
                // The channel index ends at 3 * 49 + 2 = 149, so a round makes 450 evaluations.
                sum += ModelAnim_EvaluateTranslationChannel(&gModelAnimation.D_800AC690, 3 * g + k);
                sum += ModelAnim_EvaluateRotationChannel(&gModelAnimation.D_800AC690, 3 * g + k);
                sum += ModelAnim_EvaluateScaleChannel(&gModelAnimation.D_800AC690, 3 * g + k);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    // The mapping must go while the vector still owns its storage.
    Port_VFree(bytes.data());
    Game::Reset();
}
BENCHMARK(BM_ModelAnimThreeComponentsOfFiftyParts)->Unit(benchmark::kMicrosecond);

// Back-to-back loads of one model fragment from the ROM into an arena, on a console thread with the storage thread.
void BM_ModelFragmentLoadAndLayout(benchmark::State& state) {
    constexpr int kLoads = 200;
    constexpr u32 kFragmentRom = 0x1000;
    const ModelFragments::ModelImage model =
        ModelFragments::MakeModel({.modelId = 25, .parts = kBenchParts - 1, .padBytes = 100 * 1024});
    for (auto _ : state) {
        Game::Reset();
        Memory_InitPools();
        std::vector<char> rom(0x40000, 0);
        std::memcpy(rom.data() + kFragmentRom, model.bytes.data(), model.bytes.size());
        Fakes::LoadRomBytes(rom, "quenlow-model-bench.qzb");
        double seconds = 0;
        s32 nodes = 0;
        // The body writes seconds and nodes by reference, and they are read right after this call,
        // so it has to finish before the call returns.
        Fakes::RunOnConsoleThread([&] {
            Storage_StartThread();
            MainPoolState* arena = MainPool_AllocState(0x40000, MAIN_POOL_SIDE_LEFT);
            void* staging = MainPool_Alloc(MODEL_STAGING_SIZE, MAIN_POOL_SIDE_RIGHT);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kLoads; i++) {
                // Emptying the arena drops the previous fragment and layout; 256 KiB could not
                // hold 200 loads of over 100 KiB. The staging block lies outside the arena and is
                // reused.
                MainPool_ResetState(arena);
                Fragment* fragment = Fragment_LoadAndRelocateFromRomRange(
                    arena, 239, kFragmentRom, kFragmentRom + model.bytes.size(), staging, MODEL_STAGING_SIZE);
                ModelLoadResult* result = Fragment_ProcessGeoLayout(arena, fragment, ModelColorVariant{});
                // Derived from the constants, not counted: 50 if the last load gave a result, 0 if
                // it gave null.
                nodes = result != nullptr ? 1 + kBenchParts - 1 : 0;
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        // Reports the mean of 200 loads, leaving pool, ROM and thread setup out of the time.
        state.SetIterationTime(seconds / kLoads);
        state.counters["bytes"] = static_cast<double>(model.bytes.size());
        state.counters["nodes"] = nodes;
        Port::ResetRuntime();
    }
}
BENCHMARK(BM_ModelFragmentLoadAndLayout)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace
