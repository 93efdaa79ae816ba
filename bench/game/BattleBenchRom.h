#pragma once

// What the battle benches run on: a synthetic cartridge image with boot microcode bytes for the display worker and
// a model archive of every model number (the battle's own ranges zero), and the battle's layouts in host form.

#include "fakes/ModelFragments.h"

#include "game/models/model_loader.h"
#include "game/scene/geo_node.h"
#include "port/devices/rom_image.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace BattleBench {

constexpr size_t kBattleBenchRomBytes = 0x580000;

// Boot microcode bytes for the display worker, a model archive of every model number; the battle's own ranges zero.
inline void BattleBenchLoadRom() {
    std::vector<uint8_t> rom(kBattleBenchRomBytes, 0);
    for (size_t i = 0; i < 0x2000; i++) {
        rom[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<std::vector<uint8_t>> models;
    for (int n = 1; n <= 153; n++) {
        ModelFragments::ModelSpec spec;
        spec.modelId = static_cast<uint16_t>(n);
        models.push_back(ModelFragments::MakeModel(spec).bytes);
    }
    const std::vector<uint8_t> archive = ModelFragments::MakeArchive(1, models);
    std::copy(archive.begin(), archive.end(), rom.begin() + MODEL_ARCHIVE_ROM);
    const auto path = std::filesystem::temp_directory_path() / "quenlow-battle-stage-bench.qzb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    Port::LoadRom(path.c_str());
    std::filesystem::remove(path);
}

// The battle's layouts: a container whose first child is the camera, model roots below it.
inline std::vector<uintptr_t> BattleBenchLayout(CameraNode* camera, uintptr_t firstRoot, int roots) {
    std::vector<uintptr_t> w = {0x09000000, 0x05000000, 0x07000000, reinterpret_cast<uintptr_t>(camera), 0x05000000};
    for (int i = 0; i < roots; i++) {
        w.push_back(0x0D000000 | (firstRoot + static_cast<uintptr_t>(i)));
    }
    w.insert(w.end(), {0x06000000, 0x06000000, 0x01000000});
    return w;
}

} // namespace BattleBench
