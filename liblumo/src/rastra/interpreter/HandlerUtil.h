#pragma once

#include "rastra/interpreter/Interpreter.h"

#include <cstdint>

namespace Rastra::Cmd {

inline Interpreter& G() {
    return *sInstance;
}

inline uint32_t C0(const RastraGfx* cmd, int pos, int width) {
    return static_cast<uint32_t>((cmd->words.w0 >> pos) & ((uint64_t{1} << width) - 1));
}

inline uint32_t C1(const RastraGfx* cmd, int pos, int width) {
    return static_cast<uint32_t>((cmd->words.w1 >> pos) & ((uint64_t{1} << width) - 1));
}

// Two's-complement value of a field of the given width.
inline int32_t Signed(uint32_t value, int width) {
    const uint32_t sign = uint32_t{1} << (width - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

// The 64-bit resource hash held by the payload record that follows a command.
inline uint64_t PayloadHash(const RastraGfx* payload) {
    return (static_cast<uint64_t>(payload->words.w0 & 0xFFFFFFFFu) << 32) | (payload->words.w1 & 0xFFFFFFFFu);
}

} // namespace Rastra::Cmd
