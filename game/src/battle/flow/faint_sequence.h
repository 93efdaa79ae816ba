#ifndef GAME_BATTLE_FLOW_FAINT_SEQUENCE_H
#define GAME_BATTLE_FLOW_FAINT_SEQUENCE_H

/* The faint sequence: the creature opposite `actingSide` collapses and vanishes with its messages, then the turn
 * goes on, a second faint is presented, or `winner` is set. Phase 5 and phase 34 (a faint that can only end the
 * battle). One call a frame by `phaseStep`. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void BattleScene_PhaseFaint(CameraNode* camera);
void BattleScene_PhaseFaintEndingBattle(CameraNode* camera);

void BattleScene_FaintStepStart(CameraNode* camera);
void BattleScene_FaintStepCollapse(CameraNode* camera);
/* Step 10: the collapse of a creature that fainted in the air. */
void BattleScene_AdvanceSendOutFollowupCamera(CameraNode* camera);
void BattleScene_FaintStepVanish(CameraNode* camera);
void BattleScene_FaintStepFinishVanish(CameraNode* camera);
void BattleScene_FaintStepEnd(CameraNode* camera);
void BattleScene_FaintStepUpdateHudOrEndBattle(CameraNode* camera);
void BattleScene_FaintStepNop(CameraNode* camera);

/* Puts a fainting creature back on its feet, visible and awake; 1 when it fainted in the air. */
s32 BattleScene_ResetFaintingCrinState(ActiveVorplin* participant);

#ifdef __cplusplus
}

namespace BattleFaintSequence {
// No collapse under way.
void Reset();
} // namespace BattleFaintSequence
#endif

#endif
