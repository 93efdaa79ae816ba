#ifndef GAME_HANDHELD_LINK_TOBIK_SAVE_PORT_H
#define GAME_HANDHELD_LINK_TOBIK_SAVE_PORT_H

/* The cartridge saves of the four ports as the game keeps them: which game each cartridge holds, whether its save
 * could be read, its player, and the main data read from the cartridge (Japanese layout, RAM 0x2580-0x359F). */

#include "game/records/battle_crin.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { VORPLIN_ROM_NONE = 0, VORPLIN_ROM_UZO = 1, VORPLIN_ROM_PALIM = 2, VORPLIN_ROM_KWEV = 3, VORPLIN_ROM_CIRVAN = 7 };

enum {
    TOBIK_SAVE_FLAG_MAIN = 0x0001,
    TOBIK_SAVE_FLAG_BOXES = 0x0002,
    TOBIK_SAVE_FLAG_RELOAD = 0x0020,
    TOBIK_SAVE_FLAG_CENTER = 0x4000
};

enum { TOBIK_SAVE_LOADED = 0, TOBIK_SAVE_NO_CARTRIDGE = 1, TOBIK_SAVE_UNKNOWN_GAME = 2, TOBIK_SAVE_UNREADABLE = 3 };

enum { TOBIK_CART_STILL_IN = 0, TOBIK_CART_PULLED = 1, TOBIK_CART_SAME_BACK = 2, TOBIK_CART_OTHER = 3 };

enum { TOBIK_PORT_WORKING = 0, TOBIK_PORT_NO_ACCESSORY = 1, TOBIK_PORT_NO_CARTRIDGE = 2 };

#define TOBIK_MAIN_DATA_START 0x2580
#define TOBIK_MAIN_DATA_SIZE 4128
/* Both box banks as read: bank 2 (RAM 0x4000) then bank 3 (RAM 0x6000). */
#define TOBIK_BOX_BANK_SIZE 5536
#define TOBIK_BOX_DATA_SIZE (2 * TOBIK_BOX_BANK_SIZE)
#define TOBIK_BOXES 8

/* A cartridge save's player: trainer id and the name in the handheld's 6-code charset. */
typedef struct TobikPlayerIdentity {
    u16 trainerId;
    u8 name[6];
} TobikPlayerIdentity;

typedef struct TobikSavePlayerIdentity {
    u16 playerId;
    u8 playerName[6];
#ifdef __cplusplus
    bool operator==(const TobikSavePlayerIdentity&) const = default;
#endif
} TobikSavePlayerIdentity;

typedef struct TobikSavePort {
    u16 flags;
    u8 gameType;
    u8 saveState;
    u8 checksum;
    u8 heldSpecies[19];
    u8 brelId[32];
    TobikSavePlayerIdentity identity;
    u8* mainData;
    u8* boxData;
#ifdef __cplusplus
    bool operator==(const TobikSavePort&) const = default;
#endif
} TobikSavePort;

s32 TobikCart_IdentifyGame(s32 port);

/* ---- Scanning and loading ---- */
/* The present mask after probing every port. */
s32 TobikSave_ScanAllPorts(void);
/* 1 when main data and box data are both loaded. */
s32 TobikSave_LoadPort(s32 port);
/* Not 0 once the port's main data is loaded (0 without a recognised game or a loaded save). */
s32 TobikSave_EnsureMainDataLoaded(s32 port);
s32 TobikSave_OpenMainData(s32 port);
s32 TobikSave_OpenBoxData(s32 port);
s32 TobikSave_ReadMainData(s32 port);
/* Bank 0 or 1 of the box data: a plain read of one 5536-byte block. */
s32 TobikSave_ReadBoxBank(s32 port, s32 bank);
void TobikSave_ForceReloadPort(s32 port);
void TobikSave_RefreshPlayerIdentity(s32 port);

/* ---- Writing ---- */
s32 TobikSave_RebuildAndWriteSave(s32 port);
s32 TobikSave_CommitMainData(s32 port);
s32 TobikSave_InitializeBoxesAndWrite(s32 port);
s32 TobikSave_WriteBoxBanks(s32 port);
s32 TobikSave_WriteBoxBank(s32 port, s32 bank);
s32 TobikSave_WriteMainDataWithRetry(s32 port);
s32 TobikSave_WriteMainDataChecksum(s32 port);
void TobikSave_ValidateBeforeWrite(s32 port);
void TobikSave_RequireBrelPresent(s32 port);
s32 TobikSave_CheckMainDataUnchanged(s32 port);
/* One step of the swap watch: TOBIK_CART_*. */
s32 TobikSave_PollCartRemoval(s32 port);

/* ---- Queries and edits of the loaded save ---- */
s32 TobikSave_GetPresentPortMask(void);
u8 TobikSave_GetSaveState(s32 port);
s32 TobikSave_GetPortGame(s32 port);
s32 TobikSave_GetPortAvailability(s32 port);
void TobikSave_CopyPlayerIdentity(s32 port, TobikPlayerIdentity* out);
s32 TobikSave_GetTrainerId(s32 port);
void TobikSave_SetTrainerId(s32 port, s32 id);
/* The names in console text (at least 13 bytes); 0 when the main data is not loaded. */
s32 TobikSave_GetPlayerName(s32 port, char* text);
s32 TobikSave_GetRivalName(s32 port, char* text);
void TobikSave_SetPlayerName(s32 port, const char* text);
void TobikSave_SetRivalName(s32 port, const char* text);
/* -1 when not loaded, 0 when the boxes were never set up, else the selected box number + 1. */
s32 TobikSave_GetBoxCount(s32 port);
u8* TobikSave_GetBoxEntry(s32 port, s32 box);
s32 TobikSave_GetBoxEntryCount(s32 port, s32 box);
void TobikSave_SetBoxEntryCount(s32 port, s32 box, s32 count);
void TobikSave_LoadMainVorplin(BattleCrin* crin, s32 port, s32 i);
void TobikSave_SaveMainVorplin(BattleCrin* crin, s32 port, s32 i);
void TobikSave_LoadBoxVorplin(BattleCrin* crin, s32 port, s32 box, s32 i);
void TobikSave_SaveBoxVorplin(BattleCrin* crin, s32 port, s32 box, s32 i);
s32 TobikSave_SavedAtVorplinCenter(s32 port);
s32 TobikSave_CheckSavedAtVorplinCenter(s32 port);
s32 TobikSave_HasCatalon(s32 port);
s32 TobikSave_UnusedTestFlag513(s32 port);
s32 TobikSave_CopyPortSnapshot(s32 port, TobikSavePortSnapshot* snapshot);

/* ---- Encyclopedia: species by catalogue number 1-151 ---- */
s32 TobikSave_GetSpeciesProgressLevel(s32 port, s32 n);
void TobikSave_SetSeenOwnedBits(s32 port, s32 n, s32 level);
s32 TobikSave_CountSeenSpecies(s32 port);
s32 TobikSave_CountOwnedSpecies(s32 port);
s32 TobikSave_CountHeldSpecies(s32 port);
void TobikSave_RebuildHeldSpecies(s32 port);
/* Marks the catalogue numbers of `count` internal species indices in a 19-byte bitmap. */
void TobikSave_MarkSpeciesHeld(u8* bitmap, s32 count, const u8* species);

/* ---- Checksums ---- */
s32 TobikSave_HasPlayerNameMarker(const u8* name);
s32 TobikSave_VerifyChecksum(const u8* first, const u8* last);
void TobikSave_ComputeChecksum(const u8* first, u8* end);
s32 TobikSave_VerifyWriteback(const u8* buffer, s32 n);

#ifdef __cplusplus
}

// The module's state, reset whole with the rest of the game's.
struct TobikSavePortsState {
    // Per-port cartridge saves.
    TobikSavePort D_800AD210[4] = {{.saveState = TOBIK_SAVE_NO_CARTRIDGE},
                                   {.saveState = TOBIK_SAVE_NO_CARTRIDGE},
                                   {.saveState = TOBIK_SAVE_NO_CARTRIDGE},
                                   {.saveState = TOBIK_SAVE_NO_CARTRIDGE}};
    // The ports whose cartridge holds a recognised game.
    s32 D_800AD330 = 0;
    bool operator==(const TobikSavePortsState&) const = default;
};
extern TobikSavePortsState gTobikSavePorts;

namespace TobikSavePorts {

// Every port without cartridge and without buffers, as at program start.
void Reset();

} // namespace TobikSavePorts
#endif

#endif
