#ifndef GAME_BATTLE_GEOMETRY_RADIAL_EFFECTS_H
#define GAME_BATTLE_GEOMETRY_RADIAL_EFFECTS_H

/* The effect callbacks that start and drive the radial meshes, the lasso and the star ribbons with fixed colours,
 * timings and launch vectors. A run callback's -1 ends its effect; every draw loads the shared effect matrix first.
 * Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Radial meshes ---- */
void BattleAnim_StartEffect19Radial20_EmitVariantD(void);
void BattleAnim_StartTrappingLassoMove_Init(void);
s32 BattleAnim_StartTrappingLassoMove_Update(void);
void BattleAnim_StartTrappingLassoMove_Draw(void);
void BattleAnim_StartEffect33Radial20_EmitVariantC(void);
void BattleAnim_SetupMove081UseRadial(void);
s32 BattleAnim_RunMove081UseRadial(void);
void BattleAnim_DrawMove081UseRadial(void);
void BattleAnim_StartEffect98Radial20_EmitVariantD(void);

/* ---- Lasso ---- */
void BattleAnim_EndEffect9Radial20_Init(void);
s32 BattleAnim_EndEffect9Radial20_Update(void);
void BattleAnim_EndEffect9Radial20_Draw(void);
void BattleAnim_InitializeMove081Use(void);
s32 BattleAnim_RunMove081HitRadial(void);
void BattleAnim_DrawMove081HitRadial(void);
void BattleAnim_SetupMove081HitRadial(void);
s32 BattleAnim_RunMove050HitRadial(void);
void BattleAnim_DrawMove050HitRadial(void);

/* ---- Star ribbons ---- */
void BattleAnim_StartEffect7TexturedRibbonSheet_Emit(void);
void BattleAnim_SetupMove129UseRibbonSheet(void);
s32 BattleAnim_RunMove129UseRibbonSheet(void);
void BattleAnim_DrawMove129UseRibbonSheet(void);

/* ---- move 57 slots and a spare ---- */
void BattleAnim_InitializeMove057Use(void);
s32 BattleAnim_Move057CompleteImmediately(void);
void Radial_UnusedNop(void);

#ifdef __cplusplus
}
#endif

#endif
