#pragma once

// One step of the composition's teardown: the console-specific layer keeps global state, which must be cleared before
// the framework can be composed again in the same process.

namespace LibLumo {

// Takes the framework's console-specific parts back to their program-start state: the bridges let go of their parts,
// then the SDK layer forgets its control deck, controller count, time base and event table. No game thread may be
// calling in.
void ResetProcessState();

} // namespace LibLumo
