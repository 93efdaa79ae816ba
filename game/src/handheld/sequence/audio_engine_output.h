#ifndef GAME_AUDIO_ENGINE_OUTPUT_H
#define GAME_AUDIO_ENGINE_OUTPUT_H

/* The output side of the handheld player's sequence audio engine: its three output buffers, the frame counter
 * and frame queue, the task parity, the random value its sequence player reads, the halt counter of a console
 * reset and the buffer sizes that follow from the output rate. The rest of the engine is in audio_engine.h. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#define AUDIO_AI_BUFFER_FRAMES 1008 /* stereo frames of one output buffer (4032 bytes) */

typedef struct AudioEngineOutput {
    s16 aiBuffers[3][AUDIO_AI_BUFFER_FRAMES * 2];
    s16 aiBufferSamples[3];
    s32 aiBufferIndex;
    s32 frameCounter;
    s32 taskToggle;
    u32 randomValue;
    s32 haltCounter; /* 0 running; from 1 after a console reset, output stops above 15, rendering above 16 */
    u16 sampleRate;
    u16 outputRate;
    s16 frameMultiplier;
    s16 frameSampleTarget;
    s16 aiBufferMaxLen;
    s16 aiBufferMinLen;
    s32 refreshRate;
    OSMesgQueue frameQueue;
    OSMesg frameQueueSlot;
#ifdef __cplusplus
    bool operator==(const AudioEngineOutput&) const = default;
#endif
} AudioEngineOutput;

extern AudioEngineOutput gAudioEngineOutput;

#ifdef __cplusplus
extern "C" {
#endif

/* Without the overlay's data (AudioLoad_SetEngineData): the rate and frame multiplier of the engine's built-in
 * settings set, used by the next start. */
void AudioLoad_SetOutputSpec(u32 frequency, u8 frameMultiplier);
/* Starts the engine: zeroed state and heap, queues, pools, the heap init of settings set 0 (output rate through
 * osAiSetFrequency and buffer sizes from it, three silent buffers of the largest size), load tables, font list and
 * permanent pool. */
void AudioLoad_Init(void);
/* A console reset is coming: the output runs 16 more frames and the heap is asked to reset to settings set 0. */
void AudioThread_PreNMIInternal(void);

#ifdef __cplusplus
}

namespace AudioEngine {
/* Back to the state before the first start: no heap, no data, the built-in settings set. */
void Reset();
} // namespace AudioEngine
#endif

#endif
