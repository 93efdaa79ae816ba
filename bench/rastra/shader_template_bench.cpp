// Shardel expanding the shipped OpenGL shader templates for every combiner of the shipped warm-up list, as the
// backend does before it compiles a program. Goal: at least 1,000 programs (vertex and fragment text) a second, so
// that expanding the shipped list costs under a tenth of a second, small beside compiling it.
#include "rastra/backends/common/ShaderFeatures.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include "fakes/BuiltinResources.h"
#include "shipped_warmup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void BM_ExpandShippedOpenGLTemplates(benchmark::State& state) {
    const Fakes::BuiltinResources resources;
    Rastra::OpenGL::Reset();
    Rastra::SetOpenGLTemplateSource(resources.Manager());
    const auto keys = ShippedWarmupKeys(*resources.Manager());
    if (keys.empty()) {
        state.SkipWithError("the built-in archive holds no shader warm-up list");
        return;
    }
    std::vector<Rastra::CCFeatures> features(keys.size());
    for (size_t i = 0; i < keys.size(); i++) {
        gfx_cc_get_features(keys[i].first, keys[i].second, &features[i]);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        for (const Rastra::CCFeatures& f : features) {
            const std::string vs = Rastra::BuildVsShader(f, nullptr);
            const std::string fs = Rastra::BuildFsShaderText(f, false, true, nullptr);
            bytes += vs.size() + fs.size();
            benchmark::DoNotOptimize(vs.data());
            benchmark::DoNotOptimize(fs.data());
        }
    }
    Rastra::ReleaseOpenGLTemplateSource(resources.Manager());
    Rastra::OpenGL::Reset();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(features.size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["programs"] = static_cast<double>(features.size());
}
BENCHMARK(BM_ExpandShippedOpenGLTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
