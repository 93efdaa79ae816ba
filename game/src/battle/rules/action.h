#ifndef GAME_BATTLE_RULES_ACTION_H
#define GAME_BATTLE_RULES_ACTION_H

/* Which side acts first, and one side's whole action resolved in one call: whether the creature can act, the move
 * it ends up using, the damage steps, the effect handler, the residual losses and the faint tests. The battle flow
 * then presents what the action left behind: HP fields, flags, `moveEffectKind` and the message slots. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 when a acts first, 1 when b does. */
u16 Battle_DetermineMoveOrder(ActiveVorplin* a, ActiveVorplin* b);
/* The acting side's whole action (the scene's `actingSide`). */
void Battle_ResolveCrinAction(void);
/* The move part of the action. */
void Battle_ProcessTurn(void);
/* 0 cannot act, 2 acts, 3 acts while raging, 4 rampage goes on, 5 stored energy released, 6 trapping goes on. */
s32 Battle_CheckCrinCanAct(void);
/* The random-move effect: a random move other than itself, at no MP. */
s32 Battle_Effect_Move118(void);
/* The move-68 branch of the damage step; 1 when the move is not move 68. */
s32 Battle_Effect_Move068(void);
/* The mirroring branch: 1 when the target's last move was taken over. */
s32 Battle_TryLoadFollowupMoveFromTarget(void);

#ifdef __cplusplus
}
#endif

#endif
