#ifndef GAME_BATTLE_FLOW_PHASES_H
#define GAME_BATTLE_FLOW_PHASES_H

/* The turn's phase dispatcher and the phases that present an action and a move's effect: one call per frame in the
 * turn modes, each phase a small step machine run by `phaseStep`. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Mode 10's demo step tables (ROM battle data, the data lifting fills them) ---- */

#define BATTLE_DEMO_STEP_ENTRIES 16

struct BattlePhasesState {
    /* Per demo entry four bytes (intro, use, travel, reaction kind), for the first and for the second action. */
    const u8* demoFirstActionSteps[BATTLE_DEMO_STEP_ENTRIES] = {};
    const u8* demoSecondActionSteps[BATTLE_DEMO_STEP_ENTRIES] = {};
    /* The demo script's current entry (the demo modes move it). */
    s32 demoActionStepEntry = 0;
    bool operator==(const BattlePhasesState&) const = default;
};
extern BattlePhasesState gBattlePhases;

/* ---- Dispatcher ---- */

/* One frame of the turn: reports it to the phase log, recomputes the two actors and runs the body of `phase`.
 * Phases 19, 24 and above 35 run nothing (the turn stays where it is, logged once). */
void BattleScene_UpdatePhase(CameraNode* camera);

/* ---- Phase bodies ---- */

void BattleScene_PhaseFirstAction(CameraNode* camera);       /* 2 */
void BattleScene_PhaseSecondAction(CameraNode* camera);      /* 3 */
void BattleScene_PhaseEndTurn(CameraNode* camera);           /* 4 */
void BattleScene_PhaseSelfEffect(CameraNode* camera);        /* 7 */
void BattleScene_PhaseMoveMissed(CameraNode* camera);        /* 8 */
void BattleScene_PhaseMove019Up(CameraNode* camera);         /* 12 */
void BattleScene_PhaseMove091Under(CameraNode* camera);      /* 13 */
void BattleScene_PhaseChargeUp(CameraNode* camera);          /* 14 */
void BattleScene_PhaseMove144(CameraNode* camera);           /* 15, transform */
void BattleScene_PhaseCrashDamage(CameraNode* camera);       /* 16 */
void BattleScene_PhaseCannotMove(CameraNode* camera);        /* 17 */
void BattleScene_PhaseConfusionSelfHit(CameraNode* camera);  /* 20 */
void BattleScene_PhaseHeal(CameraNode* camera);              /* 21 */
void BattleScene_PhaseInflictStatus(CameraNode* camera);     /* 22 */
void BattleScene_PhaseDrainHp(CameraNode* camera);           /* 23 */
void BattleScene_PhaseMove164(CameraNode* camera);           /* 25, substitute */
void BattleScene_PhaseLowerStat(CameraNode* camera);         /* 26 */
void BattleScene_PhaseMove117(CameraNode* camera);           /* 27, storing */
void BattleScene_PhaseMoveFailedMessage(CameraNode* camera); /* 28 */
void BattleScene_PhaseMove114(CameraNode* camera);           /* 29, stat reset */
void BattleScene_PhaseMove153(CameraNode* camera);           /* 30, explosion */
void BattleScene_PhaseFullParalysis(CameraNode* camera);     /* 31 */
void BattleScene_PhaseMove050(CameraNode* camera);           /* 32, disabling */

/* ---- Shared pieces ---- */

/* Clears freeze, sleep and the seed mark of the acting participant's seeding, then commits the pending status. */
void BattleScene_Move114ClearStatusEffects(ActiveVorplin* participant);
/* Puts an airborne or underground participant back on the ground, visible. */
void BattleScene_ReturnToGroundHeight(ActiveVorplin* participant);

void BattleAnim_RenderNop1(void);
void BattleAnim_RenderNop2(void);

#ifdef __cplusplus
}

namespace BattlePhases {
// The demo step tables empty and the freeze log armed again.
void Reset();
} // namespace BattlePhases
#endif

#endif
