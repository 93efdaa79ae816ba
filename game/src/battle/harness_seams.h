#ifndef GAME_FRAGMENTS_BATTLE_HARNESS_SEAMS_H
#define GAME_FRAGMENTS_BATTLE_HARNESS_SEAMS_H

/* What the port's test aids read of the battle: the participants for the planner's battle-state text and the
 * legality check and tables for the moveset dump. */

namespace BattleHarness {
// Hands the battle's participants, tables and legality check to the port; part of the game's composition.
void InstallSeams();
// The legality check on a cleared work participant of this species and level holding `move` in its first slot.
bool FirstMoveLegal(int species, int level, int move);
// Frees the work participant.
void Reset();
} // namespace BattleHarness

#endif
