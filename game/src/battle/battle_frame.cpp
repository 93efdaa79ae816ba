#include "game/battle/battle_frame.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_scene.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/thumbnail.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"
#include "game/scene/geo_render.h"

GraphNode* sStageRoot = nullptr;
GraphNode* sSide1ThumbnailRoot = nullptr;
GraphNode* sSide2ThumbnailRoot = nullptr;
GfxImage sSide1VorplinThumbnail = {};
GfxImage sSide2VorplinThumbnail = {};

namespace {

CameraNode* FrameThumbnailCamera(GraphNode* root) {
    return root != nullptr ? reinterpret_cast<CameraNode*>(root->children) : nullptr;
}

} // namespace

extern "C" s32 BattleScene_UpdateFrame(void) {
    CameraNode* camera = sBattleScene != nullptr ? sBattleScene->camera : nullptr;
    BattleSide* sides = gSessionContext.battleSides;
    BattleScene_DispatchLifecycle(2, sides);
    BattleThumbnail_DispatchOwnerCameraLifecycle(2, FrameThumbnailCamera(sSide1ThumbnailRoot),
                                                 FrameThumbnailCamera(sSide2ThumbnailRoot));
    BattleAnim_DispatchPresentation(2, camera);
    Battle_RenderActiveVorplinThumbnail(sSide1ThumbnailRoot, &sSide1VorplinThumbnail);
    Battle_RenderActiveVorplinThumbnail(sSide2ThumbnailRoot, &sSide2VorplinThumbnail);
    BgStage_DrawFrame();
    Battle_DrawStageBackdrop();
    Geo_RenderRootNode(sStageRoot);
    BattleScene_DispatchLifecycle(5, sides); // the HUD, the strip wipe last
    Battle_FillActiveVorplinThumbnail(sSide1ThumbnailRoot, &sSide1VorplinThumbnail);
    Battle_FillActiveVorplinThumbnail(sSide2ThumbnailRoot, &sSide2VorplinThumbnail);
    Battle_UpdateFaintBatches();
    return sBattleScene != nullptr ? sBattleScene->winner : 0;
}

void BattleFrame::Reset() {
    sStageRoot = nullptr;
    sSide1ThumbnailRoot = nullptr;
    sSide2ThumbnailRoot = nullptr;
    sSide1VorplinThumbnail = {};
    sSide2VorplinThumbnail = {};
}
