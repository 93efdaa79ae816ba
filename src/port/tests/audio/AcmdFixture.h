#pragma once

#include "fakes/AcmdList.h"
#include "fakes/ByteVectors.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "port/audio/acmd.h"
#include "port/devices/rom_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AcmdTesting {

using Fakes::AcmdList;
using Port::AudioHle::kBase;

// The interpreter with DMEM reached through load and save commands, the way the synthesizer reaches it.
class AcmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port::AudioHle::Reset();
        Port::RomImage::Reset();
        Env("PORT_AUDIO_HLE", std::nullopt);
        Env("PORT_TRACE_ACMD", std::nullopt);
    }
    void TearDown() override {
        Port::AudioHle::Reset();
        Port::RomImage::Reset();
    }

    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    // The command offset that reaches the absolute DMEM address.
    static uint32_t Offset(uint32_t absolute) { return (absolute - kBase) & 0xFFF; }

    static void PutBytes(uint32_t absolute, std::vector<uint8_t> bytes) {
        bytes.resize((bytes.size() + 7) & ~size_t{7}, 0);
        std::vector<uint64_t> aligned((bytes.size() + 7) / 8);
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
        AcmdList list;
        list.Load(Offset(absolute), static_cast<uint32_t>(bytes.size()), aligned.data(), ACMD_KIND_BYTES);
        list.Run();
    }
    static std::vector<uint8_t> Bytes(uint32_t absolute, size_t count) {
        std::vector<uint64_t> aligned((count + 7) / 8);
        AcmdList list;
        list.Save(Offset(absolute), static_cast<uint32_t>(count), aligned.data(), ACMD_KIND_BYTES);
        list.Run();
        std::vector<uint8_t> bytes(count);
        std::memcpy(bytes.data(), aligned.data(), count);
        return bytes;
    }
    static void PutSamples(uint32_t absolute, const std::vector<int16_t>& samples) {
        std::vector<uint8_t> bytes;
        for (const int16_t s : samples) {
            Fakes::AppendBe16(bytes, static_cast<uint16_t>(s));
        }
        PutBytes(absolute, bytes);
    }
    static std::vector<int16_t> Samples(uint32_t absolute, size_t count) {
        const std::vector<uint8_t> bytes = Bytes(absolute, count * 2);
        std::vector<int16_t> samples;
        for (size_t i = 0; i < count; i++) {
            samples.push_back(static_cast<int16_t>(Fakes::GetBe16(bytes, 2 * i)));
        }
        return samples;
    }

    // A ROM image holding the audio microcode's data block at `offset` with the given resampler table; the table's
    // first two entries are part of how the block is found.
    void LoadRomWithTable(size_t offset, const std::vector<int16_t>& table, size_t size = 0x2000) {
        std::vector<uint8_t> rom(size, 0xA5);
        Fakes::PutBe32(rom, offset + 16, 0x0000127C);
        for (size_t i = 0; i < table.size(); i++) {
            Fakes::PutBe16(rom, offset + 176 + 2 * i, static_cast<uint16_t>(table[i]));
        }
        LoadRomBytes(rom);
    }
    void LoadRomBytes(const std::vector<uint8_t>& rom) {
        const std::string path = mFolder.File("rom.qzb");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        ASSERT_TRUE(Port::LoadRom(path.c_str()));
    }

    // Phase 0 sums to 1.0 with the two marker entries (3129 and 26285); every other phase halves between two taps.
    static std::vector<int16_t> FlatTable() {
        std::vector<int16_t> table(256, 0);
        table[0] = 0x0C39;
        table[1] = 0x66AD;
        table[2] = 3354;
        for (int phase = 1; phase < 64; phase++) {
            table[phase * 4 + 1] = 16384;
            table[phase * 4 + 2] = 16384;
        }
        return table;
    }

    Fakes::TemporaryFolder mFolder;
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

} // namespace AcmdTesting
