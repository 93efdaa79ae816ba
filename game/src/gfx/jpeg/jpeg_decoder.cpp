#include "game/gfx/jpeg/jpeg_decoder.h"

#include "game/gfx/display_worker.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <algorithm>
#include <cstring>

void Jpeg_ResetReader();

namespace {

constexpr u32 kCodeLengthBytes = 272;
constexpr u32 kCodeBytes = 528;
constexpr u32 kYieldBytes = 512;
constexpr u32 kUcodeBytes = 4096;
constexpr u32 kUcodeDataBytes = 2048;

// Field by field: the scheduler's task record has no comparison of its own.
bool JpegSameTask(const SchedTask& a, const SchedTask& b) {
    const OSTask_t& x = a.task.t;
    const OSTask_t& y = b.task.t;
    return a.mesg == b.mesg && a.queue == b.queue && a.state == b.state && a.zdpState == b.zdpState &&
           x.type == y.type && x.flags == y.flags && x.ucode_boot == y.ucode_boot &&
           x.ucode_boot_size == y.ucode_boot_size && x.ucode == y.ucode && x.ucode_size == y.ucode_size &&
           x.ucode_data == y.ucode_data && x.ucode_data_size == y.ucode_data_size && x.dram_stack == y.dram_stack &&
           x.dram_stack_size == y.dram_stack_size && x.output_buff == y.output_buff &&
           x.output_buff_size == y.output_buff_size && x.data_ptr == y.data_ptr && x.data_size == y.data_size &&
           x.yield_data_ptr == y.yield_data_ptr && x.yield_data_size == y.yield_data_size &&
           std::ranges::equal(a.unk60, b.unk60);
}

// What the tasks of the picture being decoded point at: its tables stay put until its last task is done. A task
// carries a run of macroblocks, one data record each: every hand-over to the signal processor costs the submitter a
// wait, so the macroblocks are decoded ahead into a run of their own buffers (a macroblock's coefficients reach into
// the next one's slot, so the picture itself cannot hold more than one) and moved into the picture once converted.
// The module's state, reset whole with the rest of the game's (the bit reader keeps its own).
struct JpegTaskState {
    JpegQuantizationTable quantTables[2] = {};
    JpegHuffmanTable huffmanTables[4] = {};
    JpegDecoder decoder = {};
    JpegDecoderState decoderState = {};
    JpegTaskParams params[JPEG_TASK_MACROBLOCKS] = {};
    SchedTask task = {};
    alignas(16) u64 yieldBuffer[kYieldBytes / 8] = {};
    alignas(16) u8 macroblocks[JPEG_TASK_MACROBLOCKS][JPEG_COEFFICIENT_ROOM] = {};
    bool operator==(const JpegTaskState& o) const {
        return std::ranges::equal(quantTables, o.quantTables) && std::ranges::equal(huffmanTables, o.huffmanTables) &&
               decoder == o.decoder && decoderState == o.decoderState && std::ranges::equal(params, o.params) &&
               JpegSameTask(task, o.task) && std::ranges::equal(yieldBuffer, o.yieldBuffer) &&
               std::memcmp(macroblocks, o.macroblocks, sizeof macroblocks) == 0;
    }
};
JpegTaskState sJpeg;
[[maybe_unused]] const bool kJpegTaskRegistered = Lumo::StateRecords::Register("JPEG decoder", sJpeg);

s32 CoefficientBytes(u8 mode) {
    return mode == 0 ? JPEG_COEFFICIENT_ROOM - 256 : JPEG_COEFFICIENT_ROOM;
}

// Converts the `count` macroblocks decoded ahead in one task and moves each, pixels and the coefficients past them,
// to its place from `out` on, in order: the picture ends as converting each in place would have left it.
void ConvertDecoded(s32 count, u8* out, s32 slotBytes, s32 coefficientBytes) {
    if (count == 0) {
        return;
    }
    sJpeg.task.task.t.data_size = static_cast<u32>(count) * sizeof(JpegTaskParams);
    Sched_SubmitTask(&sJpeg.task, 1);
    Sched_WaitForTaskMessage(&sJpeg.task);
    for (s32 i = 0; i < count; i++) {
        std::memcpy(out + i * slotBytes, sJpeg.macroblocks[i], static_cast<size_t>(coefficientBytes));
    }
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
    Jpeg_BuildDspOutput(&sJpeg.params[0], sJpeg.quantTables, &info);
    for (s32 i = 0; i < JPEG_TASK_MACROBLOCKS; i++) {
        sJpeg.params[i] = sJpeg.params[0];
        sJpeg.params[i].address = reinterpret_cast<uintptr_t>(sJpeg.macroblocks[i]);
    }
    Jpeg_InitializeDspTask(&sJpeg.task, sJpeg.params);
    Jpeg_WaitForControllerReady();
    if (info.height <= 0) {
        return 0;
    }
    // A macroblock of two luminance blocks covers 16 x 8 pixels and fills half a slot.
    const s32 bandLines = info.mode == 0 ? 8 : 16;
    const s32 slotBytes = info.mode == 0 ? JPEG_SLOT_BYTES / 2 : JPEG_SLOT_BYTES;
    const s32 coefficientBytes = CoefficientBytes(info.mode);
    auto* out = static_cast<u8*>(destination);
    s32 written = 0;
    s32 following = 0;
    s32 decoded = 0; // decoded ahead, from out + written on
    for (s32 line = 0; line < info.height; line += bandLines) {
        for (s32 column = 0; column < info.width; column += 16) {
            const s32 at = written + decoded * slotBytes;
            // A failing macroblock still leaves those before it converted in the picture.
            if (capacity < at + coefficientBytes ||
                Jpeg_DecodeMcus(&sJpeg.decoder, reinterpret_cast<s16*>(sJpeg.macroblocks[decoded]), 1, following,
                                &sJpeg.decoderState) != 0) {
                ConvertDecoded(decoded, out + written, slotBytes, coefficientBytes);
                return 0;
            }
            following = 1;
            if (++decoded == JPEG_TASK_MACROBLOCKS) {
                ConvertDecoded(decoded, out + written, slotBytes, coefficientBytes);
                written += decoded * slotBytes;
                decoded = 0;
            }
        }
    }
    ConvertDecoded(decoded, out + written, slotBytes, coefficientBytes);
    return written + decoded * slotBytes;
}

s32 Jpeg_DecodeAsset(const u8* jpeg, u32 jpegSize, u8* out, u32 outSize) {
    const s32 capacity = outSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<s32>(outSize);
    const s32 written = Jpeg_DecodeImage(out, capacity, jpeg, jpegSize);
    return written > 0 ? written : -1;
}

void Jpeg_Reset(void) {
    Lumo::StateRecords::Reset(sJpeg);
    Jpeg_ResetReader();
}

} // extern "C"
