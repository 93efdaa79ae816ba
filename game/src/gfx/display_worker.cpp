/*
 * Runs the thread that shows the game's frames. A request is copied into nextFrame, becomes
 * curFrame once its task is submitted and shownFrame when its picture goes up, so Show works on
 * the frame before the new one. Requests and answers pass through two one-message queues, and a
 * caller pairs each queued request with one wait for completion. DisplayWorker_Initialize has to
 * run first, since it makes the queues, the blank line and the thread. While the scheduler's
 * preNmiCounter is above 0, the thread takes no requests and clears the picture instead.
 */
#include "game/gfx/display_worker.h"

#include "game/gfx/gfx_rect.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"

#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/profiler.h"
#include "liblumo/libhexos/os_cache.h"
#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_vi.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstring>

DisplayWorkerRecord gDisplayWorker;
[[maybe_unused]] const bool kDisplayWorkerRegistered = Lumo::StateRecords::Register("display worker", gDisplayWorker);
// Placeholders until the game's data fills them; the port's video output ignores the mode record in any case.
u8 gDisplayViModes[2][2] = {{0, 2}, {9, 11}};

namespace {

constexpr u32 kDisplayWorkerFpcsr = 0x01000F00;
constexpr s32 kBlankLineWidth = 640;
constexpr u16 kOpaqueBlack = 0x0001;
constexpr s16 kResetBands = 15;
constexpr s32 kResetStrips = 16;
constexpr u32 kUcodeSize = 4096;
constexpr u32 kUcodeDataSize = 2048;
constexpr u32 kTaskStackSize = 1024;
constexpr u32 kYieldSize = 3072;
constexpr u32 kOutputSize = 131072;
constexpr u32 kViFeatures[] = {0x40, 0x2, 0x10};

alignas(16) u64 sBootUcode[DISPLAY_BOOT_UCODE_SIZE / 8];
alignas(16) u64 sTaskStack[kTaskStackSize / 8];
alignas(16) u64 sYieldBuffer[kYieldSize / 8];
alignas(16) u64 sOutputBuffer[kOutputSize / 8];

DisplayWorkerState& W() {
    return gDisplayWorker.D_800870D0;
}

OSMesg Pointer(void* p) {
    OSMesg msg{};
    msg.ptr = p;
    return msg;
}

void StorePixel(u8* at, u16 colour) {
    at[0] = static_cast<u8>(colour >> 8);
    at[1] = static_cast<u8>(colour);
}

const DisplayFrame kNoFrame = {2, 0, 1, DISPLAY_NO_TARGET, nullptr, nullptr, nullptr};

// Takes every retrace message already waiting, without blocking.
void DrainRetraces() {
    while (SchedClient_PollMessage(&W().client) != static_cast<s32>(SCHED_MESG_NULL)) {
    }
}

// The comparison is with the frame still on screen, so this must run before shownFrame is
// overwritten.
void SetModeIfChanged(const DisplayFrame& frame) {
    if (frame.hiRes != W().shownFrame.hiRes || frame.antiAlias != W().shownFrame.antiAlias) {
        DpIntro_SetViMode(static_cast<s8>(frame.hiRes), static_cast<s8>(frame.antiAlias));
    }
}

void Show(const DisplayFrame& frame) {
    GfxImage* image = frame.framebuffer;
    if (image != nullptr) {
        port_osViSwapBuffer(image->img_p);
        osViRepeatLine(0);
        SetModeIfChanged(frame);
        port_osViBlack(0);
        if (gDisplayWorker.shownImageHook != nullptr) {
            gDisplayWorker.shownImageHook(reinterpret_cast<u16*>(image->img_p), image->width, 16);
        }
        return;
    }
    osViRepeatLine(1);
    if (W().blankLineImage != nullptr) {
        port_osViSwapBuffer(W().blankLineImage->img_p);
    }
    SetModeIfChanged(frame);
}

// Clears line `band` of each of the image's 16 strips (two lines a band on a 480-line image).
void ClearBand(const GfxImage* image, s32 band) {
    const s32 stripLines = image->height / kResetStrips;
    const s32 linesPerBand = stripLines / kResetBands > 0 ? stripLines / kResetBands : 1;
    const size_t lineBytes = static_cast<size_t>(image->width) * 2;
    for (s32 strip = 0; strip < kResetStrips; strip++) {
        for (s32 i = 0; i < linesPerBand; i++) {
            const s32 line = strip * stripLines + band * linesPerBand + i;
            if (line < image->height) {
                std::memset(image->img_p + static_cast<size_t>(line) * lineBytes, 0, lineBytes);
            }
        }
    }
}

} // namespace

extern "C" {

void DisplayWorker_Initialize(void) {
    DisplayWorkerState& w = W();
    port_osCreateMesgQueue(&w.requestQueue, &w.requestMesg, 1);
    port_osCreateMesgQueue(&w.doneQueue, &w.doneMesg, 1);
    w.resetBand = 0;
    w.idle = 0;
    w.blankLineImage = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kBlankLineWidth, 1, MAIN_POOL_SIDE_RIGHT);
    Display_ClearFramebufferLine(kOpaqueBlack);
    Dma_WriteChunks(sBootUcode, DISPLAY_BOOT_UCODE_ROM, DISPLAY_BOOT_UCODE_ROM + DISPLAY_BOOT_UCODE_SIZE,
                    DEVICE_TYPE_CART);
    // Queues and image exist before the thread can run: a worker of higher priority than the caller starts at once.
    osCreateThread(&w.thread, DISPLAY_THREAD_ID, DisplayWorker_ThreadMain, nullptr, w.stack + sizeof(w.stack),
                   DISPLAY_THREAD_PRI);
    osStartThread(&w.thread);
}

// The pointer is queued, not the frame: it must stay valid until the worker has copied it, which
// is sure once Display_WaitForCompletion returns for this request. The queue has one slot and the
// send does not wait.
void Display_QueueFramebufferRequest(DisplayFrame* frame) {
    port_osSendMesg(&W().requestQueue, Pointer(frame), OS_MESG_NOBLOCK);
}

void Display_WaitForCompletion(void) {
    OSMesg msg{};
    port_osRecvMesg(&W().doneQueue, &msg, OS_MESG_BLOCK);
}

// The first pass still shows the frame submitted last; the blank line comes from the second on. A
// count of 0 or less does nothing.
void Display_WaitForFrames(s32 n) {
    for (s32 i = 0; i < n; i++) {
        Display_QueueFramebufferRequest(nullptr);
        Display_WaitForCompletion();
    }
}

// Tells whether DisplayWorker_ProcessFrame would get past its task wait at once: there is no task,
// or its message is already in the queue.
s32 Display_IsFrameReady(void) {
    return W().curFrame.dlist == nullptr || W().task.queue.validCount > 0 ? 1 : 0;
}

// Reports whether the worker is waiting for a request, not anything about controllers.
u8 Cont_GetControllerBits(void) {
    return W().idle;
}

void Display_ClearFramebufferLine(u16 colour) {
    GfxImage* line = W().blankLineImage;
    if (line == nullptr) {
        return;
    }
    for (s32 x = 0; x < line->width; x++) {
        StorePixel(line->img_p + x * 2, colour);
    }
}

u16 Display_GetFramebufferClearColor(void) {
    const GfxImage* line = W().blankLineImage;
    if (line == nullptr) {
        return kOpaqueBlack;
    }
    return Lumo::LoadBe16(line->img_p);
}

void Display_ApplyPendingVideoMode(void) {
    DpIntro_SetViMode(static_cast<s8>(W().shownFrame.hiRes), static_cast<s8>(W().shownFrame.antiAlias));
}

void DpIntro_SetViMode(s8 hiRes, s8 antiAlias) {
    gDisplayWorker.viMode = gDisplayViModes[hiRes != 0 ? 1 : 0][antiAlias != 0 ? 1 : 0];
    // The modulo keeps a number from the game's data inside the mode table; viMode itself keeps
    // the number unreduced.
    port_osViSetMode(&osViModeTable[gDisplayWorker.viMode % (sizeof(osViModeTable) / sizeof(osViModeTable[0]))]);
    // Set after the mode, because on the console setting a mode loads its own feature bits.
    for (u32 feature : kViFeatures) {
        osViSetSpecialFeatures(feature);
    }
}

u8 DpIntro_GetViMode(void) {
    return gDisplayWorker.viMode;
}

void Display_SetBufferConfig(DisplayFrame* frame, u8 hiRes, u8 antiAlias, u8 retraces, u8 targetIndex, Gfx* dlist,
                             Gfx* size, GfxImage* framebuffer) {
    frame->hiRes = hiRes;
    frame->antiAlias = antiAlias;
    frame->retracesPerFrame = retraces;
    frame->renderTargetIndex = targetIndex;
    frame->dlist = dlist;
    frame->dlistSize = size;
    frame->framebuffer = framebuffer;
}

void DisplayTask_Initialize(SchedTask* task) {
    OSTask_t& t = task->task.t;
    t = OSTask_t{};
    t.type = M_GFXTASK;
    t.flags = 0;
    t.ucode_boot = sBootUcode;
    t.ucode_boot_size = sizeof(sBootUcode);
    t.ucode = gspRastraEX2_fifoTextStart;
    t.ucode_size = kUcodeSize;
    t.ucode_data = gspRastraEX2_fifoDataStart;
    t.ucode_data_size = kUcodeDataSize;
    t.dram_stack = sTaskStack;
    t.dram_stack_size = sizeof(sTaskStack);
    t.output_buff = sOutputBuffer;
    // Despite its name this field takes the end address of the output buffer; the division turns
    // bytes into u64 elements.
    t.output_buff_size = sOutputBuffer + kOutputSize / 8;
    t.yield_data_ptr = sYieldBuffer;
    t.yield_data_size = sizeof(sYieldBuffer);
    port_osCreateMesgQueue(&task->queue, &task->mesg, 1);
}

void DisplayTask_Submit(SchedTask* task, DisplayFrame* frame, s32 startNow) {
    if (frame->framebuffer != nullptr) {
        Port_NoteFrameBuffer(frame->framebuffer->img_p);
    }
    task->task.t.data_ptr = reinterpret_cast<u64*>(frame->dlist);
    task->task.t.data_size = static_cast<u32>(reinterpret_cast<uintptr_t>(frame->dlistSize));
    Sched_SubmitTask(task, startNow);
}

void Display_AcceptFrameRequest(DisplayFrame* frame) {
    DisplayFrame& next = W().nextFrame;
    if (frame != nullptr) {
        next = *frame;
        return;
    }
    // A blank frame keeps the timing and mode of the frame before it, so blanking alone does not
    // switch the video mode.
    next.retracesPerFrame = W().curFrame.retracesPerFrame;
    next.hiRes = W().curFrame.hiRes;
    next.antiAlias = W().curFrame.antiAlias;
    next.dlist = nullptr;
    next.dlistSize = nullptr;
    next.framebuffer = nullptr;
}

void DisplayWorker_ProcessFrame(void) {
    DisplayWorkerState& w = W();
    // There is one task record, and the picture shown below is what this task drew, so it must be
    // finished first.
    if (w.curFrame.dlist != nullptr) {
        Sched_WaitForTaskMessage(&w.task);
    }
    // A frame that does not draw into the picture on screen may start while that picture is still shown.
    bool started = false;
    if (w.nextFrame.dlist != nullptr && w.nextFrame.framebuffer != w.shownFrame.framebuffer &&
        w.nextFrame.renderTargetIndex != w.shownFrame.renderTargetIndex) {
        DisplayTask_Submit(&w.task, &w.nextFrame, 1);
        started = true;
    }
    // Starts at 1 because the wait at the end of the previous call was the first retrace: with
    // retracesPerFrame 2 this waits once more.
    for (s32 i = 1; i < w.shownFrame.retracesPerFrame; i++) {
        SchedClient_WaitMessage(&w.client);
    }
    // Retraces left over from a late frame would end the last wait too early.
    DrainRetraces();
    Show(w.curFrame);
    // Held back until Show has replaced the picture on screen, which this list may draw into.
    if (!started && w.nextFrame.dlist != nullptr) {
        DisplayTask_Submit(&w.task, &w.nextFrame, 0);
    }
    w.shownFrame = w.curFrame;
    w.curFrame = w.nextFrame;
    Profiler_LogThread5Time(THREAD5_END);
    // A swapped buffer goes up at the next retrace, so the answer is sent only after the old
    // picture has left the screen.
    SchedClient_WaitMessage(&w.client);
}

void Display_ClearForReset(void) {
    DisplayWorkerState& w = W();
    if (w.resetBand < kResetBands) {
        if (w.shownFrame.framebuffer != nullptr) {
            ClearBand(w.shownFrame.framebuffer, w.resetBand);
        } else {
            port_osViBlack(1);
        }
        w.resetBand++;
        // Video output reads memory, so the cleared lines must leave the data cache.
        osWritebackDCacheAll();
    }
    // The first wait may be met by an old message; after the drain the second one needs a fresh
    // retrace.
    SchedClient_WaitMessage(&w.client);
    DrainRetraces();
    SchedClient_WaitMessage(&w.client);
}

void* DisplayWorker_ThreadMain(void* /*arg*/) {
    __osSetFpcCsr(kDisplayWorkerFpcsr);
    DisplayWorkerState& w = W();
    w.shownFrame = kNoFrame;
    w.curFrame = kNoFrame;
    // The queue must exist before the scheduler knows the client and can post to it.
    port_osCreateMesgQueue(&w.client.queue, w.client.mesgBuf, 4);
    Sched_AddClient(&w.client);
    DisplayTask_Initialize(&w.task);
    while (gScheduler.D_800A9710.preNmiCounter > 0) {
        Display_ClearForReset();
    }
    for (;;) {
        Profiler_LogThread5Time(THREAD5_START);
        w.idle = 1;
        OSMesg request{};
        port_osRecvMesg(&w.requestQueue, &request, OS_MESG_BLOCK);
        w.idle = 0;
        Profiler_LogThread5Time(UNK_EVENT_1);
        Profiler_LogThread5Time(UNK_EVENT_2);
        Display_AcceptFrameRequest(static_cast<DisplayFrame*>(request.ptr));
        DisplayWorker_ProcessFrame();
        OSMesg done{};
        done.data32 = SCHED_MESG_DONE;
        // Sent without blocking, so a caller that never collects the answer cannot stall the
        // worker.
        port_osSendMesg(&w.doneQueue, done, OS_MESG_NOBLOCK);
        while (gScheduler.D_800A9710.preNmiCounter > 0) {
            Display_ClearForReset();
        }
    }
}

void Display_SetShownImageHook(DisplayShownImageHook hook) {
    gDisplayWorker.shownImageHook = hook;
}

} // extern "C"

void DisplayWorker::Reset() {
    Lumo::StateRecords::Reset(gDisplayWorker);
}
