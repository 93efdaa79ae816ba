#ifndef GAME_STAGE_LOADER_H
#define GAME_STAGE_LOADER_H

/* Stages: every screen draws through one. A stage says how large the picture is, which images it renders into in
 * turn, how many retraces each picture stays, the colour that clears it and how far a fade to that colour has gone.
 * Each frame the screen builds a list; the stage code closes it with a fixed trailer (2D projection, fade, queued
 * text, subtitles, profiler), hands it to the display worker, waits until the worker has taken it and starts the
 * next list in the other arena. One stage is current at a time. Game-state thread only. */

#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_rect.h"
#include "game/runtime/display_state.h"
#include "gu/gu.h"
#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Per-frame callback: draws the frame's content at gGfxBuffer.displayListHead; 0 to go on. */
typedef s32 (*StageFrameCallback)(u8 fadeMode);

/* The game's data that the frame close draws with; the game's data image may replace them. */
extern Mtx gStage2DModelView;
extern Vp gStageViewport320;
extern Vp gStageViewport640;
extern Gfx gStageFadeQuadDL[];

/* ---- Stages ---- */
StageContext* StageContext_Allocate(s8 zoom, s8 antiAlias, s8 renderTargetCount, s8 hasDepthBuffer, s8 retracesPerFrame,
                                    s32 allocateRenderTargets);
void StageContext_Activate(StageContext* context);
void StageContext_Deactivate(void);
void StageContext_SaveAndSwitch(StageContext* context);
void StageContext_SetClearColor(u16 colour);

/* ---- Frames ---- */
void StageLoader_FillFrame(void);
void BgStage_DrawFrame(void);
void StageLoader_SetupFrame(void);
void BgStage_AdvanceFrame(void);
void StageLoader_RunFrames(s32 count);
s32 BgStage_RunUntilCondition(u32 frames, StageFrameCallback callback);
s32 BgStage_WaitForCondition(StageFrameCallback callback, s32 fadeInFrames, s32 fadeOutFrames);
void StageLoader_BeginFrame(void);
void StageLoader_WaitForRetrace(void);

/* ---- Fades ---- */
s32 StageFade_Start(s32 frames);
s32 StageFade_StartFromOpaque(s32 frames);
s32 StageFade_StartFromTransparent(s32 frames);
void StageFade_Draw(void);

/* ---- The debug overlay ---- */
/* What the frame close draws besides the game: text queued before the frame's queued text is drawn, then a panel
 * over everything. The profiler's overlay fills it when the game is composed; either may be null. */
typedef struct StageDebugOverlay {
    void (*queueText)(void);
    void (*draw)(Gfx** list);
} StageDebugOverlay;
void StageLoader_SetDebugOverlay(StageDebugOverlay overlay);

/* ---- Lists and clipping ---- */
void StageLoader_ResetGraphicsState(void);
void StageLoader_UpdateSegments(void);
void StageLoader_SwapDisplayListAndReset(void);
void Gfx_SetDefaultRenderState(void);
void Gfx_SetDefaultGeometryState(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstring>

// The frame close's state, reset whole with the rest of the game's. The current stage (`stage`, the runtime's) is
// cleared by the same reset; the debug overlay is a seam filled when the game is composed and kept across resets.
struct StageLoaderState {
    DisplayFrame D_800AA170 = {}; /* the frame handed to the display worker */
    Mtx D_800AA188 = {};          /* the 320 x 240 orthographic projection of the frame close */
    // The frame and the matrix are C layouts without comparisons: the frame compares field by field, padding left
    // out, and the matrix (no padding) as bytes.
    bool operator==(const StageLoaderState& other) const {
        const DisplayFrame& a = D_800AA170;
        const DisplayFrame& b = other.D_800AA170;
        return a.retracesPerFrame == b.retracesPerFrame && a.hiRes == b.hiRes && a.antiAlias == b.antiAlias &&
               a.renderTargetIndex == b.renderTargetIndex && a.dlist == b.dlist && a.dlistSize == b.dlistSize &&
               a.framebuffer == b.framebuffer && std::memcmp(&D_800AA188, &other.D_800AA188, sizeof(Mtx)) == 0;
    }
};
extern StageLoaderState gStageLoader;

namespace StageLoader {

// No stage, and the frame record (D_800AA170) and projection (D_800AA188) cleared, as at program start.
void Reset();

} // namespace StageLoader
#endif

#endif
