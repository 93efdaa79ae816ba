#ifndef GAME_GFX_BUFFER_H
#define GAME_GFX_BUFFER_H

/* The two display-list arenas of the main pool. A frame's commands grow up from the current arena's start at
 * gGfxBuffer.displayListHead; the matrices, vertices and other data they point at are taken from its top, downward, so
 * both live exactly as long as the frame. The display worker shows one arena's list while the next frame is written
 * into the other. Game-state thread only. */

#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DisplayListArenas {
    Gfx* buffers[2];
    u8* top;       /* lowest byte taken by per-frame data in the current arena */
    u32 sizeUnits; /* size of each arena in 8-byte units */
    s16 index;     /* the current arena */
#ifdef __cplusplus
    bool operator==(const DisplayListArenas&) const = default;
#endif
} DisplayListArenas;

/* Bytes kept after each arena, outside its size: a frame that runs past its arena writes there, not into the next
 * pool block, and is caught when it is closed. */
#define GFX_ARENA_GUARD_BYTES 8192

/* ---- Arenas ---- */
void Gfx_InitDisplayListBuffers(u32 sizeUnits, s32 poolSide);
void Gfx_SwapDisplayListBuffer(void);
void Gfx_FreeDisplayListBuffers(void);
/* size is the list's length in bytes, carried in a pointer-sized field as the frame request declares it. */
void Gfx_GetDisplayListRange(Gfx** start, Gfx** size);
void* Gfx_AllocDisplayList(s32 size);
/* Negative once the list has run into the frame's data or past the arena. */
s32 Gfx_GetDisplayListRemaining(void);
/* Empties the current arena: the head goes back to its start and its per-frame data is given up. */
void Gfx_DiscardDisplayList(void);

/* ---- Appending ---- */
static inline void Gfx_Append(Gfx** list, uintptr_t w0, uintptr_t w1) {
    (*list)->w0 = w0;
    (*list)->w1 = w1;
    (*list)++;
}

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's.
struct GfxBufferState {
    DisplayListArenas D_800AA158 = {}; // the two display-list arenas, used in turn
    Gfx* displayListHead = nullptr;    // where the frame's next command goes
    bool operator==(const GfxBufferState&) const = default;
};
extern GfxBufferState gGfxBuffer;

namespace GfxBuffer {

// The display-list arenas and the list head forgotten, as at program start.
void Reset();

} // namespace GfxBuffer
#endif

#endif
