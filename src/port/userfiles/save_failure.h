#pragma once

// The save-failure mailbox's side that the protected writer uses (the public calls are in protected_save.h).

namespace Port {

// A save succeeded: every failure may be told again should it come back.
void NoteSaveSucceeded();

} // namespace Port

namespace Port::SaveFailures {

// The mailbox empty and no failure told, as at program start.
void Reset();

} // namespace Port::SaveFailures
