/*
 * Binds the cartridge link's calls to the game's functions and hands out whichever table is
 * installed. Callers fetch the table with LinkService_Calls and call through its members, so a
 * swapped table takes effect at the next fetch, while a pointer fetched earlier keeps naming the
 * old one.
 */
#include "game/modes/services/link_calls.h"

#include "game/modes/services/service_slot.h"

namespace {

// Constant initialisation lets static constructors in other files already find the game's table
// here.
constinit ServiceSlot<LinkServiceCalls> sLinkServiceCalls{&kLinkServiceGameCalls};

} // namespace

extern "C" {

// The entries are matched to LinkServiceCalls by position. Many share a signature, so two swapped
// lines would compile and call the wrong function.
const LinkServiceCalls kLinkServiceGameCalls = {
    TobikSave_GetSaveState,
    TobikSave_LoadPort,
    TobikSave_GetBoxCount,
    TobikSave_ValidateBeforeWrite,
    TobikSave_InitializeBoxesAndWrite,
    TobikSave_RequireBrelPresent,
    TobikSave_ForceReloadPort,
    TobikSave_PollCartRemoval,
    TobikSave_CopyPortSnapshot,
    TobikSave_GetTrainerId,
    TobikSave_GetPlayerName,
    TobikPlayer_Start,
    TobikPlayer_WaitForExit,
    TobikPlayer_Stop,
    TobikPlayer_PowerOffAllBrels,
    Port_DovelSetRawMode,
    Vorplin_ExpForLevel,
    Vorplin_RecalcStats,
    Text_CopySpeciesName,
    TobikSave_RebuildAndWriteSave,
    TobikSave_ScanAllPorts,
    TobikSave_GetPortGame,
    TobikSave_GetPortAvailability,
    TobikSave_GetPresentPortMask,
    TobikSave_CopyPlayerIdentity,
    TobikSave_HasCatalon,
    TobikSave_SavedAtVorplinCenter,
    Port_TobikCartIsWestern,
    Port_TobikCrinIsWestern,
    Deck_Open,
    Deck_ReadEntries,
    Deck_CloseAndFlush,
    Deck_GetCount,
    Text_UntranscodeName,
    TobikSave_EnsureMainDataLoaded,
    Deck_WriteEntries,
    TobikSave_CommitMainData,
    Deck_IsSaveEntryPresent,
    Deck_GetSaveEntryTrainerId,
    Deck_GetSaveEntryName,
    Deck_GetSaveEntryCount,
    Deck_OpenAndSetName,
    Deck_CloseAndFlushBox,
    Save_CommitVorplinRecords,
    TobikSave_SetSeenOwnedBits,
    TobikSave_RebuildHeldSpecies,
};

const LinkServiceCalls* LinkService_Calls(void) {
    return sLinkServiceCalls.Get();
}

void LinkService_SetCallsForTesting(const LinkServiceCalls* calls) {
    sLinkServiceCalls.Set(calls);
}

} // extern "C"
