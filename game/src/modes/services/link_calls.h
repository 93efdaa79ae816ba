#ifndef GAME_MODES_SERVICES_LINK_CALLS_H
#define GAME_MODES_SERVICES_LINK_CALLS_H

/* The handheld player and the cartridge link as the screens use them: the ports' saves and players, the player's
 * start and stop, the decks of parties, boxes and registered teams, and the creature records the link rebuilds.
 * Gathered in one table so that tests can script and record them; the game uses its own (kLinkServiceGameCalls). */

#include "game/handheld/tobik_standins.h"
#include "game/records/battle_crin.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LinkServiceCalls {
    u8 (*tobikGetSaveState)(s32 port);
    s32 (*tobikLoadPort)(s32 port);
    s32 (*tobikGetBoxCount)(s32 port);
    void (*tobikValidateBeforeWrite)(s32 port);
    s32 (*tobikInitializeBoxesAndWrite)(s32 port);
    void (*tobikRequireBrelPresent)(s32 port);
    void (*tobikForceReloadPort)(s32 port);
    s32 (*tobikPollCartRemoval)(s32 port);
    s32 (*tobikCopyPortSnapshot)(s32 port, TobikSavePortSnapshot* snapshot);
    s32 (*tobikGetTrainerId)(s32 port);
    s32 (*tobikGetPlayerName)(s32 port, char* out);
    void (*tobikPlayerStart)(TobikPlayerLaunchParams* params);
    s32 (*tobikPlayerWaitForExit)(void);
    void (*tobikPlayerStop)(TobikPlayerLaunchParams* params);
    void (*powerOffAllBrels)(void);
    void (*dovelSetRawMode)(int on);
    u32 (*expForLevel)(s32 species, s32 level);
    void (*recalcStats)(BattleCrin* crin);
    void (*copySpeciesName)(char* out, s32 species);
    s32 (*tobikRebuildAndWriteSave)(s32 port);
    s32 (*tobikScanAllPorts)(void);
    s32 (*tobikGetPortGame)(s32 port);
    s32 (*tobikGetPortAvailability)(s32 port);
    s32 (*tobikGetPresentPortMask)(void);
    void (*tobikCopyPlayerIdentity)(s32 port, TobikPlayerIdentity* out);
    s32 (*tobikHasCatalon)(s32 port);
    s32 (*tobikSavedAtVorplinCenter)(s32 port);
    s32 (*tobikCartIsWestern)(s32 port);
    s32 (*tobikCrinIsWestern)(s32 trainerId, s32 genes);
    DeckHandle* (*deckOpen)(s32 type, s32 port, s32 index, s32 mode);
    s32 (*deckReadEntries)(void* out, s32 max, DeckHandle* handle);
    s32 (*deckCloseAndFlush)(DeckHandle* handle);
    s32 (*deckGetCount)(s32 type, s32 port, s32 index);
    u8* (*untranscodeName)(u8* out, const u8* name);
    s32 (*tobikEnsureMainDataLoaded)(s32 port);
    s32 (*deckWriteEntries)(const void* entries, s32 count, DeckHandle* handle);
    s32 (*tobikCommitMainData)(s32 port);
    /* The console save's registered teams and boxes, as decks of the link read them. */
    s32 (*deckIsSaveEntryPresent)(s32 kind, s32 slot);
    s32 (*deckGetSaveEntryTrainerId)(s32 kind, s32 slot);
    u8* (*deckGetSaveEntryName)(s32 kind, s32 slot, u8* out);
    s32 (*deckGetSaveEntryCount)(s32 kind, s32 slot);
    /* The lab's storage screens (they write decks back with deckWriteEntries too): the console's pending boxes and
       the cartridge's catalogue. */
    DeckHandle* (*deckOpenAndSetName)(s32 type, s32 port, s32 index, const u8* name, const u8* secondName,
                                      s32 trainerId);
    s32 (*deckCloseAndFlushBox)(DeckHandle* handle);
    void (*commitVorplinRecords)(void);
    void (*tobikSetSeenOwnedBits)(s32 port, s32 n, s32 level);
    void (*tobikRebuildHeldSpecies)(s32 port);
} LinkServiceCalls;

extern const LinkServiceCalls kLinkServiceGameCalls;

const LinkServiceCalls* LinkService_Calls(void);
/* Null returns to the game's own calls. */
void LinkService_SetCallsForTesting(const LinkServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
