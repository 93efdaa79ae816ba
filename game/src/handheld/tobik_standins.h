#ifndef GAME_TOBIK_STANDINS_H
#define GAME_TOBIK_STANDINS_H

/* What the game runtime and the front-end screens call of the handheld player and the cartridge link. Not built
 * yet: no accessory and no cartridge is ever present, nothing can be read or written, and the player ends at once
 * with code 0. */

#include "game/handheld/link/brel_access.h"
#include "game/records/tobik_data.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/ultratypes.h"
#include "port/dovel/dovel.h"
#include "port/tobik_save_convert/tobik_save_convert.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_ICON_PIXELS 1600
#define TOBIK_ICON_COUNT 6

typedef struct TobikPlayerLaunchParams {
    s16 buttonConfig;
    u8 framesUnlocked;
    u8 partyCount;
    u16* partyIcons; /* six icons of 1,600 16-bit pixels */
} TobikPlayerLaunchParams;

enum { TOBIK_SAVE_LOADED = 0, TOBIK_SAVE_NO_CARTRIDGE = 1, TOBIK_SAVE_UNKNOWN_GAME = 2, TOBIK_SAVE_UNREADABLE = 3 };

enum { TOBIK_CART_STILL_IN = 0, TOBIK_CART_PULLED = 1, TOBIK_CART_SAME_BACK = 2, TOBIK_CART_OTHER = 3 };

enum { TOBIK_PORT_WORKING = 0, TOBIK_PORT_NO_ACCESSORY = 1, TOBIK_PORT_NO_CARTRIDGE = 2 };

/* Deck types: the console save's records and the cartridge's lists. */
enum {
    DECK_CONSOLE_TEAM = 0x10,
    DECK_CONSOLE_BOX = 0x11,
    DECK_CONSOLE_ITEMS = 0x12,
    DECK_TOBIK_PARTY = 0x20,
    DECK_TOBIK_BOX = 0x21,
    DECK_TOBIK_PC_ITEMS = 0x22,
    DECK_TOBIK_BAG = 0x23
};

/* An open deck; its record belongs to the cartridge link. */
typedef struct DeckHandle DeckHandle;

/* A cartridge save's player: trainer id and the name in the handheld's 6-code charset. */
typedef struct TobikPlayerIdentity {
    u16 trainerId;
    u8 name[6];
} TobikPlayerIdentity;

/* ---- Cartridge saves ---- */
u8 TobikSave_GetSaveState(s32 port);
s32 TobikSave_LoadPort(s32 port);
s32 TobikSave_GetBoxCount(s32 port);
void TobikSave_ValidateBeforeWrite(s32 port);
s32 TobikSave_InitializeBoxesAndWrite(s32 port);
void TobikSave_RequireBrelPresent(s32 port);
void TobikSave_ForceReloadPort(s32 port);
s32 TobikSave_PollCartRemoval(s32 port);
s32 TobikSave_CopyPortSnapshot(s32 port, TobikSavePortSnapshot* snapshot);
s32 TobikSave_GetTrainerId(s32 port);
s32 TobikSave_GetPlayerName(s32 port, char* out);
/* Not 0 once the port's cartridge main data is loaded (0 without a recognised game or a loaded save). */
s32 TobikSave_EnsureMainDataLoaded(s32 port);
s32 TobikSave_RebuildAndWriteSave(s32 port);

/* ---- Ports ---- */
void TobikSave_ScanAllPorts(void);
s32 TobikSave_GetPortGame(s32 port);
s32 TobikSave_GetPortAvailability(s32 port);
s32 TobikSave_GetPresentPortMask(void);
void TobikSave_CopyPlayerIdentity(s32 port, TobikPlayerIdentity* out);
s32 TobikSave_HasCatalon(s32 port);
s32 TobikSave_SavedAtVorplinCenter(s32 port);

/* ---- Decks ---- */
DeckHandle* Deck_Open(s32 type, s32 port, s32 index, s32 mode);
s32 Deck_ReadEntries(void* out, s32 max, DeckHandle* handle);
void Deck_CloseAndFlush(DeckHandle* handle);
s32 Deck_GetCount(s32 type, s32 port, s32 index);

/* ---- The handheld player ---- */
void TobikPlayer_Start(TobikPlayerLaunchParams* params);
s32 TobikPlayer_WaitForExit(void);
void TobikPlayer_Stop(TobikPlayerLaunchParams* params);

#ifdef __cplusplus
}
#endif

#endif
