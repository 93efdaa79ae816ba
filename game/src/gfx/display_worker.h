#ifndef GAME_DISPLAY_WORKER_H
#define GAME_DISPLAY_WORKER_H

/* The display worker: the console thread that turns finished frames into pictures. The game-state thread hands it one
 * frame request at a time; the worker submits the frame's list to the scheduler as a graphics task, waits for the
 * previous frame's task, holds the shown picture for its retrace count, swaps the video output to the previous
 * frame's image and answers "DONE". A picture therefore goes on screen one request after its submission. A request
 * without a list shows the last image once, then the one-line blank image in the blank-screen colour. */

#include "game/runtime/scheduler.h"
#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GfxImage;

typedef struct DisplayFrame_s {
    u8 retracesPerFrame;
    u8 hiRes;
    u8 antiAlias;
    u8 renderTargetIndex; /* 255 for none */
    Gfx* dlist;           /* null for a blank frame */
    Gfx* dlistSize;       /* the list's length in bytes */
    struct GfxImage* framebuffer;
#ifdef __cplusplus
    bool operator==(const DisplayFrame_s&) const = default;
#endif
} DisplayFrame;

typedef struct DisplayWorkerState_s {
    OSThread thread;
    u8 stack[2048];
    struct GfxImage* blankLineImage; /* 640 x 1, every pixel the blank-screen colour */
    OSMesg requestMesg;
    OSMesg doneMesg;
    OSMesgQueue requestQueue; /* DisplayFrame*, null for a blank frame */
    OSMesgQueue doneQueue;    /* "DONE" after each request */
    SchedClient client;
    SchedTask task;
    s16 resetBand; /* bands cleared for the reset, 0 to 15 */
    u8 idle;       /* 1 while waiting for a request */
    DisplayFrame nextFrame;
    DisplayFrame curFrame;   /* submitted last */
    DisplayFrame shownFrame; /* on screen */
#ifdef __cplusplus
    bool operator==(const DisplayWorkerState_s&) const = default;
#endif
} DisplayWorkerState;

#define DISPLAY_THREAD_ID 5
#define DISPLAY_THREAD_PRI 40
#define DISPLAY_NO_TARGET 255
#define DISPLAY_BOOT_UCODE_ROM 0xB70
#define DISPLAY_BOOT_UCODE_SIZE 256

/* Video-mode numbers of the game's data by (hiRes, antiAlias); they index osViModeTable. The game's data image may
 * replace them. */
extern u8 gDisplayViModes[2][2];

/* ---- Set-up and requests ---- */
void DisplayWorker_Initialize(void);
void Display_QueueFramebufferRequest(DisplayFrame* frame);
void Display_WaitForCompletion(void);
void Display_WaitForFrames(s32 n);
s32 Display_IsFrameReady(void);
u8 Cont_GetControllerBits(void);

/* ---- The blank line and the video mode ---- */
void Display_ClearFramebufferLine(u16 colour);
u16 Display_GetFramebufferClearColor(void);
void Display_ApplyPendingVideoMode(void);
void DpIntro_SetViMode(s8 hiRes, s8 antiAlias);
/* The mode number last set. */
u8 DpIntro_GetViMode(void);

/* ---- Frames and the graphics task ---- */
void Display_SetBufferConfig(DisplayFrame* frame, u8 hiRes, u8 antiAlias, u8 retraces, u8 targetIndex, Gfx* dlist,
                             Gfx* size, struct GfxImage* framebuffer);
void DisplayTask_Initialize(SchedTask* task);
void DisplayTask_Submit(SchedTask* task, DisplayFrame* frame, s32 startNow);

/* ---- The worker thread ---- */
void* DisplayWorker_ThreadMain(void* arg);
void Display_AcceptFrameRequest(DisplayFrame* frame);
void DisplayWorker_ProcessFrame(void);
void Display_ClearForReset(void);
/* Told of every picture put on screen (its 16-bit pixels, width and a height of 16 lines): the crash screen adds
 * itself when it starts, to draw over what is shown. */
typedef void (*DisplayShownImageHook)(u16* pixels, u16 width, u16 height);
void Display_SetShownImageHook(DisplayShownImageHook hook);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's. It holds console messages (unions): reset it with
// Lumo::StateRecords::Reset, which sets every byte. The buffers the graphics task is given stay outside: the boot
// microcode is read in again at each start and the others are scratch space. So do the video-mode numbers, the game's
// data rather than state.
struct DisplayWorkerRecord {
    DisplayWorkerState D_800870D0 = {}; /* the display worker's state */
    u8 viMode = 0;                      /* the video mode last set */
    // The crash screen adds itself when the game starts.
    DisplayShownImageHook shownImageHook = nullptr;
    bool operator==(const DisplayWorkerRecord&) const = default;
};
extern DisplayWorkerRecord gDisplayWorker;

namespace DisplayWorker {

// The display worker's state, the video mode and the shown-image hook forgotten, as at program start.
void Reset();

} // namespace DisplayWorker
#endif

#endif
