/*
 * Runs one battle frame in a fixed order, updates before drawing, and keeps the roots and pictures
 * it draws from in gBattleFrame. The frame and model animation counters advance first, so the
 * updates after them work on the new frame. The scene dispatch yields the winner midway, yet the
 * side is marked only after all drawing is done.
 */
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
#include "lumo/utils/StateRecords.h"

BattleFrameState gBattleFrame;
[[maybe_unused]] const bool kBattleFrameRegistered = Lumo::StateRecords::Register("battle frame roots", gBattleFrame);

extern "C" s32 BattleScene_UpdateFrame(void) {
    GeoRender_AdvanceFrameCounter();
    ModelAnim_UpdateFrameChangeState();
    BattleScene_DispatchLifecycle(SCENE_EVENT_UPDATE, gBattleStageEntry.battleSides);
    BattleThumbnail_DispatchOwnerCameraLifecycle(SCENE_EVENT_UPDATE, &gBattleStageEntry.side1ThumbnailCamera,
                                                 &gBattleStageEntry.side2ThumbnailCamera);
    const s32 winner = BattleScene_Dispatch(SCENE_EVENT_UPDATE, &gBattleStageEntry.stageCamera);
    BattleAnim_DispatchPresentation(SCENE_EVENT_UPDATE, &gBattleStageEntry.stageCamera);
    // The same root and picture pairs return after the HUD dispatch, in the fill calls.
    Battle_RenderActiveVorplinThumbnail(gBattleFrame.side1ThumbnailRoot, &gBattleFrame.side1VorplinThumbnail);
    Battle_RenderActiveVorplinThumbnail(gBattleFrame.side2ThumbnailRoot, &gBattleFrame.side2VorplinThumbnail);
    BgStage_DrawFrame();
    Battle_DrawStageBackdrop();
    Geo_RenderRootNode(gBattleFrame.stageRoot);
    BattleScene_DispatchLifecycle(5, gBattleStageEntry.battleSides); // the HUD, the strip wipe last
    Battle_FillActiveVorplinThumbnail(gBattleFrame.side1ThumbnailRoot, &gBattleFrame.side1VorplinThumbnail);
    Battle_FillActiveVorplinThumbnail(gBattleFrame.side2ThumbnailRoot, &gBattleFrame.side2VorplinThumbnail);
    Battle_UpdateFaintBatches();
    // Winner 2 marks battleSides[1]; 3, a battle left without a winner, marks no side but is still
    // returned.
    if (gBattleStageEntry.battleSides != nullptr && (winner == 1 || winner == 2)) {
        gBattleStageEntry.battleSides[winner - 1].won = 1;
    }
    return winner;
}

void BattleFrame::Reset() {
    // Forgets the pointers only; no node is freed here.
    gBattleFrame = {};
}
