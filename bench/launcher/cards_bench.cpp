#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/TobikCartArt.h"
#include "launcher_frames.h"
#include "lumo_box/Env.h"
#include "program/launcher/cart_art.h"
#include "program/launcher/diagnostics.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/player_card.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A 1 MiB cartridge image: the decoder's tables and a 7 x 7 picture where a real ROM has them, and the other banks
// full of varied bytes as code and data would be.
std::vector<uint8_t> CardsBenchRom() {
    Fakes::CartArtRom spec;
    spec.picture = Fakes::CartCompress(Fakes::CartTestShades(7, 7), 7, 7, 2);
    spec.romSize = 1 << 20;
    std::vector<uint8_t> rom = spec.Build();
    uint32_t seed = 12345;
    for (size_t i = 0x8000; i < rom.size(); ++i) {
        if (i >= spec.PictureOffset() && i < spec.PictureOffset() + spec.picture.size()) {
            continue;
        }
        seed = seed * 1664525u + 1013904223u;
        rom[i] = static_cast<uint8_t>(seed >> 24);
    }
    return rom;
}

// The bytes a decode reads: bank 0, which holds the tables it searches for and the bank rules it walks, and the
// compressed picture. The other banks are never touched.
int64_t CardsBenchBytesRead() {
    return static_cast<int64_t>(0x4000 + Fakes::CartCompress(Fakes::CartTestShades(7, 7), 7, 7, 2).size());
}

void BM_DecodeTobikCartArt(benchmark::State& state) {
    const std::vector<uint8_t> rom = CardsBenchRom();
    Port::TobikCartArt art;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::DecodeTobikCartArt(rom, art));
    }
    state.SetBytesProcessed(state.iterations() * CardsBenchBytesRead());
}
BENCHMARK(BM_DecodeTobikCartArt)->Unit(benchmark::kMicrosecond);

// The reference: the decoder's three table searches with memmem and one plain pass over bank 0 and the picture.
void BM_CartArtMemmemReference(benchmark::State& state) {
    const std::vector<uint8_t> rom = CardsBenchRom();
    const uint8_t records[] = {0x01, 0x2D, 0x31, 0x31, 0x2D, 0x41, 0x16, 0x03, 0x2D, 0x40, 0x55};
    const uint8_t index[] = {0x70, 0x73, 0x20, 0x23, 0x15, 0x64, 0x22, 0x50};
    const uint8_t palettes[] = {0x10, 0x16, 0x16, 0x16, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13};
    Fakes::CartArtRom spec;
    const size_t picture = spec.PictureOffset();
    const size_t pictureEnd = picture + static_cast<size_t>(CardsBenchBytesRead() - 0x4000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(memmem(rom.data(), rom.size(), records, sizeof records));
        benchmark::DoNotOptimize(memmem(rom.data(), rom.size(), index, sizeof index));
        benchmark::DoNotOptimize(memmem(rom.data(), rom.size(), palettes, sizeof palettes));
        benchmark::DoNotOptimize(std::count(rom.begin(), rom.begin() + 0x4000, uint8_t{0xFE}) +
                                 std::count(rom.begin() + static_cast<std::ptrdiff_t>(picture),
                                            rom.begin() + static_cast<std::ptrdiff_t>(pictureEnd), uint8_t{0xFE}));
    }
    state.SetBytesProcessed(state.iterations() * CardsBenchBytesRead());
}
BENCHMARK(BM_CartArtMemmemReference)->Unit(benchmark::kMicrosecond);

struct CardsBenchFiles {
    explicit CardsBenchFiles(const std::filesystem::path& folder) {
        const std::vector<uint8_t> rom = CardsBenchRom();
        std::vector<uint8_t> save(32768, 0);
        const uint8_t name[] = {0x80, 0x92, 0x87, 0x50};
        std::memcpy(save.data() + 0x2598, name, sizeof name);
        uint32_t sum = 0;
        for (size_t i = 0x2598; i < 0x3523; ++i) {
            sum += save[i];
        }
        save[0x3523] = static_cast<uint8_t>(~sum);
        for (int i = 0; i < 4; ++i) {
            roms[i] = (folder / ("cart" + std::to_string(i) + ".tobik")).string();
            saves[i] = (folder / ("cart" + std::to_string(i) + ".sav")).string();
            std::ofstream(roms[i], std::ios::binary)
                .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
            std::ofstream(saves[i], std::ios::binary)
                .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
        }
    }
    std::string roms[4];
    std::string saves[4];
};

// What a card asks every frame, its files unchanged: a cache hit after two file stamps.
void BM_InspectCart(benchmark::State& state) {
    Fakes::TemporaryFolder folder;
    const CardsBenchFiles files(folder.Path());
    Port::Launcher::ResetCartCachesForTesting();
    Port::Launcher::InspectCart(files.roms[0], files.saves[0]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::Launcher::InspectCart(files.roms[0], files.saves[0]));
    }
    Port::Launcher::ResetCartCachesForTesting();
}
BENCHMARK(BM_InspectCart)->Unit(benchmark::kMicrosecond);

void CardsBenchFrames(benchmark::State& state, bool cards) {
    Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
    setup.Start();
    Port::Launcher::LoadFonts();
    ImGui::GetIO().Fonts->Build();
    const CardsBenchFiles files(setup.Temp.Path());
    Port::Launcher::ResetCartCachesForTesting();
    Port::Launcher::State launcherState;
    launcherState.save = (setup.Temp.Path() / "saves" / "tarvel.sra").string();
    launcherState.renderer = 2;
    for (int i = 0; i < 4; ++i) {
        launcherState.tobik[static_cast<size_t>(i)] = {true, files.roms[i], files.saves[i]};
    }
    if (!cards) {
        Lumo::Env::Set("PORT_LAUNCHER_OPEN_SOUND", "1");
    }
    LauncherBench::TimeWindowFrames(state, setup, launcherState, setup.Temp.Path());
    Lumo::Env::Unset("PORT_LAUNCHER_OPEN_SOUND");
    setup.Gui->RemoveGuiWindow("Pellaroo Tarvel Launcher");
    Port::Launcher::ForgetFonts();
    Port::Launcher::ResetCartCachesForTesting();
}

// The main screen with four loaded cards, their pictures and saves cache hits.
void BM_LauncherFourCardsFrame(benchmark::State& state) {
    CardsBenchFrames(state, true);
}
BENCHMARK(BM_LauncherFourCardsFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reference: the same screen with the Sound panel in the cards' place.
void BM_LauncherFrameWithoutCards(benchmark::State& state) {
    CardsBenchFrames(state, false);
}
BENCHMARK(BM_LauncherFrameWithoutCards)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 16 KiB of the program's own log lines, with paths, game files and settings among them.
void BM_RedactDiagnosticLog(benchmark::State& state) {
    const char* messages[] = {"Frame took 41 ms (budget 33)",
                              "opened /home/alice/roms/tarvel.qzb",
                              "Loaded texture textures/launcher/qzx.png",
                              "audio delay=2 chosen",
                              "Controller 1 plugged in: Virtual Gamepad",
                              "saved saves/tarvel.sra (32768 bytes)"};
    std::string log;
    for (int i = 0; log.size() < 16384; ++i) {
        log += "[2026-12-15 08:00:0" + std::to_string(i % 10) +
               ".123] [src/port/engine/main_loop.cpp:" + std::to_string(100 + i) + "] [warning] " + messages[i % 6] +
               "\n";
    }
    log.resize(16384);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::RedactDiagnosticLog(log));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_RedactDiagnosticLog)->Unit(benchmark::kMicrosecond);

// A made cartridge whose compare chain runs through the image (fakes/TobikCartArt.h), 1 and 8 MiB: the search walks
// the chain once.
void BM_DecodeEndlessChainCartArt(benchmark::State& state) {
    const std::vector<uint8_t> rom = Fakes::EndlessChainCartridge(static_cast<size_t>(state.range(0)));
    Port::TobikCartArt art;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::DecodeTobikCartArt(rom, art));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom.size()));
}
BENCHMARK(BM_DecodeEndlessChainCartArt)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// The reference: one scan of the same image for a signature it does not hold.
void BM_EndlessChainMemmemReference(benchmark::State& state) {
    const std::vector<uint8_t> rom = Fakes::EndlessChainCartridge(static_cast<size_t>(state.range(0)));
    const uint8_t absent[] = {0x01, 0x2D, 0x31, 0x31, 0x2D, 0x41, 0x16, 0x03, 0x2D, 0x40, 0x56};
    for (auto _ : state) {
        benchmark::DoNotOptimize(memmem(rom.data(), rom.size(), absent, sizeof absent));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rom.size()));
}
BENCHMARK(BM_EndlessChainMemmemReference)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

double CardsBenchWallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The launcher's start with an 8 MiB made cartridge of the endless chain in every slot, its caches empty: the time is
// the first frame's, on the wall clock; "pictures" is the time from that frame's start until the four pictures are
// decoded on the worker.
void BM_LauncherFirstFrameWithHostileCards(benchmark::State& state) {
    Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
    setup.Start();
    Port::Launcher::LoadFonts();
    ImGui::GetIO().Fonts->Build();
    const std::vector<uint8_t> rom = Fakes::EndlessChainCartridge(8 << 20);
    Port::Launcher::State launcherState;
    launcherState.save = (setup.Temp.Path() / "saves" / "tarvel.sra").string();
    launcherState.renderer = 2;
    for (size_t i = 0; i < 4; ++i) {
        const std::string path = (setup.Temp.Path() / ("hostile" + std::to_string(i) + ".tobik")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        launcherState.tobik[i] = {true, path, ""};
    }
    LauncherBench::RunFlags flags;
    LauncherBench::AddWindow(setup, launcherState, setup.Temp.Path(), flags);
    double pictures = 0;
    for (auto _ : state) {
        Port::Launcher::ResetCartCachesForTesting();
        const double start = CardsBenchWallSeconds();
        setup.Gui->Frame();
        state.SetIterationTime(CardsBenchWallSeconds() - start);
        Port::Launcher::WaitForCartArtForTesting();
        pictures += CardsBenchWallSeconds() - start;
    }
    state.counters["pictures_ms"] = benchmark::Counter(pictures * 1000, benchmark::Counter::kAvgIterations);
    setup.Gui->RemoveGuiWindow("Pellaroo Tarvel Launcher");
    Port::Launcher::ForgetFonts();
    Port::Launcher::ResetCartCachesForTesting();
}
BENCHMARK(BM_LauncherFirstFrameWithHostileCards)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
