#ifndef GAME_AUDIO_MANAGER_H
#define GAME_AUDIO_MANAGER_H

/* The game's audio thread and audio manager. Once per retrace the thread hands the previous frame's samples to the
 * host output, has the synthesizer write this frame's command list into one of two lists, steps the catalogue cry
 * and submits the list to the scheduler as an audio task; the main thread's interpreter later writes the frame's
 * stereo samples into one of three output buffers. The manager also serves the synthesizer's sample fetches from
 * the ROM through a cache of DMA buffers, and offers the game enabling, idle waits and the shutdown fade. All of it
 * runs on console threads, one at a time: no locks. */

#include "audio/libaudio.h"
#include "game/runtime/scheduler.h"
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

typedef struct {
    Acmd* cmdLists[2];
    AudioInfo* outputs[3];
} AMAudioMgr;

extern AMAudioMgr __am;
extern s32 frameSize;
extern s32 minFrameSize;
extern s32 maxFrameSize;
extern s32 maxZSPCmds;
extern s32 D_800B3F94; /* the output rate, kept for re-enabling */
extern u32 audFrameCt;
extern s32 curAcmdList;
extern AudioInfo* lastInfo;
extern s32 min_only_one;

/* ---- Sample DMA cache ---- */

typedef struct {
    ALLink node;
    u32 startAddr;
    u32 lastFrame;
    char* ptr;
} AMDMABuffer;

typedef struct {
    u8 initialized;
    AMDMABuffer* firstUsed; /* sorted by startAddr */
    AMDMABuffer* firstFree;
} AMDMAState;

#define AM_SILENCE_BYTES 4096

extern AMDMAState dmaState;
extern AMDMABuffer* dmaBuffs;
extern s32 dmaBufferLen;
extern s32 nextDMA;
extern OSIoMesg* audDMAIOMesgBuf;
extern OSMesg* audDMAMessageBuf;
extern OSMesgQueue audDMAMessageQ;
extern OSPiHandle* D_800B3FC0; /* the cartridge handle the sample DMA reads through */
extern u8 sPortSilence[AM_SILENCE_BYTES];

/* ---- The thread ---- */

extern s32 D_800AAE30;          /* frame building on */
extern SchedClient D_800AAE38;  /* the thread's scheduler client */
extern SchedTask D_800AAE68[2]; /* the two audio task records, used in turn */
extern s32 D_800AAF38;          /* the task record to use next */
extern s32 D_800AAF3C;          /* the current music track, -1 none */

/* ---- Output and cries ---- */

extern u8 D_80075E0C;  /* output off */
extern s32 D_80075E00; /* output mode: 0 mono, else stereo */
extern u8 D_80075E04;  /* a catalogue cry plays */
extern u8 D_80075E10;  /* cry state 0-5 */
extern u16 D_80075E14; /* the cry's table index */
extern s32 D_80075E18; /* the cry state's frame counter */
extern u8 D_800B3CE0;  /* cry mix on */

/* ---- Disk polling ---- */

extern s32 D_80075E20; /* poll the disk drive each audio frame */
extern u8 D_800B3CE8;  /* the drive status of the last poll */
extern s32 D_800B3CEC; /* the result of the last poll */

extern s32 mus_releasing_voices_count;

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
