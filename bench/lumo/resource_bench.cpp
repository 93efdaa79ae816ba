#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/utils/Crc64.h"

#include "fakes/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const bool sQuietResources = (spdlog::set_level(spdlog::level::warn), true);

// A manager over a folder archive holding one shader, loaded once so that every further load is a cache hit.
class CachedShader {
public:
    CachedShader() {
        // Binary header (big-endian, type SHAD, version 0), then the text.
        std::string bytes(64, '\0');
        bytes[0] = 1;
        bytes.replace(4, 4, "SHAD");
        bytes += "void main() {}";
        Fakes::TemporaryFolder::Write(mFolder.File("s.glsl"), bytes);

        mPool = std::make_shared<Lumo::ThreadPool>(1);
        mManager = std::make_shared<Lumo::ResourceManager>(mPool, nullptr);
        mManager->Init(nlohmann::json{{"archivePaths", {mFolder.Path().string()}}});
        if (mManager->LoadResource("s.glsl") == nullptr) {
            throw std::runtime_error("the benchmark shader did not load");
        }
    }
    ~CachedShader() {
        mManager.reset();
        mPool.reset();
    }

    Lumo::ResourceManager& Manager() { return *mManager; }

private:
    Fakes::TemporaryFolder mFolder{"quenlow-bench"};
    std::shared_ptr<Lumo::ThreadPool> mPool;
    std::shared_ptr<Lumo::ResourceManager> mManager;
};

// A synchronous load of a cached resource: locked map look-ups only, no pool round trip.
void BM_CachedLoadResourceHit(benchmark::State& state) {
    CachedShader cached;
    for (auto _ : state) {
        auto resource = cached.Manager().LoadResource("s.glsl");
        benchmark::DoNotOptimize(resource);
    }
}
BENCHMARK(BM_CachedLoadResourceHit);

// The asynchronous form of the same hit: an already completed future. Goal: at most about twice the synchronous
// hit above, the same-run reference.
void BM_CachedLoadResourceAsyncHit(benchmark::State& state) {
    CachedShader cached;
    for (auto _ : state) {
        auto future = cached.Manager().LoadResourceAsync("s.glsl");
        benchmark::DoNotOptimize(future.get());
    }
}
BENCHMARK(BM_CachedLoadResourceAsyncHit);

} // namespace
