/*
 * Takes the stage's lifecycle events to one scene record: allocates it, starts a presentation for
 * its mode, then runs frames. The mode indexes two function tables in gBattleSceneDispatch, one
 * for starts and one for updates. The record must be allocated and its mode set before the start
 * event; without a record, start and update return at once. In a frame the camera transition runs
 * before the mode's own update, and the participants' visuals and the camera corrections run after
 * it.
 */
#include "game/battle/scene/scene_dispatch.h"

#include "game/battle/camera/scene_camera.h"
#include "game/battle/flow/opening.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_transitions.h"
#include "game/battle/scene/demo_cuts.h"
#include "game/battle/scene/demo_modes.h"
#include "game/battle/scene/showcase_mode.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstring>

namespace {

constexpr f32 kSceneStartFieldOfView = 30.0f;
constexpr s16 kDebugFramingClipMask = 0x1FFE;
constexpr f32 kDebugFramingNear = 20.0f;
constexpr f32 kDebugFramingFar = 4000.0f;
constexpr f32 kDebugFramingDistanceFactor = 3.5f;
constexpr f32 kDebugFramingDistanceMost = 300.0f;
constexpr f32 kSceneLookAtLeastDistance = 0.0001f;
constexpr f32 kSceneLookAtNudge = 0.001f;
constexpr s32 kSceneTurnFirstPhase = 1;
constexpr s32 kSceneUnusedTurnModePhase = 5;

// The framing is worked out once, at the start, because mode 0's default update is an empty
// function.
void SceneStartDebugFraming(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    BattleScene_FinalPresentationFrameActiveOwner(camera);
}

void SceneStartIdleCamera(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    BattleScene_SelectNextBRollCameraShot(camera);
}

void SceneStartDemoIdleCamera(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    BattleCamera_StartNextBRollShot(camera);
}

// The showcase and the demo cut start with their first step.
void SceneStartShowcase(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    // On a freshly zeroed record this moves phaseStep from 0 to 1, so the first update goes on
    // with step 1 instead of repeating the setup.
    SceneMode7_StepInit(camera);
}

void SceneStartDemoCut(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    SceneMode11_StepInit(camera);
}

// Modes 9 and 10 run the demo script after the views.
void SceneRunDemoScript(CameraNode* /*camera*/) {
    DemoBattle_Update();
}

// The turn modes (and mode 3): the turn camera; the dispatch then sets the first phase.
void SceneStartTurn(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    BattleScene_InitTurnPresentation(camera);
}

// By mode; the modes of the turn, the intro, the opening, the showcase and the demos join as they are built.
constexpr BattleSceneDispatch::ModeStarts kSceneDefaultStarts = {
    &SceneStartDebugFraming,       &SceneStartIdleCamera,     &SceneStartTurn, &SceneStartTurn,
    &BattleScene_StartIntroMode,   &SceneStartIdleCamera,     &SceneStartTurn, &SceneStartShowcase,
    &BattleScene_StartOpeningMode, &SceneStartDemoIdleCamera, &SceneStartTurn, &SceneStartDemoCut};
// The position is the mode number, so the order must match the start table. Modes 2, 6 and 10
// share the turn's phase update; mode 3 has the turn's start but an empty update.
constexpr BattleSceneDispatch::ModeUpdates kSceneDefaultUpdates = {&BattleScene_UpdateCameraOwner0FramingModeNoop,
                                                                   &BattleScene_UpdateBRollCameraSequence,
                                                                   &BattleScene_UpdatePhase,
                                                                   &BattleScene_UpdateCameraDefaultModeNoop,
                                                                   &BattleScene_UpdateIntroSequence,
                                                                   &BattleScene_UpdateBRollCameraSequence,
                                                                   &BattleScene_UpdatePhase,
                                                                   &SceneMode7_Update,
                                                                   &BattleScene_RunOpeningSendOut,
                                                                   &Rental_TeamSlotsUpdate,
                                                                   &BattleScene_UpdatePhase,
                                                                   &SceneMode11_Update};

bool SceneIsMode(s32 mode) {
    return mode >= 0 && mode < BATTLE_SCENE_MODE_COUNT;
}

// Mode 3 is left out although it shares the turn's start function, so it gets its own first phase,
// 5 instead of 1.
bool SceneIsTurnMode(s32 mode) {
    return mode == SCENE_MODE_TURN || mode == SCENE_MODE_ATTRACT_TURN || mode == SCENE_MODE_DEMO_TURN;
}

// Steps 4 to 8 of a frame, after the mode's own update.
void SceneUpdateAfterMode(BattleScene* s, CameraNode* camera) {
    // The mode is read again here: if the mode's own update changed it, the new mode decides which
    // of these steps run.
    if (s->mode != SCENE_MODE_INTRO && s->mode != SCENE_MODE_OPENING) {
        BattleScene_UpdateParticipantsInView(camera);
    }
    if ((s->mode == SCENE_MODE_DEMO_CHOOSE || s->mode == SCENE_MODE_DEMO_TURN) &&
        gBattleSceneDispatch.battleSceneDemoScriptUpdate) {
        gBattleSceneDispatch.battleSceneDemoScriptUpdate(camera);
    }
    BattleScene_TickStateCallbacks();
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p != nullptr) {
            BattleScene_UpdateParticipantVisuals(p);
        }
    }
    BattleScene_UpdateCameraClipPlanes(camera);
    BattleScene_ApplyCameraShake(camera);
    BattleScene_ClampCameraEyeHeight(camera);
    BattleScene_CameraHelperNop(camera);
    // Last, so that it tests the eye and target as the shake and the height clamp leave them.
    BattleScene_AvoidDegenerateCameraLookAt(camera);
}

} // namespace

extern "C" {

s32 BattleScene_Dispatch(s32 event, CameraNode* camera) {
    switch (event) {
    case SCENE_EVENT_ALLOCATE:
        BattleScene_AllocateMemory();
        break;
    case SCENE_EVENT_IDLE:
    case SCENE_EVENT_UPDATE:
        BattleScene_Update(camera);
        break;
    case SCENE_EVENT_START:
        BattleScene_StartPresentationForMode(camera, gBattleParticipants.activeVorplin[0],
                                             gBattleParticipants.activeVorplin[1]);
        break;
    default:
        break;
    }
    // Read after the event has run, so a winner set during this frame is returned by the same
    // call.
    return gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->winner : 0;
}

void BattleScene_AllocateMemory(void) {
    void* record = MainPool_Alloc(sizeof(BattleScene), MAIN_POOL_SIDE_LEFT);
    if (record == nullptr) {
        SPDLOG_ERROR("battle: no room in the main pool for the scene record");
        // With the pointer null, later start and update events do nothing and the dispatch returns
        // 0.
        gBattleSceneRecord.battleScene = nullptr;
        return;
    }
    // The zero bytes are the start state: mode 0, phaseStep 0 and no winner until something sets
    // them.
    std::memset(record, 0, sizeof(BattleScene));
    gBattleSceneRecord.battleScene = static_cast<BattleScene*>(record);
}

void BattleScene_StartPresentationForMode(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || camera == nullptr) {
        return;
    }
    s->winner = 0;
    s->verticalFieldOfView = kSceneStartFieldOfView;
    // Copied before the start function runs, so a change of s->mode in there does not affect the
    // choice of phase below, which itself replaces a phase the start function set.
    const s32 mode = s->mode;
    if (SceneIsMode(mode)) {
        if (BattleSceneModeStart start = gBattleSceneDispatch.battleSceneModeStarts[mode]) {
            start(camera, p0, p1);
        }
        if (SceneIsTurnMode(mode)) {
            s->phase = kSceneTurnFirstPhase;
        } else if (mode == 3) {
            s->phase = kSceneUnusedTurnModePhase;
        }
    }
    // Stored last, so a start function must use the camera it is handed; on a fresh record
    // s->camera is still null at that point.
    s->camera = camera;
}

void BattleScene_Update(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || camera == nullptr) {
        return;
    }
    BattleScene_TickCameraSubstate(camera);
    BattleScene_ApplyModeAfterTransition();
    // Tested after the pending mode is applied, so a new mode already runs its update in this
    // frame.
    if (SceneIsMode(s->mode)) {
        if (BattleSceneModeUpdate update = gBattleSceneDispatch.battleSceneModeUpdates[s->mode]) {
            update(camera);
        }
    }
    // Runs also when the mode is out of range or its table entry is empty.
    SceneUpdateAfterMode(s, camera);
}

void BattleScene_FinalPresentationFrameActiveOwner(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    // The mask keeps the index at 0 or 1; a debug side of 3 picks participant 1.
    ActiveVorplin* p = gBattleParticipants.activeVorplin[gBattleSceneDispatch.battleSceneDebugSide & 1];
    if (s == nullptr || p == nullptr) {
        return;
    }
    BattleScene_SetCameraClipMaskBothSides(kDebugFramingClipMask);
    BattleScene_SetCameraClipPlanes(camera, kDebugFramingNear, kDebugFramingFar);
    BattleScene_GetParticipantAimPoint(p, &s->anchorPosition);
    s->distance = BattleScene_ScaleCameraDistance(p, kDebugFramingDistanceFactor, kDebugFramingDistanceMost);
    const s16 facing = BattleScene_GetParticipantFacingAngle(p);
    // The target is set first, since the eye is then placed from it at s->distance.
    BattleScene_SetCameraAtFromAnchor(p, camera, s->anchorPosition, 0, facing, 0.0f, 0.0f);
    BattleScene_SetCameraEyeFromAt(camera, 0, facing, s->distance, 0.0f);
    s->phaseStep++;
}

void BattleScene_AvoidDegenerateCameraLookAt(CameraNode* camera) {
    const Vec3f& at = camera->view.targetPosition;
    const Vec3f& eye = camera->view.eyePosition;
    const f32 dx = at.x - eye.x;
    const f32 dz = at.z - eye.z;
    // Height is left out, so a view straight up or down counts as distance 0. With eye and target
    // both at x 0 and z 0, the target moves to z 0.001, ten times the limit, so the next test
    // leaves it alone.
    if (std::sqrt(dx * dx + dz * dz) < kSceneLookAtLeastDistance) {
        camera->view.targetPosition.z += kSceneLookAtNudge;
    }
}

void BattleScene_UpdateCameraDefaultModeNoop(CameraNode* /*camera*/) {}

void BattleScene_UpdateCameraOwner0FramingModeNoop(CameraNode* /*camera*/) {}

void BattleScene_MemoryUnusedNop(void) {}

} // extern "C"

namespace BattleSceneDispatch {

ModeStarts DefaultModeStarts() {
    return kSceneDefaultStarts;
}

ModeUpdates DefaultModeUpdates() {
    return kSceneDefaultUpdates;
}

// A function, because SceneRunDemoScript is local to this source file and the state's initialiser
// in the header cannot name it.
BattleSceneModeUpdate DefaultDemoScriptUpdate() {
    return &SceneRunDemoScript;
}

void Reset() {
    gBattleSceneDispatch = {};
}

} // namespace BattleSceneDispatch

// Its initialisers copy constexpr tables, which are ready before dynamic initialisation begins, so
// the order of other static objects does not matter.
BattleSceneDispatchState gBattleSceneDispatch;
// The variable exists to run the registration at start-up. It must stay below
// gBattleSceneDispatch, so that the state is built before it is registered.
[[maybe_unused]] const bool kBattleSceneDispatchRegistered =
    Lumo::StateRecords::Register("battle scene mode tables", gBattleSceneDispatch);
