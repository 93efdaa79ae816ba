#ifndef GAME_BATTLE_MODELS_AFTERIMAGES_H
#define GAME_BATTLE_MODELS_AFTERIMAGES_H

/* The three afterimages (secondary models) of a participant: hidden, shown as copies of the body, orbiting it,
 * trailing it, or shrinking with it. Game-state thread. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Scale 1, hidden, not minimized. */
void BattleScene_HideParticipantSecondaryModels(ActiveVorplin* p);
/* Move 104: all three, alpha 0, the body's transform; orbit angles 0, 3640, -3640. */
void BattleScene_ShowSecondaryModelsAtMainTransform(ActiveVorplin* p);
/* Move 107: afterimages 0 and 1, alpha 60, scale 1, at the body's position. */
void BattleScene_ShowSecondaryModelsAtMainPose(ActiveVorplin* p);
/* Afterimages 0 and 1 (alpha 65 and 61) as copies of the body, animation and frame too. */
void BattleScene_ShowSecondaryModelsStaggeredFrame(ActiveVorplin* p);
void BattleScene_UpdateSecondaryModelOrbit(ActiveVorplin* p);
/* Afterimages 0 and 1 close half and 0.4 of their distance to the body and turn by 0.98 and 0.96 of `turn`. */
void BattleScene_UpdateSecondaryModelTrailPosition(ActiveVorplin* p, s16 turn);
/* 1 once afterimages 0 and 1 have shrunk below scale 0.68. */
s32 BattleAnim_StepMove107Afterimages(ActiveVorplin* p);

#ifdef __cplusplus
}
#endif

#endif
