#pragma once

// The save-failure mailbox's side that the protected writer uses (the public calls are in protected_save.h).

namespace Port {

// A save succeeded: every failure may be told again should it come back.
void NoteSaveSucceeded();
// Empties the mailbox and forgets the failures told (tests only).
void ResetSaveFailuresForTesting();

} // namespace Port
