#ifndef GAME_BATTLE_FLOW_RESIDUAL_PHASES_H
#define GAME_BATTLE_FLOW_RESIDUAL_PHASES_H

/* The turn phases that show damage not dealt by a move's hit (poison, burn, the seed drain, recoil, the rage
 * build-up) and the two ways a new creature comes in (a chosen switch and the replacement after a faint). The phase
 * dispatcher calls one of them per frame by phase number; each runs by `phaseStep`. The damage phases are in
 * residual_phases.cpp, the withdraw and the send-out in switch_phases.cpp. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

void BattleScene_PhaseResidualDamageAfterMove(CameraNode* camera);   /* phase 6 */
void BattleScene_PhaseRecoilDamage(CameraNode* camera);              /* phase 9 */
void BattleScene_Phase10(CameraNode* camera);                        /* phase 10, rage build-up */
void BattleScene_PhaseSwitchOut(CameraNode* camera);                 /* phase 11, withdraw and send in */
void BattleScene_PhaseSendOutAfterFaint(CameraNode* camera);         /* phase 18 */
void BattleScene_PhaseResidualDamageFaintCheck(CameraNode* camera);  /* phase 33 */
void BattleScene_PhaseResidualDamageWithoutMove(CameraNode* camera); /* phase 35 */

/* When the roster creature its thumbnail shows is frozen, stops its category-1 particles and makes it opaque again
 * (render flag 0x20). */
void BattleScene_FreezeWithdrawnVorplin(ActiveVorplin* participant);

#ifdef __cplusplus
}

namespace BattleSwitchPhases {
// No ball wait under way.
void Reset();
} // namespace BattleSwitchPhases
#endif

#endif
