#ifndef GAME_BATTLE_STAGE_STAGE_SHELL_H
#define GAME_BATTLE_STAGE_STAGE_SHELL_H

/* The battle stage's own state and the callbacks its geometry layout names: the backdrop drawn at the start of every
 * battle frame, the effect dispatch, light and tint hooks of the stage model, and the faint-batch stamps. The stage
 * tint itself lives with the particle pool (Battle_SetStageTintColor). Game-state thread only. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_STAGE_BACKDROP_COUNT 3

struct BattleStageShellState {
    f32 stageScale = 1.0f;
    s32 battleStageIndex = 0; /* 1-3 have a backdrop; 0 or less none */
    /* Backdrop texture of stages 1, 2 and 3 (4 x 64 RGBA32), battle-fragment data; null until lifted. */
    const void* stageBackdropTextures[BATTLE_STAGE_BACKDROP_COUNT] = {};
    /* The shared render-state reset list called after the backdrop; battle-fragment data, null until lifted. */
    const void* stageRenderResetDL = nullptr;
    s32 faintBatchCounter = 1;
    bool operator==(const BattleStageShellState&) const = default;
};
extern BattleStageShellState gBattleStageShell;

s32 Battle_StageGeoDispatchCallback(s32 event, GraphNode* node);
s32 Battle_StageLightAngleCallbackA(s32 event, GeoLightNode* light);
s32 Battle_StageMaterialTintCallback(s32 event, DisplayObject* object);
void Battle_SetStageScale(f32 scale);
void Battle_DrawStageBackdrop(void);
void Battle_ResetFaintBatches(void);
void Battle_UpdateFaintBatches(void);
void BattleStage_UnusedNopA(void);
void BattleStage_UnusedNopB(void);

#ifdef __cplusplus
}

namespace BattleStage {
// Scale 1, no stage, no lifted data, counter 1: as the battle fragment's data section starts.
void Reset();
} // namespace BattleStage
#endif

#endif
