#pragma once

// The audio command list of the console's audio tasks, run on the host. The synthesizer writes one list an audio
// frame; the task pump on the main thread interprets it against an emulated 4 KiB sample memory (DMEM) and writes
// 16-bit stereo samples into host memory. Commands carry only the low 32 bits of host addresses: whoever writes a
// command that refers to host memory first registers the full address under the command's own address with
// Port_AcmdAddr, and the interpreter looks it up by the address of the command it runs.

#include "liblumo/libhexos/hexos_types.h"

#include <cstdint>
#include <memory>

extern "C" {

// One command: the opcode in bits 24-30 of w0.
typedef struct {
    u32 w0;
    u32 w1;
} Acmd;

enum {
    A_NOOP = 0,
    A_ADPCM = 1,
    A_CLEARBUFF = 2,
    A_ENVMIXER = 3,
    A_LOADBUFF = 4,
    A_RESAMPLE = 5,
    A_SAVEBUFF = 6,
    A_SETVOL = 9,
    A_DMEMMOVE = 10,
    A_LOADADPCM = 11,
    A_MIXER = 12,
    A_INTERLEAVE = 13,
    A_POLEF = 14,
    A_SETLOOP = 15
};

// Flag bits as they sit in the flag fields of the commands.
enum { A_INIT = 1, A_LOOP = 2, A_LEFT = 2, A_VOL = 4 };

// Kinds of registered address: 16-bit samples in host order, or raw bytes in the console's order.
enum { ACMD_KIND_SAMPLES = 0, ACMD_KIND_BYTES = 1 };

// Registers `addr` for the command at `cmd` (replacing what was registered there) and returns its low 32 bits,
// which the caller puts into the command word.
u32 Port_AcmdAddr(void* cmd, uintptr_t addr, int kind);
// As Port_AcmdAddr, for a load that may read host memory only within [begin, end): the load's transfer starts at the
// 8-byte boundary below `addr` and runs to a multiple of 8 bytes, and what of it lies outside the range reads as
// zero, so that a load of a buffer's last bytes does not read past the buffer.
u32 Port_AcmdAddrSpan(void* cmd, uintptr_t addr, int kind, uintptr_t begin, uintptr_t end);
// Interprets size / 8 commands in order (nothing below 8 bytes). Main thread.
void Port_RunAudioTask(const void* data, u32 size);

} // extern "C"

namespace Port::AudioHle {

// DMEM: every address in a command is an offset from kBase; the sum wraps at 4096.
inline constexpr uint32_t kDmemSize = 4096;
inline constexpr uint32_t kBase = 0x4F0;
inline constexpr uint32_t kSubFrame = 184;      // samples of every buffer
inline constexpr uint32_t kSubFrameBytes = 368; // kCount
inline constexpr uint32_t kMain = 0x4F0;        // offset 0x000
inline constexpr uint32_t kMain2 = 0x660;       // offset 0x170
inline constexpr uint32_t kDryLeft = 0x9D0;     // offset 0x4E0
inline constexpr uint32_t kDryRight = 0xB40;    // offset 0x650
inline constexpr uint32_t kWetLeft = 0xCB0;     // offset 0x7C0
inline constexpr uint32_t kWetRight = 0xE20;    // offset 0x930

// The envelope mixer's state in a voice's state block.
struct EnvState {
    int16_t wet;
    int16_t dry;
    int16_t target0;
    int16_t target1;
    int32_t step0;
    int32_t step1;
    int32_t value0;
    int32_t value1;
};
static_assert(sizeof(EnvState) == 24);

// A copy of a command list with the addresses registered for its commands, taken when the task is submitted so
// that the game may refill the list while the task waits for the main thread.
std::shared_ptr<const void> CopyTask(const void* data, uint32_t size);
// Interprets such a copy (main thread).
void RunTaskCopy(const void* copy);

// Forgets every registered address and the interpreter's state; the resampler table is searched for again.
void Reset();

} // namespace Port::AudioHle
