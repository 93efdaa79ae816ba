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
typedef struct {
    u8 value;
    u8 changed;
} TobikSoundReg;

typedef struct {
    u8* reg; /* the register's value byte */
    u8 value;
    u32 time; /* 0 ends the queue */
} TobikSoundRegWrite;

typedef struct {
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
} TobikPulseChannel;

typedef struct {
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
} TobikNoiseChannel;

typedef struct {
    u8 active;
    u32 timer;
} TobikWaveChannel;

typedef struct {
    u8 sampleId;
    f32 pitchStep;
} TobikNoiseEntry;

typedef struct {
    u32 romAddr;
    u32 size;
} TobikNoiseSampleEntry;

/* The register file, 0xFF10-0xFF3F. */
extern TobikSoundReg D_800FD7E8[TOBIK_REG_COUNT];
extern u32 D_800FD7E4;   /* the render rate: half the output rate */
extern u32 D_800FDEC4;   /* 2^20 / the render rate */
extern u8 D_800FDEC0[2]; /* the master volume of each side (only the first is used) */

/* The cry ring and its echo. */
extern s16* D_800B41EC; /* the cry ring, each sample twice (left, right) */
extern s32 D_800FDED4;  /* the ring's write position, in samples */
/* The read position, in samples (0, 184, ... 2760): the synthesizer mixes the ring into its main bus. */
extern s32 D_800FDED0;
extern s16 D_800FDED8[TOBIK_ECHO_HISTORY]; /* the echo history */
extern s32 D_80100158;                     /* the echo history's write position */
extern u8 D_8010015C;                      /* the share of the delayed sample blended in, out of 256; 0 no echo */
extern s32 D_80100160;                     /* the echo delay, in history entries */

/* Noise samples of the game's data. */
extern TobikNoiseEntry gTobikNoiseTable[8][16]; /* by noise parameter */
extern TobikNoiseSampleEntry* D_800B41E4;       /* the samples in the ROM, 32 entries */
extern s16* D_800B41E8;                         /* the buffer the current sample is read into */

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

#endif
