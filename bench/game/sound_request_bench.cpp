#include "fakes/SoundRom.h"

#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/composition/game_modules.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

// A cry block as large as its buffer allows: six effects whose streams are short runs of notes of varied pitch
// and length, so it compresses like game data rather than like one repeated byte.
std::vector<uint8_t> CryBlock(std::mt19937& rng) {
    std::vector<std::vector<uint8_t>> streams;
    for (int e = 0; e < 6; e++) {
        std::vector<uint8_t> s;
        for (int n = 0; n < 16; n++) {
            s.push_back(static_cast<uint8_t>(rng() % 12));
            s.push_back(static_cast<uint8_t>(1 + rng() % 24));
        }
        s.insert(s.end(), {0x00, 0xFF, 0xFF});
        streams.push_back(std::move(s));
    }
    return SoundTesting::FxBlockBytes(streams);
}

// The game with its sound data loaded from a synthetic ROM of 151 cries; host sound off.
void LoadSoundData() {
    Lumo::Env::Set("PORT_SOUND", "0");
    Port::ResetRuntime();
    Game::Reset();
    std::mt19937 rng(37);
    Fakes::SoundSet set;
    set.cries.clear();
    for (int s = 0; s < 151; s++) {
        set.cries.push_back(CryBlock(rng));
    }
    std::vector<uint8_t> rom;
    Fakes::SoundRomBuilder(rom).Build(set);
    const auto path = std::filesystem::temp_directory_path() / "quenlow-sound-bench.qzb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    Port::LoadRom(path.c_str());
    std::filesystem::remove(path);
    Audio_LoadSoundData();
}

// One cry request: the block read from the ROM, decompressed, relocated and started. Between requests the
// player's frame ends the cry so that its buffer and channel are free again.
void BM_CryRequest(benchmark::State& state) {
    LoadSoundData();
    u32 species = 1;
    int started = 0;
    for (auto _ : state) {
        const s32 handle = Audio_PlayCry(species, 0);
        benchmark::DoNotOptimize(handle);
        state.PauseTiming();
        started += handle != 0;
        func_8003798C(3, 0);
        func_800388BC(nullptr);
        species = species % 151 + 1;
        state.ResumeTiming();
    }
    state.counters["started"] = benchmark::Counter(started, benchmark::Counter::kAvgIterations);
    Port::ResetRuntime();
    Game::Reset();
    Lumo::Env::Unset("PORT_SOUND");
}
BENCHMARK(BM_CryRequest)->Unit(benchmark::kMicrosecond);

} // namespace
