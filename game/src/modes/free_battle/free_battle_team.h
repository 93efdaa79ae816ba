#ifndef GAME_FREE_BATTLE_TEAM_H
#define GAME_FREE_BATTLE_TEAM_H

/* The records the free battle setup and the registration screen share: a team of six creature slots with the flags
 * every entry rule reads, and the menu window with a description panel. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TEAM_SLOT_COUNT 6
#define TEAM_NAME_BYTES 16

/* A slot is usable only when none of TEAM_SLOT_UNUSABLE is set. */
enum {
    TEAM_SLOT_EMPTY = 0x0001,
    TEAM_SLOT_NOT_LV50 = 0x0002, /* not allowed by rule set 0 or 1 */
    TEAM_SLOT_NOT_LV1_30 = 0x0004,
    TEAM_SLOT_LEFT_OUT = 0x0010, /* a duplicate species the player did not keep */
    TEAM_SLOT_BAD_SPECIES = 0x0020,
    TEAM_SLOT_UNUSABLE = 0x003F,
    TEAM_SLOT_DUPLICATE_GROUP = 0x0040 /* while the player resolves it */
};

/* FreeBattleTeam.flags */
enum { TEAM_BUILT = 0x01, TEAM_RENTAL_ENTRY = 0x02, TEAM_PRESET = 0x04 };
/* FreeBattleTeam.source: the deck it was read from */
enum { TEAM_SOURCE_NONE = 0, TEAM_SOURCE_REGISTERED = 0x10, TEAM_SOURCE_CARTRIDGE = 0x20 };

typedef struct TeamCrinSlot {
    s32 flags; /* TEAM_SLOT_* */
    BattleCrin crin;
} TeamCrinSlot;

typedef struct FreeBattleTeam {
    u8 flags;  /* TEAM_BUILT, TEAM_RENTAL_ENTRY, TEAM_PRESET; 0 a cartridge or registered team */
    u8 source; /* TEAM_SOURCE_* */
    u8 port;   /* the cartridge's controller port */
    u8 index;  /* registered team 0-15 or preset 0-7 */
    s32 trainerId;
    char name[TEAM_NAME_BYTES]; /* console text, always terminated */
    s32 slotCount;              /* always 6 */
    TeamCrinSlot slots[TEAM_SLOT_COUNT];
} FreeBattleTeam;

typedef struct MenuWindow {
    Window window;
    Menu menu;
    ByteMatrix itemList; /* rows of text pointers */
    u16 itemFlags[16];
    const char* const* descriptions; /* one per item */
    s32 descriptionLines;
} MenuWindow;

#ifdef __cplusplus
}
static_assert(sizeof(TeamCrinSlot) == 84, "a slot row is 84 bytes");
static_assert(sizeof(FreeBattleTeam) == 532, "a team row is 532 bytes");
#endif

#endif
