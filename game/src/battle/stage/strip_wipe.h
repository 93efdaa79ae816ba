#ifndef GAME_BATTLE_STAGE_STRIP_WIPE_H
#define GAME_BATTLE_STAGE_STRIP_WIPE_H

/* The strip wipe that hides a camera cut: five horizontal bands slide in from alternate sides, hold, and slide out.
 * The camera starts it, steps it each frame and waits for its state; the HUD pass draws it last. Game-state thread
 * only. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { STRIP_WIPE_NONE = 0, STRIP_WIPE_COVERED = 1, STRIP_WIPE_OPENING = 2, STRIP_WIPE_CLOSING = 3 };

#define STRIP_WIPE_START_EDGE 320
#define STRIP_WIPE_TEXTURE_BYTES 288

extern s16 sStripWipeState;
extern s16 sStripWipeEdge; /* one unit = 2 console pixels; 0 covers the screen */
extern s16 sStripWipeSpeed;
/* The band texture (4-bit intensity, 16 texels a row) and the set-up and restore lists: battle-fragment data, null
 * until lifted. */
extern const void* sStripWipeTexture;
extern const void* sStripWipeSetupDL;
extern const void* sStripWipeRestoreDL;

void BattleScene_SetStripWipeState(s16 state, s16 speed);
s32 BattleScene_GetStripWipeState(void);
void BattleScene_UpdateStripWipe(void);
void BattleScene_DrawStripWipe(void);
Gfx* BattleScene_BuildStripWipeDisplayList(Gfx* list, s32 mode);

#ifdef __cplusplus
}

namespace StripWipe {
void Reset();
} // namespace StripWipe
#endif

#endif
