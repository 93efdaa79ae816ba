#ifndef GAME_TOBIK_AUDIO_RENDER_H
#define GAME_TOBIK_AUDIO_RENDER_H

/* The software sound unit: the handheld console's sound registers, and the two pulse channels and the noise
 * channel that creature cries use, rendered at half the output rate with a simple echo into the cry ring that the
 * synthesizer's main bus mixes into both output channels. The cry sequencer queues register writes during a frame;
 * the audio manager renders a frame's worth once per audio frame. Runs on the audio thread. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_REG_FIRST 0xFF10
#define TOBIK_REG_COUNT 48
#define TOBIK_WRITE_RING 200
#define TOBIK_CRY_RING 2944
#define TOBIK_ECHO_HISTORY 4416
#define TOBIK_NOISE_SAMPLES 32
#define TOBIK_NOISE_BUFFER 9000

/* A register of the file: its value and whether it changed since the channel using it last looked. */
typedef struct TobikSoundReg_s {
    u8 value;
    u8 changed;
#ifdef __cplusplus
    bool operator==(const TobikSoundReg_s&) const = default;
#endif
} TobikSoundReg;

typedef struct TobikSoundRegWrite_s {
    u8* reg; /* the register's value byte */
    u8 value;
    u32 time; /* 0 ends the queue */
#ifdef __cplusplus
    bool operator==(const TobikSoundRegWrite_s&) const = default;
#endif
} TobikSoundRegWrite;

typedef struct TobikPulseChannel_s {
    u32 timer;
    u16 frequency;
    u32 sweepPeriod; /* all ones: none */
    s32 volume;      /* steps of 2048, 0 to 30720 */
    s16 volumeStep;
    u32 envelopePeriod;
    u32 nextEnvelope; /* all ones: never */
    u16 phaseLength[2];
    u8 phase;
    u32 nextPhase;
    u32 period;
    u32 lengthEnd; /* all ones: no length */
    u8 active;
#ifdef __cplusplus
    bool operator==(const TobikPulseChannel_s&) const = default;
#endif
} TobikPulseChannel;

typedef struct TobikNoiseChannel_s {
    u32 timer;
    u8 sampleId; /* 255: none */
    u32 samplePosition;
    f32 sampleStep;
    f32 stepAccumulator;
    f32 volume; /* 0 to 0.75 */
    f32 volumeStep;
    u32 envelopePeriod;
    u32 nextEnvelope;
    u32 lengthEnd;
    u8 active;
#ifdef __cplusplus
    bool operator==(const TobikNoiseChannel_s&) const = default;
#endif
} TobikNoiseChannel;

typedef struct TobikWaveChannel_s {
    u8 active;
    u32 timer;
#ifdef __cplusplus
    bool operator==(const TobikWaveChannel_s&) const = default;
#endif
} TobikWaveChannel;

typedef struct TobikNoiseEntry_s {
    u8 sampleId;
    f32 pitchStep;
#ifdef __cplusplus
    bool operator==(const TobikNoiseEntry_s&) const = default;
#endif
} TobikNoiseEntry;

typedef struct TobikNoiseSampleEntry_s {
    u32 romAddr;
    u32 size;
#ifdef __cplusplus
    bool operator==(const TobikNoiseSampleEntry_s&) const = default;
#endif
} TobikNoiseSampleEntry;

/* Storage the sound data loader may replace with blocks of its heap; by default the record's own arrays, so kept
 * beside the record (the reset points them at its arrays again). */
extern s16* D_800B41EC;                   /* the cry ring, each sample twice (left, right) */
extern TobikNoiseSampleEntry* D_800B41E4; /* the samples in the ROM, 32 entries */
extern s16* D_800B41E8;                   /* the buffer the current sample is read into */

void TobikAudio_Reset(s32 rate, s32 echoLevel, s32 echoDelay);
void TobikAudio_QueueRegisterWrite(u32 reg, u8 value, s32 delay);
u8 TobikAudio_GetRegisterValue(u32 reg);
void TobikAudio_ApplyQueuedWrites(u32 time);
void TobikAudio_RenderSamples(s32 count);
void TobikAudio_GenerateSamples(s16* buffer, s16* spare, s32 count);
s16 TobikAudio_RenderPulse1(void);
s16 TobikAudio_RenderPulse2(void);
s16 TobikAudio_RenderNoise(void);
void TobikAudio_ClearOutputBuffer(void);
void TobikAudio_ClearInterpolationHistory(void);
void TobikAudio_UnusedStub(void);

/* Everything back to program start: registers, queue, channels, ring, echo, noise data and the shadow. */
void TobikAudioRender_ResetModule(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The sound unit as the renderer keeps it.
struct TobikSoundUnit {
    u8 sPortTobikRegShadow[256] = {};
    TobikSoundRegWrite sPortTobikRegWrites[TOBIK_WRITE_RING] = {};
    s32 writeIndex = 0;
    s32 readIndex = 0;
    bool overflowReported = false;
    TobikPulseChannel pulse[2] = {};
    TobikWaveChannel wave = {};
    TobikNoiseChannel noise = {.sampleId = 255};
    u32 noiseSamples = 0; // samples in the noise buffer
    bool operator==(const TobikSoundUnit&) const = default;
};

// The module's state, reset whole with the rest of the game's.
struct TobikAudioRenderState {
    // The register file, 0xFF10-0xFF3F.
    TobikSoundReg D_800FD7E8[TOBIK_REG_COUNT] = {};
    u32 D_800FD7E4 = 0;    // the render rate: half the output rate
    u32 D_800FDEC4 = 0;    // 2^20 / the render rate
    u8 D_800FDEC0[2] = {}; // the master volume of each side (only the first is used)
    // The cry ring and its echo.
    s32 D_800FDED4 = 0; // the ring's write position, in samples
    // The read position, in samples (0, 184, ... 2760): the synthesizer mixes the ring into its main bus.
    s32 D_800FDED0 = 0;
    s16 D_800FDED8[TOBIK_ECHO_HISTORY] = {}; // the echo history
    s32 D_80100158 = 0;                      // the echo history's write position
    u8 D_8010015C = 0;                       // the share of the delayed sample blended in, out of 256; 0 no echo
    s32 D_80100160 = 0;                      // the echo delay, in history entries
    // Noise samples of the game's data.
    TobikNoiseEntry tobikNoiseTable[8][16] = {}; // by noise parameter
    // The storage the pointers beside the record name by default.
    s16 cryRing[TOBIK_CRY_RING] = {};
    TobikNoiseSampleEntry noiseSamples[TOBIK_NOISE_SAMPLES] = {};
    s16 noiseBuffer[TOBIK_NOISE_BUFFER / 2] = {};
    // The audio thread's own.
    TobikSoundUnit unit;
    bool operator==(const TobikAudioRenderState&) const = default;
};
extern TobikAudioRenderState gTobikAudioRender;

#endif

#endif
