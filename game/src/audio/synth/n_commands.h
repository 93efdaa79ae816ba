/*
 * Builds the two-word commands of an audio command list, one inline writer per command. A writer
 * fills the slot at p and returns p + 1, so callers chain them as p = Writer(p, ...); if the
 * result is dropped, the next command overwrites this one. Room in the list is not checked here,
 * so the caller has to provide it.
 */
#ifndef GAME_LIBNAUDIO_N_COMMANDS_H
#define GAME_LIBNAUDIO_N_COMMANDS_H

/* Writers of the audio commands the synthesizer emits. Every host address goes through Port_AcmdAddr, which keeps
 * it for the interpreter under the command's own address; the command carries only its low bits. */

#include "port/audio/acmd.h"

#include <stdint.h>

namespace NAudio {

// p must be the slot being written, because the address is kept under that command. The result is
// what goes into the command word.
inline u32 Register(Acmd* p, const void* address, int kind = ACMD_KIND_SAMPLES) {
    return Port_AcmdAddr(p, reinterpret_cast<uintptr_t>(address), kind);
}

inline Acmd* ClearBuffer(Acmd* p, u32 dmem, u32 bytes) {
    p->w0 = static_cast<u32>(A_CLEARBUFF) << 24 | (dmem & 0xFFFF);
    p->w1 = bytes;
    return p + 1;
}

inline Acmd* Mix(Acmd* p, s16 gain, u32 in, u32 out) {
    // The u16 cast stops a negative gain from sign-extending over the opcode in the top byte:
    // -9597 is stored as 0xDA83.
    p->w0 = static_cast<u32>(A_MIXER) << 24 | static_cast<u16>(gain);
    p->w1 = (in & 0xFFFF) << 16 | (out & 0xFFFF);
    return p + 1;
}

// The caller supplies the whole of w0, opcode included; only the address word is made here.
inline Acmd* LoadBuffer(Acmd* p, u32 w0, const void* from, int kind = ACMD_KIND_SAMPLES) {
    p->w0 = w0;
    p->w1 = Register(p, from, kind);
    return p + 1;
}

// A load that may read only the host bytes in [begin, end); the interpreter reads the rest of its transfer as zeros.
inline Acmd* LoadBufferWithin(Acmd* p, u32 w0, const void* from, int kind, const void* begin, const void* end) {
    p->w0 = w0;
    p->w1 = Port_AcmdAddrSpan(p, reinterpret_cast<uintptr_t>(from), kind, reinterpret_cast<uintptr_t>(begin),
                              reinterpret_cast<uintptr_t>(end));
    return p + 1;
}

inline Acmd* SaveBuffer(Acmd* p, u32 w0, void* to) {
    p->w0 = w0;
    p->w1 = Register(p, to);
    return p + 1;
}

inline Acmd* SetVolume(Acmd* p, u32 flags, s16 volume, u32 w1) {
    p->w0 = static_cast<u32>(A_SETVOL) << 24 | (flags & 0xFF) << 16 | static_cast<u16>(volume);
    p->w1 = w1;
    return p + 1;
}

inline Acmd* EnvMixer(Acmd* p, u32 flags, s16 volume, void* state) {
    p->w0 = static_cast<u32>(A_ENVMIXER) << 24 | (flags & 0xFF) << 16 | static_cast<u16>(volume);
    p->w1 = Register(p, state);
    return p + 1;
}

inline Acmd* Resample(Acmd* p, void* state, u32 w1) {
    // w1 is taken by the caller's parameters, so the state address shares w0 with the opcode and
    // is cut to 24 bits.
    p->w0 = static_cast<u32>(A_RESAMPLE) << 24 | (Register(p, state) & 0xFFFFFF);
    p->w1 = w1;
    return p + 1;
}

inline Acmd* AdpcmDecode(Acmd* p, void* state, u32 w1) {
    p->w0 = static_cast<u32>(A_ADPCM) << 24 | (Register(p, state) & 0xFFFFFF);
    p->w1 = w1;
    return p + 1;
}

inline Acmd* LoadAdpcmBook(Acmd* p, u32 bytes, const void* book) {
    p->w0 = static_cast<u32>(A_LOADADPCM) << 24 | (bytes & 0xFFFF);
    p->w1 = Register(p, book);
    return p + 1;
}

inline Acmd* SetLoop(Acmd* p, void* loopState) {
    p->w0 = static_cast<u32>(A_SETLOOP) << 24;
    p->w1 = Register(p, loopState);
    return p + 1;
}

inline Acmd* PoleFilter(Acmd* p, u32 first, s16 gain, u32 buffer, void* state) {
    p->w0 = static_cast<u32>(A_POLEF) << 24 | (first & 0xFF) << 16 | static_cast<u16>(gain);
    // Only bits 8 to 14 of the buffer offset survive, as a 256-byte step: 0x000 gives 0 and 0x170
    // gives 1. The low 24 bits hold the state address.
    p->w1 = ((buffer << 16) & 0x7F000000) | (Register(p, state) & 0xFFFFFF);
    return p + 1;
}

inline Acmd* DmemMove(Acmd* p, u32 from, u32 to, u32 bytes) {
    p->w0 = static_cast<u32>(A_DMEMMOVE) << 24 | (from & 0xFFFFFF);
    p->w1 = (to & 0xFFFF) << 16 | (bytes & 0xFFFF);
    return p + 1;
}

inline Acmd* Interleave(Acmd* p) {
    p->w0 = static_cast<u32>(A_INTERLEAVE) << 24;
    p->w1 = 0;
    return p + 1;
}

} // namespace NAudio

#endif
