#ifndef GAME_BATTLE_SCENE_SCENE_DISPATCH_H
#define GAME_BATTLE_SCENE_SCENE_DISPATCH_H

/* The scene's lifecycle receiver: it allocates the scene record, starts the presentation of the current scene mode
 * and runs one frame of it, with the camera transition before the mode's update and the camera upkeep after. What a
 * mode does at its start and in each frame comes from the two per-mode tables below; a mode whose entry is empty
 * runs nothing. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
#include <array>

extern "C" {
#endif

/* Lifecycle events the stage sends. */
enum { SCENE_EVENT_ALLOCATE = 0, SCENE_EVENT_IDLE = 1, SCENE_EVENT_UPDATE = 2, SCENE_EVENT_START = 3 };

/* Modes 0 to 11; a mode above 11 starts and runs nothing. */
#define BATTLE_SCENE_MODE_COUNT 12

/* ---- Per-mode tables ---- */

/* A mode's own part of the presentation start (the dispatch itself clears the winner, sets the field of view and,
 * for the turn modes, the first phase). */
typedef void (*BattleSceneModeStart)(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1);
/* A mode's frame. */
typedef void (*BattleSceneModeUpdate)(CameraNode* camera);

/* ---- Dispatch ---- */

/* 0 allocates the record, 1 and 2 run one frame, 3 starts the presentation; any other event does nothing. Always
 * the current winner (0 without a record). */
s32 BattleScene_Dispatch(s32 event, CameraNode* camera);
/* The record from the main pool's left end, every byte 0, into `gBattleSceneRecord.battleScene`. */
void BattleScene_AllocateMemory(void);
void BattleScene_StartPresentationForMode(CameraNode* camera, ActiveVorplin* p0, ActiveVorplin* p1);
/* One frame: transition, pending mode, the mode's frame, views, demo script, participants, camera upkeep, look-at
 * guard. */
void BattleScene_Update(CameraNode* camera);

/* ---- Mode 0 and the camera's guard ---- */

void BattleScene_FinalPresentationFrameActiveOwner(CameraNode* camera);
/* A target exactly above or below the eye is nudged 0.001 along z, so the look-at never degenerates. */
void BattleScene_AvoidDegenerateCameraLookAt(CameraNode* camera);
void BattleScene_UpdateCameraDefaultModeNoop(CameraNode* camera);
void BattleScene_UpdateCameraOwner0FramingModeNoop(CameraNode* camera);
void BattleScene_MemoryUnusedNop(void);

#ifdef __cplusplus
}

namespace BattleSceneDispatch {
using ModeStarts = std::array<BattleSceneModeStart, BATTLE_SCENE_MODE_COUNT>;
using ModeUpdates = std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT>;
// The game's entries: the tables hold them from the start, as the fragment's data section does.
ModeStarts DefaultModeStarts();
ModeUpdates DefaultModeUpdates();
BattleSceneModeUpdate DefaultDemoScriptUpdate();
// The mode tables as the game fills them and debug side 0.
void Reset();
} // namespace BattleSceneDispatch

struct BattleSceneDispatchState {
    /* The participant that mode 0 frames: a battle global that only debug views change (0 otherwise). */
    s32 battleSceneDebugSide = 0;
    BattleSceneDispatch::ModeStarts battleSceneModeStarts = BattleSceneDispatch::DefaultModeStarts();
    BattleSceneDispatch::ModeUpdates battleSceneModeUpdates = BattleSceneDispatch::DefaultModeUpdates();
    /* The demo script's frame, run in modes 9 and 10 after the view update. */
    BattleSceneModeUpdate battleSceneDemoScriptUpdate = BattleSceneDispatch::DefaultDemoScriptUpdate();
    bool operator==(const BattleSceneDispatchState&) const = default;
};
extern BattleSceneDispatchState gBattleSceneDispatch;
#endif

#endif
