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

/* The command input's state: `gBattleCommandInput` (turn_setup.h). */

/* ---- One frame ---- */

/* Mode 5: the attract script; mode 1: both sides' collection. Then "cmd" once per phase and the timer. */
void Battle_ChooseActionsForMode(void);
void BattleMenu_ResetCommandTimer(void);
/* "cmd" when the timer is 0, then one frame up to 150; 1 once it is at 150. */
s32 BattleMenu_TickCommandTimer(void);
/* Mode 1's collection of both sides and the commit once both are ready. */
void Battle_ChooseActions(void);
void BattleScene_CollectPlayerAction(ActiveVorplin* participant, ActiveVorplin* foe);
void BattleScene_CollectCpuAction(ActiveVorplin* participant, ActiveVorplin* foe);

/* ---- Actions the rules fix ---- */

/* 1 when the creature must repeat its action (recharging or raging, or, once both flinches are dropped, rampaging
 * or charging). */
s32 BattleScene_ConfirmForcedMoveRepeat(ActiveVorplin* participant, ActiveVorplin* foe);
/* The ready indicator's step while the choice is made. */
void BattleScene_ApplyForcedActionDelay(ActiveVorplin* participant);
/* The fixed move confirmed: locked, ready, the slot the turn uses = `moveIndex`. */
void BattleScene_HandlePlayerMoveSelectionLocked(ActiveVorplin* participant);
/* The same for the computer, as a fight command. */
void BattleScene_CompleteCpuForcedAction(ActiveVorplin* participant);

/* ---- Commit ---- */

/* The fighting slot becomes `actionChosen`; a creature not being replaced is marked as switching. */
void BattleMenu_CommitSwitchSelection(ActiveVorplin* participant);
/* Slot 0-3: the slot the turn uses, and its move unless the move is locked; 4: the fallback move unless trapping. */
void BattleMenu_CommitMoveSelection(ActiveVorplin* participant);

/* ---- Attract input (battle/scene/attract_mode.cpp) ---- */

/* Mode 5's collection: the attract script's pads. */
void BattleScene_TickAttractModeInput(void);
/* One step of side `side`'s script on its scripted pad. */
void BattleDemo_PlayScriptedInput(s32 side);
/* That step, then the side's creature is locked when the rules fix its action. */
void Battle_PrepareTurnInput(s32 side);
/* Both thumbnails shown with their poses restarted, or both hidden, as the attract script's L and R do. */
void BattleDebug_SetThumbnailFlagBothSides(void);
void BattleDebug_ClearThumbnailFlagBothSides(void);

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
