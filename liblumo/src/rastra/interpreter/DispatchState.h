#pragma once

#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/RastraTypes.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/Clock.h"

#include <cstddef>
#include <cstdint>

// Diagnostic state of the dispatcher, shared with the handlers that print list context.
namespace Rastra {

struct DlTrailEntry {
    const RastraGfx* cmd;
    uintptr_t w1;
    void* target;
    bool operator==(const DlTrailEntry&) const = default;
};

// Commands one run may execute; a list that jumps to itself in place would otherwise never end.
constexpr size_t kMaxCommandsPerRun = size_t{1} << 22;

// PORT_OPLOG as read at program start and by the reset; kept out of the record, as it follows the environment.
extern bool sOpLog;

struct DispatchState {
    const RastraGfx* lastCmd = nullptr;
    DlTrailEntry dlTrail[16] = {};
    uint64_t dlTrailPos = 0;
    uint32_t opHist[256] = {};
    int opFrames = 0;
    // The first command the dispatcher executed in the current list; context dumps never reach before it.
    const RastraGfx* levelStart = nullptr;
    // Start of the previous run, for the gap the render timing trace shows.
    Lumo::MonotonicClock::time_point prevRunStart{};
    bool havePrevRun = false;
    GfxExecStack execStack;
    // The current command set; only opcode 0xDD changes it during a run.
    uint32_t ucodeHandlerIndex = ucode_rastraex2;
    bool operator==(const DispatchState&) const = default;
};
extern DispatchState gDispatch;

// The attribute value of the current command set (the Rastra encoding for an invalid set). Inline: the triangle path
// asks it for every triangle.
inline uint32_t get_attr(Attribute attr) {
    const uint32_t set = gDispatch.ucodeHandlerIndex < ucode_max ? gDispatch.ucodeHandlerIndex : ucode_rastra;
    return ucode_attr_handlers[set][attr];
}

namespace Dispatch {

// The dispatcher's diagnostic state, the display-list stack and the command set back to their program-start values;
// PORT_OPLOG is read again.
void Reset();

} // namespace Dispatch

// Prints the records from up to six before `cmd` (never before the current list's start) to `cmd` itself.
void DumpContext(const RastraGfx* cmd, const char* lineFormat);

} // namespace Rastra
