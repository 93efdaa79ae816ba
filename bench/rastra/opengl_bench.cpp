// The OpenGL backend on a real window (under Xvfb with Mesa llvmpipe in CI): figures are reported, not asserted.
#include "lumo_box/Env.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/thread/ThreadPool.h"

#include "BuiltinArchive.h"
#include "battle_frame.h"
#include "fakes/TemporaryFolder.h"
#include "shipped_warmup.h"
#include "triangles_frame.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

using BenchScene::kNoCustomShader;
using BenchScene::kTexel0Id0;

// One window, context and backend for the whole run, in a private application folder.
struct Gl {
    Fakes::TemporaryFolder folder{"quenlow-glbench"};
    fs::path home = folder.Path();
    std::shared_ptr<Lumo::ThreadPool> pool;
    std::shared_ptr<Lumo::ResourceManager> resources;
    std::unique_ptr<Rastra::GfxWindowBackendSDL> window;
    std::unique_ptr<Rastra::GfxRenderingAPIOGL> api;
    std::shared_ptr<Rastra::Interpreter> gfx;
    bool ok = false;

    Gl() {
        Lumo::Env::Set("LUMO_HOME", home.string());
        Lumo::Env::Set("MESA_SHADER_CACHE_DIR", (home / "mesa").string());
        Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
        if (!Lumo::EnvSwitch("DISPLAY").IsSet() && !Lumo::EnvSwitch("WAYLAND_DISPLAY").IsSet()) {
            return;
        }
        pool = std::make_shared<Lumo::ThreadPool>(1);
        resources = std::make_shared<Lumo::ResourceManager>(pool, nullptr);
        resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        resources->Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
        window = std::make_unique<Rastra::GfxWindowBackendSDL>(Rastra::SdlWindowKind::OpenGL, nullptr, nullptr, nullptr,
                                                               nullptr);
        api = std::make_unique<Rastra::GfxRenderingAPIOGL>(nullptr, resources);
        gfx = std::make_shared<Rastra::Interpreter>();
        Rastra::GfxSetInstance(gfx);
        ok = gfx->Init(window.get(), api.get(), "Quenlow bench", false, 640, 480, 0, 0, nullptr, resources);
    }

    ~Gl() {
        if (ok) {
            gfx->Destroy();
        }
        api.reset();
        Rastra::InstanceHandle::Reset();
    }

    std::vector<std::pair<uint64_t, uint64_t>> WarmupList() { return ShippedWarmupKeys(*resources); }
};

Gl& Session() {
    static Gl sGl;
    return sGl;
}

bool Ready(benchmark::State& state) {
    if (!Session().ok) {
        state.SkipWithError("no display or no OpenGL 3.0 context");
        return false;
    }
    return true;
}

// 5,000 textured triangles in 50 batches that switch between two textures, into a 640 x 480 target, finished.
void BM_OpenGLFrame5000TexturedTriangles(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    Rastra::GfxRenderingAPIOGL& api = *Session().api;
    BenchScene::TrianglesFrame frame(api);
    for (auto _ : state) {
        frame.Draw(api);
        api.EndFrame();
        glFinish();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(5000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenGLFrame5000TexturedTriangles)->UseRealTime()->Unit(benchmark::kMillisecond);

// A battle-size frame (about 4,000 commands, 4,500 triangles with clipping, culling, texture and combiner changes
// and render-target passes) through the real interpreter into OpenGL, finished. Goal: at least 60 frames a second
// on llvmpipe at 640 x 480. Reference: the same list on the null rendering API in rastra_bench's interpreter set.
void BM_OpenGLBattleFrame(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    Rastra::Interpreter& gfx = *Session().gfx;
    BenchScene::BattleFrame frame;
    const std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;
    gfx.mTargets.mRendersToFb = true;
    // The first frames compile the frame's programs and upload its textures: not what a frame costs later.
    for (int i = 0; i < 3; i++) {
        gfx.StartFrame();
        gfx.Run(frame.Data(), none);
        gfx.EndFrame();
    }
    glFinish();
    for (auto _ : state) {
        gfx.StartFrame();
        gfx.Run(frame.Data(), none);
        gfx.EndFrame();
        glFinish();
    }
    gfx.mTargets.mRendersToFb = false;
    state.counters["commands"] = static_cast<double>(frame.Commands());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenGLBattleFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// Looking up an existing program by its id pair, as every triangle's combiner does on a miss of its own cache.
void BM_OpenGLProgramLookup(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    Rastra::GfxRenderingAPIOGL& api = *Session().api;
    const auto keys = Session().WarmupList();
    for (const auto& [a, b] : keys) {
        if (api.LookupShader(a, b) == nullptr) {
            api.CreateAndLoadNewShader(a, b);
        }
    }
    size_t i = 0;
    for (auto _ : state) {
        const auto& key = keys[i++ % keys.size()];
        benchmark::DoNotOptimize(api.LookupShader(key.first, key.second));
    }
}
BENCHMARK(BM_OpenGLProgramLookup);

// Building the whole built-in warm-up list: cold (empty disk cache) or warm (program binaries on disk).
void BM_OpenGLWarmupList(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    const bool warm = state.range(0) == 1;
    Rastra::GfxRenderingAPIOGL& api = *Session().api;
    const auto keys = Session().WarmupList();
    const fs::path cache = Session().home / "shadercache" / "opengl";
    for (auto _ : state) {
        state.PauseTiming();
        gfx_shader_cache_clear();
        if (!warm) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(cache, error)) {
                fs::remove(entry.path(), error);
            }
            // Mesa keeps compiled shaders of its own on disk: cold means without those too. Its folders stay,
            // since it made them at start and does not make them again.
            for (const auto& entry : fs::recursive_directory_iterator(Session().home / "mesa", error)) {
                if (entry.is_regular_file(error) && entry.path().filename() != "index") {
                    fs::remove(entry.path(), error);
                }
            }
        }
        state.ResumeTiming();
        for (const auto& [a, b] : keys) {
            api.CreateAndLoadNewShader(a, b);
        }
        glFinish();
    }
    state.counters["programs"] = static_cast<double>(keys.size());
    state.SetLabel(api.ShaderCacheStats());
}
BENCHMARK(BM_OpenGLWarmupList)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
