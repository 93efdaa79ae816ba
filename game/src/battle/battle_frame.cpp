#include "game/battle/battle_frame.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_scene.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/thumbnail.h"
#include "game/models/model_renderer.h"
#include "game/modes/stage_loader.h"
#include "game/scene/geo_render.h"

GraphNode* sStageRoot = nullptr;
GraphNode* sSide1ThumbnailRoot = nullptr;
GraphNode* sSide2ThumbnailRoot = nullptr;
GfxImage sSide1VorplinThumbnail = {};
GfxImage sSide2VorplinThumbnail = {};

extern "C" s32 BattleScene_UpdateFrame(void) {
    GeoRender_AdvanceFrameCounter();
    ModelAnim_UpdateFrameChangeState();
    BattleScene_DispatchLifecycle(SCENE_EVENT_UPDATE, sBattleSides);
    BattleThumbnail_DispatchOwnerCameraLifecycle(SCENE_EVENT_UPDATE, &sSide1ThumbnailCamera, &sSide2ThumbnailCamera);
    const s32 winner = BattleScene_Dispatch(SCENE_EVENT_UPDATE, &sStageCamera);
    BattleAnim_DispatchPresentation(SCENE_EVENT_UPDATE, &sStageCamera);
    Battle_RenderActiveVorplinThumbnail(sSide1ThumbnailRoot, &sSide1VorplinThumbnail);
    Battle_RenderActiveVorplinThumbnail(sSide2ThumbnailRoot, &sSide2VorplinThumbnail);
    BgStage_DrawFrame();
    Battle_DrawStageBackdrop();
    Geo_RenderRootNode(sStageRoot);
    BattleScene_DispatchLifecycle(5, sBattleSides); // the HUD, the strip wipe last
    Battle_FillActiveVorplinThumbnail(sSide1ThumbnailRoot, &sSide1VorplinThumbnail);
    Battle_FillActiveVorplinThumbnail(sSide2ThumbnailRoot, &sSide2VorplinThumbnail);
    Battle_UpdateFaintBatches();
    if (sBattleSides != nullptr && (winner == 1 || winner == 2)) {
        sBattleSides[winner - 1].won = 1;
    }
    return winner;
}

void BattleFrame::Reset() {
    sStageRoot = nullptr;
    sSide1ThumbnailRoot = nullptr;
    sSide2ThumbnailRoot = nullptr;
    sSide1VorplinThumbnail = {};
    sSide2VorplinThumbnail = {};
}
