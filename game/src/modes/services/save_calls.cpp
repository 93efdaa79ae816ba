/*
 * Binds the console save's calls to the game's functions and returns the installed table.
 */
#include "game/modes/services/save_calls.h"

#include "game/modes/services/service_slot.h"

namespace {

constinit ServiceSlot<SaveServiceCalls> sSaveServiceCalls{&kSaveServiceGameCalls};

} // namespace

extern "C" {

// Entries go by position: commitTypedRecord and resetAndCommitTypedRecord have the same signature,
// so the compiler would not notice them swapped.
const SaveServiceCalls kSaveServiceGameCalls = {
    Save_LoadSram,          Save_ReadContinueData,           Save_WriteContinueData,
    Save_CommitTypedRecord, Save_SetTobikPlayerButtonConfig, Save_GetOptionFlags,
    Save_SetOptionFlags,    Save_ResetAndCommitTypedRecord,  Save_GetTobikPlayerSettings,
};

const SaveServiceCalls* SaveService_Calls(void) {
    return sSaveServiceCalls.Get();
}

void SaveService_SetCallsForTesting(const SaveServiceCalls* calls) {
    sSaveServiceCalls.Set(calls);
}

} // extern "C"
