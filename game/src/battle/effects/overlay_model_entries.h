#ifndef GAME_BATTLE_EFFECTS_OVERLAY_MODEL_ENTRIES_H
#define GAME_BATTLE_EFFECTS_OVERLAY_MODEL_ENTRIES_H

/* Effect entries that place one ready-made particle model (bones, drills, speed lines and similar props, chosen by
 * byte parameter 1) with a tint or a few sparkles. Each runs once when its effect list runs; an entry named as
 * calling another shares its running spawn delay. Reached through the lifted per-id tables by console address.
 * Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void BattleAnim_InitializeMove006Hit(void);
void BattleAnim_InitializeMove121Use(void);
void BattleAnim_InitializeMove135Use(void);
void BattleAnim_InitializeMove014Use(void);
void BattleAnim_InitializeMove091Use(void);
void BattleAnim_InitializeMove091Hit(void);
void BattleAnim_InitializeMove134Use(void);
void BattleAnim_InitializeMove125Use(void);
void BattleAnim_InitializeMove155Use(void);
void BattleAnim_InitializeMove137Move043Use(void);
void BattleAnim_InitializeMove063UseSequence(void);
void BattleAnim_InitializeMove089Move090Use(void);
void BattleAnim_InitializeMove089Move090Hit(void);
void BattleAnim_InitializeMove089Hit(void);
void BattleAnim_InitializeMove111Use(void);
void BattleAnim_InitializeMove159Use(void);
void BattleAnim_InitializeSpeedLines(void);
void BattleAnim_StartEffect112Move130Dash(void);
void BattleAnim_InitializeMove110Use(void);
/* Nothing when the current owner's model is 94. */
void BattleAnim_InitializeMove122Use(void);
void BattleAnim_InitializeMove142Use(void);
void BattleAnim_InitializeMove142Hit(void);
void BattleAnim_InitializeMove087HitSequence(void);
void BattleAnim_InitializeDrillPropUse(void);
void BattleAnim_InitializeDrillPropHit(void);
void BattleAnim_InitializeMove032Use(void);
void BattleAnim_InitializeMove032Hit(void);
void BattleAnim_InitializeMove152Use(void);
void BattleAnim_InitializeMove143Use1(void);
void BattleAnim_InitializeMove143Use2(void);
void BattleAnim_InitializeMove143Hit(void);
void BattleAnim_InitializeMove049Use(void);

/* The two contact entries that call into these: the move 117/99 use with its fill layer, the move 38/36 use with
 * the speed lines. */
void BattleAnim_InitializeMove117Move099Use(void);
void BattleAnim_InitializeMove038Move036Use(void);

#ifdef __cplusplus
}
#endif

#endif
