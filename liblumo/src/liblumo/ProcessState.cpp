/*
 * Runs the two teardown steps in order: bridges first, then the SDK layer.
 */
#include "liblumo/ProcessState.h"

#include "liblumo/bridge/bridges.h"
#include "liblumo/libhexos/os_cont.h"

namespace LibLumo {

void ResetProcessState() {
    Bridges::Reset();
    LibHexos::Reset();
}

} // namespace LibLumo
