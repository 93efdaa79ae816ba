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

struct StripWipeState {
    s16 stripWipeState = STRIP_WIPE_NONE;
    s16 stripWipeEdge = STRIP_WIPE_START_EDGE; /* one unit = 2 console pixels; 0 covers the screen */
    s16 stripWipeSpeed = 0;
    /* The band texture (4-bit intensity, 16 texels a row) and the set-up and restore lists: battle-fragment data, null
     * until lifted. */
    const void* stripWipeTexture = nullptr;
    const void* stripWipeSetupDL = nullptr;
    const void* stripWipeRestoreDL = nullptr;
    bool operator==(const StripWipeState&) const = default;
};
extern StripWipeState gStripWipe;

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
