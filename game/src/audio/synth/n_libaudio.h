#ifndef GAME_LIBNAUDIO_N_LIBAUDIO_H
#define GAME_LIBNAUDIO_N_LIBAUDIO_H

/* The synthesizer library: one driver, one client player, one main bus, one aux bus and at most one effect. Each
 * audio frame it runs the client until the frame is covered, then writes the commands that decode, resample,
 * envelope-mix, reverberate and interleave every playing voice into the frame's output buffer (the command list
 * is run by the port's interpreter, port/audio_hle). Everything is carved from one audio heap at start; every
 * frame is cut into 184-sample sub-frames. Runs on the audio thread only. */

#include "audio/libaudio.h"
#include "port/audio/acmd.h"

#ifdef __cplusplus
extern "C" {
#endif

#define N_AL_SUBFRAME 184
#define N_AL_FX_SLOTS 8

/* ---- Timed parameters ---- */

enum {
    AL_FILTER_FREE_VOICE = 0,
    AL_FILTER_SET_SOURCE = 1,
    AL_FILTER_ADD_SOURCE = 2,
    AL_FILTER_ADD_UPDATE = 3,
    AL_FILTER_RESET = 4,
    AL_FILTER_SET_WAVETABLE = 5,
    AL_FILTER_SET_DRAM = 6,
    AL_FILTER_SET_PITCH = 7,
    AL_FILTER_SET_UNITY_PITCH = 8,
    AL_FILTER_START = 9,
    AL_FILTER_SET_STATE = 10,
    AL_FILTER_SET_VOLUME = 11,
    AL_FILTER_SET_PAN = 12,
    AL_FILTER_START_VOICE_ALT = 13,
    AL_FILTER_START_VOICE = 14,
    AL_FILTER_STOP_VOICE = 15,
    AL_FILTER_SET_FXAMT = 16
};

/* A parameter that applies at the absolute sample time delta; the three shapes share 40-byte records. */
typedef struct ALParam_s {
    struct ALParam_s* next;
    s32 delta;
    s16 type;
    union {
        f32 f;
        s32 i;
        void* p;
    } data;
    s32 moredata;
    s32 stillmoredata;
    s32 yetstillmoredata;
} ALParam;

typedef struct {
    ALParam* next;
    s32 delta;
    s16 type;
    s16 unity;
    f32 pitch;
    s16 volume;
    u8 pan;
    u8 fxMix;
    s32 samples;
    ALWaveTable* wave;
} ALStartParamAlt;

struct N_PVoice_s;

typedef struct {
    ALParam* next;
    s32 delta;
    s16 type;
    struct N_PVoice_s* pvoice;
} N_ALFreeParam;

/* ---- Voices ---- */

typedef struct N_ALVoice_s {
    ALLink node;
    struct N_PVoice_s* pvoice;
    ALWaveTable* table;
    void* clientPrivate;
    s16 state;
    s16 priority;
    s16 fxBus;
    s16 unityPitch;
#ifdef __cplusplus
    bool operator==(const N_ALVoice_s&) const = default;
#endif
} N_ALVoice;

typedef struct N_PVoice_s {
    ALLink node;
    N_ALVoice* vvoice;
    /* sample loader */
    s16* dc_state;  /* 32 bytes */
    s16* dc_lstate; /* 32 bytes */
    ALRawLoop dc_loop;
    ALWaveTable* dc_table;
    s32 dc_bookSize;
    ALDMAproc dc_dma;
    void* dc_dmaState;
    s32 dc_sample;
    s32 dc_lastsam;
    s32 dc_first;
    intptr_t dc_memin;
    /* resampler */
    s16* rs_state; /* 32 bytes */
    f32 rs_ratio;
    s32 rs_upitch;
    f32 rs_delta;
    s32 rs_first;
    /* envelope mixer */
    s16* em_state; /* 80 bytes */
    s16 em_pan;
    s16 em_volume;
    s16 em_cvolL;
    s16 em_cvolR;
    s16 em_dryamt;
    s16 em_wetamt;
    u16 em_lratl;
    s16 em_lratm;
    s16 em_ltgt;
    u16 em_rratl;
    s16 em_rratm;
    s16 em_rtgt;
    s32 em_delta;
    s32 em_segEnd;
    s32 em_first;
    ALParam* em_ctrlList;
    ALParam* em_ctrlTail;
    s32 em_motion;
    /* extra delay of this voice's parameters: 512 while it is being stolen */
    s32 offset;
} N_PVoice;

/* ---- Buses and the effect ---- */

typedef Acmd* (*N_ALPullProc)(s32 sampleOffset, Acmd* p);

typedef struct {
    void* source;
    N_ALPullProc handler;
    void* setParam;
    s16 inp;
    s16 outp;
    s32 type;
} N_ALFilter;

typedef struct {
    s16 fc;
    s16 fgain;
    s16 fccoef[16];
    s16* fstate; /* 8 bytes */
    s32 first;
} ALLowPass;

typedef struct {
    s16* state; /* 32 bytes */
    f32 delta;
    s32 first;
} ALResampler;

typedef struct {
    u32 input;
    u32 output;
    s16 ffcoef;
    s16 fbcoef;
    s16 gain;
    f32 rsinc;
    f32 rsval;
    s32 rsdelta;
    f32 rsgain;
    ALLowPass* lp;
    ALResampler* rs;
} ALDelay;

typedef struct ALFx_s {
    N_ALFilter filter;
    s16* base;
    s16* input;
    u32 length;
    ALDelay* delay;
    u8 section_count;
    void* paramHdl;
} ALFx;

typedef struct {
    N_ALFilter filter;
} N_ALMainBus;

typedef struct {
    N_ALFilter filter;
    s32 sourceCount;
    s32 maxSources;
    N_PVoice** sources;
    ALFx* fx;
    ALFx* fx_array[N_AL_FX_SLOTS];
} N_ALAuxBus;

/* ---- The driver ---- */

typedef struct {
    ALPlayer* head;
    ALLink pFreeList;
    ALLink pAllocList;
    ALLink pLameList;
    s32 paramSamples;
    s32 curSamples;
    ALDMANew dma;
    ALHeap* heap;
    ALParam* paramList;
    N_ALMainBus* mainBus;
    N_ALAuxBus* auxBus;
    s32 numPVoices;
    s32 maxAuxBusses;
    s32 outputRate;
    s32 maxOutSamples;
    s16* sv_dramout;
    s32 sv_first;
} N_ALSynth;

typedef struct {
    N_ALSynth drvr;
} N_ALGlobals;

#define N_AL_FX_PARAMS_WORDS 66

/* ---- Driver ---- */
void n_alInit(N_ALGlobals* globals, ALSynConfig* config);
void n_alClose(void);
void n_alSynNew(ALSynConfig* config);
void n_alSynDelete(void);
/* One frame of outLen stereo samples (a multiple of 184) into outBuf; returns the end of the commands written. */
Acmd* n_alAudioFrame(Acmd* cmdList, s32* cmdLen, s16* outBuf, s32 outLen);
void n_alSynAddPlayer(ALPlayer* player);
ALFx* n_alSynAllocFX(s16 bus, ALSynConfig* config, ALHeap* heap);

/* ---- Voices ---- */
s32 n_alSynAllocVoice(N_ALVoice* voice, ALVoiceConfig* config);
void n_alSynFreeVoice(N_ALVoice* voice);
void n_alSynStartVoiceParams(N_ALVoice* voice, ALWaveTable* wave, f32 pitch, s16 volume, u8 pan, u8 fxmix,
                             s32 rampMicros);
void n_alSynStopVoice(N_ALVoice* voice);
void n_alSynSetVol(N_ALVoice* voice, s16 volume, s32 rampMicros);
void n_alSynSetPan(N_ALVoice* voice, u8 pan);
void func_80046860(N_ALVoice* voice, u8 fxmix); /* sets the effect mix */
void n_alSynSetPitch(N_ALVoice* voice, f32 ratio);
void n_alSynSetPriority(N_ALVoice* voice, s16 priority);
s32 _allocatePVoice(N_PVoice** pvoice, s16 priority);

/* ---- Time ---- */
s32 _n_timeToSamples(s32 micros);
s32 _n_timeToSamplesNoRound(s32 micros);

/* ---- Parameters and physical voices ---- */
ALParam* __n_allocParam(void);
void _n_freeParam(ALParam* param);
void _n_freePVoice(N_PVoice* pvoice);
void _n_collectPVoices(void);
void alN_PVoiceNew(N_PVoice* pvoice, ALDMANew dma, ALHeap* heap);

/* ---- The voice's filters ---- */
s32 n_alEnvmixerParam(N_PVoice* pvoice, s32 code, void* param);
s32 n_alLoadParam(N_PVoice* pvoice, s32 code, void* value);
s32 n_alResampleParam(N_PVoice* pvoice, s32 code, void* value);
Acmd* n_alEnvmixerPull(N_PVoice* pvoice, s32 sampleOffset, Acmd* p);
/* Pitch-converts one sub-frame to DMEM offset 0 (unity pitch: moved to `position`). */
Acmd* n_alResamplePull(N_PVoice* pvoice, s32 position, Acmd* p);
/* Decodes count samples at DMEM 0x170; *position receives where the first of them lies. */
Acmd* n_alAdpcmPull(N_PVoice* pvoice, s32* position, s32 count, Acmd* p);
void _getRate(s32 vol, s32 tgt, s32 count, u16* ratl, s16* ratm);
s16 _getVol(s16 vol, s32 delta, s16 ratm, u16 ratl);

/* ---- Buses ---- */
Acmd* n_alSavePull(s32 sampleOffset, Acmd* p);
Acmd* n_alMainBusPull(s32 sampleOffset, Acmd* p);
Acmd* n_alAuxBusPull(s32 sampleOffset, Acmd* p);

/* ---- The effect ---- */
void n_alFxNew(ALFx** slot, ALSynConfig* config, ALHeap* heap);
s32 n_alFxParamHdl(ALFx* fx, s32 paramID, void* param);
Acmd* n_alFxPull(s32 sampleOffset, Acmd* p);

/* The library closed, the effect tables and the cry read position back to zero. */
void NAudio_ResetModule(void);

#ifdef __cplusplus
}

// The synthesizer's state, reset whole with the rest of the game's.
struct SynthesizerState {
    N_ALGlobals* n_alGlobals = nullptr;
    N_ALSynth* n_syn = nullptr;
    // Equal-power gains indexed 0-127 from both ends (the ROM's table).
    s16 D_80075D00[128] = {};
    // Effect parameter tables of the game's data: sections, delay-line length, then 8 words a section.
    s32 SMALLROOM_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    s32 BIGROOM_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    s32 CHORUS_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    s32 FLANGE_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    s32 ECHO_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    s32 NULL_PARAMS_N[N_AL_FX_PARAMS_WORDS] = {};
    bool operator==(const SynthesizerState&) const = default;
};
extern SynthesizerState gSynthesizer;
#endif

#endif
