#ifndef GAME_BATTLE_MODELS_MODEL_TRANSFORM_STEPS_H
#define GAME_BATTLE_MODELS_MODEL_TRANSFORM_STEPS_H

/* What the transforms share among their files: the end, the standing placement and the yaw window. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Transform 0, timer 0. */
void ModelTransform_End(ActiveVorplin* p);
/* Back on the standing spot, rotation (0, standing yaw, 0). */
void ModelTransform_Place(ActiveVorplin* p);
s16 ModelTransform_StandingYaw(const ActiveVorplin* p);
/* 1 when yaw lies in (target - step, target] (step <= 0: [target, target - step)), in 16 bits. */
s32 ModelTransform_InYawWindow(s16 yaw, s16 target, s16 step);

#ifdef __cplusplus
}
#endif

#endif
