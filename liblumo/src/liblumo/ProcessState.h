#pragma once

namespace LibLumo {

// Takes the framework's console-specific parts back to their program-start state: the bridges let go of their parts,
// then the SDK layer forgets its control deck, controller count, time base and event table. No game thread may be
// calling in.
void ResetProcessState();

} // namespace LibLumo
