#pragma once

// Small helpers the command handlers share: the interpreter instance, command fields and the end of a list.

#include "rastra/interpreter/Interpreter.h"

#include <cstdint>

namespace Rastra::Cmd {

inline Interpreter& G() {
    return *gInstanceHandle.instance;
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

// Whether a record ends its list: each set's end command (0xDF, 0xB8 in the Rastra sets) either ends it or, being
// missing from the other sets, abandons it; a branch (0xDE with its flag) is the last record of a list the
// translator made. An unknown set ends at any of them.
inline bool IsEndCommand(const RastraGfx* cmd) {
    const auto op = static_cast<uint8_t>(cmd->words.w0 >> 24);
    return op == 0xDF || op == 0xB8 || (op == 0xDE && (cmd->words.w0 & (uintptr_t{1} << 16)) != 0);
}

// The end record exactly as the translator and the list builders write it. The records after one of the port's own
// commands hold data (a host pointer, a hash, wide coordinates) whose opcode byte may read as an end: about one
// pointer in a hundred would otherwise cut its command off.
inline bool IsExactEndRecord(const RastraGfx* record) {
    const uintptr_t w0 = record->words.w0;
    return w0 == uintptr_t{0xDF} << 24 || w0 == uintptr_t{0xB8} << 24 ||
           w0 == ((uintptr_t{0xDE} << 24) | (uintptr_t{1} << 16));
}

// True when one of the `extra` records after `self` ends the list: a command that would read them is skipped, so
// that the end still ends the list and nothing past it is read. The console's rectangles are followed by commands
// (any end opcode ends them); every other command by data, which ends the list only as an exact end record.
inline bool RecordsReachEnd(const RastraGfx* self, int extra) {
    const auto op = static_cast<uint8_t>(self->words.w0 >> 24);
    const bool recordsAreCommands = op == 0xE4 || op == 0xE5;
    for (int i = 1; i <= extra; i++) {
        if (recordsAreCommands ? IsEndCommand(self + i) : IsExactEndRecord(self + i)) {
            return true;
        }
    }
    return false;
}

} // namespace Rastra::Cmd
