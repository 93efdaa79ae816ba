#ifndef HEXOSLIB_AUDIO_LIBAUDIO_H
#define HEXOSLIB_AUDIO_LIBAUDIO_H

/* The console SDK's audio library as the game's synthesizer and audio manager use it: the audio heap, the list
 * node and its primitives, and the records the SDK declares for samples, players, voices and the synthesizer's
 * configuration. The synthesizer itself is the game's own (libnaudio). */

#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Heap and lists ---- */

typedef struct ALHeap_s {
    u8* base;
    u8* cur;
    s32 len;
    s32 count;
#ifdef __cplusplus
    bool operator==(const ALHeap_s&) const = default;
#endif
} ALHeap;

typedef struct ALLink_s {
    struct ALLink_s* next;
    struct ALLink_s* prev;
#ifdef __cplusplus
    bool operator==(const ALLink_s&) const = default;
#endif
} ALLink;

/* base rounded up to 16 bytes; nothing allocated yet. */
void alHeapInit(ALHeap* hp, u8* base, s32 len);
/* num x size bytes rounded up to 16, not cleared; null (the heap unchanged) when they do not fit. */
void* alHeapDBAlloc(u8* file, s32 line, ALHeap* hp, s32 num, s32 size);
#define alHeapAlloc(hp, num, size) alHeapDBAlloc(0, 0, (hp), (num), (size))

/* Inserts ln after to. */
void alLink(ALLink* ln, ALLink* to);
/* Takes ln out of its list; ln's own links are left as they were. */
void alUnlink(ALLink* ln);
/* Forward, byte after byte in effect; nothing for len <= 0. */
void alCopy(void* src, void* dest, s32 len);

/* ---- Samples ---- */

#define AL_ADPCM_WAVE 0
#define AL_RAW16_WAVE 1

typedef struct {
    u32 start;
    u32 end;
    u32 count; /* 0xFFFFFFFF: endless */
    s16 state[16];
} ALADPCMloop;

typedef struct {
    s32 order;
    s32 npredictors;
    s16 book[1]; /* order x npredictors x 8 */
} ALADPCMBook;

typedef struct {
    u32 start;
    u32 end;
    u32 count;
} ALRawLoop;

typedef struct {
    ALADPCMloop* loop;
    ALADPCMBook* book;
} ALADPCMWaveInfo;

typedef struct {
    ALRawLoop* loop;
} ALRAWWaveInfo;

typedef struct {
    u8* base;
    s32 len;
    u8 type;
    u8 flags;
    union {
        ALADPCMWaveInfo adpcmWave;
        ALRAWWaveInfo rawWave;
    } waveInfo;
} ALWaveTable;

/* ---- Sample fetches ---- */

/* Returns the address of len sample bytes that start at the (ROM) address addr. */
typedef intptr_t (*ALDMAproc)(intptr_t addr, s32 len, void* state);
/* Sets up a voice's fetches: stores its state through state and returns the fetch routine. */
typedef ALDMAproc (*ALDMANew)(void* state);

/* ---- Players and voices ---- */

typedef struct ALPlayer_s {
    struct ALPlayer_s* next;
    void* clientData;
    /* Returns the microseconds until it wants to run again. */
    s32 (*handler)(void* player);
    s32 callTime;
    s32 samplesLeft;
#ifdef __cplusplus
    bool operator==(const ALPlayer_s&) const = default;
#endif
} ALPlayer;

typedef struct {
    s16 priority;
    s16 fxBus;
    u8 unityPitch;
} ALVoiceConfig;

/* ---- Synthesizer configuration ---- */

enum {
    AL_FX_NONE = 0,
    AL_FX_SMALLROOM = 1,
    AL_FX_BIGROOM = 2,
    AL_FX_CHORUS = 3,
    AL_FX_FLANGE = 4,
    AL_FX_ECHO = 5,
    AL_FX_CUSTOM = 6
};

typedef struct ALSynConfig_s {
    s32 maxVVoices;
    s32 maxPVoices;
    s32 maxUpdates;
    s32 maxFXbusses;
    ALDMANew dmaproc;
    ALHeap* heap;
    s32 outputRate;
    u8 fxType;
    s32* params;
#ifdef __cplusplus
    bool operator==(const ALSynConfig_s&) const = default;
#endif
} ALSynConfig;

/* The SDK's own synthesizer record: the game uses its n-variant (libnaudio) and never builds this one. */
typedef struct {
    ALPlayer* head;
    u8 reserved[124];
} ALSynth;

typedef struct {
    ALSynth drvr;
} ALGlobals;

extern ALGlobals* alGlobals;

/* Installs g as the synthesizer unless one is installed; alClose deletes an installed one and forgets it. Nothing
 * calls them: the game opens its own synthesizer with n_alInit. */
void alInit(ALGlobals* g);
void alClose(void);

#ifdef __cplusplus
}
#endif

#endif
