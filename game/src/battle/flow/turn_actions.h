#ifndef GAME_BATTLE_FLOW_TURN_ACTIONS_H
#define GAME_BATTLE_FLOW_TURN_ACTIONS_H

/* The glue of a turn between the rules and the phases: the turn and command cameras, phase changes, the end of an
 * action's HP display and of the action itself, the second action, and the camera return at the end of the turn.
 * The faint sequence is in faint_sequence.h. Runs inside the turn modes, one call a frame. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The turn flow's state ---- */

struct BattleTurnActionsState {
    /* ROM battle data that the data lifting fills and the reset zeroes. The turn camera's starting orbit distance; its
     * target is `sArenaCenter` (opening.h). */
    f32 turnCameraDistance = 0.0f;
    /* One HP-display step of each side this frame: 1 once that participant's shown HP has reached its HP. */
    s32 hpDisplaySettled[BATTLE_SIDES] = {};
    /* Sides that have had an action pass in the current turn. */
    u8 turnActedSides = 0;
    bool operator==(const BattleTurnActionsState&) const = default;
};
extern BattleTurnActionsState gBattleTurnActions;

/* ---- Turn-mode frames ---- */

/* `gBattleParticipants.actingVorplin` and `gBattleParticipants.otherVorplin` from `actingSide`; clears
 * `cameraPresetId`. */
void BattleScene_UpdateActiveOwnerPointers(void);
/* Turn camera set-up: phase 0, and the mode starts of the turn modes. */
void BattleScene_InitTurnPresentation(CameraNode* camera);
/* Phase 1: the command camera swings up, then phase 2. */
void BattleScene_PhaseCommand(CameraNode* camera);
void BattleScene_CommandCameraResetStep(CameraNode* camera);
void BattleScene_CommandCameraPullBackStep(CameraNode* camera);

/* ---- Phase changes ---- */

void BattleScene_SetPhase(CameraNode* camera, s32 phase);
/* Both return 1; the Full form also clears `moveEffectKind`. */
s32 BattleScene_TransitionToPhase(s32 phase);
s32 BattleScene_TransitionToPhaseFull(s32 phase);
void BattleScene_SetPhaseFlag(void);
void BattleScene_ClearPhaseFlag(void);

/* ---- Instead of, before and after an action's move (1 when the turn moved to another phase) ---- */

s32 BattleScene_TryStartSwitchAction(void);
s32 BattleScene_PrepareResidualStatusPresentation(void);
s32 BattleScene_TryEnterEffectPhaseBeforeLaunch(void);
s32 BattleScene_TryEnterEffectPhaseBeforeImpact(void);

/* ---- The end of an action's HP display ---- */

void BattleScene_StepPartyHpAndUpdateHpBar(void);
void BattleScene_UpdateHpBarWhenHpSettled(void);
void BattleScene_UpdateDisplayedHpAndTransition(void);
void BattleScene_ResolveDisplayedHpCompletion(void);

/* ---- The end of an action and of the turn ---- */

void BattleScene_EndActingSideAction(void);
void BattleScene_CompleteActionPhase(void);
s32 BattleScene_HandleFaintStatusCompletion(void);
void BattleScene_StartSecondAction(void);
void BattleScene_BeginCameraReturnTransition(void);

/* ---- Camera and participant helpers ---- */

void BattleScene_UseCameraPreset1AndIdleUser(void);
void BattleScene_UseCameraPreset3AndIdleBoth(void);
void BattleScene_SaveCameraFovAndClipMask(CameraNode* camera);
void BattleScene_ResetCameraFovTo30(CameraNode* camera);
/* 0 high target shot, 1 from above, 2 from below (clamped), any other the alternative front framing. */
void BattleCamera_PlayFaintShot(ActiveVorplin* participant, CameraNode* camera, s32 shot);
void ActiveVorplin_StartInfoBoxBlink(ActiveVorplin* participant);
void BattleScene_UnusedStepNop(void);

#ifdef __cplusplus
}

namespace BattleTurnActions {
// The settled flags cleared and the ROM distance as before any battle.
void Reset();
} // namespace BattleTurnActions
#endif

#endif
