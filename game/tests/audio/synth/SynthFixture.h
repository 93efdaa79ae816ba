#pragma once

#include "audio/libaudio.h"
#include "fakes/GuardedBytes.h"
#include "game/audio/audio_manager.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace SynthTesting {

// A codebook of one predictor whose coefficients are all 0: each sample is its residual alone.
struct FlatBook {
    s32 order = 2;
    s32 npredictors = 1;
    s16 book[16] = {};
};

// An ADPCM wave of `frames` frames whose samples all equal `value` (a multiple of 4096 from -32768 to 28672).
// A guarded wave ends where an inaccessible page begins, so that reading past its end faults.
struct DcWave {
    DcWave(int frames, int value, bool guarded = false) {
        const int residual = value / 4096;
        const auto nibble = static_cast<u8>(residual & 0xF);
        u8* data = nullptr;
        if (guarded) {
            guard = std::make_unique<Fakes::GuardedBytes>(static_cast<size_t>(frames) * 9);
            data = guard->data();
        } else {
            bytes.resize(static_cast<size_t>(frames) * 9 + 16, 0);
            data = bytes.data();
        }
        for (int f = 0; f < frames; f++) {
            data[9 * f] = 0xC0; // shift 0, predictor 0
            for (int b = 1; b < 9; b++) {
                data[9 * f + b] = static_cast<u8>(nibble << 4 | nibble);
            }
        }
        table.base = data;
        table.len = frames * 9;
        table.type = AL_ADPCM_WAVE;
        table.flags = 1;
        table.waveInfo.adpcmWave.loop = nullptr;
        table.waveInfo.adpcmWave.book = reinterpret_cast<ALADPCMBook*>(&book);
    }
    DcWave(const DcWave&) = delete;
    DcWave& operator=(const DcWave&) = delete;

    std::vector<u8> bytes;
    std::unique_ptr<Fakes::GuardedBytes> guard;
    FlatBook book;
    ALWaveTable table{};
};

// The synthesizer with one client whose handler runs a script once per call, and the port's interpreter turning
// each frame's list into samples.
class SynthTest : public ::testing::Test {
protected:
    static constexpr s32 kRate = 32000;
    // The handler asks to run again after this many samples (one 552-sample frame).
    static inline s32 sNextCall = 552;

    void SetUp() override {
        NAudio_ResetModule();
        AudioManager_ResetModule();
        TobikAudioRender_ResetModule();
        Port::AudioHle::Reset();
        for (s16& gain : gSynthesizer.D_80075D00) {
            gain = 0x4000;
        }
        sScript = nullptr;
        sCalls = 0;
        sNextCall = 552;
    }

    void TearDown() override {
        NAudio_ResetModule();
        AudioManager_ResetModule();
        TobikAudioRender_ResetModule();
        Port::AudioHle::Reset();
    }

    void Open(s32 voices, s32 updates = 64, u8 fxType = AL_FX_NONE, s32* params = nullptr, size_t heapBytes = 1 << 18) {
        mHeapBytes.assign(heapBytes + 16, 0);
        alHeapInit(&mHeap, mHeapBytes.data(), static_cast<s32>(heapBytes));
        mConfig = {};
        mConfig.maxVVoices = voices;
        mConfig.maxPVoices = voices;
        mConfig.maxUpdates = updates;
        mConfig.fxType = fxType;
        mConfig.params = params;
        mConfig.heap = &mHeap;
        mConfig.outputRate = kRate;
        n_alInit(&mGlobals, &mConfig);
        mPlayer = {};
        mPlayer.handler = &Handler;
        n_alSynAddPlayer(&mPlayer);
    }

    // One frame of `samples` stereo samples: the list written and run; returns the samples.
    std::vector<s16> Frame(s32 samples = 552) {
        std::vector<s16> out(2 * static_cast<size_t>(samples), 0x5555);
        s32 count = 0;
        mLastEnd = n_alAudioFrame(mList.data(), &count, out.data(), samples);
        mLastCount = count;
        Port_RunAudioTask(mList.data(), static_cast<u32>(count) * sizeof(Acmd));
        return out;
    }

    static s32 Handler(void*) {
        if (sScript) {
            sScript(sCalls);
        }
        sCalls++;
        return static_cast<s32>(static_cast<int64_t>(sNextCall) * 1000000 / kRate);
    }

    static inline std::function<void(int)> sScript;
    static inline int sCalls = 0;

    std::vector<u8> mHeapBytes;
    ALHeap mHeap{};
    ALSynConfig mConfig{};
    N_ALGlobals mGlobals{};
    ALPlayer mPlayer{};
    std::vector<Acmd> mList = std::vector<Acmd>(4096);
    Acmd* mLastEnd = nullptr;
    s32 mLastCount = 0;
};

inline ALVoiceConfig VoiceConfig(s16 priority, u8 unity = 1) {
    ALVoiceConfig config{};
    config.priority = priority;
    config.fxBus = 0;
    config.unityPitch = unity;
    return config;
}

} // namespace SynthTesting
