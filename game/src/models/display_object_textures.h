#ifndef GAME_DISPLAY_OBJECT_TEXTURES_H
#define GAME_DISPLAY_OBJECT_TEXTURES_H

/* How a display object colours what it draws: the fog colour, opacity and texture mode that its entries take to
 * their layers, and the colour variant that a creature's nickname gives its model's textures (applied by the model
 * loader). Game threads only. */

#include "game/math/color.h"
#include "game/records/battle_crin.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void Model_SetMaterialColor(DisplayObject* object, s32 r, s32 g, s32 b, s32 a);
void Model_SetMaterialAlpha(DisplayObject* object, s32 a);
void Model_SetMaterialTextureMode(DisplayObject* object, s32 mode);
/* A nickname equal to the species' name gives no shift; any other picks a hue in the species' range from the
 * bytes of the nickname and the trainer. Fills out and returns it. */
ModelColorVariant* Model_ComputeNicknameColorVariant(ModelColorVariant* out, const BattleCrin* creature);

#ifdef __cplusplus
}
#endif

#endif
