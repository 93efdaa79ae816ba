#ifndef GAME_AUDIO_MANAGER_H
#define GAME_AUDIO_MANAGER_H

/* The game's audio thread and audio manager. Once per retrace the thread hands the previous frame's samples to the
 * host output, has the synthesizer write this frame's command list into one of two lists, steps the catalogue cry
 * and submits the list to the scheduler as an audio task; the main thread's interpreter later writes the frame's
 * stereo samples into one of three output buffers. The manager also serves the synthesizer's sample fetches from
 * the ROM through a cache of DMA buffers, and offers the game enabling, idle waits and the shutdown fade. All of it
 * runs on console threads, one at a time: no locks. */

#include "audio/libaudio.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/runtime/scheduler.h"
#include "liblumo/libhexos/os_compare.h"
#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_types.h"
#include "port/audio/acmd.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Configuration and buffers ---- */

typedef struct amConfig_s {
    u32 outputRate;
    u32 framesPerField; /* retraces per audio frame */
    u32 maxACMDSize;    /* commands a list holds */
#ifdef __cplusplus
    bool operator==(const amConfig_s&) const = default;
#endif
} amConfig;

typedef struct {
    s16 type;
    void* info;
} AudioMsg;

typedef struct {
    s16* data; /* maxFrameSize stereo frames */
    s16 frameSamples;
    AudioMsg msg;
} AudioInfo;

typedef struct AMAudioMgr_s {
    Acmd* cmdLists[2];
    AudioInfo* outputs[3];
#ifdef __cplusplus
    bool operator==(const AMAudioMgr_s&) const = default;
#endif
} AMAudioMgr;

/* ---- Sample DMA cache ---- */

typedef struct {
    ALLink node;
    u32 startAddr;
    u32 lastFrame;
    char* ptr;
} AMDMABuffer;

typedef struct AMDMAState_s {
    u8 initialized;
    AMDMABuffer* firstUsed; /* sorted by startAddr */
    AMDMABuffer* firstFree;
#ifdef __cplusplus
    bool operator==(const AMDMAState_s&) const = default;
#endif
} AMDMAState;

#define AM_SILENCE_BYTES 4096

/* Zeros handed out for an address the port cannot map: never written; not run state. */
extern u8 sPortSilence[AM_SILENCE_BYTES];

/* ---- The thread ---- */

/* ---- Output and cries ---- */

/* ---- Disk polling ---- */

#ifdef __cplusplus
}

// Comparison of the synthesizer record the manager's record holds (a C layout without its own).
inline bool operator==(const N_ALGlobals& a, const N_ALGlobals& b) {
    const N_ALSynth& x = a.drvr;
    const N_ALSynth& y = b.drvr;
    return x.head == y.head && x.pFreeList == y.pFreeList && x.pAllocList == y.pAllocList &&
           x.pLameList == y.pLameList && x.paramSamples == y.paramSamples && x.curSamples == y.curSamples &&
           x.dma == y.dma && x.heap == y.heap && x.paramList == y.paramList && x.mainBus == y.mainBus &&
           x.auxBus == y.auxBus && x.numPVoices == y.numPVoices && x.maxAuxBusses == y.maxAuxBusses &&
           x.outputRate == y.outputRate && x.maxOutSamples == y.maxOutSamples && x.sv_dramout == y.sv_dramout &&
           x.sv_first == y.sv_first;
}

// The manager's and the audio thread's state, reset whole with the rest of the game's. The silence buffer stays
// outside: nothing writes it. So do the dummy microcode blocks of the task records, which nothing reads.
struct AudioManagerRecord {
    AMAudioMgr am = {};
    s32 frameSize = 0;
    s32 minFrameSize = 0;
    s32 maxFrameSize = 0;
    s32 maxZSPCmds = 0;
    s32 D_800B3F94 = 0; /* the output rate, kept for re-enabling */
    u32 audFrameCt = 0;
    s32 curAcmdList = 0;
    AudioInfo* lastInfo = nullptr;
    s32 minOnlyOne = 0;
    AMDMAState dmaState = {};
    AMDMABuffer* dmaBuffs = nullptr;
    s32 dmaBufferLen = 0;
    s32 nextDMA = 0;
    OSIoMesg* audDMAIOMesgBuf = nullptr;
    OSMesg* audDMAMessageBuf = nullptr;
    OSMesgQueue audDMAMessageQ = {};
    OSPiHandle* D_800B3FC0 = nullptr; /* the cartridge handle the sample DMA reads through */
    // The synthesizer the manager opens.
    N_ALGlobals synGlobals = {};
    u32 dmaBufferCount = 0;
    bool built = false;
    s32 D_800AAE30 = 0;           /* frame building on */
    SchedClient D_800AAE38 = {};  /* the thread's scheduler client */
    SchedTask D_800AAE68[2] = {}; /* the two audio task records, used in turn */
    s32 D_800AAF38 = 0;           /* the task record to use next */
    s32 D_800AAF3C = -1;          /* the current music track, -1 none */
    u8 D_80075E0C = 0;            /* output off */
    s32 D_80075E00 = 0;           /* output mode: 0 mono, else stereo */
    u8 D_80075E04 = 0;            /* a catalogue cry plays */
    u8 D_80075E10 = 0;            /* cry state 0-5 */
    u16 D_80075E14 = 0;           /* the cry's table index */
    s32 D_80075E18 = 0;           /* the cry state's frame counter */
    u8 D_800B3CE0 = 0;            /* cry mix on */
    s32 D_80075E20 = 0;           /* poll the disk drive each audio frame */
    u8 D_800B3CE8 = 0;            /* the drive status of the last poll */
    s32 D_800B3CEC = 0;           /* the result of the last poll */
    s32 musReleasingVoicesCount = 0;
    bool operator==(const AudioManagerRecord&) const = default;
};
extern AudioManagerRecord gAudioManager;

extern "C" {
#endif

/* ---- Audio manager and thread ---- */
void amCreateAudioMgr(ALSynConfig* c, amConfig* amc, u32 num_dma_buffers, s32 dmaBytes, s32 retraceHz);
ALDMAproc __amDmaNew(void* state);
intptr_t __amDMA(intptr_t addr, s32 len, void* state);
OSTask* __amHandleFrame(OSTask* task);
void __clearAudioDMA(void);
void* Audio_ThreadEntry(void* arg);

/* ---- Enable, disable and idle ---- */
s32 Audio_SetEnabled(s32 on);
void Audio_Enable(void);
s32 Audio_Disable(void);
s32 Audio_WaitForIdle(s32 fade);
/* Fades every sound and the music out, before a reset or the fatal-error screen. */
void Audio_FadeOutForShutdown(void);
void Audio_SetOutputMode(s32 mode);

/* ---- Catalogue cries ---- */
void Cry_PlayFromCatalon(s32 id);
s32 Cry_IsPlaying(void);
void Cry_SetEnabled(s32 on);
void Cry_Update(void);

/* ---- Disk polling and the rest ---- */
void Audio_SetDiskReadyPolling(s32 on);
s32 Audio_GetDiskReadyStatus(u8* status);
s32 Audio_GetActiveVoiceCount(void);
void Audio_QueueSequenceId(void);
void Audio_QueueSequenceIdWrapper(void);

/* Every value of the manager and the thread back to program start (the synthesizer is closed too). */
void AudioManager_ResetModule(void);

#ifdef __cplusplus
}
#endif

#endif
