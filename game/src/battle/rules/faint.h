#ifndef GAME_BATTLE_RULES_FAINT_H
#define GAME_BATTLE_RULES_FAINT_H

/* The end of an action: the poison, burn and seed losses computed ahead, the faint tests, the sleep and freeze
 * clauses, and the comments on the damage done. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Residual damage, computed into the HP-after fields (the flow shows it) ---- */

void Battle_ApplyResidualEffects(void);
void Battle_ApplyPoisonOrBurnDamage(void);
void Battle_ApplyMove073Damage(void);

/* ---- Faint tests ---- */

void Battle_CheckFaintAfterMove(void);
/* Whether the side has HP left, counting the participant's own creature by one runtime field. */
void Battle_CheckAllBroughtFainted_Hp(ActiveVorplin* participant);
void Battle_CheckAllBroughtFainted_PendingHp(ActiveVorplin* participant);
void Battle_CheckAllBroughtFainted_PoisonBurn(ActiveVorplin* participant);
void Battle_CheckAllBroughtFainted_Move073(ActiveVorplin* participant);
void Battle_HandleFaint(ActiveVorplin* participant);

/* ---- Clauses ---- */

/* 1 when a creature of the target's side is asleep (frozen) from a foe's move, so no other may be. */
s32 Battle_SleepLimitInEffect(ActiveVorplin* target);
s32 Battle_FreezeLimitInEffect(ActiveVorplin* target);

/* ---- Comments ---- */

/* Side a's comment on the condition of side b's creature; notes that creature's HP for the damage comment. */
void BattleMessage_ShowDamage(s32 a, s32 b);
/* The comment on how much the participant hurt its foe since it came in. */
void Battle_FormatDamageComment(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
