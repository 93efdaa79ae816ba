#ifndef GAME_BATTLE_MOVE_ANIM_ANIM_QUERIES_H
#define GAME_BATTLE_MOVE_ANIM_ANIM_QUERIES_H

/* What the battle flow asks of a participant's animation each frame, the cue lookups every callback shares, the
 * event-track starts, the effect starts of a move, the small flag setters and the model and resource requests of
 * the move rows. A cue index from the ROM or the session is checked against the record (a bad one reads as an
 * empty cue, logged once). Game-state thread only. */

#include "game/battle/participant_cues.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Cues ---- */

/* The charge turn's cue index of a move (`sChargeMoveCues`), 0 for a move outside 1 to 165. */
s32 BattleScene_GetChargeCueIndex(s32 move);
/* Entry `gDemoModes.battleDemoCut` of `sShowcaseMoves` (0 for a cut past the 16 entries, logged once). */
u8 BattleScene_GetShowcaseMove(void);
/* ---- Queries (1 when done) ---- */

s32 BattleScene_IsModelAnimationDone(ActiveVorplin* participant, s32 frameLimit);
s32 BattleScene_IsMoveAnimationDone(ActiveVorplin* participant, s32 frameLimit);
s32 BattleScene_IsMoveKeyedRowWaitComplete(ActiveVorplin* participant, s32 frameLimit);
s32 BattleScene_IsRowWaitCompleteWithEventCount(ActiveVorplin* participant, s32 frameLimit);
s32 BattleScene_IsRowAnimWaitComplete(ActiveVorplin* participant, s32 frameLimit);
s32 BattleAnim_PollAssetLoadBusy(ActiveVorplin* participant);
s32 BattleAnim_TryRegisterAssetTables(ActiveVorplin* participant);

/* ---- Effect starts ---- */

void BattleAnim_PlayMoveEffectScript(ActiveVorplin* user, s32 move);
void BattleAnim_PlayChargingMoveEffectScript(ActiveVorplin* user, s32 move);
void BattleAnim_PlayMoveEffectEnd(ActiveVorplin* hit, s32 move);
void BattleScene_QueueRowEffectList3(ActiveVorplin* participant, s32 entry);

/* ---- Small setters ---- */

void Battle_ClearRuntimeFlags(ActiveVorplin* participant, u16 bits);
void ActiveVorplin_ResetCueTimer(ActiveVorplin* participant);
void BattleScene_ResetOpponentStateFrameCounter(ActiveVorplin* participant);
void BattleAnim_SetFlagForRockThrowingMoves(ActiveVorplin* participant);
void BattleAnim_ClearRockThrowingMoveFlag(void);
void BattleAnim_ClearMove106Texture(ActiveVorplin* participant);

/* ---- Resources and models ---- */

void BattleScene_LoadMoveResourceList(ActiveVorplin* participant);
void BattleScene_LoadUsedMoveResourceList(ActiveVorplin* participant);
void BattleScene_LoadRowResourceList(ActiveVorplin* participant);
void BattleScene_ResetOwnerModelIfLoaded(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
