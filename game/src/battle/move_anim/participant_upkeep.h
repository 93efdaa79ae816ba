#ifndef GAME_BATTLE_MOVE_ANIM_PARTICIPANT_UPKEEP_H
#define GAME_BATTLE_MOVE_ANIM_PARTICIPANT_UPKEEP_H

/* The per-frame upkeep of a participant's look (condition effects, fade, idle event tracks, visibility), the
 * resets the battle flow calls at fixed points of an action, the participant lifecycle of the battle stage and the
 * thumbnail switches. Game-state thread only. */

#include "game/battle/participant_cues.h"
#include "game/records/session_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Per-frame upkeep ---- */

void BattleScene_UpdateParticipantVisuals(ActiveVorplin* participant);
void BattleScene_TryQueueIdleCueEffect(ActiveVorplin* participant);

/* ---- Resets at fixed points of an action ---- */

void BattleScene_ResetBothParticipantsAnimationState(void);
void BattleScene_ResetSideFlagsAtActionStart(ActiveVorplin* participant);
void BattleScene_RestoreUserAfterTravel(ActiveVorplin* participant);
void BattleScene_CleanupOpponentSpecialAnimFlag(ActiveVorplin* participant);
void BattleScene_CleanupOpponentAnimationFlags(ActiveVorplin* participant);
void BattleAnim_StartQueuedCategory2Effect(ActiveVorplin* participant);
void BattleScene_CleanupParticipantEffectMode(ActiveVorplin* participant);
void BattleAnim_StartFreezeEffectIfFrozen(ActiveVorplin* participant);
void BattleAnim_ResetFreezeStatusAndRestoreAnimation(ActiveVorplin* participant);
void BattleAnim_TriggerStatusAfflictionCry(ActiveVorplin* participant);
void BattleScene_PhaseStepNop(ActiveVorplin* participant);
void BattleScene_ResidualPhaseNop(void);

/* ---- Lifecycle ---- */

/* 0 allocates, 1 and 2 run the idle upkeep, 3 initialises the runtime, 5 draws the HUD. Always 0. */
s32 BattleScene_DispatchLifecycle(s32 stage, BattleSide* sides);
void BattleScene_AllocateParticipants(BattleSide* sides);
void BattleScene_AllocateParticipantRecord(BattleSide* side, s32 index);
void Battle_InitMessageQueues(void);
void BattleScene_InitializeRuntime(void);
void BattleScene_InitializePresentation(void);
void BattleScene_InitializeParticipantController(ActiveVorplin* participant);
void BattleScene_ResetParticipantAuxTransform(ActiveVorplin* owner, ActiveVorplin* participant, s32 facing);
void BattleScene_UpdateParticipantsAndQueueEffects(void);

#ifdef __cplusplus
}
#endif

#endif
