#ifndef GAME_BATTLE_SCENE_BATTLE_STAGE_H
#define GAME_BATTLE_SCENE_BATTLE_STAGE_H

/* The battle overlay's entry and its frame loop: the entry pushes "BATL", builds the stage and the scene, runs the
 * stage loop with the frame callback until the completion gate reports the battle done, plays the mode's tail and
 * pops everything again. The running frame itself is BattleScene_UpdateFrame (battle/battle_frame.h). Game-state
 * thread only. */

#include "game/records/session_context.h"
#include "game/runtime/display_state.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
#include "game/scene/geo_compare.h"

extern "C" {
#endif

struct ModelLoadResult;

#define BATTLE_ARENA_COUNT 4
#define BATTLE_THUMBNAIL_LAYOUTS 2
/* Display-list buffer size of the battle, in console 8-byte units. */
#define BATTLE_DISPLAY_LIST_UNITS 0x20000

/* `gBattleStageEntry.completionGate`: -2 and -1 warm-up frames, then these. */
enum { BATTLE_GATE_RUNNING = 0, BATTLE_GATE_COMPLETE = 1, BATTLE_GATE_REPORTED = 2 };

/* The fragment's entry (fragment012): the battle from its set-up to its last frame; always 0. The session is a
 * SessionContext pointer. */
s32 BattleStage_Init(s32 arg, intptr_t session);
void BattleScene_Init(StageContext* context);
void BattleScene_InitializeParticipantPresentation(BattleSide* side, struct ModelLoadResult* ball);
/* One stage frame: 1 on the one frame the battle completes, else 0. */
s32 Battle_FrameCallback(u8 fadeMode);
/* A paused frame: A steps one running frame (its winner is the result), Start resumes; else 0. */
s32 BattleScene_UpdatePausedFrame(s32 fadeMode);
void Battle_UpdateCompletionGate(void);
void BattleStage_UnusedNopC(void);

#ifdef __cplusplus
}

/* The battle fragment's statics. */
struct BattleStageEntryState {
    SessionContext* session = nullptr;
    BattleSide* battleSides = nullptr; /* the session's two sides */
    s32 completionGate = -2;
    s32 isPaused = 0;   /* 0 running, 1 paused, any other value runs no frame */
    s32 arenaIndex = 0; /* also the stage number the backdrop and layouts go by (gBattleStageShell.battleStageIndex) */
    /* The layouts attach these three by address: the main camera and the two thumbnail cameras. */
    CameraNode stageCamera = {};
    CameraNode side1ThumbnailCamera = {};
    CameraNode side2ThumbnailCamera = {};
    GfxImage* thumbnailDepthImage = nullptr;
    u16* side1VorplinThumbnailImage = nullptr;
    u16* side2VorplinThumbnailImage = nullptr;
    u8 diskReadyPrevious = 0;
    /* Battle-fragment data: a stage layout per arena and the two thumbnail layouts, as console addresses the layout
     * interpreter reads; 0 until lifted (no layout is built). */
    uintptr_t battleStageLayouts[BATTLE_ARENA_COUNT] = {};
    uintptr_t battleThumbnailLayouts[BATTLE_THUMBNAIL_LAYOUTS] = {};
    bool operator==(const BattleStageEntryState&) const = default;
};
extern BattleStageEntryState gBattleStageEntry;

namespace BattleStageEntry {
// The fragment's statics as loaded: gate -2, arena 0, not paused, no cameras, roots or layouts.
void Reset();
} // namespace BattleStageEntry
#endif

#endif
