#ifndef GAME_DISPLAY_STATE_H
#define GAME_DISPLAY_STATE_H

/* The stage the game draws through, as every drawing module sees it: its picture size, clear rectangle, fade and
 * render targets. The stage frame loop (modes/stage_loader) makes a stage current; the rest of the game only asks
 * it. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GfxImage;

enum {
    STAGE_FADE_CLEAR = 0,  /* no fade drawn */
    STAGE_FADE_OPAQUE = 1, /* covered by the clear colour */
    STAGE_FADE_IN = 2,     /* cover going away */
    STAGE_FADE_OUT = 3     /* cover coming */
};

typedef struct {
    s16 width;
    s16 height;
    s16 clearLeft; /* the clear rectangle, inclusive */
    s16 clearRight;
    s16 clearTop;
    s16 clearBottom;
    s8 zoom; /* 1: 640 x 480, else 320 x 240 */
    s8 antiAlias;
    s8 renderTargetCount; /* 1 to 3 */
    s8 hasDepthBuffer;    /* 1: one depth image shared by all targets */
    s8 retracesPerFrame;
    u8 fadeMode; /* STAGE_FADE_* */
    u8 fadeDuration;
    u8 fadeFrame;
    u16 clearColor; /* RGBA 5-5-5-1 */
    s8 renderTargetIndex;
    u8 pad17;
    struct GfxImage* renderTargets[3];
} StageContext;

#define STAGE_MAX_TARGETS 3

extern StageContext* stage;

/* The current stage, or null between stages. */
StageContext* StageContext_GetCurrent(void);
/* The image the current frame renders into; null without a stage. */
struct GfxImage* StageContext_GetCurrentImage(void);
/* 1 while the current stage draws at 640 x 480. */
s32 StageContext_IsHighResolution(void);
/* Clips the rectangle (inclusive corners) to the stage's clear rectangle; 1 when anything is left. */
s32 Stage_ClipRectToClearArea(s32* x1, s32* y1, s32* x2, s32* y2);

#ifdef __cplusplus
}
#endif

#endif
