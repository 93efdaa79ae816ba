// The handheld player's full copy of a 1 MiB cartridge through the cartridge I/O thread, with the link's transfer
// pacing off: identify, the probe signature, 32 KiB of battery RAM and 1 MiB of ROM in 8 KiB pieces. Goal under
// 50 ms; the same run's reference reads the same two files in the same 8 KiB pieces with plain file reads.

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_player_launch.h"

#include "fakes/LiftedBytes.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void WritePlayerBenchFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes bench.rom, a 1 MiB MBC3 cartridge with varied bytes, and bench.sav, its 32 KiB of battery RAM; returns the
// ROM.
Bytes WritePlayerBenchCartridge(const Fakes::TemporaryFolder& folder) {
    Bytes rom = Fakes::TobikCartridge("BENCHGAME", 3, 0, 5);
    rom[0x147] = 0x13;
    for (size_t i = 0x150; i < rom.size(); ++i) {
        rom[i] = static_cast<uint8_t>(i * 131 + (i >> 11));
    }
    Bytes save(DOVEL_RAM_BYTES);
    for (size_t i = 0; i < save.size(); ++i) {
        save[i] = static_cast<uint8_t>(i * 7);
    }
    WritePlayerBenchFile(folder.File("bench.rom"), rom);
    WritePlayerBenchFile(folder.File("bench.sav"), save);
    return rom;
}

// Runs body as the emulator thread (id 8, priority 15), below the I/O thread as in the player.
void RunAsEmulatorThread(const std::function<void()>& body) {
    struct Run {
        OSThread thread{};
        const std::function<void()>* body;
        std::atomic<bool> done{false};
    } run;
    run.body = &body;
    osCreateThread(
        &run.thread, TOBIK_EMU_THREAD_ID,
        [](void* arg) -> void* {
            auto* r = static_cast<Run*>(arg);
            (*r->body)();
            r->done = true;
            return nullptr;
        },
        &run, nullptr, TOBIK_EMU_THREAD_PRI);
    osStartThread(&run.thread);
    while (!run.done.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_TobikPlayerFullCopy1MiB(benchmark::State& state) {
    Fakes::TemporaryFolder folder("quenlow-tobik-player-load");
    const Bytes rom = WritePlayerBenchCartridge(folder);
    Fakes::ScopedEnv timing("PORT_DOVK_TIMING", "0");
    Fakes::ScopedEnv cart("PORT_TOBIK_ROM", folder.File("bench.rom"));
    Fakes::ScopedEnv cartSave("PORT_TOBIK_SAVE", folder.File("bench.sav"));
    Fakes::LiftedBytes lifted;
    Bytes known(4 * TOBIK_KNOWN_CART_BYTES, 0);
    std::copy(rom.begin() + 0x134, rom.begin() + 0x14C, known.begin() + 3 * TOBIK_KNOWN_CART_BYTES);
    lifted.Add(TOBIK_KNOWN_CARTS_ADDR, known);
    lifted.Install();
    Port::Input::Reset();
    Port::Input::InstallHooks();
    Port::Dovel::Reset();
    std::vector<u8> arena(TOBIK_CART_ARENA_BYTES);
    std::vector<u16> image(320 * 240);
    RunAsEmulatorThread([&] {
        Dovel_StartIoThread(TOBIK_IO_THREAD_ID, TOBIK_IO_THREAD_PRI, nullptr);
        for (auto _ : state) {
            s32 exitCode = -1;
            const s32 result = TobikEmu_LoadCartridge(image.data(), arena.data(), static_cast<u32>(arena.size()), 0,
                                                      nullptr, nullptr, &exitCode);
            if (result != 0 || std::memcmp(gTobikEmu.rom, rom.data(), rom.size()) != 0) {
                state.SkipWithError("the cartridge did not load whole");
                break;
            }
        }
        Dovel_StopIoThread(1);
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rom.size()));
    gTobikEmu = TobikEmuState{};
    Port::Dovel::Reset();
    Port::Input::Reset();
}
BENCHMARK(BM_TobikPlayerFullCopy1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run's reference: the battery RAM and the ROM read from the same files in 8 KiB pieces.
void BM_TobikPlayerPlainFileReads(benchmark::State& state) {
    Fakes::TemporaryFolder folder("quenlow-tobik-player-reads");
    const Bytes rom = WritePlayerBenchCartridge(folder);
    Bytes to(rom.size());
    Bytes ram(DOVEL_RAM_BYTES);
    const auto readInPieces = [](const std::string& path, Bytes& into) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t got = 0;
        if (file != nullptr) {
            for (size_t n = 1; n != 0 && got < into.size(); got += n) {
                n = std::fread(into.data() + got, 1, std::min<size_t>(8192, into.size() - got), file);
            }
            std::fclose(file);
        }
        return got == into.size();
    };
    for (auto _ : state) {
        if (!readInPieces(folder.File("bench.sav"), ram) || !readInPieces(folder.File("bench.rom"), to)) {
            state.SkipWithError("the files did not read whole");
            break;
        }
        benchmark::DoNotOptimize(to.data());
    }
    if (to != rom) {
        state.SkipWithError("the ROM did not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rom.size()));
}
BENCHMARK(BM_TobikPlayerPlainFileReads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
