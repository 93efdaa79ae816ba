/*
 * Answers, from the opcode and operands of a command, how far to step, whether the list stops
 * there and which list it opens. The answers are independent: a 0xDE branch ends its list and
 * still has a target, so a walk has to ask for the sub-list before it stops.
 */
#include "rastra/debug/DisplayListWalk.h"

#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"

namespace Rastra {

namespace {

uint8_t Opcode(const RastraGfx& cmd) {
    return static_cast<uint8_t>((cmd.words.w0 >> 24) & 0xFF);
}

bool Branches(const RastraGfx& cmd) {
    return ((cmd.words.w0 >> 16) & 1) != 0;
}

uint64_t WalkPayloadHash(const RastraGfx* cmd) {
    const RastraGfx& n = cmd[1];
    return (static_cast<uint64_t>(n.words.w0) << 32) + static_cast<uint64_t>(n.words.w1 & 0xFFFFFFFF);
}

// Values that fit in 32 bits are not taken for host pointers: 0x08000121 gives null and is not
// followed.
const RastraGfx* HostList(uintptr_t p) {
    return p > 0xFFFFFFFFULL ? reinterpret_cast<const RastraGfx*>(p) : nullptr;
}

} // namespace

const char* CommandText(uintptr_t w1) {
    if (w1 < 0x10000 || w1 >= (uintptr_t{1} << 48)) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(w1);
}

// The count includes the command itself. If it is too small, payload records are read as commands.
size_t CommandAdvance(const RastraGfx& cmd) {
    switch (Opcode(cmd)) {
    case 0x20:
    case 0x24:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x35:
    case 0x36:
    case 0x38:
    case 0x3E:
    case 0x3F:
    case 0x42:
        return 2;
    case 0x37:
    case 0x3C:
    case 0x45:
    case 0xE4:
    case 0xE5:
        return 3;
    case 0x4A:
        return 5;
    default:
        return 1;
    }
}

bool EndsList(const RastraGfx& cmd) {
    switch (Opcode(cmd)) {
    case 0xDF:
        return true;
    case 0xDE:
    case 0x3D:
        return Branches(cmd);
    // A path that yields no resource stops the walk just as a branch does.
    case 0x27: {
        const char* path = CommandText(cmd.words.w1);
        return Branches(cmd) || path == nullptr || PortResourceByPath(path) == nullptr;
    }
    default:
        return false;
    }
}

const RastraGfx* SubListOf(Interpreter* gfx, const RastraGfx* cmd) {
    switch (Opcode(*cmd)) {
    case 0xDE:
        return gfx != nullptr ? HostList(gfx->SegAddr(cmd->words.w1)) : nullptr;
    case 0x3D: {
        const uintptr_t w1 = cmd->words.w1;
        const uintptr_t a = (w1 & ~uintptr_t{0xFFFFFF}) | ((w1 * 16) & 0x0FFFFFF0) | 1;
        return gfx != nullptr ? HostList(gfx->SegAddr(a)) : nullptr;
    }
    case 0x27: {
        const char* path = CommandText(cmd->words.w1);
        return (path != nullptr && !Branches(*cmd)) ? static_cast<const RastraGfx*>(PortResourceByPath(path)) : nullptr;
    }
    case 0x31:
        return Branches(*cmd) ? nullptr : static_cast<const RastraGfx*>(PortResourceByHash(WalkPayloadHash(cmd)));
    // Bit 16 is not looked at, and EndsList does not stop here, so both the target and the
    // commands after this one are reached. The cast is unchecked: the hash must name a display
    // list.
    case 0x35:
        return static_cast<const RastraGfx*>(PortResourceByHash(WalkPayloadHash(cmd)));
    default:
        return nullptr;
    }
}

} // namespace Rastra
