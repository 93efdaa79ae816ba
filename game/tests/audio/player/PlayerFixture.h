#pragma once

#include "../AudioReset.h"
#include "fakes/MicrocodeData.h"
#include "fakes/SoundData.h"
#include "fakes/TemporaryFolder.h"
#include "game/audio/audio_port.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player_control.h"
#include "port/devices/rom_image.h"
#include "port/lift/frist_lift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace PlayerTesting {

using namespace SoundTesting;

struct Levels {
    double left = 0;
    double right = 0;
};

// A ROM holding only the audio microcode's data block, whose resampler table passes a constant level unchanged at
// every phase.
inline std::vector<u8> RomWithResampler() {
    std::vector<u8> rom(0x1000, 0);
    Fakes::PutMicrocodeData(rom, 0x400);
    return rom;
}

inline Levels Rms(const std::vector<s16>& stereo) {
    double l = 0;
    double r = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; i++) {
        l += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
        r += static_cast<double>(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    return frames == 0 ? Levels{} : Levels{std::sqrt(l / frames), std::sqrt(r / frames)};
}

// The player started as the game starts it, with the tests' handler table registered with the lifting, a
// sound bank of three levels and an effect block of numbered sounds. Frames run through the synthesizer and the
// command-list interpreter; Step() runs only the player's frame.
class PlayerTest : public ::testing::Test {
protected:
    static constexpr s32 kChannels = 24;
    static constexpr s32 kFrameSamples = 552;

    void SetUp() override {
        ResetAudioModules();
        AudioPort_ResetModule();
        mLift.Install();
        FillPlayerTables();
        const auto rom = RomWithResampler();
        const std::string path = mFolder.File("rom.qzb");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        ASSERT_TRUE(Port::LoadRom(path.c_str()));
    }

    void TearDown() override {
        Player_ResetModule();
        ResetAudioModules();
        AudioPort_ResetModule();
        Port::Lift::Reset();
        Port::RomImage::Reset();
        std::fill(std::begin(gSynthesizer.D_80075D00), std::end(gSynthesizer.D_80075D00), s16{0});
    }

    // Starts the player with the handler table filled and numbered sounds from `numbered`.
    void Start(const std::vector<std::vector<u8>>& numbered = {{0x00, 0x7F, 0x80}}, int waveFrames = 4000) {
        PlayerLift::FillCommandTable();
        mBank.Assign(BankBytes({8192, 12288, -8192}, waveFrames));
        Audio_RelocateSoundBankInPlace(Bank());
        mSystem.Assign(FxBlockBytes(numbered));
        auto* block = reinterpret_cast<AudioFxBlock*>(mSystem.Data());
        Block_RelocateSelf(block);
        std::vector<s32> priorities(numbered.size(), 0);
        for (size_t i = 0; i < numbered.size(); i++) {
            priorities[i] = 40 + static_cast<s32>(i);
        }
        mHeapUsed = mStartup.Start(kChannels, Bank(), block, std::move(priorities));
        mList.assign(4096, Acmd{});
    }

    SoundBank* Bank() { return reinterpret_cast<SoundBank*>(mBank.Data()); }

    // A block of sounds of its own, on the player's bank.
    AudioFxBlock* MakeBlock(Blob& storage, const std::vector<std::vector<u8>>& streams) {
        storage.Assign(FxBlockBytes(streams));
        return reinterpret_cast<AudioFxBlock*>(storage.Data());
    }

    song_t* MakeSong(Blob& storage, const std::vector<SongChannel>& channels,
                     const std::vector<std::vector<u8>>& envelopes = {},
                     const std::vector<std::vector<u8>>& drumMaps = {}) {
        storage.Assign(SongBytes(channels, envelopes, drumMaps));
        return reinterpret_cast<song_t*>(storage.Data());
    }

    // One output frame through the synthesizer and the interpreter.
    std::vector<s16> Render() {
        std::vector<s16> out(2 * kFrameSamples, 0);
        s32 count = 0;
        n_alAudioFrame(mList.data(), &count, out.data(), kFrameSamples);
        Port_RunAudioTask(mList.data(), static_cast<u32>(count) * sizeof(Acmd));
        return out;
    }

    Levels RenderLevels(int frames = 1) {
        std::vector<s16> all;
        for (int i = 0; i < frames; i++) {
            const auto out = Render();
            all.insert(all.end(), out.begin(), out.end());
        }
        return Rms(all);
    }

    // The player's frame alone, as the synthesizer calls it.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            func_800388BC(&gPlayer.D_800B3610);
        }
    }

    channel_t& Channel(int i) { return gPlayer.D_800B3640[i]; }

    int ChannelsOf(s32 handle) { return Audio_QueueSetMonoOutputCommand(handle); }

    int VoicesInPhase(u8 phase) {
        return static_cast<int>(std::count_if(std::begin(gPlayer.D_800B3670), std::end(gPlayer.D_800B3670),
                                              [phase](const audio_voice_t& v) { return v.env_phase == phase; }));
    }

    Fakes::TemporaryFolder mFolder;
    PlayerLift mLift;
    Blob mBank;
    Blob mSystem;
    PlayerStartup mStartup;
    s32 mHeapUsed = 0;
    std::vector<Acmd> mList;
};

} // namespace PlayerTesting
