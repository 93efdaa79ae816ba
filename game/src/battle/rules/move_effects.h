#ifndef GAME_BATTLE_RULES_MOVE_EFFECTS_H
#define GAME_BATTLE_RULES_MOVE_EFFECTS_H

/* The move-effect handlers and their dispatch: every move's effect id picks its handler from the battle data's
 * handler table, whose entries the data lifting resolves to the routines below. Handlers work on
 * `gBattleRecords.battleUser` and `gBattleRecords.battleTarget`, write the outcome into the scene's `moveEffectKind`
 * and report in message slots. The status and stat-stage handlers are move_effects_status.h's. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MOVE_EFFECT_HANDLER_COUNT 88

/* Entry e - 1 for effect e: the console address of its handler, 0 for none. */
extern u32 sMoveEffectHandlers[MOVE_EFFECT_HANDLER_COUNT];
struct MoveEffectsState {
    /* The extra hits chosen by the multi-hit handler (hits - 1). */
    s32 multihitCount = 0;
    bool operator==(const MoveEffectsState&) const = default;
};
extern MoveEffectsState gMoveEffects;

typedef void (*MoveEffectHandler)(void);

/* ---- Dispatch ---- */

/* Calls the handler of the acting participant's effect, when it has one. */
void BattleEffect_ExecuteMoveEffect(void);
/* The same; the arguments are not used. */
void BattleEffect_RunMoveEffect(s32 a0, s32 a1, s32 a2, s32 a3);
/* The known handler that effect e's table entry names, or null. */
MoveEffectHandler BattleEffect_HandlerOf(u8 effect);

/* ---- Multi-turn and multi-hit ---- */

void BattleEffect_Move117(void);
void BattleEffect_Move037(void);
void BattleEffect_MultiHit(void);
void Battle_Effect_Trapping(void);
void Battle_Effect_Charge(void);
void BattleEffect_Recharge(void);
void BattleEffect_Move099(void);

/* ---- Damage-related ---- */

void BattleEffect_OHKO(void);
void Battle_Effect_Recoil(void);
void Battle_Effect_DrainHP(void);
void BattleEffect_Move153(void);
void Battle_Effect_Flinch(void);

/* ---- Field and self ---- */

void Battle_Effect_Move054(void);
void Battle_Effect_Move116(void);
void Battle_Effect_Move115Move113(void);
void Battle_Effect_Move150(void);
void Battle_Effect_Move006(void);
void Battle_Effect_ForceSwitchOrFlee(void);
void Battle_Effect_Move164(void);
void Battle_Effect_Heal(void);
void Battle_Effect_Move114(void);
void Battle_Effect_Move160(void);
void Battle_Effect_Move144(void);
void BattleEffect_Move102(void);
void Battle_Effect_Move050(void);
void Battle_Effect_Move073(void);

/* ---- No body ---- */

void Battle_CheckBoomVsSubstitute(void);
void BattleAnim_EffectEndNop(void);
void Battle_ResidualEffectsNop(void);
void MoveEffect_UnusedNop(void);

#ifdef __cplusplus
}

namespace MoveEffects {
// The extra hit count back to 0; the handler table stays.
void Reset();
} // namespace MoveEffects
#endif

#endif
