#pragma once

#include "fakes/GameStorageFixture.h"
#include "fakes/SoundRom.h"

#include "AudioReset.h"
#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"

#include <cmath>
#include <vector>

namespace SoundTesting {

struct Rms {
    double left = 0.0;
    double right = 0.0;
};

// The game's sound data on a synthetic ROM, loaded as the audio thread loads it, with frames built by the audio
// manager and rendered by the port's interpreter; host sound stays off.
class SoundTest : public StorageTesting::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        Env("PORT_SOUND", "0");
        ResetAudioModules();
        // The pan and send gains of the game's data: a quarter-sine curve from full to silent.
        for (int i = 0; i < 128; i++) {
            gSynthesizer.D_80075D00[i] = static_cast<s16>(32767.0 * std::cos(i * 3.14159265 / 254.0));
        }
    }
    void TearDown() override {
        ResetAudioModules();
        StorageTest::TearDown();
    }

    // Callers stop at a fatal failure (ASSERT_NO_FATAL_FAILURE in a test body): a system block that lost its
    // relocated mark is swapped back on its next use, and the player would then read through its swapped offsets.
    void Load(const Fakes::SoundSet& set = {}) {
        Fakes::SoundRomBuilder(mRom).Build(set);
        LoadRom();
        Audio_LoadSoundData();
        if (gSoundData.D_800B41A0 != nullptr) {
            ASSERT_EQ(reinterpret_cast<const u8*>(gSoundData.D_800B41A0)[4] & 1, 1) << "the system block is marked";
        }
    }

    // One audio frame built, run and rendered; returns its stereo samples.
    std::vector<s16> Frame() {
        OSTask task{};
        __amHandleFrame(&task);
        Port_RunAudioTask(task.t.data_ptr, task.t.data_size);
        return {gAudioManager.lastInfo->data, gAudioManager.lastInfo->data + 2 * gAudioManager.lastInfo->frameSamples};
    }

    // RMS of each channel over `frames` frames.
    Rms Render(int frames) {
        double left = 0.0;
        double right = 0.0;
        size_t n = 0;
        for (int f = 0; f < frames; f++) {
            const std::vector<s16> samples = Frame();
            for (size_t i = 0; i + 1 < samples.size(); i += 2) {
                left += static_cast<double>(samples[i]) * samples[i];
                right += static_cast<double>(samples[i + 1]) * samples[i + 1];
                n++;
            }
        }
        return n == 0 ? Rms{} : Rms{std::sqrt(left / n), std::sqrt(right / n)};
    }

    // The channels of the player that carry handle.
    static std::vector<channel_t*> Channels(s32 handle) {
        std::vector<channel_t*> out;
        for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
            if (gPlayer.D_800B3640[i].handle == handle && handle != 0) {
                out.push_back(&gPlayer.D_800B3640[i]);
            }
        }
        return out;
    }
};

} // namespace SoundTesting
