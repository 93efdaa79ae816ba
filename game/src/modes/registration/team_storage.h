#ifndef GAME_REGISTRATION_TEAM_STORAGE_H
#define GAME_REGISTRATION_TEAM_STORAGE_H

/* Registered teams: the console save's 16 team records (deck 0x10) kept compacted in records 0 to n - 1, and the
 * cartridge parties of the four ports (deck 0x20) they are registered from. Every read and write goes through the
 * decks. Game-state thread only. */

#include "game/modes/free_battle/free_battle_team.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REGISTRATION_TEAM_RECORDS 16
#define REGISTRATION_CARTRIDGE_TEAMS 4

/* The team rows of the registration screen. `team.flags` is 0 (the trainer panel shows the source picture),
 * `team.source` the deck it was read from, `team.port` a cartridge's port, `team.index` the save record. */
typedef struct RegisteredTeam {
    FreeBattleTeam team;
    ByteMatrix crins; /* over team.slots: capacity 6, rows of 84 bytes, count = creatures read */
} RegisteredTeam;

/* The first save team record that is not present, -1 when all 16 are. */
s32 Registration_FindFreeSlot(void);
/* Reads up to six creatures of (deck, port, index) into the rows of `crins`, each row's flags 0, stopping at the first
 * failed read; crins->count = creatures read. */
void Registration_ReadTeam(s32 deck, s32 brel, s32 slot, ByteMatrix* crins);
/* Rewrites save team record `slot` with the team's name, trainer id and creatures; closing commits it. */
void Registration_WriteTeam(const RegisteredTeam* team, s32 slot);
/* teams[i] into record i, then every present record behind the last one reset and committed empty. */
void Registration_WriteAllTeams(const PointerList* teams);
/* The present save team records that hold a creature, in record order; returns table->count. */
s32 Registration_LoadRegisteredTeams(ByteMatrix* table);
/* The cartridge parties of the ports whose data can be made ready, in port order; returns table->count (0-4). */
s32 Registration_LoadTobikTeams(ByteMatrix* table);
void Registration_BuildTeamPointers(PointerList* pointers, const ByteMatrix* table);
/* A copy whose creature table points at its own slots. */
void Registration_CopyTeam(RegisteredTeam* to, const RegisteredTeam* from);
/* Creatures the team holds, 0-6. */
s32 Registration_TeamCount(const RegisteredTeam* team);

#ifdef __cplusplus
}
#endif

#endif
