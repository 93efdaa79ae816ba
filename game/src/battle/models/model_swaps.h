#ifndef GAME_BATTLE_MODELS_MODEL_SWAPS_H
#define GAME_BATTLE_MODELS_MODEL_SWAPS_H

/* Stepwise swaps of a participant's model to and from the decoy doll, stepped by the scene's `modelReloadStep`:
 * the battle flow calls them once a frame while they return 1. Game-state thread. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `modelReloadStep` = 0. */
s32 BattleScene_ResetAnimationStep(void);
s32 BattleScene_ReloadModelForFlag2000(ActiveVorplin* p);
s32 BattleScene_AdvanceOwnerAnimation98(ActiveVorplin* p);
s32 BattleScene_ReloadModelForFlag1000(ActiveVorplin* p);
s32 BattleScene_AdvanceBothOwnerAnimations(void);

#ifdef __cplusplus
}
#endif

#endif
