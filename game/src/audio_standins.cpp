/*
 * Starts the audio manager on a fixed, static heap; the volume, fade, update and system sound
 * requests have no effect. Audio_LoadSoundData fills both configurations, and
 * AudioStandins_ResetModule puts the variables back to their starting values.
 */
#include "audio_standins.h"

#include "audio/libaudio.h"
#include "audio_manager.h"
#include "port/audio_out/audio_out.h"

#include <cstring>

u32 D_80075C30 = 0;
s32 D_800FD68C = 0;
s32 gAudioPortReady = 0;
SoundBank* D_800B418C = nullptr;
SoundBank* D_800B4190 = nullptr;
s32 D_80077534 = 0;
u8 D_8007754C = 0;
void* D_800B41A8 = nullptr;

namespace {

constexpr s32 kHeapBytes = 600000;
constexpr s32 kRequestedRate = 32000;

// The loader's heap and the configurations the player's start-up hands to the audio manager.
alignas(16) u8 sAudioPortHeap[kHeapBytes];
ALHeap D_800B41F8;
ALSynConfig sSynConfig;
amConfig sAmConfig;

} // namespace

extern "C" {

void Audio_LoadSoundData(void) {
    // The synthesizer gets the rate osAiSetFrequency returns, which can differ from the request,
    // so that times convert to samples correctly.
    const s32 rate = osAiSetFrequency(kRequestedRate);
    D_80075C30 = 0;
    std::memset(sAudioPortHeap, 0, sizeof sAudioPortHeap);
    // Starting the heap afresh invalidates every earlier allocation from it.
    alHeapInit(&D_800B41F8, sAudioPortHeap, kHeapBytes);
    sSynConfig = {};
    sSynConfig.maxVVoices = 45;
    sSynConfig.maxPVoices = 24;
    sSynConfig.maxUpdates = 256;
    sSynConfig.fxType = AL_FX_BIGROOM;
    sSynConfig.heap = &D_800B41F8;
    sSynConfig.outputRate = rate;
    sAmConfig = {static_cast<u32>(rate), 1, 1024};
    amCreateAudioMgr(&sSynConfig, &sAmConfig, 48, 1280, 60);
}

void Audio_SetChannelVolume(s32 /*groups*/, u32 /*level*/) {}

void Audio_FadeCategoriesAndStreamsWithDuration(s32 /*frames*/) {}

void Audio_UpdateBattleAudioFrame(void) {}

s32 Audio_PlaySystemSound(s32 /*id*/) {
    return 0;
}

// The heap's bytes are left alone, because Audio_LoadSoundData clears them before use.
void AudioStandins_ResetModule(void) {
    D_80075C30 = 0;
    D_800FD68C = 0;
    gAudioPortReady = 0;
    D_800B418C = nullptr;
    D_800B4190 = nullptr;
    D_80077534 = 0;
    D_8007754C = 0;
    D_800B41A8 = nullptr;
    D_800B41F8 = {};
    sSynConfig = {};
    sAmConfig = {};
}

} // extern "C"
