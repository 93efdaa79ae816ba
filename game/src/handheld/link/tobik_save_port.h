#ifndef GAME_HANDHELD_LINK_TOBIK_SAVE_PORT_H
#define GAME_HANDHELD_LINK_TOBIK_SAVE_PORT_H

/* The cartridge saves of the four ports as the game keeps them: which game each cartridge holds, whether its save
 * could be read, its player, and the main data read from the cartridge (Japanese layout, RAM 0x2580-0x359F). */

#include "liblumo/libhexos/ultratypes.h"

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

#define TOBIK_MAIN_DATA_START 0x2580
#define TOBIK_MAIN_DATA_SIZE 4128

typedef struct TobikSavePlayerIdentity {
    u16 playerId;
    u8 playerName[6];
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
} TobikSavePort;

/* Per-port cartridge saves. */
extern TobikSavePort D_800AD210[4];
/* The ports whose cartridge holds a recognised game. */
extern s32 D_800AD330;

s32 TobikCart_IdentifyGame(s32 port);
s32 TobikSave_ReadMainData(s32 port);
s32 TobikSave_OpenMainData(s32 port);
/* The present mask after probing every port (the front end ignores it). */
s32 TobikSave_ScanPorts(void);

#ifdef __cplusplus
}

namespace TobikSavePorts {

// Every port without cartridge and without buffers, as at program start.
void Reset();

} // namespace TobikSavePorts
#endif

#endif
