#ifndef GAME_BATTLE_SCENE_COM_ROSTER_H
#define GAME_BATTLE_SCENE_COM_ROSTER_H

/* The computer's team pick for side 1 at the battle's set-up: its difficulty from the session, the creatures
 * picked against the player's team, the rest of its roster after them in slot order. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Entries of each difficulty table; an index outside takes difficulty 0. */
#define BATTLE_COM_DIFFICULTY_ENTRIES 4

struct ComRosterState {
    /* Battle-fragment data: difficulty by `ruleCategory` (session mode 0) and by `modeSelection` (session mode 2). */
    u8 comDifficultyByRuleCategory[BATTLE_COM_DIFFICULTY_ENTRIES] = {};
    u8 comDifficultyByModeSelection[BATTLE_COM_DIFFICULTY_ENTRIES] = {};
    bool operator==(const ComRosterState&) const = default;
};
extern ComRosterState gComRoster;

/* Reads the session of the battle stage (`gBattleStageEntry.session`, `.battleSides`). */
void Battle_SelectComRoster(void);
/* Appends the slots 0-5 missing from order[0 .. count - 1] in ascending order; order holds 8 entries. */
void Battle_CompleteRosterOrder(u8* order, s32 count);

#ifdef __cplusplus
}

namespace ComRoster {
// Both difficulty tables empty, as before the battle data is lifted.
void Reset();
} // namespace ComRoster
#endif

#endif
