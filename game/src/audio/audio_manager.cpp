#include "game/audio/audio_manager.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/runtime/disk/libdurm/durm.h"
#include "port/audio/audio_out.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <cmath>
#include <cstdio>
#include <cstring>

AMAudioMgr __am = {};
s32 frameSize = 0;
s32 minFrameSize = 0;
s32 maxFrameSize = 0;
s32 maxZSPCmds = 0;
s32 D_800B3F94 = 0;
u32 audFrameCt = 0;
s32 curAcmdList = 0;
AudioInfo* lastInfo = nullptr;
s32 min_only_one = 0;

AMDMAState dmaState = {};
AMDMABuffer* dmaBuffs = nullptr;
s32 dmaBufferLen = 0;
s32 nextDMA = 0;
OSIoMesg* audDMAIOMesgBuf = nullptr;
OSMesg* audDMAMessageBuf = nullptr;
OSMesgQueue audDMAMessageQ = {};
OSPiHandle* D_800B3FC0 = nullptr;
u8 sPortSilence[AM_SILENCE_BYTES] = {};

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

// The synthesizer the manager opens.
N_ALGlobals sSynGlobals;
u32 sDmaBufferCount = 0;
bool sBuilt = false;

AMDMABuffer* Next(const AMDMABuffer* buffer) {
    return reinterpret_cast<AMDMABuffer*>(buffer->node.next);
}

// Every buffer free, in creation order.
void ChainBuffers() {
    for (u32 i = 0; i < sDmaBufferCount; i++) {
        dmaBuffs[i].node.prev = i > 0 ? &dmaBuffs[i - 1].node : nullptr;
        dmaBuffs[i].node.next = i + 1 < sDmaBufferCount ? &dmaBuffs[i + 1].node : nullptr;
    }
    dmaState.firstUsed = nullptr;
    dmaState.firstFree = sDmaBufferCount > 0 ? &dmaBuffs[0] : nullptr;
}

void* HeapAlloc(ALHeap* heap, s32 count, s32 size) {
    return alHeapAlloc(heap, count, size);
}

} // namespace

extern "C" {

void amCreateAudioMgr(ALSynConfig* c, amConfig* amc, u32 num_dma_buffers, s32 dmaBytes, s32 retraceHz) {
    sBuilt = false;
    D_800B3FC0 = port_osCartRomInit();
    dmaBufferLen = dmaBytes;
    dmaState.initialized = 0;
    c->dmaproc = __amDmaNew;
    c->outputRate = static_cast<s32>(amc->outputRate);

    ALHeap* heap = c->heap;
    dmaBuffs = static_cast<AMDMABuffer*>(HeapAlloc(heap, static_cast<s32>(num_dma_buffers), sizeof(AMDMABuffer)));
    audDMAIOMesgBuf = static_cast<OSIoMesg*>(HeapAlloc(heap, 2 * static_cast<s32>(num_dma_buffers), sizeof(OSIoMesg)));
    audDMAMessageBuf = static_cast<OSMesg*>(HeapAlloc(heap, 2 * static_cast<s32>(num_dma_buffers), sizeof(OSMesg)));
    sDmaBufferCount = dmaBuffs != nullptr ? num_dma_buffers : 0;

    const f32 perFrame =
        static_cast<f32>(amc->outputRate) * static_cast<f32>(amc->framesPerField) / static_cast<f32>(retraceHz);
    const auto n = static_cast<s32>(std::ceil(perFrame));
    minFrameSize = n / kSubFrame * kSubFrame;
    frameSize = minFrameSize + kSubFrame;
    maxFrameSize = minFrameSize + kExtraFrames;

    n_alInit(&sSynGlobals, c);

    bool complete = dmaBuffs != nullptr && audDMAIOMesgBuf != nullptr && audDMAMessageBuf != nullptr;
    for (u32 i = 0; complete && i < num_dma_buffers; i++) {
        dmaBuffs[i].ptr = static_cast<char*>(HeapAlloc(heap, 1, dmaBufferLen));
        complete = dmaBuffs[i].ptr != nullptr;
    }
    if (complete) {
        ChainBuffers();
    }
    for (Acmd*& list : __am.cmdLists) {
        list = static_cast<Acmd*>(HeapAlloc(heap, static_cast<s32>(amc->maxACMDSize), sizeof(Acmd)));
        complete = complete && list != nullptr;
    }
    maxZSPCmds = static_cast<s32>(amc->maxACMDSize);
    for (AudioInfo*& info : __am.outputs) {
        info = static_cast<AudioInfo*>(HeapAlloc(heap, 1, sizeof(AudioInfo)));
        if (info == nullptr) {
            complete = false;
            continue;
        }
        info->msg.type = 0;
        info->msg.info = info;
        info->frameSamples = 0;
        info->data = static_cast<s16*>(HeapAlloc(heap, maxFrameSize, 4));
        complete = complete && info->data != nullptr;
    }
    if (audDMAMessageBuf != nullptr) {
        port_osCreateMesgQueue(&audDMAMessageQ, audDMAMessageBuf, 2 * static_cast<s32>(num_dma_buffers));
    }
    D_800B3F94 = static_cast<s32>(amc->outputRate);
    D_80075E00 = 1;
    D_800B3CE0 = 0;
    if (!complete) {
        // Frames then submit empty lists and hand nothing to the output instead of writing through null buffers.
        std::fprintf(stderr, "[audio] the audio heap is too small for the audio manager; no sound\n");
        sDmaBufferCount = 0;
        dmaState.firstUsed = nullptr;
        dmaState.firstFree = nullptr;
        return;
    }
    sBuilt = true;
}

ALDMAproc __amDmaNew(void* state) {
    if (dmaState.initialized == 0) {
        // Also after re-enabling: the cache starts over with every buffer free.
        ChainBuffers();
        dmaState.initialized = 1;
    }
    *static_cast<AMDMAState**>(state) = &dmaState;
    return __amDMA;
}

intptr_t __amDMA(intptr_t addr, s32 len, void* /*state*/) {
    if ((gSoundData.D_80075C30 & kWaveDataInHost) != 0) {
        return static_cast<uintptr_t>(addr) > kHostAddresses ? addr : reinterpret_cast<intptr_t>(sPortSilence);
    }
    const auto start = static_cast<u32>(addr);
    AMDMABuffer* last = nullptr;
    for (AMDMABuffer* buffer = dmaState.firstUsed; buffer != nullptr && buffer->startAddr <= start;
         buffer = Next(buffer)) {
        if (start + static_cast<u32>(len) <= buffer->startAddr + static_cast<u32>(dmaBufferLen)) {
            buffer->lastFrame = audFrameCt;
            return reinterpret_cast<intptr_t>(buffer->ptr + (start - buffer->startAddr));
        }
        last = buffer;
    }
    AMDMABuffer* buffer = dmaState.firstFree;
    if (buffer == nullptr || len > dmaBufferLen || nextDMA >= 2 * static_cast<s32>(sDmaBufferCount)) {
        // Every buffer holds samples of this frame or the last: silence rather than a read into nothing.
        return reinterpret_cast<intptr_t>(sPortSilence);
    }
    dmaState.firstFree = Next(buffer);
    alUnlink(&buffer->node);
    if (last != nullptr) {
        alLink(&buffer->node, &last->node);
    } else {
        buffer->node.prev = nullptr;
        buffer->node.next = dmaState.firstUsed != nullptr ? &dmaState.firstUsed->node : nullptr;
        if (dmaState.firstUsed != nullptr) {
            dmaState.firstUsed->node.prev = &buffer->node;
        }
        dmaState.firstUsed = buffer;
    }
    buffer->startAddr = start & ~1u;
    buffer->lastFrame = audFrameCt;

    OSIoMesg& request = audDMAIOMesgBuf[nextDMA++];
    request.hdr.pri = OS_MESG_PRI_HIGH;
    request.hdr.retQueue = &audDMAMessageQ;
    request.dramAddr = buffer->ptr;
    request.devAddr = buffer->startAddr;
    request.size = static_cast<size_t>(dmaBufferLen);
    port_osEPiStartDma(D_800B3FC0, &request, OS_READ);
    return reinterpret_cast<intptr_t>(buffer->ptr + (start & 1));
}

void __clearAudioDMA(void) {
    for (s32 i = 0; i < nextDMA; i++) {
        OSMesg done{};
        port_osRecvMesg(&audDMAMessageQ, &done, OS_MESG_NOBLOCK);
    }
    AMDMABuffer* buffer = dmaState.firstUsed;
    while (buffer != nullptr) {
        AMDMABuffer* next = Next(buffer);
        if (buffer->lastFrame + 1 < audFrameCt) {
            if (buffer == dmaState.firstUsed) {
                dmaState.firstUsed = next;
            }
            alUnlink(&buffer->node);
            buffer->node.prev = nullptr;
            buffer->node.next = dmaState.firstFree != nullptr ? &dmaState.firstFree->node : nullptr;
            if (dmaState.firstFree != nullptr) {
                dmaState.firstFree->node.prev = &buffer->node;
            }
            dmaState.firstFree = buffer;
        }
        buffer = next;
    }
    nextDMA = 0;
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
    if (!sBuilt) {
        return task;
    }

    AudioInfo* info = __am.outputs[audFrameCt % 3];
    const u32 queued = port_osAiGetLength();
    if (D_80075E0C == 0 && lastInfo != nullptr) {
        port_osAiSetNextBuffer(lastInfo->data, static_cast<u32>(lastInfo->frameSamples) * 4);
    }
    if (queued < kFullFrameQueue || min_only_one == 0) {
        info->frameSamples = static_cast<s16>(frameSize);
        min_only_one = 1;
    } else {
        info->frameSamples = static_cast<s16>(minFrameSize);
        min_only_one = 0;
    }
    __clearAudioDMA();
    if (D_80075E20 != 0) {
        D_800B3CEC = DurmTestUnitReady(&D_800B3CE8);
    }
    Acmd* list = __am.cmdLists[curAcmdList];
    s32 commands = 0;
    Acmd* end = n_alAudioFrame(list, &commands, info->data, info->frameSamples);
    curAcmdList ^= 1;
    lastInfo = info;
    audFrameCt++;

    if (D_80075E10 != 0) {
        Cry_Update();
    }
    if (D_80075E04 != 0) {
        TobikMusic_UpdateChannels();
        if (lastInfo != nullptr) {
            // 1600 samples every three frames: 32 kHz at 60 frames a second.
            TobikAudio_GenerateSamples(nullptr, nullptr, audFrameCt % 3 == 0 ? 534 : 533);
        }
    }
    gSoundEffects.D_800FD68C = 0;
    if (gAnnouncer.D_80077534 != 0) {
        gAnnouncer.D_80077534--;
    }
    Audio_UpdateBattleAudioFrame();

    t.data_ptr = reinterpret_cast<u64*>(list);
    t.data_size = D_80075E0C != 0 ? 0 : static_cast<u32>((end - list) * sizeof(Acmd));
    return task;
}

} // extern "C"

namespace AudioManagerState {

void Reset() {
    __am = {};
    frameSize = minFrameSize = maxFrameSize = maxZSPCmds = 0;
    D_800B3F94 = 0;
    audFrameCt = 0;
    curAcmdList = 0;
    lastInfo = nullptr;
    min_only_one = 0;
    dmaState = {};
    dmaBuffs = nullptr;
    dmaBufferLen = 0;
    nextDMA = 0;
    audDMAIOMesgBuf = nullptr;
    audDMAMessageBuf = nullptr;
    audDMAMessageQ = {};
    D_800B3FC0 = nullptr;
    sSynGlobals = {};
    sDmaBufferCount = 0;
    sBuilt = false;
}

} // namespace AudioManagerState
