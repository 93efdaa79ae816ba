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
#ifdef __cplusplus
    bool operator==(const EffectColor&) const = default;
#endif
} EffectColor;

/* The battle data's display lists the pass calls (null: not called). Nothing in the game sets them (tests stand in
 * for the data); not run state. */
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

/* The colours the pass sets, the stage tint that colour effects save and restore and the colour the stage is drawn
 * with, in one record so that the game's reset leaves no tint of an old battle. */
struct BattleAnimColorsState {
    EffectColor effectPrimColor = {255, 255, 255, 255};
    EffectColor effectEnvColor = {255, 255, 100, 255};
    EffectColor effectFogColor = {0, 0, 0, 255};
    s16 blendColorR = 0, blendColorG = 0, blendColorB = 0, blendColorA = 0;
    s16 savedPrimColorR = 255, savedPrimColorG = 255, savedPrimColorB = 255; /* the stage tint */
    Color_RGBA8_u32 stageTintColor = 0xFFFFFFFF; /* the colour the stage is drawn with; its alpha byte never written */

    bool operator==(const BattleAnimColorsState&) const = default;
};
extern BattleAnimColorsState gBattleAnimColors;

namespace BattleAnimColors {
// The colours as at program start.
void Reset();
} // namespace BattleAnimColors
#endif

#endif
