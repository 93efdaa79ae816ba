/*
 * Measures the byte rate of two CRC-64 functions over 1 MiB and the cost of matching a path of 40
 * bytes against two glob patterns. Both checksum runs hash the same generated text: one call gets
 * only a pointer and so depends on the terminating NUL, the other gets the length too. The text is
 * built before the timed loop starts.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "lumo/utils/Crc64.h"
#include "lumo/utils/Glob.h"

namespace {
constexpr size_t kMiB = 1024 * 1024;

std::string MakeText(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; i++) {
        // Printable and never NUL, so the path hash walks the whole buffer.
        text[i] = static_cast<char>('a' + (i * 7) % 26);
    }
    return text;
}

void BM_PathHash1MiB(benchmark::State& state) {
    const std::string text = MakeText(kMiB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRC64(text.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMiB));
}
BENCHMARK(BM_PathHash1MiB);

void BM_BufferCrc1MiB(benchmark::State& state) {
    const std::string text = MakeText(kMiB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc64(text.data(), static_cast<uint32_t>(text.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMiB));
}
BENCHMARK(BM_BufferCrc1MiB);

void BM_GlobMatch40BytePath(benchmark::State& state) {
    const char* path = "textures/creatures/icons/vorplin_012.png";
    static_assert(sizeof("textures/creatures/icons/vorplin_012.png") - 1 == 40);
    // Arg 0 picks the pattern with a digit class, where the last star must leave the 2 of
    // vorplin_012 for [0-9].
    const char* pattern = static_cast<int>(state.range(0)) == 0 ? "textures/*/icons/*[0-9].png" : "*icons*.png";
    for (auto _ : state) {
        benchmark::DoNotOptimize(glob_match(pattern, path));
    }
}
BENCHMARK(BM_GlobMatch40BytePath)->Arg(0)->Arg(1);
} // namespace
