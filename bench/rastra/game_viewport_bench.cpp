// Speed of the game viewport's layout, which runs twice per picture: the render size before the list and the
// picture's placement after it.

#include "rastra/gui/GameViewport.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GameViewportLayoutPerFrame(benchmark::State& state) {
    Rastra::GameViewportSettings settings;
    settings.Advanced = true;
    settings.PixelPerfect = state.range(0) != 0;
    float width = 1280.0f;
    for (auto _ : state) {
        // A window being resized: a new size every frame.
        width = width >= 1920.0f ? 1280.0f : width + 1.0f;
        const auto layout = Rastra::CalculateGameViewport({0.0f, 19.0f}, {width, 720.0f}, 1.0f, 1.0f, settings);
        const auto place = Rastra::PlaceGamePicture({width, 720.0f}, layout.width, layout.height, 1.0f, settings);
        benchmark::DoNotOptimize(place);
        benchmark::DoNotOptimize(Rastra::IntegerScaleFactor(layout.viewport, layout.width, layout.height, settings));
    }
}
BENCHMARK(BM_GameViewportLayoutPerFrame)->Arg(0)->Arg(1);

} // namespace
