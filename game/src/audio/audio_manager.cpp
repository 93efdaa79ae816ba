/*
 * Sets up the audio manager on the synthesizer's heap and produces one command list and one output
 * buffer per audio frame. While a list is built, the synthesizer asks __amDMA for wave data, which
 * is served from a small cache of buffers filled from the ROM. Each frame hands over the samples
 * of the frame before, frees stale cache buffers, builds the list and then advances the frame
 * counter by which the cache judges age. amCreateAudioMgr has to succeed first; until then frames
 * yield empty tasks.
 */
#include "game/audio/audio_manager.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/runtime/disk/libdurm/durm.h"
#include "lumo/utils/StateRecords.h"
#include "port/audio/audio_out.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Handed to the synthesizer wherever wave data cannot be supplied, so that it reads zeros instead
// of following a bad pointer.
u8 sPortSilence[AM_SILENCE_BYTES] = {};

AudioManagerRecord gAudioManager;
[[maybe_unused]] const bool kAudioManagerRegistered = Lumo::StateRecords::Register("audio manager", gAudioManager);

namespace {

constexpr s32 kSubFrame = N_AL_SUBFRAME;
constexpr s32 kExtraFrames = 472;
constexpr u32 kFullFrameQueue = 1828;
constexpr uintptr_t kHostAddresses = 0xFFFFFFFFu;
constexpr u32 kWaveDataInHost = 0x80000000u;

// The dummy microcode blocks of an audio task record; nothing reads them.
u64 sAudioBootUcode[40 / 8];
u64 sAudioUcode[600 / 8];
u64 sAudioUcodeData[688 / 8];

// The cast from link to buffer holds only while node is the first member of AMDMABuffer.
AMDMABuffer* Next(const AMDMABuffer* buffer) {
    return reinterpret_cast<AMDMABuffer*>(buffer->node.next);
}

// Every buffer free, in creation order.
void ChainBuffers() {
    for (u32 i = 0; i < gAudioManager.dmaBufferCount; i++) {
        gAudioManager.dmaBuffs[i].node.prev = i > 0 ? &gAudioManager.dmaBuffs[i - 1].node : nullptr;
        gAudioManager.dmaBuffs[i].node.next =
            i + 1 < gAudioManager.dmaBufferCount ? &gAudioManager.dmaBuffs[i + 1].node : nullptr;
    }
    gAudioManager.dmaState.firstUsed = nullptr;
    gAudioManager.dmaState.firstFree = gAudioManager.dmaBufferCount > 0 ? &gAudioManager.dmaBuffs[0] : nullptr;
}

void* HeapAlloc(ALHeap* heap, s32 count, s32 size) {
    return alHeapAlloc(heap, count, size);
}

} // namespace

extern "C" {

// The built flag is cleared first and set only on the last line, so a setup that stops halfway
// leaves __amHandleFrame returning empty tasks. The DMA procedure and the output rate must be in
// the configuration before n_alInit receives it.
void amCreateAudioMgr(ALSynConfig* c, amConfig* amc, u32 num_dma_buffers, s32 dmaBytes, s32 retraceHz) {
    gAudioManager.built = false;
    gAudioManager.D_800B3FC0 = port_osCartRomInit();
    gAudioManager.dmaBufferLen = dmaBytes;
    gAudioManager.dmaState.initialized = 0;
    c->dmaproc = __amDmaNew;
    c->outputRate = static_cast<s32>(amc->outputRate);

    ALHeap* heap = c->heap;
    gAudioManager.dmaBuffs =
        static_cast<AMDMABuffer*>(HeapAlloc(heap, static_cast<s32>(num_dma_buffers), sizeof(AMDMABuffer)));
    // Twice as many request records as buffers; __amDMA stops issuing reads for the frame at the
    // same number.
    gAudioManager.audDMAIOMesgBuf =
        static_cast<OSIoMesg*>(HeapAlloc(heap, 2 * static_cast<s32>(num_dma_buffers), sizeof(OSIoMesg)));
    gAudioManager.audDMAMessageBuf =
        static_cast<OSMesg*>(HeapAlloc(heap, 2 * static_cast<s32>(num_dma_buffers), sizeof(OSMesg)));
    gAudioManager.dmaBufferCount = gAudioManager.dmaBuffs != nullptr ? num_dma_buffers : 0;

    const f32 perFrame =
        static_cast<f32>(amc->outputRate) * static_cast<f32>(amc->framesPerField) / static_cast<f32>(retraceHz);
    const auto n = static_cast<s32>(std::ceil(perFrame));
    // Frame sizes are whole subframes. With a subframe of 184 and 533.3 samples per frame, n is
    // 534, the minimum 368, the normal size 552 and the maximum 840.
    gAudioManager.minFrameSize = n / kSubFrame * kSubFrame;
    gAudioManager.frameSize = gAudioManager.minFrameSize + kSubFrame;
    gAudioManager.maxFrameSize = gAudioManager.minFrameSize + kExtraFrames;

    n_alInit(&gAudioManager.synGlobals, c);

    bool complete = gAudioManager.dmaBuffs != nullptr && gAudioManager.audDMAIOMesgBuf != nullptr &&
                    gAudioManager.audDMAMessageBuf != nullptr;
    // The loop ends at the first failed allocation, and the buffers are chained only if all of
    // them have memory.
    for (u32 i = 0; complete && i < num_dma_buffers; i++) {
        gAudioManager.dmaBuffs[i].ptr = static_cast<char*>(HeapAlloc(heap, 1, gAudioManager.dmaBufferLen));
        complete = gAudioManager.dmaBuffs[i].ptr != nullptr;
    }
    if (complete) {
        ChainBuffers();
    }
    for (Acmd*& list : gAudioManager.am.cmdLists) {
        list = static_cast<Acmd*>(HeapAlloc(heap, static_cast<s32>(amc->maxACMDSize), sizeof(Acmd)));
        complete = complete && list != nullptr;
    }
    gAudioManager.maxZSPCmds = static_cast<s32>(amc->maxACMDSize);
    for (AudioInfo*& info : gAudioManager.am.outputs) {
        info = static_cast<AudioInfo*>(HeapAlloc(heap, 1, sizeof(AudioInfo)));
        if (info == nullptr) {
            complete = false;
            continue;
        }
        info->msg.type = 0;
        info->msg.info = info;
        info->frameSamples = 0;
        // Four bytes for each sample frame, matching the factor 4 used when the buffer is handed
        // to the output.
        info->data = static_cast<s16*>(HeapAlloc(heap, gAudioManager.maxFrameSize, 4));
        complete = complete && info->data != nullptr;
    }
    if (gAudioManager.audDMAMessageBuf != nullptr) {
        port_osCreateMesgQueue(&gAudioManager.audDMAMessageQ, gAudioManager.audDMAMessageBuf,
                               2 * static_cast<s32>(num_dma_buffers));
    }
    gAudioManager.D_800B3F94 = static_cast<s32>(amc->outputRate);
    gAudioManager.D_80075E00 = 1;
    gAudioManager.D_800B3CE0 = 0;
    if (!complete) {
        // Frames then submit empty lists and hand nothing to the output instead of writing through null buffers.
        std::fprintf(stderr, "[audio] the audio heap is too small for the audio manager; no sound\n");
        gAudioManager.dmaBufferCount = 0;
        gAudioManager.dmaState.firstUsed = nullptr;
        gAudioManager.dmaState.firstFree = nullptr;
        return;
    }
    gAudioManager.built = true;
}

ALDMAproc __amDmaNew(void* state) {
    if (gAudioManager.dmaState.initialized == 0) {
        // Also after re-enabling: the cache starts over with every buffer free.
        ChainBuffers();
        gAudioManager.dmaState.initialized = 1;
    }
    *static_cast<AMDMAState**>(state) = &gAudioManager.dmaState;
    return __amDMA;
}

// Returns a pointer to len bytes of wave data at addr. A range that lies wholly inside a used
// buffer is answered from it; otherwise a free buffer is taken, linked in by address and filled
// from the ROM.
intptr_t __amDMA(intptr_t addr, s32 len, void* /*state*/) {
    // In this mode addr is already a host pointer and needs no cache. A value that fits in 32 bits
    // cannot be one here and gets silence.
    if ((gSoundData.D_80075C30 & kWaveDataInHost) != 0) {
        return static_cast<uintptr_t>(addr) > kHostAddresses ? addr : reinterpret_cast<intptr_t>(sPortSilence);
    }
    const auto start = static_cast<u32>(addr);
    AMDMABuffer* last = nullptr;
    // The used list is sorted by start address, so the search can stop at the first buffer beyond
    // start. By then last is the buffer after which a new one belongs.
    for (AMDMABuffer* buffer = gAudioManager.dmaState.firstUsed; buffer != nullptr && buffer->startAddr <= start;
         buffer = Next(buffer)) {
        // With 0x400-byte buffers and one starting at 0x1000, 0x100 bytes at 0x1200 end at 0x1300
        // and are found at offset 0x200. The same length at 0x1380 ends at 0x1480, past 0x1400,
        // and needs another buffer.
        if (start + static_cast<u32>(len) <= buffer->startAddr + static_cast<u32>(gAudioManager.dmaBufferLen)) {
            buffer->lastFrame = gAudioManager.audFrameCt;
            return reinterpret_cast<intptr_t>(buffer->ptr + (start - buffer->startAddr));
        }
        last = buffer;
    }
    AMDMABuffer* buffer = gAudioManager.dmaState.firstFree;
    if (buffer == nullptr || len > gAudioManager.dmaBufferLen ||
        gAudioManager.nextDMA >= 2 * static_cast<s32>(gAudioManager.dmaBufferCount)) {
        // Every buffer holds samples of this frame or the last: silence rather than a read into nothing.
        return reinterpret_cast<intptr_t>(sPortSilence);
    }
    // The free list has to move on before the buffer is linked elsewhere, because linking
    // overwrites its next pointer.
    gAudioManager.dmaState.firstFree = Next(buffer);
    alUnlink(&buffer->node);
    if (last != nullptr) {
        alLink(&buffer->node, &last->node);
    } else {
        // alLink inserts behind an existing node, so a new head of the list is linked by hand.
        buffer->node.prev = nullptr;
        buffer->node.next =
            gAudioManager.dmaState.firstUsed != nullptr ? &gAudioManager.dmaState.firstUsed->node : nullptr;
        if (gAudioManager.dmaState.firstUsed != nullptr) {
            gAudioManager.dmaState.firstUsed->node.prev = &buffer->node;
        }
        gAudioManager.dmaState.firstUsed = buffer;
    }
    // The read starts at an even address and the dropped bit is added to the returned pointer: a
    // request for 0x1001 reads from 0x1000 and returns ptr + 1.
    buffer->startAddr = start & ~1u;
    buffer->lastFrame = gAudioManager.audFrameCt;

    OSIoMesg& request = gAudioManager.audDMAIOMesgBuf[gAudioManager.nextDMA++];
    request.hdr.pri = OS_MESG_PRI_HIGH;
    request.hdr.retQueue = &gAudioManager.audDMAMessageQ;
    request.dramAddr = buffer->ptr;
    request.devAddr = buffer->startAddr;
    request.size = static_cast<size_t>(gAudioManager.dmaBufferLen);
    port_osEPiStartDma(gAudioManager.D_800B3FC0, &request, OS_READ);
    return reinterpret_cast<intptr_t>(buffer->ptr + (start & 1));
}

void __clearAudioDMA(void) {
    // Takes at most one completion message for each read issued since the last call, without
    // waiting for any.
    for (s32 i = 0; i < gAudioManager.nextDMA; i++) {
        OSMesg done{};
        port_osRecvMesg(&gAudioManager.audDMAMessageQ, &done, OS_MESG_NOBLOCK);
    }
    AMDMABuffer* buffer = gAudioManager.dmaState.firstUsed;
    while (buffer != nullptr) {
        // Fetched before the buffer is moved, since freeing it redirects its next pointer into the
        // free list.
        AMDMABuffer* next = Next(buffer);
        // Keeps what the current or previous frame used. At frame 10 a buffer last used in frame 8
        // is freed, as 9 < 10, while one from frame 9 stays.
        if (buffer->lastFrame + 1 < gAudioManager.audFrameCt) {
            if (buffer == gAudioManager.dmaState.firstUsed) {
                gAudioManager.dmaState.firstUsed = next;
            }
            alUnlink(&buffer->node);
            buffer->node.prev = nullptr;
            buffer->node.next =
                gAudioManager.dmaState.firstFree != nullptr ? &gAudioManager.dmaState.firstFree->node : nullptr;
            if (gAudioManager.dmaState.firstFree != nullptr) {
                gAudioManager.dmaState.firstFree->node.prev = &buffer->node;
            }
            gAudioManager.dmaState.firstFree = buffer;
        }
        buffer = next;
    }
    gAudioManager.nextDMA = 0;
}

OSTask* __amHandleFrame(OSTask* task) {
    OSTask_t& t = task->t;
    std::memset(&t, 0, sizeof t);
    t.type = M_AUDTASK;
    t.ucode_boot = sAudioBootUcode;
    t.ucode_boot_size = sizeof sAudioBootUcode;
    t.ucode = sAudioUcode;
    t.ucode_size = sizeof sAudioUcode;
    t.ucode_data = sAudioUcodeData;
    t.ucode_data_size = 2048;
    if (!gAudioManager.built) {
        return task;
    }

    // Three outputs in rotation: while this frame writes one, the previous frame's is being handed
    // over, and the one before that is left untouched.
    AudioInfo* info = gAudioManager.am.outputs[gAudioManager.audFrameCt % 3];
    const u32 queued = port_osAiGetLength();
    // While D_80075E0C is set, nothing is handed over and the task's data size is 0, yet the frame
    // is still synthesized and the state moves on.
    if (gAudioManager.D_80075E0C == 0 && gAudioManager.lastInfo != nullptr) {
        port_osAiSetNextBuffer(gAudioManager.lastInfo->data,
                               static_cast<u32>(gAudioManager.lastInfo->frameSamples) * 4);
    }
    // A short queue gives a normal frame. With enough queued, normal and minimum frames alternate,
    // because minOnlyOne flips each time: sizes of 552 and 368 then average 460.
    if (queued < kFullFrameQueue || gAudioManager.minOnlyOne == 0) {
        info->frameSamples = static_cast<s16>(gAudioManager.frameSize);
        gAudioManager.minOnlyOne = 1;
    } else {
        info->frameSamples = static_cast<s16>(gAudioManager.minFrameSize);
        gAudioManager.minOnlyOne = 0;
    }
    // Must precede n_alAudioFrame, whose wave requests need the freed buffers and the request
    // counter back at 0.
    __clearAudioDMA();
    if (gAudioManager.D_80075E20 != 0) {
        gAudioManager.D_800B3CEC = DurmTestUnitReady(&gAudioManager.D_800B3CE8);
    }
    Acmd* list = gAudioManager.am.cmdLists[gAudioManager.curAcmdList];
    s32 commands = 0;
    Acmd* end = n_alAudioFrame(list, &commands, info->data, info->frameSamples);
    // The two command lists alternate, so the list just returned is not overwritten by the next
    // frame.
    gAudioManager.curAcmdList ^= 1;
    gAudioManager.lastInfo = info;
    // Advanced only after synthesis, so that the buffers used above carry this frame's number.
    gAudioManager.audFrameCt++;

    if (gAudioManager.D_80075E10 != 0) {
        Cry_Update();
    }
    if (gAudioManager.D_80075E04 != 0) {
        TobikMusic_UpdateChannels();
        if (gAudioManager.lastInfo != nullptr) {
            // 1600 samples every three frames: 32 kHz at 60 frames a second.
            TobikAudio_GenerateSamples(nullptr, nullptr, gAudioManager.audFrameCt % 3 == 0 ? 534 : 533);
        }
    }
    // From here on the system sounds of the last frame may start again.
    gSoundEffects.D_800FD68C = 0;
    // Counted down before the battle update, which thus sees the cooldown of this frame; it stops
    // at 0.
    if (gAnnouncer.D_80077534 != 0) {
        gAnnouncer.D_80077534--;
    }
    Audio_UpdateBattleAudioFrame();

    t.data_ptr = reinterpret_cast<u64*>(list);
    t.data_size = gAudioManager.D_80075E0C != 0 ? 0 : static_cast<u32>((end - list) * sizeof(Acmd));
    return task;
}

} // extern "C"
