// The Vulkan backend on a real window (under Xvfb with Mesa lavapipe in CI): figures are reported, not asserted.
#include "lumo_box/Env.h"
#include "rastra/backends/GfxWindowGui.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"

#include "BuiltinArchive.h"
#include "fakes/TemporaryFolder.h"
#include "triangles_frame.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

using BenchScene::kNoCustomShader;
using BenchScene::kTexel0Id0;

class StartVulkan : public Rastra::WindowGui {
public:
    explicit StartVulkan(Rastra::GfxRenderingAPIVK* api) : mApi(api) {}
    void Init(Rastra::GuiWindowInitData data) override { mApi->VulkanInit(data.Window); }
    void HandleWindowEvents(Rastra::WindowEvent) override {}

private:
    Rastra::GfxRenderingAPIVK* mApi;
};

// One window, device and backend, in a private application folder; made anew where a case needs a fresh start.
struct Vk {
    fs::path home;
    std::shared_ptr<Lumo::ThreadPool> pool;
    std::shared_ptr<Lumo::ResourceManager> resources;
    std::unique_ptr<Rastra::GfxRenderingAPIVK> api;
    std::unique_ptr<Rastra::GfxWindowBackendSDL> window;
    std::shared_ptr<Rastra::Interpreter> gfx;
    bool ok = false;

    explicit Vk(const fs::path& folder) : home(folder) {
        fs::create_directories(home);
        Lumo::Env::Set("LUMO_HOME", home.string());
        // Mesa's compiled shaders stay with the folder, so that a fresh folder starts without them.
        Lumo::Env::Set("MESA_SHADER_CACHE_DIR", (home / "mesa").string());
        Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
        if (!Lumo::EnvSwitch("DISPLAY").IsSet() || !Rastra::Vulkan_IsSupported()) {
            return;
        }
        pool = std::make_shared<Lumo::ThreadPool>(1);
        resources = std::make_shared<Lumo::ResourceManager>(pool, nullptr);
        resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        resources->Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
        api = std::make_unique<Rastra::GfxRenderingAPIVK>(nullptr, resources);
        window = std::make_unique<Rastra::GfxWindowBackendSDL>(Rastra::SdlWindowKind::Vulkan, nullptr, nullptr, nullptr,
                                                               std::make_shared<StartVulkan>(api.get()));
        gfx = std::make_shared<Rastra::Interpreter>();
        Rastra::GfxSetInstance(gfx);
        try {
            ok = gfx->Init(window.get(), api.get(), "Quenlow bench", false, 640, 480, 0, 0, nullptr, resources) &&
                 api->HasDevice();
        } catch (const Rastra::VulkanFatalError&) {
            ok = false;
        }
    }

    ~Vk() {
        api.reset();
        if (gfx) {
            gfx->Destroy();
        }
        Rastra::InstanceHandle::Reset();
    }
};

// The benchmark's folders go when the run ends.
const fs::path& BenchHome() {
    static const Fakes::TemporaryFolder sHome("quenlow-vkbench");
    return sHome.Path();
}

// 5,000 textured triangles in 50 batches that switch between two textures, into a 640 x 480 target, finished.
void BM_VulkanFrame5000TexturedTriangles(benchmark::State& state) {
    Vk vk(BenchHome() / "frame");
    if (!vk.ok) {
        state.SkipWithError("no display or no Vulkan device");
        return;
    }
    Rastra::GfxRenderingAPIVK& api = *vk.api;
    BenchScene::TrianglesFrame frame(api);
    std::vector<uint16_t> pixels(4);
    for (auto _ : state) {
        api.NewFrame();
        frame.Draw(api);
        // Finished: the read waits for the framebuffer's work, as glFinish does for OpenGL.
        api.ReadFramebufferToCPU(frame.fb, 2, 2, pixels.data());
        api.EndFrame();
    }
    state.counters["triangles/s"] =
        benchmark::Counter(5000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VulkanFrame5000TexturedTriangles)->UseRealTime()->Unit(benchmark::kMillisecond);

// Making the pipelines of the built-in warm-up list's first programs for four render states on a fresh start of
// the backend in each iteration: with no pipeline cache file and an empty Mesa shader cache (cold), or with both as
// a previous start left them (warm).
void BM_VulkanPipelineCreation(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    const fs::path home = BenchHome() / (warm ? "warm" : "cold");
    const std::vector<std::pair<uint64_t, uint64_t>> programs = {
        {kTexel0Id0, kNoCustomShader},
        {kTexel0Id0, kNoCustomShader | 1},
        {kTexel0Id0, kNoCustomShader | 2},
        {uint64_t{1} << 12 | uint64_t{1} << 28, kNoCustomShader}};
    const uint32_t keys[4] = {0x11, 0x31, 0x71, 0xF1};
    auto makeAll = [&](Vk& vk, std::vector<Rastra::BuiltProgramVK*>& built) {
        std::vector<VkPipeline> made;
        for (Rastra::BuiltProgramVK* program : built) {
            for (uint32_t key : keys) {
                made.push_back(vk.api->CreatePipeline(*program, key));
            }
        }
        return made;
    };
    auto buildPrograms = [&](Vk& vk) {
        std::vector<Rastra::BuiltProgramVK*> built;
        for (const auto& [a, b] : programs) {
            built.push_back(&reinterpret_cast<Rastra::ShaderProgramVK*>(vk.api->CreateAndLoadNewShader(a, b))->built);
        }
        return built;
    };
    if (warm) {
        // A first start fills the cache file and Mesa's cache; its end saves the file.
        Vk seed(home);
        if (seed.ok) {
            auto built = buildPrograms(seed);
            for (VkPipeline p : makeAll(seed, built)) {
                vkDestroyPipeline(volkGetLoadedDevice(), p, nullptr);
            }
            // Marks the cache for saving; the pipeline list it also writes would start a prebuild beside the
            // measurement, so it goes.
            seed.api->RecordPipeline(programs[0].first, programs[0].second, keys[0]);
        }
    }
    std::error_code listError;
    fs::remove(home / "vulkan_pipelines.txt", listError);
    double loadedBytes = 0;
    size_t pipelines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!warm) {
            std::error_code error;
            fs::remove_all(home, error);
        }
        Vk vk(home);
        if (!vk.ok) {
            state.SkipWithError("no display or no Vulkan device");
            return;
        }
        auto built = buildPrograms(vk);
        state.ResumeTiming();
        const std::vector<VkPipeline> made = makeAll(vk, built);
        state.PauseTiming();
        for (VkPipeline p : made) {
            vkDestroyPipeline(volkGetLoadedDevice(), p, nullptr);
        }
        pipelines = made.size();
        loadedBytes = static_cast<double>(vk.api->PipelineCacheLoadedBytes());
        state.ResumeTiming();
    }
    state.counters["pipelines"] = static_cast<double>(pipelines);
    state.counters["cache bytes loaded"] = loadedBytes;
}
BENCHMARK(BM_VulkanPipelineCreation)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
