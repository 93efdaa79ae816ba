#pragma once

// The JPEG signal-processor task done on the host: one macroblock of entropy-decoded coefficients is dequantised,
// transformed back and colour-converted in place into 16-bit pixels, for each record of the task's data block. The
// task queue runs it on the submitting thread or the main thread; the submitter waits meanwhile, so nobody else
// touches the buffers.

#include <cstdint>

extern "C" {

// The task's data block: each field pointer-sized, as the game's task parameters lay it out.
typedef struct {
    uintptr_t address; // the macroblock buffer
    uintptr_t mbCount; // only tested for 0
    uintptr_t mode;    // 0: two luminance blocks (16 x 8 pixels); else four (16 x 16)
    uintptr_t qY;      // u16[64] quantisation tables in zig-zag order
    uintptr_t qU;
    uintptr_t qV;
} JpegTaskData;

// Converts one macroblock in place.
void Port_RunJpegTask(void* data);

// Converts the macroblock of each record of a task's data block in turn: `bytes` / sizeof(JpegTaskData) records, and
// the one record of a block too short to name a whole one.
void Port_RunJpegTasks(void* data, uint32_t bytes);

} // extern "C"

namespace Port::Jpeg {

// Stream (zig-zag) order to natural order.
extern const uint8_t kZigzag[64];

// Dequantises the 64 coefficients of one block (stream order) with q, transforms them back and writes 64 samples,
// row-major, already shifted by +128 and not clamped.
void Idct8x8(const int16_t* block, const uint16_t* q, float* out);

// The pixels of one macroblock (512 bytes, the first 256 in mode 0) from its coefficients, with four-lane arithmetic
// or, where the processor has AVX2 and eightLanes asks for it, eight-lane; both give the same bits, and the task takes
// the wider where it can.
void ConvertMacroblock(const JpegTaskData& task, bool eightLanes, uint8_t* pixels);
bool EightLanesAvailable();

// Bytes a macroblock buffer holds on exit: 512, or 256 in mode 0.
uint32_t OutputBytes(uintptr_t mode);

// Forgets how many calls the trace has printed (its switch is read again at the next call).
void Reset();

} // namespace Port::Jpeg
