#ifndef GAME_BATTLE_TURN_INPUT_COMMAND_INPUT_H
#define GAME_BATTLE_TURN_INPUT_COMMAND_INPUT_H

/* Command input: every frame of a command phase both sides choose what their creature does (a move, a switch or
 * forfeiting). A human chooses in the command menus with the pad; the computer decides once through the computer
 * player and then plays the same menus on a fixed schedule of the command timer. When both sides are ready the
 * choices are committed and the turn (or the switch) starts. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/turn_setup.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `selectedCommand` values. */
enum { BATTLE_COMMAND_NONE = 0, BATTLE_COMMAND_FIGHT = 1, BATTLE_COMMAND_SWITCH = 2, BATTLE_COMMAND_FORFEIT = 3 };
/* `moveIndex` 4: no slot has MP left, the fallback move is used. */
#define BATTLE_MOVE_INDEX_FALLBACK 4
/* The ready indicator's phase step per frame (a 16-bit angle). */
#define BATTLE_READY_BLINK_STEP 910
/* The command timer stops counting here. */
#define BATTLE_COMMAND_TIMER_MAX 150.0f
/* The computer's schedule in command-timer frames. */
#define BATTLE_COM_DECIDE_FRAME 1
#define BATTLE_COM_EARLY_CONFIRM_FRAME 10
#define BATTLE_COM_SHOW_MENU_FRAME 30
#define BATTLE_COM_REPLACE_FRAME 60
#define BATTLE_COM_LATE_CONFIRM_FRAME 90

/* System sounds of the menus. */
enum { BATTLE_MENU_SOUND_CURSOR = 1, BATTLE_MENU_SOUND_CONFIRM = 2, BATTLE_MENU_SOUND_BACK = 3 };

/* ---- Shared command state ---- */

/* The computer's decision for this phase: 0-3 a move slot, 4 + n a switch to roster slot n. */
extern s32 sComChosenAction;
extern s32 sComChoiceMade;

/* ---- One frame ---- */

/* Mode 5: the attract script; mode 1: both sides' collection. Then "cmd" once per phase and the timer. */
void Battle_ChooseActionsForMode(void);
void BattleMenu_ResetCommandTimer(void);
/* Mode 1's collection of both sides and the commit once both are ready. */
void Battle_ChooseActions(void);
void BattleScene_CollectPlayerAction(ActiveVorplin* participant, ActiveVorplin* foe);
void BattleScene_CollectCpuAction(ActiveVorplin* participant, ActiveVorplin* foe);
/* Mode 5's collection: the attract script's pads (battle/scene/attract_mode.cpp). */
void BattleScene_TickAttractModeInput(void);

/* ---- Pads ---- */

/* The pad record of a team roster's `controllerPort`, or null (logged once) for a port outside 0-3. */
Controller* BattleMenu_RosterPad(const TeamRoster* roster);

#ifdef __cplusplus
}

namespace BattleCommandInput {
// Timer 0, no decision, as at a battle's start.
void Reset();
} // namespace BattleCommandInput
#endif

#endif
