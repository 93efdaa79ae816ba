/*
 * Shows side 0's roster one creature after another, as a state machine whose step is phaseStep in
 * the scene record. Steps 0 and 1 set up the camera and wait for the first model. Steps 2 to 6
 * then repeat for each slot: follow a camera path, fade out, ask for the next model, wait for it
 * and fade in. The participant's rosterIndex holds the current slot; after the last one the winner
 * is set and step 7 keeps the path running.
 */
#include "game/battle/scene/showcase_mode.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/camera_paths.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/hud/status_boxes.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participants.h"
#include "game/modes/stage_loader.h"
#include "game/records/session_context.h"

namespace {

constexpr f32 kShowcaseNear = 20.0f;
constexpr f32 kShowcaseFar = 4000.0f;
constexpr s32 kShowcaseOpeningShot = 3;
constexpr s16 kShowcaseResourceList = 9;
constexpr u16 kShowcaseClearBlack = 1;
constexpr s32 kShowcaseFadeOutFrames = 5;
constexpr s32 kShowcaseNextFrames = 10;
constexpr s32 kShowcaseFadeInFrames = 15;
constexpr s32 kShowcasePresentRow = 1;
constexpr s32 kShowcaseFinishStep = 7;
constexpr u8 kShowcaseModelLoaded = 0x10;
constexpr u8 kShowcaseModelReload = 0x80;
// All bits but the loaded and reload ones: 0xFF without 0x10 and 0x80 is 0x6F, so flags of 0x95
// become 0x05.
constexpr u8 kShowcaseModelKeptFlags = 0x6F;

ActiveVorplin* ShowcaseFeatured() {
    return gBattleParticipants.activeVorplin[0];
}

void ShowcaseNextStep() {
    gBattleSceneRecord.battleScene->phaseStep++;
    gBattleSceneRecord.battleScene->stepFrameTimer = 0;
}

void ShowcaseGoTo(s32 step) {
    gBattleSceneRecord.battleScene->phaseStep = step;
    gBattleSceneRecord.battleScene->stepFrameTimer = 0;
}

// Slot `slot` of side 0's roster, or null without a roster.
BattleCrin* ShowcaseSlot(ActiveVorplin* p, s32 slot) {
    if (p->side == nullptr || p->side->teamMember[0] == nullptr || slot < 0 || slot > SHOWCASE_LAST_SLOT) {
        return nullptr;
    }
    // Points into the roster itself, so displayCrin later refers to the roster's entry and not to
    // a copy.
    return &p->side->teamMember[0]->vorplinPicked[slot];
}

} // namespace

extern "C" {

void SceneMode7_Update(CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr || camera == nullptr || ShowcaseFeatured() == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->phaseStep) {
    case 0:
        SceneMode7_StepInit(camera);
        break;
    case 1:
        SceneMode7_StepWaitModelReady(camera);
        break;
    case 2:
        SceneMode7_StepStartCameraPath(camera);
        break;
    case 3:
        SceneMode7_StepFollowCameraPath(camera);
        break;
    case 4:
        SceneMode7_StepFadeOutOrFinish(camera);
        break;
    case 5:
        SceneMode7_StepLoadNextRosterVorplin(camera);
        break;
    case 6:
        SceneMode7_StepWaitModelReload(camera);
        break;
    // The path's result is ignored here and no step follows, so the scene stays in this step while
    // the mode lasts.
    case kShowcaseFinishStep:
        BattleCamera_StepFeaturedVorplinPath(camera);
        break;
    default:
        break;
    }
}

void SceneMode7_StepInit(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p = ShowcaseFeatured();
    s->cameraPresetId = 0;
    BattleScene_SetCameraClipPlanes(camera, kShowcaseNear, kShowcaseFar);
    BattleScene_ResetCameraFrameCounter();
    s->actingSide = 0;
    p->state.rosterIndex = 0;
    BattleCamera_PlayShot(p, camera, kShowcaseOpeningShot);
    if (p->side != nullptr) {
        BattleAnim_LoadModeResourceList(p->side, kShowcaseResourceList);
    }
    StageContext_SetClearColor(kShowcaseClearBlack);
    ShowcaseNextStep();
}

void SceneMode7_StepWaitModelReady(CameraNode* /*camera*/) {
    if (BattleAnim_TryRegisterAssetTables(ShowcaseFeatured()) != 0) {
        ShowcaseNextStep();
    }
}

// Reached after the first model's wait and again after each reload, so every creature shown starts
// its path and state row here.
void SceneMode7_StepStartCameraPath(CameraNode* camera) {
    ActiveVorplin* p = ShowcaseFeatured();
    gBattleHudBoxes.battleHudNicknameAlpha = 0;
    BattleCamera_StartSpeciesPath(camera, p);
    BattleScene_EnterStateRow(p, kShowcasePresentRow);
    ShowcaseNextStep();
}

void SceneMode7_StepFollowCameraPath(CameraNode* camera) {
    if (BattleCamera_StepFeaturedVorplinPath(camera) != 0) {
        ShowcaseNextStep();
    }
}

void SceneMode7_StepFadeOutOrFinish(CameraNode* /*camera*/) {
    if (ShowcaseFeatured()->state.rosterIndex < SHOWCASE_LAST_SLOT) {
        StageContext_SetClearColor(kShowcaseClearBlack);
        StageFade_Start(kShowcaseFadeOutFrames);
        ShowcaseNextStep();
        return;
    }
    // The scene dispatch returns this value from the same update call; the presentation itself
    // goes on in step 7.
    gBattleSceneRecord.battleScene->winner = 3;
    ShowcaseGoTo(kShowcaseFinishStep);
}

void SceneMode7_StepLoadNextRosterVorplin(CameraNode* /*camera*/) {
    // The wait is given 10 frames against the fade's 5, so the model is changed only after the
    // fade has had time to run.
    if (BattleScene_AdvanceCameraFrameCounter(kShowcaseNextFrames) == 0) {
        return;
    }
    ActiveVorplin* p = ShowcaseFeatured();
    p->state.rosterIndex++;
    BattleCrin* crin = ShowcaseSlot(p, p->state.rosterIndex);
    if (crin == nullptr || crin->species.id == 0) {
        // No model load would be asked for, so the wait for one would never end: go on with the next slot.
        Battle_ReportFault(BattleFault::ShowcaseSlot, "battle: showcase slot {} holds no creature; stepped over",
                           p->state.rosterIndex);
        // The index already counts the empty slot. If slot n is empty, step 4 fades again and step
        // 5 tries n + 1, or step 4 finishes when n was the last slot.
        ShowcaseGoTo(4);
        return;
    }
    // The side needs no null test here: ShowcaseSlot returns a slot only when the side exists.
    p->side->displayModel = crin->species.id;
    p->side->displayCrin = crin;
    p->side->modelFlags |= kShowcaseModelReload;
    ShowcaseNextStep();
}

void SceneMode7_StepWaitModelReload(CameraNode* /*camera*/) {
    ActiveVorplin* p = ShowcaseFeatured();
    if (p->side == nullptr || (p->side->modelFlags & kShowcaseModelLoaded) == 0) {
        return;
    }
    // Clears the request together with the loaded bit; a loaded bit left set would end the next
    // slot's wait at once, before its model had arrived.
    p->side->modelFlags &= kShowcaseModelKeptFlags;
    Battle_LoadOwnerModelForSwitchIn(p);
    StageFade_Start(kShowcaseFadeInFrames);
    // Back to step 2 and not 1: the wait on the asset tables is passed once, for the first
    // creature.
    ShowcaseGoTo(2);
}

// Nonzero moves step 3 on to the fade; step 7 calls this too but drops the result.
s32 BattleCamera_StepFeaturedVorplinPath(CameraNode* camera) {
    return BattleCamera_StepPathLateEase(camera, ShowcaseFeatured());
}

void SceneMode7_UnusedNop(void) {}

} // extern "C"
