#ifndef GAME_CUP_CLEAR_H
#define GAME_CUP_CLEAR_H

/* The cup clear scene (fragment011): after a cleared cup or Lv 50-55 tournament the won trophy spins on a stage while
 * the camera pulls back, a banner opens beneath it with the cup's name and a blinking "clear" line, and the scene
 * fades out. It changes no save data and no session field. Game-state thread only. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CUP_CLEAR_TITLES 5

/* The scene's data of the ROM image (lifted); a layout or text left 0 is not drawn. */
typedef struct CupClearData {
    s32 trophySlot;
    uintptr_t trophyOverlay[2]; /* its ROM range */
    uintptr_t sharedAsset[2];
    uintptr_t stageLayout;
    uintptr_t trophyLayout;
    const char* titles[CUP_CLEAR_TITLES]; /* the four cups, then the tournament */
    const char* clearText;
    const char* exclamationText;
#ifdef __cplusplus
    bool operator==(const CupClearData&) const = default;
#endif
} CupClearData;

/* How the scene meets the display: set-up and tear-down of its stage, reading the controllers, and one frame (the
 * scene, then the step's extras drawn by draw) handed over; frames of the bare stage. Tests put scripted ones in;
 * null restores the scene's own. */
typedef void (*CupClearDraw)(void);
typedef struct CupClearFrames {
    void (*openScene)(void);
    void (*closeScene)(void);
    void (*poll)(void);
    void (*present)(CupClearDraw draw);
    void (*runFrames)(s32 count);
} CupClearFrames;
void CupClear_SetFrames(const CupClearFrames* frames);

s32 CupClear_Main(s32 arg, intptr_t cup);
s32 CupClear_SelectTrophyCallback(s32 event, GraphNode* node);
s32 CupClear_DrawFrame(void);
void CupClear_PollInput(void);
void CupClear_DrawBannerPanel(s32 x, s32 y, s32 width, s32 height);
void CupClear_PullBackCamera(void);
void CupClear_OpenBannerPanel(void);
void CupClear_ShowBannerText(s32 frames, s32 blink);
void CupClear_PlaySequence(void);
void CupClear_InitScene(void);
/* Frame k of the pull-back: the camera's eye and target height, and its eye distance. */
s32 CupClear_PullBackHeight(s32 k);
/* Whether the clear line shows on frame i of a text phase. */
s32 CupClear_ClearLineShown(s32 frame, s32 blink);

#ifdef __cplusplus
}

#include "game/runtime/display_state.h"
#include "game/scene/display_object_compare.h"

// The scene's stage and its text and banner steps.
struct CupClearScene {
    StageContext* stage = nullptr;
    s32 textFrame = 0;
    s32 textBlink = 0;
    s32 panelW = 0;
    s32 panelH = 0;
    bool operator==(const CupClearScene&) const = default;
};

// The scene's state, reset whole with the rest of the game's. Its frames stay outside: a seam that tests put in,
// which the reset gives back to the scene's own.
struct CupClearState {
    CupClearData cupClearData = {};
    s32 cupClearTitleIndex = 0;
    s32 cupClearTrophyIndex = 0;
    GraphNode* cupClearStageRoot = nullptr;
    GraphNode* cupClearTrophyModel = nullptr;
    DisplayObject cupClearTrophy = {};
    CupClearScene scene = {};
    bool operator==(const CupClearState& other) const {
        return cupClearData == other.cupClearData && cupClearTitleIndex == other.cupClearTitleIndex &&
               cupClearTrophyIndex == other.cupClearTrophyIndex && cupClearStageRoot == other.cupClearStageRoot &&
               cupClearTrophyModel == other.cupClearTrophyModel &&
               DisplayObject_Same(cupClearTrophy, other.cupClearTrophy) && scene == other.scene;
    }
};
extern CupClearState gCupClear;

namespace CupClear {
// The scene, its data and its frames back to program start.
void Reset();
} // namespace CupClear
#endif

#endif
