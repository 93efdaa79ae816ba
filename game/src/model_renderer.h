#ifndef GAME_MODEL_RENDERER_H
#define GAME_MODEL_RENDERER_H

/* Display objects' models as the renderer drives them: the slot-model hooks that run around a display object's
 * children under a scene root that asks for them. Not built yet: the hooks do nothing. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

void ModelAnim_UpdateDisplayObjectAnimation(s32 effectSlot);
void ModelAnim_FinalizeDisplayObjectAnimation(s32 effectSlot, s32 objectType);

#ifdef __cplusplus
}
#endif

#endif
