#include "fragments/audio_and_tobik_emulator/audio_engine_output.h"

#include "port/audio_out/audio_out.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstring>

AudioEngineOutput gAudioEngineOutput;

namespace {

struct OutputSpec {
    u32 frequency = 0;
    u8 frameMultiplier = 1;
};

OutputSpec sSpec;

// The output part of the engine's heap init: the rate, and buffer sizes of a refresh's worth of frames rounded
// to 16, with 16 frames of slack either way.
void ApplySpec(AudioEngineOutput& out) {
    out.sampleRate = static_cast<u16>(sSpec.frequency);
    out.outputRate = static_cast<u16>(osAiSetFrequency(out.sampleRate));
    const s32 frames = static_cast<s16>((out.sampleRate / out.refreshRate + 15) & ~15);
    const s32 multiplier = sSpec.frameMultiplier;
    out.frameMultiplier = static_cast<s16>(multiplier);
    out.frameSampleTarget = static_cast<s16>(frames * multiplier);
    // The buffers hold AUDIO_AI_BUFFER_FRAMES; a spec asking for more is held to that.
    const s32 largest = (frames + 16) * multiplier - (multiplier >= 2 ? 16 : 0);
    out.aiBufferMaxLen = static_cast<s16>(std::clamp(largest, 0, AUDIO_AI_BUFFER_FRAMES));
    out.aiBufferMinLen = static_cast<s16>(std::clamp((frames - 16) * multiplier, 0, s32{out.aiBufferMaxLen}));
    for (s16& samples : out.aiBufferSamples) {
        samples = out.aiBufferMaxLen;
    }
    std::memset(out.aiBuffers, 0, sizeof(out.aiBuffers));
}

} // namespace

namespace AudioEngine {

void ResetOutput() {
    gAudioEngineOutput = AudioEngineOutput{};
    sSpec = OutputSpec{};
}

} // namespace AudioEngine

extern "C" {

void AudioLoad_SetOutputSpec(u32 frequency, u8 frameMultiplier) {
    sSpec.frequency = std::min<u32>(frequency, 0xFFFF);
    sSpec.frameMultiplier = frameMultiplier == 0 ? 1 : frameMultiplier;
}

void AudioLoad_Init(void) {
    AudioEngineOutput& out = gAudioEngineOutput;
    out = AudioEngineOutput{};
    out.refreshRate = 60;
    port_osCreateMesgQueue(&out.frameQueue, &out.frameQueueSlot, 1);
    for (s16& samples : out.aiBufferSamples) {
        samples = 160;
    }
    ApplySpec(out);
}

void AudioThread_PreNMIInternal(void) {
    gAudioEngineOutput.haltCounter = 1;
}

} // extern "C"
