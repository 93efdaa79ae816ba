#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include "lumo/utils/Clock.h"

#include <cstddef>
#include <cstdint>

// Diagnostic state of the dispatcher, shared with the handlers that print list context.
namespace Rastra {

struct DlTrailEntry {
    const RastraGfx* cmd;
    uintptr_t w1;
    void* target;
};

// Commands one run may execute; a list that jumps to itself in place would otherwise never end.
constexpr size_t kMaxCommandsPerRun = size_t{1} << 22;

extern const RastraGfx* sLastCmd;
extern DlTrailEntry sDlTrail[16];
extern uint64_t sDlTrailPos;
extern bool sOpLog;
extern uint32_t sOpHist[256];
extern int sOpFrames;

namespace Dispatch {

struct DispatchState {
    // The first command the dispatcher executed in the current list; context dumps never reach before it.
    const RastraGfx* levelStart = nullptr;
    // Start of the previous run, for the gap the render timing trace shows.
    Lumo::MonotonicClock::time_point prevRunStart{};
    bool havePrevRun = false;
};
DispatchState& State();

// The dispatcher's diagnostic state, the display-list stack and the command set back to their program-start values;
// PORT_OPLOG is read again.
void Reset();

} // namespace Dispatch

// Prints the records from up to six before `cmd` (never before the current list's start) to `cmd` itself.
void DumpContext(const RastraGfx* cmd, const char* lineFormat);

} // namespace Rastra
