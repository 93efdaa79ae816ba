#ifndef GAME_BATTLE_ANIM_ANIM_RENDER_H
#define GAME_BATTLE_ANIM_ANIM_RENDER_H

/* The effects' render pass, run while the stage's scene graph draws: the effect slots' draws, the frame's matrix
 * pool, the effect colours and the stage tint, the world-space particles, then a 320 x 240 projection for the
 * screen-space particles; and the full-screen colour overlay effects draw with. Game-state thread only. */

#include "game/scene/geo_node.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EffectColor {
    s16 r, g, b, a; /* the low byte of each is used */
} EffectColor;

extern EffectColor gEffectPrimColor;
extern EffectColor gEffectEnvColor;
extern EffectColor gEffectFogColor;
extern s16 gBlendColorR, gBlendColorG, gBlendColorB, gBlendColorA;
extern s16 gSavedPrimColorR, gSavedPrimColorG, gSavedPrimColorB; /* the stage tint */

/* The battle data's display lists the pass calls (null: not called). */
extern Gfx* gDL_BeginEffectPass;
extern Gfx* gDL_EndEffectPass;
extern Gfx* gDL_BeginUIOverlay;
extern Gfx* gDL_BeginColorFill;
extern Gfx* gDL_EndColorFill;

/* The colours the engine's reset leaves: tint and primitive white, environment (255, 255, 100), fog black. */
void BattleAnim_ResetEffectColors(void);
void BattleAnim_RenderEffectsFrame(CameraNode* camera);
void BattleAnim_DrawFullScreenColorOverlay(u8 r, u8 g, u8 b, u8 a);
/* Full-screen overlay in the stage tint, opaque. */
void BattleAnim_DrawStoredColorOverlay(void);

#ifdef __cplusplus
}
#endif

#endif
