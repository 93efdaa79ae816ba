#ifndef GAME_TOBIK_APU_INTERNAL_H
#define GAME_TOBIK_APU_INTERNAL_H

/* The sound unit's records, shared by its register, queue and channel files (and read by its tests). The channel
 * records and the register file belong to the output thread; the NR52 overrides are set by the emulator thread
 * and cleared by the output thread. */

#include "port/handheld/tobik_apu.h"

#include "liblumo/libhexos/os_compare.h"
#include "liblumo/libhexos/os_types.h"

#include <cstring>

/* NR10-NR52 (0xFF10-0xFF26) in address order, bit 0 the least significant bit of its byte. */
struct TobikApuRegs {
    u8 sweepShift : 3, sweepDir : 1, sweepTime : 3, : 1;           /* NR10 */
    u8 length1 : 6, duty1 : 2;                                     /* NR11 */
    u8 envSweep1 : 3, envDir1 : 1, volume1 : 4;                    /* NR12 */
    u8 freqLo1;                                                    /* NR13 */
    u8 freqHi1 : 3, : 3, counter1 : 1, trigger1 : 1;               /* NR14 */
    u8 : 8;                                                        /* 0xFF15 */
    u8 length2 : 6, duty2 : 2;                                     /* NR21 */
    u8 envSweep2 : 3, envDir2 : 1, volume2 : 4;                    /* NR22 */
    u8 freqLo2;                                                    /* NR23 */
    u8 freqHi2 : 3, : 3, counter2 : 1, trigger2 : 1;               /* NR24 */
    u8 : 7, waveOn : 1;                                            /* NR30 */
    u8 length3;                                                    /* NR31 */
    u8 : 5, level3 : 2, : 1;                                       /* NR32 */
    u8 freqLo3;                                                    /* NR33 */
    u8 freqHi3 : 3, : 3, counter3 : 1, trigger3 : 1;               /* NR34 */
    u8 : 8;                                                        /* 0xFF1F */
    u8 length4 : 6, : 2;                                           /* NR41 */
    u8 envSweep4 : 3, envDir4 : 1, volume4 : 4;                    /* NR42 */
    u8 ratio4 : 3, width4 : 1, shift4 : 4;                         /* NR43 */
    u8 : 6, counter4 : 1, trigger4 : 1;                            /* NR44 */
    u8 rightVolume : 3, vinRight : 1, leftVolume : 3, vinLeft : 1; /* NR50 */
    u8 sq1Right : 1, sq2Right : 1, waveRight : 1, noiseRight : 1, sq1Left : 1, sq2Left : 1, waveLeft : 1,
        noiseLeft : 1; /* NR51 */
    u8 : 7, power : 1; /* NR52 */

    bool operator==(const TobikApuRegs&) const = default;
};
static_assert(sizeof(TobikApuRegs) == 23, "one byte per register");

/* The tables hold no padding: they compare as bytes. */
static_assert(sizeof(TobikApuTables) == TOBIK_APU_LEVELS + 8 * sizeof(f32) + 32 * sizeof(s32));
inline bool operator==(const TobikApuTables& a, const TobikApuTables& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/* One channel. Positions are 16.16 fixed point over the channel's steps; levels index nothing, they scale the
 * waveform. */
struct TobikApuChannel {
    s32 enabled;
    u32 position;
    u32 step;
    u32 prevStep; /* the step of the last sample, kept while the channel fades out */
    u32 freq;     /* 11 bits */
    s32 length;   /* in length units, from NRx1 */
    s32 lengthEnable;
    s32 lengthTimer; /* samples */
    s32 level;
    s32 targetLevel;
    s32 envIndex; /* 0-15 */
    s32 envDir;   /* 1 rises */
    s32 envPeriod;
    s32 envCounter;
    /* Square 1. */
    s32 sweepPeriod;
    s32 sweepCounter;
    s32 sweepShift;
    s32 sweepDir; /* 1 falls */
    s32 sweepActive;
    /* Wave. */
    s32 startCounter;
    u32 fadeStep; /* the step the channel fades out with after a trigger */
    u32 lastOutput;
    /* Noise. */
    u32 targetStep;
    u32 glideStep;

    bool operator==(const TobikApuChannel&) const = default;
};

extern TobikApuChannel gTobikApuSquare1;
extern TobikApuChannel gTobikApuSquare2;
extern TobikApuChannel gTobikApuWave;
extern TobikApuChannel gTobikApuNoise;

namespace TobikApu {

enum Override : u8 { kNoOverride = 0, kReadsOn = 1, kReadsOff = 2 };

/* Everything else the unit keeps, as a handheld session finds it before the session's reset: no queue (every
 * write is dropped), no tables, no noise data, the noise looping over a whole waveform. The writers' flags beside
 * it are atomics (tobik_apu.cpp). */
struct State {
    TobikApuRegs regs{};
    u8 wave[32] = {}; /* 4-bit samples, two per wave-RAM byte, high nibble first */
    TobikApuTables tables{};
    const u8* noise = nullptr; /* TOBIK_APU_NOISE_BYTES, or null */
    u32 noiseOffset = 0;
    s32 loopStart = 0;
    s32 loopEnd = TOBIK_APU_NOISE_WAVEFORM_STEPS;
    u32 sampleCounter = 0; /* paces the noise level */
    OSMesgQueue queue{};   /* no storage and no room until a session's reset creates it */
    OSMesg queueSlot{};
    u32 pending[TOBIK_APU_QUEUE_SIZE] = {};

    bool operator==(const State&) const = default;
};

extern State gState;

// The noise levels' place in the level table, after the wave levels.
constexpr int kNoiseLevels = 20;

inline s32 Level(int index) {
    return gState.tables.levels[index];
}

// The square waves by duty: 127 for the high steps of the 32 (duty 0: 4-7, 1: 0-7, 2: 0-15, 3: 8-31).
constexpr u8 DutyStep(int duty, int step) {
    switch (duty) {
    case 0:
        return step >= 4 && step < 8 ? 127 : 0;
    case 1:
        return step < 8 ? 127 : 0;
    case 2:
        return step < 16 ? 127 : 0;
    default:
        return step >= 8 ? 127 : 0;
    }
}

struct DutyTable {
    u8 steps[4][32];
    constexpr DutyTable() : steps() {
        for (int duty = 0; duty < 4; duty++) {
            for (int step = 0; step < 32; step++) {
                steps[duty][step] = DutyStep(duty, step);
            }
        }
    }
    constexpr const u8* operator[](int duty) const { return steps[duty]; }
};

inline constexpr DutyTable kDutyWaves;

} // namespace TobikApu

/* Per-sample channel output (tobik_apu_channels.cpp). */
u32 TobikApu_UpdateSquare1Channel(void);
u32 TobikApu_UpdateSquare2Channel(void);
u32 TobikApu_UpdateWaveChannel(void);
u32 TobikApu_UpdateNoiseChannel(void);
/* `count` samples of each channel into its own buffer, as that many calls of the four above would give them;
 * for a stretch of samples with no register write between them. */
void TobikApu_RenderChannelSpan(s32 count, u32* sq1, u32* sq2, u32* wave, u32* noise);

#endif
