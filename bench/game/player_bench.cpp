#include "fakes/SoundData.h"

#include "game/audio/audio_manager.h"
#include "game/audio/audio_port.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace SoundTesting;

constexpr s32 kChannels = 24;
constexpr s32 kFrameSamples = 552;

// A music channel as a composer writes one: an endless loop of notes of several lengths and pitches, with
// vibrato on some, a trill on others and a glide between two of them.
std::vector<u8> MusicStream(int channel) {
    std::vector<u8> s = {kEnvelope, 1, 0, 3, 110, 20, 70, 12, kReverb, 20, kPan, static_cast<u8>(channel * 10)};
    if (channel % 3 == 0) {
        s.insert(s.end(), {kVibrato, 4, 6, 20});
    }
    if (channel % 5 == 1) {
        s.insert(s.end(), {kTrill, 1, 2, 2});
    }
    s.insert(s.end(), {kLoop, 0});
    const u8 notes[] = {0, 2, 4, 5, 7, 9, 11, 12, 0x60, 7};
    for (int i = 0; i < 10; i++) {
        s.push_back(notes[(i + channel) % 10]);
        s.push_back(static_cast<u8>(6 + 3 * ((i + channel) % 4)));
        if (i == 4 && channel % 4 == 2) {
            s.insert(s.end(), {kGlide, 6});
        }
    }
    s.push_back(kLoopEnd);
    return s;
}

// A volume stream that swells and falls, looped by the music stream's own loop.
std::vector<u8> VolumeStream() {
    std::vector<u8> s;
    for (int i = 0; i < 64; i++) {
        s.push_back(static_cast<u8>(0x80 | (60 + (i < 32 ? i : 63 - i))));
        s.push_back(2);
    }
    return s;
}

// An effect: a pan sweep over repeated short notes.
std::vector<u8> EffectStream(int n) {
    return {kPanSweep, static_cast<u8>(8 + n), kRandomVolume, 30, 90, kLoop, 0, 0, 3, 0x60, 1, 2, 4, kLoopEnd};
}

class PlayerBench {
public:
    PlayerBench() {
        ResetAll();
        mLift.Install();
        PlayerLift::FillCommandTable();
        FillPlayerTables();
        mBank.Assign(BankBytes({8192, 12288, -8192, 4096}, 800));
        Audio_RelocateSoundBankInPlace(Bank());
        std::vector<std::vector<u8>> effects;
        for (int i = 0; i < 8; i++) {
            effects.push_back(EffectStream(i));
        }
        mEffects.Assign(FxBlockBytes(effects));
        auto* block = reinterpret_cast<AudioFxBlock*>(mEffects.Data());
        Block_RelocateSelf(block);
        mStartup.Start(kChannels, Bank(), block, std::vector<s32>(effects.size(), 10));
        std::vector<SongChannel> channels;
        for (int c = 0; c < 16; c++) {
            channels.push_back({MusicStream(c), c % 2 == 0 ? VolumeStream() : std::vector<u8>{}, {}});
        }
        mSong.Assign(SongBytes(channels));
        func_80037508(reinterpret_cast<song_t*>(mSong.Data()));
        for (int i = 0; i < 8; i++) {
            func_800376E8(i);
        }
        sSelf = this;
        gPlayer.D_800B3610.handler = &TimedFrame;
        mList.assign(4096, Acmd{});
        mOut.assign(2 * kFrameSamples, 0);
    }
    ~PlayerBench() { ResetAll(); }

    // One synthesizer frame; returns the seconds one call of the player's frame took inside it, on average.
    double Frame() {
        mPlayerSeconds = 0;
        mCalls = 0;
        s32 count = 0;
        n_alAudioFrame(mList.data(), &count, mOut.data(), kFrameSamples);
        return mCalls > 0 ? mPlayerSeconds / mCalls : 0.0;
    }

    int Running() const { return Audio_IsSoundPlaying(3); }

private:
    static s32 TimedFrame(void* client) {
        const auto start = std::chrono::steady_clock::now();
        const s32 next = func_800388BC(client);
        sSelf->mPlayerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        sSelf->mCalls++;
        return next;
    }

    static void ResetAll() {
        Player_ResetModule();
        AudioManager_ResetModule();
        NAudio_ResetModule();
        SoundData::Reset();
        AudioPort_ResetModule();
        Port::Lift::Reset();
    }

    SoundBank* Bank() { return reinterpret_cast<SoundBank*>(mBank.Data()); }

    static inline PlayerBench* sSelf = nullptr;
    PlayerLift mLift;
    Blob mBank;
    Blob mEffects;
    Blob mSong;
    PlayerStartup mStartup;
    std::vector<Acmd> mList;
    std::vector<s16> mOut;
    double mPlayerSeconds = 0;
    int mCalls = 0;
};

// The player's frame alone (the synthesizer's own work around it is not counted), with 16 music channels and 8
// effects running: notes, envelopes, vibrato, trills, glides, volume streams and pan sweeps.
void BM_PlayerFrame24Channels(benchmark::State& state) {
    PlayerBench bench;
    for (int i = 0; i < 30; i++) {
        bench.Frame();
    }
    if (bench.Running() != kChannels) {
        state.SkipWithError("not every channel is running");
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(bench.Frame());
    }
    state.counters["running"] = bench.Running();
}
BENCHMARK(BM_PlayerFrame24Channels)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
