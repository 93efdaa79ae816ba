#ifndef GAME_BATTLE_BATTLE_FRAME_H
#define GAME_BATTLE_BATTLE_FRAME_H

/* The battle's running frame in its drawing order: thumbnail pictures, backdrop, stage, HUD (with the strip wipe
 * last), the two thumbnails, faint batches. A least form: the battle stage entry that builds the roots, cameras and
 * images, and the scene dispatch (lifecycle to the scene, the winner), come with the battle stage; until then whoever
 * sets up a battle fills these records. Game-state thread only. */

#include "game/gfx/gfx_rect.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

extern GraphNode* sStageRoot;
extern GraphNode* sSide1ThumbnailRoot; /* first child: the thumbnail camera */
extern GraphNode* sSide2ThumbnailRoot;
extern GfxImage sSide1VorplinThumbnail;
extern GfxImage sSide2VorplinThumbnail;

/* One running frame; returns the winner value (0 while the battle runs). */
s32 BattleScene_UpdateFrame(void);

#ifdef __cplusplus
}

namespace BattleFrame {
void Reset();
} // namespace BattleFrame
#endif

#endif
