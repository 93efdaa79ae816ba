#ifndef GAME_PROFILER_OVERLAY_H
#define GAME_PROFILER_OVERLAY_H

/* The profiler's panel: switched on, the stamps of the last frame as bars at the bottom of every frame with two
 * figures, and the main pool's use as a bar under it. The stage's frame close calls it through the hooks the game
 * installs when it is composed. The debug prints write matrices to the debug monitor and draw a small camera-facing
 * marker. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The panel ---- */
/* mode 0: bar view, 1: time-line view; into the current display list. */
void Profiler_Draw(s32 mode);
void Profiler_PrintMetrics(void);
/* The peak mark of bar-view row 0 (y 212) or 1 (y 216): each row keeps its peak for up to 15 calls. */
void Profiler_DrawBarCpuKeepMax(s32 row, s32 x, s32 y);
/* The row of four frame lengths at y 220. */
void Profiler_DrawReferenceBars(void);

/* ---- Debug prints ---- */
void Debug_PrintMtx(s32* m);
void Debug_PrintMtxF(f32* m);
Gfx* Gfx_DrawTriangleMarker(Gfx* list, Vec3f* position, u8 r, u8 g, u8 b, u8 a, f32 scale);

/* The game's data: the separator and closing texts of the matrix prints, and the marker's display list. */
extern const char* gDebugMtxSeparator;
extern const char* gDebugMtxEnd;
extern Gfx* gDebugMarkerDisplayList;

/* A pipe sync, the fill colour and a fill rectangle from (ulx, 15) to (lrx, 17), doubled at 640 x 480. */
void Util_DrawRect(Gfx** dlist, s32 ulx, s32 lrx, u16 color);
/* The main pool's use as a bar under the profiler: start, both tops and end as fill rectangles, then the free bytes
 * as queued text. */
void Util_DrawMemoryProfiler(Gfx** dlist);

/* ---- The frame close's hooks ---- */
/* The two figures, queued as text before the frame's queued text is drawn; nothing while the panel is off. */
void ProfilerOverlay_QueueMetrics(void);
/* The panel and the memory bar as switched on, at the end of the frame. */
void ProfilerOverlay_Draw(Gfx** list);

#ifdef __cplusplus
}

namespace ProfilerOverlay {
// The bars' peaks forgotten.
void Reset();
} // namespace ProfilerOverlay
#endif

#endif
