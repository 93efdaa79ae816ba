#ifndef GAME_AUDIO_ENGINE_SYNTHESIS_H
#define GAME_AUDIO_ENGINE_SYNTHESIS_H

/* The sequence engine's synthesis: one output buffer's worth of engine state becomes a list of audio commands
 * for a signal-processor program with a 4 KiB sample memory, with the reverb's ring buffer. The engine's own
 * lists are not interpreted by the system's audio task (its command set differs). */

#include "game/handheld/sequence/audio_engine_scripts.h"

/* Output buffers in command addresses: AUDIO_OUTPUT_ADDR_BASE plus the byte offset into aiBuffers. */
#define AUDIO_OUTPUT_ADDR_BASE 0x7F000000u

struct AudioCmd {
    u32 w0;
    u32 w1;
    bool operator==(const AudioCmd&) const = default;
};

/* The 32-bit address a command carries for engine memory (heap or output buffers); 0 for anything else. */
u32 AudioEngine_CommandAddress(const void* p);

void AudioSynth_Update(AudioCmd* cmdBuf, s32* cmdCount, s16* aiBuf, s32 aiBufLen);
void AudioSynth_SyncSampleStates(s32 updateIndex);
void AudioSynth_DisableSampleStates(s32 updateIndex, s32 voiceIndex);
AudioCmd* AudioSynth_DoOneAudioUpdate(s16* aiBuf, s32 aiBufLen, AudioCmd* cmd, s32 updateIndex);
AudioCmd* AudioSynth_ProcessSample(s32 noteIndex, NoteSampleState* noteSubEu, NoteSynthesisState* synthesisState,
                                   s16* aiBuf, s32 bufLen, AudioCmd* cmd, s32 updateIndex);
AudioCmd* AudioSynth_ProcessEnvelope(AudioCmd* cmd, NoteSampleState* noteSubEu, NoteSynthesisState* synthesisState,
                                     s32 aiBufLen, u16 inBuf);
AudioCmd* AudioSynth_FinalResample(AudioCmd* cmd, NoteSynthesisState* synthesisState, s32 size, u16 rate, u16 inDmem,
                                   s32 flags);
void AudioSynth_InitNextRingBuf(s32 chunkLen, s32 updateIndex, s32 reverbIndex);
AudioCmd* AudioSynth_LoadReverbSamples(AudioCmd* cmd, s32 bufLen, s32 reverbIndex, s32 updateIndex);
AudioCmd* AudioSynth_SaveReverbSamples(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex);
AudioCmd* AudioSynth_LoadRingBufferPart(AudioCmd* cmd, u32 dmem, u32 offset, u32 count, s32 reverbIndex);
AudioCmd* AudioSynth_SaveRingBufferPart(AudioCmd* cmd, u32 dmem, u32 offset, u32 count, s32 reverbIndex);
AudioCmd* AudioSynth_LoadRingBuffer1AtTemp(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex);
AudioCmd* AudioSynth_SaveRingBuffer1AtTemp(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex);

namespace AudioEngine {
/* One output buffer's work of the engine, which nothing in the system runs: the posted commands (a heap reset),
 * one reset step while a reset runs (posting the new settings index once it is done), the loads, the command list for
 * the current buffer into the list that taskToggle selects, and the sample DMA lifetimes. Returns the list's command
 * count. */
s32 RunOutputBuffer();
} // namespace AudioEngine

#endif
