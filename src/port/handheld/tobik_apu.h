#ifndef GAME_TOBIK_APU_H
#define GAME_TOBIK_APU_H

/* The handheld's sound unit for the Tobik Player: the program's writes to NR10-NR52 and wave RAM arrive through a
 * time-stamped queue (filled on the emulator thread by the CPU core) and become 16-bit stereo samples at 48,000
 * steps a second on the output thread. Two square channels (the first with a sweep), a 32-step wave channel and a
 * noise channel that plays pre-computed waveforms. */

#include "liblumo/libhexos/hexos_types.h"

struct TobikCoreSeams;

/* Writes the queue holds; a full queue drops further writes. */
#define TOBIK_APU_QUEUE_SIZE 1800
/* Sound-unit time units per rendered buffer (the CPU core stamps 17,248 per handheld frame). */
#define TOBIK_APU_FRAME_UNITS 17784
/* The noise waveforms: 16 clock shifts x 16,384 steps, for each of the two widths. */
#define TOBIK_APU_NOISE_BYTES 524288
#define TOBIK_APU_NOISE_WAVEFORM_STEPS 16384
#define TOBIK_APU_LEVELS 52

typedef struct TobikStereoSample {
    s16 left;
    s16 right;
} TobikStereoSample;

/* The console game's tables of the sound unit: output levels by envelope index (0-15 the squares, 16-19 the wave
 * levels, 20-51 the noise by width), the noise rate by clock ratio and the noise loop start (in steps) by clock
 * shift x 2 + width. */
typedef struct TobikApuTables {
    u8 levels[TOBIK_APU_LEVELS];
    f32 noiseRates[8];
    s32 noiseLoopStarts[32];
} TobikApuTables;

#ifdef __cplusplus
extern "C" {
#endif

/* The emulator thread's side: the CPU core's sound-register writes and NR52 reads come here once the emulator
 * fills these two seams of the core. */
void TobikApu_AttachToCore(struct TobikCoreSeams* seams);
void TobikApu_QueueRegisterWrite(u16 address, u8 value, u16 time);
u8 TobikMem_ReadIoRegister(u16 address);

/* The output thread's side. */
void TobikApu_WriteRegister(u16 reg, u8 value);
void TobikApu_RenderBuffer(s32 num_samples, s16* out);
/* noiseData: TOBIK_APU_NOISE_BYTES of waveforms, or null for a silent noise channel. */
void TobikApu_Reset(u8* noiseData);
void TobikApu_ResetChannels(void);
void TobikApu_SetNoiseLoopBounds(s32 start, s32 end);
/* Copied; the emulator sets them from the game's data before it resets the unit. */
void TobikApu_SetTables(const TobikApuTables* tables);

/* The formulas of the channels. */
u32 TobikApu_FreqToStep(u32 freq);
u32 TobikApu_FreqToStep2x(u32 freq);
void TobikApu_ConfigureNoiseTable(u8 nr43);
u32 TobikApu_GetWaveformSample(s32 duty, u32 position);

void TobikApu_Unused1(void);
void TobikApu_Unused2(void);

#ifdef __cplusplus
}

namespace TobikApu {
/* Back to the state before the first session: no queue, no tables, no noise data. */
void Reset();
} // namespace TobikApu
#endif

#endif
