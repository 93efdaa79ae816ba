#pragma once

#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RastraTypes.h"
#include "rastra/interpreter/Ucode.h"

#include <cstddef>
#include <cstdint>

// A walk over a native display list without drawing: calls, branches and returns are followed, segment moves are
// applied to the live segment table, and colour and depth images are remembered. Used by the frame scans and the 2D
// interpolation.
namespace Rastra {

constexpr size_t kWalkMaxDepth = 64;
constexpr size_t kWalkMaxCommands = 400000;

struct ListWalkState {
    uintptr_t colorImage = 0;
    uintptr_t depthImage = 0;
};

// What a visitor tells the walk after a command.
struct WalkStep {
    int skip = 0;      // extra records the command occupies
    bool stop = false; // end the whole walk
};

namespace Walk {
constexpr uint8_t kDl = 0xDE;
constexpr uint8_t kEndDl = 0xDF;
constexpr uint8_t kMoveWord = 0xDB;
constexpr uint8_t kSetCImg = 0xFF;
constexpr uint8_t kSetZImg = 0xFE;

inline bool IsHostList(const RastraGfx* p) {
    const auto addr = reinterpret_cast<uintptr_t>(p);
    return addr > 0xFFFFFFFFULL && addr % alignof(RastraGfx) == 0;
}

// A call or branch target the walk may follow: a native list, never console-format bytes read as records.
inline const RastraGfx* ListTarget(Interpreter& gfx, uintptr_t w1) {
    const auto* target = reinterpret_cast<const RastraGfx*>(gfx.SegAddr(w1));
    return target != nullptr && PortInConsoleData(target) ? nullptr : target;
}

// Every port extension and every opcode outside the drawing sets ends a level.
inline bool EndsLevel(uint8_t op) {
    return op == kEndDl || (op >= 0x08 && op <= 0xD2);
}

inline uint8_t Opcode(const RastraGfx* p) {
    return static_cast<uint8_t>((p->words.w0 >> 24) & 0xFF);
}

// Width field of a colour-image command (pixel width minus one).
inline uint32_t ImageWidthField(const RastraGfx* p) {
    return static_cast<uint32_t>(p->words.w0 & 0x7FF);
}
// The texture-state commands that scans run through their normal handlers, so texture memory stays right.
inline GfxHandler TextureStateHandler(uint8_t op) {
    switch (op) {
    case 0xFD:
        return gfx_set_timg_handler_zdp;
    case 0xF5:
        return gfx_set_tile_handler_zdp;
    case 0xF2:
        return gfx_set_tile_size_handler_zdp;
    case 0xF3:
        return gfx_load_block_handler_zdp;
    case 0xF4:
        return gfx_load_tile_handler_zdp;
    case 0xF0:
        return gfx_load_tlut_handler_zdp;
    default:
        return nullptr;
    }
}
} // namespace Walk

// `visit(cmd, opcode, state)` returns a WalkStep; it sees every command except the calls, branches and returns.
template <typename Visit> void WalkList(Interpreter& gfx, const RastraGfx* list, ListWalkState& state, Visit&& visit) {
    if (!Walk::IsHostList(list)) {
        return;
    }
    const RastraGfx* stack[kWalkMaxDepth];
    size_t depth = 0;
    const RastraGfx* p = list;
    for (size_t count = 0; count < kWalkMaxCommands; count++) {
        if (!Walk::IsHostList(p)) {
            return;
        }
        const uint8_t op = Walk::Opcode(p);
        if (Walk::EndsLevel(op)) {
            if (depth == 0) {
                return;
            }
            p = stack[--depth];
            continue;
        }
        if (op == Walk::kDl) {
            const RastraGfx* target = Walk::ListTarget(gfx, p->words.w1);
            const bool call = ((p->words.w0 >> 16) & 0xFF) == 0;
            if (call) {
                if (depth < kWalkMaxDepth && target != nullptr) {
                    stack[depth++] = p + 1;
                    p = target;
                } else {
                    p++;
                }
                continue;
            }
            if (target != nullptr) {
                p = target;
                continue;
            }
            if (depth == 0) {
                return;
            }
            p = stack[--depth];
            continue;
        }
        if (op == Walk::kMoveWord && ((p->words.w0 >> 16) & 0xFF) == 6) {
            const uint32_t segment = static_cast<uint32_t>(p->words.w0 & 0xFFFF) / 4;
            if (segment < RunState::MAX_SEGMENT_POINTERS) {
                gfx.mRun.mSegmentPointers[segment] = p->words.w1;
            }
        } else if (op == Walk::kSetCImg) {
            state.colorImage = gfx.SegAddr(p->words.w1);
        } else if (op == Walk::kSetZImg) {
            state.depthImage = gfx.SegAddr(p->words.w1);
        }
        const WalkStep step = visit(p, op, state);
        if (step.stop) {
            return;
        }
        p += 1 + step.skip;
    }
}

} // namespace Rastra
