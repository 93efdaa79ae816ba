#ifndef GAME_BATTLE_MOVE_ANIM_STATE_CALLBACKS_H
#define GAME_BATTLE_MOVE_ANIM_STATE_CALLBACKS_H

/* The callbacks the ROM's state rows name. Enter callbacks run once when a row is entered; tick callbacks wait in a
 * tick slot until their frame comes and the side is not loading, act once and free their slot. "Timer" is the
 * participant's `animationTimer`; cue frame f is reached when the timer is f + 1. Game-state thread only. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Enter callbacks ---- */

void BattleScene_EnterMoveUseRow(ActiveVorplin* participant);
void BattleScene_EnterConfusedRow(ActiveVorplin* participant);
void BattleScene_EnterRepeatHitRow(ActiveVorplin* participant);
/* These two act on the other participant, the one hit. */
void BattleScene_EnterHitReactionRow(ActiveVorplin* participant);
void BattleScene_EnterStatusHitRow(ActiveVorplin* participant);
void BattleScene_EnterConfusionSelfHitRow(ActiveVorplin* participant);
void BattleScene_EnterIdleRow(ActiveVorplin* participant);
void BattleScene_EnterChargeTurnRow(ActiveVorplin* participant);
void BattleScene_EnterCannotMoveRow(ActiveVorplin* participant);
void BattleScene_EnterRow9QueueEffectList6(ActiveVorplin* participant);
void BattleScene_EnterRowSetQueuedMove(ActiveVorplin* participant);
void BattleScene_EnterRow20SetCueMove(ActiveVorplin* participant);
void BattleScene_SetOpponentEventTrackA6(ActiveVorplin* participant);
void BattleScene_StateCallbackNop(ActiveVorplin* participant);

/* ---- Tick callbacks: loading and row effects ---- */

void BattleScene_TickClearAnimRecordIfLoaded(ActiveVorplin* participant);
void BattleScene_TickStartRowAnimRecord(ActiveVorplin* participant);
void BattleScene_TickRegisterModelAndQueueRowEffects(ActiveVorplin* participant);
void BattleScene_TickQueueRowEffectList3OnFirstFrame(ActiveVorplin* participant);
void BattleScene_TickQueueRowEffectList3AtAnimEnd(ActiveVorplin* participant);

/* ---- Tick callbacks: using a move ---- */

void BattleScene_TickMoveUseStartEffect(ActiveVorplin* participant);
void BattleScene_TickMoveUsePlaySound(ActiveVorplin* participant);
void Battle_HandleStatBoostingMoveAnimation(ActiveVorplin* participant);
void BattleScene_TickMoveUseEnd(ActiveVorplin* participant);
void BattleScene_TickRepeatHitStartEffect(ActiveVorplin* participant);
void BattleScene_TickRepeatHitPlaySound(ActiveVorplin* participant);
void BattleScene_TickRow8PlayMoveEffectScriptB(ActiveVorplin* participant);

/* ---- Tick callbacks: the one hit ---- */

void BattleScene_TickHitReactionEnd(ActiveVorplin* participant);
void BattleScene_TickHitReactionPlaySound(ActiveVorplin* participant);
void BattleScene_TickStatusHitEnd(ActiveVorplin* participant);
void BattleScene_TickStatDownPlayEffect(ActiveVorplin* participant);
void BattleScene_TickStatDownPlaySound(ActiveVorplin* participant);
void BattleScene_EnterMissRowPlaySound(ActiveVorplin* participant);
void BattleScene_Row13PlaySequences14And21(ActiveVorplin* participant);

/* ---- Tick callbacks: cries, swaps, fainting ---- */

void BattleScene_TickRow22PlaySpeciesSound(ActiveVorplin* participant);
void BattleScene_TickRow1PlayOwnerCry(ActiveVorplin* participant);
void BattleScene_TickRow16PlayCry(ActiveVorplin* participant);
void BattleScene_TickSendOutRowPlayCry(ActiveVorplin* participant);
void BattleScene_TickRow10CleanupAndEnterState18(ActiveVorplin* participant);
void BattleScene_TickRow21CleanupAndEnterState18(ActiveVorplin* participant);
void BattleScene_TickFaintRowPlayLandingSound(ActiveVorplin* participant);
void BattleScene_TickFaintRowQueueCollapseEffect(ActiveVorplin* participant);
void BattleScene_TickQueueList3Selector2OrCFromB10(ActiveVorplin* participant);

/* ---- Tick callbacks: the demo cut and the debug viewer's rows ---- */

void BattleScene_TickRow20StartCueAnimation(ActiveVorplin* participant);
void BattleScene_TickRow20PlayCueEffectScript(ActiveVorplin* participant);
void BattleScene_TickRow5StartMoveAnimation(ActiveVorplin* participant);
void BattleScene_StartHitCueAnimation(ActiveVorplin* participant);
void BattleScene_TickRow5PlayMoveEffectScript(ActiveVorplin* participant);
void BattleScene_TickRow5PlayMoveSound(ActiveVorplin* participant);
void BattleScene_TickRow6PlayMoveSound(ActiveVorplin* participant);
void BattleScene_TickRow6PlayMoveEffectEnd(ActiveVorplin* participant);
void BattleScene_TickRow5QueueEffectList6(ActiveVorplin* participant);
void BattleScene_TickRow6QueueEffectList6(ActiveVorplin* participant);
void BattleScene_TickRow7PlayRowSound(ActiveVorplin* participant);
void BattleScene_TickRow7PlayLandingSound(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
