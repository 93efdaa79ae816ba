/*
 * Measures reads and writes on the two settings stores, each filled with 500 numbered entries. The
 * Config benchmarks read one key repeatedly, with and without a write before each read; the
 * ConsoleVariable ones read an integer and a string. Names are prepared before the loops, so
 * building them is not timed.
 */
#include <benchmark/benchmark.h>

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include <memory>
#include <string>

namespace {
constexpr int kKeys = 500;

// 500 keys in 50 blocks of 10, like a settled configuration file.
std::string KeyNumber(int i) {
    // Key 37 becomes "Block3.Group.Key7", and the key read by the benchmarks, 250, becomes
    // "Block25.Group.Key0".
    return "Block" + std::to_string(i / 10) + ".Group.Key" + std::to_string(i % 10);
}

std::shared_ptr<Lumo::Config> MakeConfig() {
    auto config = std::make_shared<Lumo::Config>("None", nullptr);
    for (int i = 0; i < kKeys; i++) {
        config->SetInt(KeyNumber(i), i);
    }
    return config;
}

void BM_ConfigGetIntOf500Keys(benchmark::State& state) {
    const auto config = MakeConfig();
    const std::string key = KeyNumber(kKeys / 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(config->GetInt(key, -1));
    }
}
BENCHMARK(BM_ConfigGetIntOf500Keys);

// A write makes the next read rebuild the nested form once.
void BM_ConfigSetThenGetIntOf500Keys(benchmark::State& state) {
    const auto config = MakeConfig();
    const std::string key = KeyNumber(kKeys / 2);
    int value = 0;
    for (auto _ : state) {
        // The rising value makes every write a real change: the first replaces the stored 250 with
        // 0, the next one 0 with 1.
        config->SetInt(key, value++);
        benchmark::DoNotOptimize(config->GetInt(key, -1));
    }
}
BENCHMARK(BM_ConfigSetThenGetIntOf500Keys);

std::unique_ptr<Lumo::ConsoleVariable> MakeStore() {
    auto store = std::make_unique<Lumo::ConsoleVariable>(nullptr);
    for (int i = 0; i < kKeys; i++) {
        // Each value equals its index, so reading "gPort.Setting250" finds 250 and not the default
        // -1.
        store->SetInteger(("gPort.Setting" + std::to_string(i)).c_str(), i);
    }
    store->SetString("gLauncher.RomPath", "/home/player/roms/pellaroo-tarvel.qzb");
    return store;
}

void BM_ConsoleVariableGetInteger(benchmark::State& state) {
    const auto store = MakeStore();
    const char* name = "gPort.Setting250";
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInteger(name, -1));
    }
}
BENCHMARK(BM_ConsoleVariableGetInteger);

void BM_ConsoleVariableGetString(benchmark::State& state) {
    const auto store = MakeStore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetString("gLauncher.RomPath", ""));
    }
}
BENCHMARK(BM_ConsoleVariableGetString);
} // namespace
