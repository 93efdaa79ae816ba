#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fakes/TemporaryFolder.h"
#include "lumo/log/Logger.h"

namespace {

// What a filtered-out call costs at the run-time level warning: most of the program's log calls are these.
void BM_DiscardedInfoLogCall(benchmark::State& state) {
    const Fakes::TemporaryFolder dir("quenlow-log-bench");
    auto logger = std::make_unique<Lumo::Logger>("QuenlowBench", dir.File("quenlow.log"));
    logger->Init(nlohmann::json::object());
    int value = 0;
    for (auto _ : state) {
        SPDLOG_INFO("frame {} done in {} ms", value, 16.6);
        benchmark::DoNotOptimize(++value);
    }
    logger.reset();
}
BENCHMARK(BM_DiscardedInfoLogCall);

} // namespace
