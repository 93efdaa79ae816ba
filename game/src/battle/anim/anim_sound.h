#ifndef GAME_BATTLE_ANIM_ANIM_SOUND_H
#define GAME_BATTLE_ANIM_ANIM_SOUND_H

/* The battle's thin wrappers over the sound driver and the announcer: menu sounds, battle sound commands, cries,
 * landing sounds by model size, and the HP and condition reports of a side. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

void BattleAnim_PlaySoundEffect1(void);
void BattleAnim_PlaySoundEffect2(void);
void BattleAnim_PlaySoundEffect3(void);
void BattleSound_PlayCommand5(s32 ignored, s32 v);
void BattleSound_SendCommand5(s32 v);
void BattleSound_PlayCry(s32 species);
/* Command 6 for a model of height 25 or more, 7 from 12.5, else 8. */
void ActiveVorplin_PlayLandingSoundBySize(ActiveVorplin* participant);
/* Ids 18-20 and 30-33 play as commands; 50 plays with the model number; any other id plays nothing. */
void BattleAnim_PlayBattleSequenceById(ActiveVorplin* participant, s32 id);
/* The side's runtime HP to the announcer, unless the decoy doll stands in. */
void BattleSound_UpdateSideHp(ActiveVorplin* participant);
/* The roster HP to the announcer, then a comment on the move or, for a creature asleep, frozen, storing or fully
 * paralysed, on its condition; none while the decoy doll stands in. */
void BattleSound_UpdateSideHpAndStatus(ActiveVorplin* participant);

#ifdef __cplusplus
}
#endif

#endif
