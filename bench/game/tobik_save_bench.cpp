// Loading a cartridge save for a box screen, with the link's transfer pacing off: probe, the main data already
// loaded by the scan, both box banks (11,072 bytes) read, the accessory powered off again. Goal under 5 ms.

#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/runtime/memory/memory_main.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/TobikSaves.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void WriteSaveBenchFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_TobikSaveLoadPort(benchmark::State& state) {
    namespace Saves = Fakes::TobikSaves;
    Fakes::TemporaryFolder folder("quenlow-tobik-load");
    Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 3);
    rom[0x147] = 0x13;
    WriteSaveBenchFile(folder.File("uzo.rom"), rom);
    // A full save: six in the party, thirty in each of the eight boxes.
    std::vector<Saves::Creature> party(6);
    std::vector<std::vector<Saves::Creature>> boxes(8, std::vector<Saves::Creature>(30));
    WriteSaveBenchFile(folder.File("uzo.sav"), Saves::MakeSave(Saves::kJapanese, {0x80}, party, boxes, 0, true));
    Fakes::ScopedEnv timing("PORT_DOVK_TIMING", "0");
    Fakes::ScopedEnv cart("PORT_TOBIK_ROM", folder.File("uzo.rom"));
    Fakes::ScopedEnv save("PORT_TOBIK_SAVE", std::nullopt);
    std::vector<uint8_t> area(1 << 20);
    Port::Input::Reset();
    Port::Dovel::Reset();
    BrelAccess::Reset();
    TobikSavePorts::Reset();
    MainPool_Init(area.data(), area.data() + area.size());
    for (auto _ : state) {
        state.PauseTiming();
        TobikSave_ScanAllPorts();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TobikSave_LoadPort(0));
    }
    TobikSavePorts::Reset();
    BrelAccess::Reset();
    Port::Dovel::Reset();
    Port::Input::Reset();
}
BENCHMARK(BM_TobikSaveLoadPort)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
