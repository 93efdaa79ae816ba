#ifndef GAME_MODES_SERVICES_SAVE_CALLS_H
#define GAME_MODES_SERVICES_SAVE_CALLS_H

/* The console save as the screens and the game-state loop use it: the save file's load, the continue data, the
 * typed records and their commits, the option byte and the handheld player's settings.
 * Gathered in one table so that tests can script and record them; the game uses its own (kSaveServiceGameCalls). */

#include "game/handheld/tobik_standins.h"
#include "game/records/battle_crin.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SaveServiceCalls {
    s32 (*loadSram)(void);
    s8 (*readContinueData)(SaveContinueSession* session, TobikSavePortSnapshot* snapshot, BattleCrin* team);
    void (*writeContinueData)(const SaveContinueSession* session, const TobikSavePortSnapshot* snapshot,
                              BattleCrin* team, s32 count);
    void (*commitTypedRecord)(s32 kind, s32 slot);
    s32 (*setTobikPlayerButtonConfig)(s32 buttons);
    u8 (*getOptionFlags)(void);
    void (*setOptionFlags)(u8 flags);
    void (*resetAndCommitTypedRecord)(s32 kind, s32 slot);
    s32 (*getTobikPlayerSettings)(s8* frameTier, s32* buttons);
} SaveServiceCalls;

extern const SaveServiceCalls kSaveServiceGameCalls;

const SaveServiceCalls* SaveService_Calls(void);
/* Null returns to the game's own calls. */
void SaveService_SetCallsForTesting(const SaveServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
