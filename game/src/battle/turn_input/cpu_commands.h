#ifndef GAME_BATTLE_TURN_INPUT_CPU_COMMANDS_H
#define GAME_BATTLE_TURN_INPUT_CPU_COMMANDS_H

/* The computer's side of the command menus: it decides once, when the command timer reads 1, and then plays the
 * menus on the timer's schedule: its menu shows from frame 30 and its choice is confirmed at frame 90, or from
 * frame 10 once the foe is ready; a creature that must be replaced picks at frame 60. Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Decides when the timer is exactly 1 and no decision was made in this phase. */
void BattleScene_TriggerCpuChoice(ActiveVorplin* participant, ActiveVorplin* foe);
/* The switch schedule; 1 when the decision is a switch. */
s32 BattleScene_ApplyCpuSwitchChoice(ActiveVorplin* participant, ActiveVorplin* foe);
/* The move schedule. */
void BattleScene_ApplyCpuChoice(ActiveVorplin* participant, ActiveVorplin* foe);
/* The schedule of a move the rules already fixed. */
void BattleScene_AutoConfirmCpuMove(ActiveVorplin* participant, ActiveVorplin* foe);
/* 1 while the computer's creature must be replaced (the frame is then handled). */
s32 BattleScene_HandleCpuFaintedSwitch(ActiveVorplin* participant, ActiveVorplin* foe);
/* A decision the participant can carry out: a move slot holding a move, or a switch to a brought creature with HP
 * other than the fighting one; otherwise the first slot with MP (the fallback move when none has), logged. */
s32 BattleScene_CheckCpuDecision(const ActiveVorplin* participant, s32 decision);
/* A side the battle-boot case scripts: the computer's path and schedule, its decisions taken from the case ("m n"
 * move slot n, "s n" roster slot n; none: the first slot with MP), confirmed once the timer reaches the case's think
 * frame (the computer's frames when it gives none). Its decision state is its own. */
void BattleScene_CollectScriptedAction(ActiveVorplin* participant, ActiveVorplin* foe);
/* 1 when a battle boot runs and its case scripts that side. */
s32 BattleScene_IsSideScripted(s32 side);

#ifdef __cplusplus
}

namespace BattleCpuCommands {
// Where decisions come from: null is the computer player (BattleAi_ChooseTurnAction).
using DecisionSource = s32 (*)(ActiveVorplin* participant, ActiveVorplin* foe);
void SetDecisionSourceForTesting(DecisionSource source);
// The scripted sides' decision states back to none.
void Reset();
} // namespace BattleCpuCommands
#endif

#endif
