// Speed of the launcher's checks. The setup check reads whole files on a click: with four 1 MiB cartridges and
// their 32 KiB saves beside a console save it should stay under 30 ms and within 3 times its reference of the same
// run: plain reads of the same files and the same three synced probe files, one in each folder written to. The ROM
// check runs every frame; a repeated check of an unchanged file is a cache hit that should stay under 20 µs.

#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "port/userfiles/protected_save.h"
#include "program/launcher/rom_choice.h"
#include "program/launcher/setup_check.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed;
    for (auto& byte : bytes) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// A 1 MiB cartridge (ROM size code 5, 32 KiB of battery RAM): program bytes around a valid header.
std::vector<uint8_t> Cartridge(uint32_t seed) {
    std::vector<uint8_t> rom = NoiseBytes(size_t{1} << 20, seed);
    const std::vector<uint8_t> header = Fakes::TobikCartridge("VORPLIN UZO", 3, 0, 5);
    std::copy(header.begin() + 0x134, header.begin() + 0x14E, rom.begin() + 0x134);
    return rom;
}

struct SetupFiles {
    Fakes::TemporaryFolder folder{"quenlow-bench-launcher"};
    std::string save;
    std::array<Port::LauncherSlot, 4> slots;
    std::vector<std::string> all;

    SetupFiles() {
        const auto put = [this](const std::string& name, const std::vector<uint8_t>& bytes) {
            const std::string path = folder.File(name);
            Fakes::TemporaryFolder::Write(path, std::string(bytes.begin(), bytes.end()));
            all.push_back(path);
            return path;
        };
        save = put("saves/tarvel.sra", Fakes::VariedSram(11));
        for (size_t i = 0; i < slots.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            slots[i] = {true, put("carts/cart" + n + ".gb", Cartridge(static_cast<uint32_t>(i + 1))),
                        put("carts/cart" + n + ".sav", NoiseBytes(32768, static_cast<uint32_t>(40 + i)))};
        }
    }
};

void BM_SetupCheckFourCartridges(benchmark::State& state) {
    const SetupFiles files;
    const fs::path app = files.folder.Path() / "app";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::CheckLauncherFiles(app, files.save, files.slots));
    }
}
BENCHMARK(BM_SetupCheckFourCartridges)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same files read whole and an empty file written, synced and removed in each folder the check
// probes (the settings', the saves' and the cartridges'), nothing checked.
void BM_PlainReadsAndProbesOfTheSetupFiles(benchmark::State& state) {
    const SetupFiles files;
    const std::array<fs::path, 3> folders = {files.folder.Path() / "app", fs::path(files.save).parent_path(),
                                             fs::path(files.slots[0].rom).parent_path()};
    fs::create_directories(folders[0]);
    std::vector<uint8_t> data;
    std::string error;
    for (auto _ : state) {
        for (const std::string& path : files.all) {
            benchmark::DoNotOptimize(Port::Launcher::ReadWithin(path, data, size_t{8} << 20));
        }
        for (const fs::path& folder : folders) {
            const fs::path probe = folder / ".bench-probe";
            if (!Port::WriteNew(probe, nullptr, 0, error) || !fs::remove(probe)) {
                state.SkipWithError("the probe file could not be written and removed");
                return;
            }
        }
    }
}
BENCHMARK(BM_PlainReadsAndProbesOfTheSetupFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckRomCacheHit(benchmark::State& state) {
    const Fakes::TemporaryFolder folder("quenlow-bench-rom-choice");
    std::vector<uint8_t> image = NoiseBytes(size_t{1} << 20, 5);
    image[0] = 0x80;
    image[1] = 0x37;
    const std::string title = "VORPLIN TARVEL";
    std::copy(title.begin(), title.end(), image.begin() + 0x20);
    image[0x3E] = 'J';
    const std::string path = folder.File("tarvel.qzb");
    Fakes::TemporaryFolder::Write(path, std::string(image.begin(), image.end()));
    Port::Launcher::CheckRom(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::Launcher::CheckRom(path));
    }
}
BENCHMARK(BM_CheckRomCacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
