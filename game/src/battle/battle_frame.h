#ifndef GAME_BATTLE_BATTLE_FRAME_H
#define GAME_BATTLE_BATTLE_FRAME_H

/* The battle's running frame: the update sent to the participants, the thumbnail cameras, the scene (whose result
 * is the winner) and the effects, then the drawing: thumbnail pictures, backdrop, stage, HUD (with the strip wipe
 * last), the two thumbnails, faint batches. The battle stage entry (battle/scene/battle_stage.h) builds the roots,
 * cameras and images. Game-state thread only. */

#include "game/gfx/gfx_rect.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One running frame; returns the winner value (0 while the battle runs). Winner 1 or 2 sets that side's `won`. */
s32 BattleScene_UpdateFrame(void);

#ifdef __cplusplus
}

/* The roots and thumbnail pictures the battle stage entry builds. */
struct BattleFrameState {
    GraphNode* stageRoot = nullptr;
    GraphNode* side1ThumbnailRoot = nullptr; /* first child: the thumbnail camera */
    GraphNode* side2ThumbnailRoot = nullptr;
    GfxImage side1VorplinThumbnail = {};
    GfxImage side2VorplinThumbnail = {};
    bool operator==(const BattleFrameState&) const = default;
};
extern BattleFrameState gBattleFrame;

namespace BattleFrame {
void Reset();
} // namespace BattleFrame
#endif

#endif
