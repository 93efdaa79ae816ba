#include "game/gfx/jpeg/jpeg_decoder.h"

#include "game/gfx/display_worker.h"
#include "game/runtime/memory/memory_main.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstring>

void Jpeg_ResetReader();

namespace {

constexpr u32 kCodeLengthBytes = 272;
constexpr u32 kCodeBytes = 528;
constexpr u32 kYieldBytes = 512;
constexpr u32 kUcodeBytes = 4096;
constexpr u32 kUcodeDataBytes = 2048;

// What the tasks of the picture being decoded point at: its tables stay put until its last task is done.
struct JpegTaskState {
    JpegQuantizationTable quantTables[2];
    JpegHuffmanTable huffmanTables[4];
    JpegDecoder decoder;
    JpegDecoderState decoderState;
    JpegTaskParams params;
    SchedTask task;
    alignas(16) u64 yieldBuffer[kYieldBytes / 8];
};
JpegTaskState sJpeg;

s32 CoefficientBytes(u8 mode) {
    return mode == 0 ? JPEG_COEFFICIENT_ROOM - 256 : JPEG_COEFFICIENT_ROOM;
}

// Builds the tables with the block pool's scratch; false when a table is refused or no scratch is left.
bool BuildTables(const JpegStreamInfo& info) {
    auto* codeLengths = static_cast<u8*>(Util_Malloc(kCodeLengthBytes));
    auto* codes = static_cast<u16*>(Util_Malloc(kCodeBytes));
    bool built = false;
    if (codeLengths != nullptr && codes != nullptr) {
        built = JpegUtils_ProcessQuantizationTable(info.quantization_table, sJpeg.quantTables, 2, info.end) == 0 &&
                JpegUtils_ProcessHuffmanTable(info.huffman_table, sJpeg.huffmanTables, codeLengths, codes, 4,
                                              info.end) == 0;
    }
    Util_Free(codes);
    Util_Free(codeLengths);
    return built;
}

} // namespace

extern "C" {

void Jpeg_InitializeDspTask(SchedTask* task, JpegTaskParams* params) {
    std::memset(&task->task, 0, sizeof task->task);
    OSTask_t& t = task->task.t;
    t.type = M_NJPEGTASK;
    t.ucode = njpgdspMainTextStart;
    t.ucode_size = kUcodeBytes;
    t.ucode_data = njpgdspMainDataStart;
    t.ucode_data_size = kUcodeDataBytes;
    t.data_ptr = reinterpret_cast<u64*>(params);
    t.data_size = sizeof *params;
    t.yield_data_ptr = sJpeg.yieldBuffer;
    t.yield_data_size = kYieldBytes;
    port_osCreateMesgQueue(&task->queue, &task->mesg, 1);
}

void Jpeg_BuildDspInput(JpegDecoder* decoder, JpegHuffmanTable* tables, JpegStreamInfo* info) {
    decoder->imageData = info->start_of_scan;
    decoder->end = info->end;
    decoder->mode = info->mode;
    decoder->unk_05 = 0;
    decoder->hasRestartMarkers = info->hasRestartMarkers;
    // The stream lists its tables luminance DC, chrominance DC, luminance AC, chrominance AC.
    decoder->hTablePtrs[0] = &tables[0];
    decoder->hTablePtrs[1] = &tables[2];
    decoder->hTablePtrs[2] = &tables[1];
    decoder->hTablePtrs[3] = &tables[3];
}

void Jpeg_BuildDspOutput(JpegTaskParams* params, JpegQuantizationTable* quantTables, JpegStreamInfo* info) {
    params->address = 0;
    params->mbCount = 1;
    params->mode = info->mode;
    params->qTableYPtr = reinterpret_cast<uintptr_t>(quantTables[0].table);
    params->qTableUPtr = reinterpret_cast<uintptr_t>(quantTables[1].table);
    params->qTableVPtr = reinterpret_cast<uintptr_t>(quantTables[1].table);
}

void Jpeg_WaitForControllerReady(void) {
    // Each look that finds the display still busy gives the other game threads a retrace: a spin that kept the
    // console would stop the very threads it waits for.
    while (Sched_IsGfxTaskPending() != 0 || Cont_GetControllerBits() != 1) {
        Port_SpinWait();
    }
}

s32 Jpeg_DecodeImage(void* destination, s32 capacity, const u8* stream, u32 size) {
    JpegStreamInfo info;
    if (destination == nullptr || Jpeg_ParseStreamMarkers(&info, stream, size) != 0 || !BuildTables(info)) {
        return 0;
    }
    Jpeg_BuildDspInput(&sJpeg.decoder, sJpeg.huffmanTables, &info);
    Jpeg_BuildDspOutput(&sJpeg.params, sJpeg.quantTables, &info);
    Jpeg_InitializeDspTask(&sJpeg.task, &sJpeg.params);
    Jpeg_WaitForControllerReady();
    if (info.height <= 0) {
        return 0;
    }
    // A macroblock of two luminance blocks covers 16 x 8 pixels and fills half a slot.
    const s32 bandLines = info.mode == 0 ? 8 : 16;
    const s32 slotBytes = info.mode == 0 ? JPEG_SLOT_BYTES / 2 : JPEG_SLOT_BYTES;
    auto* out = static_cast<u8*>(destination);
    s32 written = 0;
    s32 following = 0;
    for (s32 line = 0; line < info.height; line += bandLines) {
        for (s32 column = 0; column < info.width; column += 16) {
            if (capacity < written + CoefficientBytes(info.mode)) {
                return 0;
            }
            if (Jpeg_DecodeMcus(&sJpeg.decoder, reinterpret_cast<s16*>(out + written), 1, following,
                                &sJpeg.decoderState) != 0) {
                return 0;
            }
            following = 1;
            sJpeg.params.address = reinterpret_cast<uintptr_t>(out + written);
            Sched_SubmitTask(&sJpeg.task, 1);
            Sched_WaitForTaskMessage(&sJpeg.task);
            written += slotBytes;
        }
    }
    return written;
}

s32 Jpeg_DecodeAsset(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize) {
    const s32 capacity = outSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<s32>(outSize);
    const s32 written = Jpeg_DecodeImage(out, capacity, jpeg, jpegSize);
    return written > 0 ? written : -1;
}

void Jpeg_Reset(void) {
    sJpeg = JpegTaskState{};
    Jpeg_ResetReader();
}

} // extern "C"
