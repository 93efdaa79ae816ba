#ifndef GAME_BATTLE_GEOMETRY_TRAIL_BINDINGS_H
#define GAME_BATTLE_GEOMETRY_TRAIL_BINDINGS_H

/* How a move reaches the pooled trail, stream, ribbon, radial and grid families: a Setup that resets the shared
 * effect matrix and the family's pool and seeds it, a Run stepped once a frame (0 goes on, -1 finished; the runner
 * then frees the slot) and a Draw that loads the shared effect matrix and appends the family's display list. Some
 * have a Seed or Emit that Run calls again while the move keeps emitting. Which effect id holds which binding is the
 * battle data's effect table. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Owner queries (the user is the secondary owner, the target the tertiary one) ---- */
void BattleAnim_EffectSecondaryOwnerAnchorPosition(Vec3f* out);
void BattleAnim_EffectSecondaryOwnerBonePosition(Vec3f* out);
void BattleAnim_EffectTertiaryOwnerBonePosition(Vec3f* out);
void Battle_GetTertiaryOwnerBonePositionUnused(Vec3f* out);
f32 BattleAnim_EffectSecondaryOwnerModelScale(void);
f32 BattleAnim_EffectTertiaryOwnerModelScale(void);

/* ---- Constants of the battle data (angles in radians) ---- */
extern f32 sMove049ArcSpan;
extern f64 sMove049ArcBase;
extern f64 sMove049SpinRate;
extern f32 sMove131ArcStep;
extern f32 sMove131ArcBase;
extern f32 sMove131SpinRate;
extern f32 sStingerSpinRate;
extern f32 sMove161RadialRate;
extern f32 sMove062OuterSpeed;
extern f32 sMove062InnerSpeed;
extern f32 sMove060OuterSpeed;
extern f32 sMove060InnerSpeed;
extern f32 sStartEffect77OuterSpeed;
extern f32 sStartEffect77InnerSpeed;
extern f32 sMove076Speed;
extern f32 sMove063OuterSpeed;
extern f32 sMove063InnerSpeed;
extern f32 sMove058SpreadAngleY;
extern f32 sMove058SpreadY;
extern f32 sMove058SpreadAngleZ;
extern f32 sMove058SpreadZ;
extern f32 sMove058SpinRate;

/* ---- Stat ribbons, ribbon meshes, the move 57 terrain grid ---- */
void BattleAnim_SetupStatRaiseRibbon(void);
s32 BattleAnim_RunStatRaiseRibbon(void);
void BattleAnim_DrawStatRaiseRibbon(void);
void BattleAnim_SetupStatLowerRibbon(void);
s32 BattleAnim_RunStatLowerRibbon(void);
void BattleAnim_DrawStatLowerRibbon(void);
void BattleAnim_EndEffect19RibbonMesh_Init(void);
s32 BattleAnim_EndEffect19RibbonMesh_Update(void);
void BattleAnim_EndEffect19RibbonMesh_Draw(void);
void BattleAnim_SetupMove114UseRibbonMesh(void);
s32 BattleAnim_RunMove114UseRibbonMesh(void);
void BattleAnim_DrawMove114UseRibbonMesh(void);
void BattleAnim_SetupMove057UseTerrainGrid(void);
s32 BattleAnim_RunMove057UseTerrainGrid(void);
void BattleAnim_DrawMove057UseTerrainGrid(void);

/* ---- Grids and radials ---- */
void BattleAnim_SetupMove050UseRadial(void);
s32 BattleAnim_RunMove050UseRadial(void);
void BattleAnim_DrawMove050UseRadial(void);
void BattleAnim_EmitMove161UseRadial(void);
void BattleAnim_SetupMove161UseRadial(void);
s32 BattleAnim_RunMove161UseRadial(void);
void BattleAnim_DrawMove161UseRadial(void);
void BattleAnim_SetupMove095Move103UseTrail(void);
s32 BattleAnim_RunMove095Move103UseTrail(void);
void BattleAnim_DrawMove095Move103UseTrail(void);
void BattleAnim_SetupMove047UseTrail(void);
s32 BattleAnim_RunMove047UseTrail(void);
void BattleAnim_DrawMove047UseTrail(void);
void BattleAnim_SetupMove134Move048UseTrail(void);
s32 BattleAnim_RunMove134Move048UseTrail(void);
void BattleAnim_DrawMove134Move048UseTrail(void);

/* ---- Leaf trails ---- */
void BattleAnim_SetupMove075UseTrail(void);
s32 BattleAnim_RunMove075UseTrail(void);
void BattleAnim_DrawMove075UseTrail(void);
void BattleAnim_SetupMove080UseTrail(void);
s32 BattleAnim_RunMove080UseTrail(void);
void BattleAnim_DrawMove080UseTrail(void);

/* ---- Streams ---- */
void BattleAnim_SetupMove049UseFourStream(void);
s32 BattleAnim_RunMove049UseFourStream(void);
void BattleAnim_DrawMove049UseFourStream(void);
void BattleAnim_SetupMove131UseFourStream(void);
s32 BattleAnim_RunMove131UseFourStream(void);
void BattleAnim_DrawMove131UseFourStream(void);
void BattleAnim_StingerMoves_Init(void);
s32 BattleAnim_StingerMoves_Update(void);
void BattleAnim_StingerMoves_Draw(void);

/* ---- Beams: tubes, strips and the combined move 63 ---- */
void BattleAnim_SeedMove062UseDoubleTextureTrail(void);
void BattleAnim_SetupMove062UseDoubleTextureTrail(void);
s32 BattleAnim_RunMove062UseDoubleTextureTrail(void);
void BattleAnim_DrawMove062UseDoubleTextureTrail(void);
void BattleAnim_SeedMove060UseDoubleTextureTrail(void);
void BattleAnim_SetupMove060UseDoubleTextureTrail(void);
s32 BattleAnim_RunMove060UseDoubleTextureTrail(void);
void BattleAnim_DrawMove060UseDoubleTextureTrail(void);
void BattleAnim_StartEffect77DoubleTextureTrail_Seed(void);
void BattleAnim_StartEffect77DoubleTextureTrail_Init(void);
s32 BattleAnim_StartEffect77DoubleTextureTrail_Update(void);
void BattleAnim_StartEffect77DoubleTextureTrail_Draw(void);
void BattleAnim_SeedMove076UseDoubleTextureTrail(void);
void BattleAnim_SetupMove076UseDoubleTextureTrail(void);
s32 BattleAnim_RunMove076UseDoubleTextureTrail(void);
void BattleAnim_DrawMove076UseDoubleTextureTrail(void);
void BattleAnim_SeedMove058UseSixSlotTrail(void);
void BattleAnim_SetupMove058UseSixSlotTrail(void);
s32 BattleAnim_RunMove058UseSixSlotTrail(void);
void BattleAnim_DrawMove058UseSixSlotTrail(void);
void BattleAnim_SeedMove063UseDoubleTextureTrail(void);
void BattleAnim_SeedMove063UseSixSlotTrail(void);
void BattleAnim_SetupMove063UseCombinedTrail(void);
s32 BattleAnim_RunMove063UseCombinedTrail(void);
void BattleAnim_DrawMove063UseCombinedTrail(void);

#ifdef __cplusplus
}
#endif

#endif
