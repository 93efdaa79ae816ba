#ifndef GAME_GAME_SERVICE_CALLS_H
#define GAME_GAME_SERVICE_CALLS_H

/* What the game-state loop, the session set-ups, the fatal-error screen and the profiler call in the subsystems
 * around the runtime core (save data, audio, the handheld player and cartridge link, the scene graph, the 2D UI and
 * the language screen), gathered in one table so that tests can script and record them. The game uses its own
 * functions (kGameServiceGameCalls). */

#include "game/handheld/tobik_standins.h"
#include "game/math/matrix.h"
#include "game/records/battle_crin.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/ultratypes.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GameServiceCalls {
    /* ---- Save data ---- */
    s32 (*loadSram)(void);
    s8 (*readContinueData)(SaveContinueSession* session, TobikSavePortSnapshot* snapshot, BattleCrin* team);
    void (*writeContinueData)(const SaveContinueSession* session, const TobikSavePortSnapshot* snapshot,
                              BattleCrin* team, s32 count);
    void (*commitTypedRecord)(s32 kind, s32 slot);
    s32 (*setTobikPlayerButtonConfig)(s32 buttons);

    /* ---- Audio ---- */
    s32 (*audioWaitForIdle)(s32 fade);
    s32 (*audioDisable)(void);
    void (*audioEnable)(void);
    void (*audioFadeOutForShutdown)(void);

    /* ---- Handheld player and cartridge link ---- */
    u8 (*tobikGetSaveState)(s32 port);
    s32 (*tobikLoadPort)(s32 port);
    s32 (*tobikGetBoxCount)(s32 port);
    void (*tobikValidateBeforeWrite)(s32 port);
    s32 (*tobikInitializeBoxesAndWrite)(s32 port);
    void (*tobikRequireBrelPresent)(s32 port);
    void (*tobikForceReloadPort)(s32 port);
    s32 (*tobikPollCartRemoval)(s32 port);
    s32 (*tobikCopyPortSnapshot)(s32 port, TobikSavePortSnapshot* snapshot);
    s32 (*tobikGetTrainerId)(s32 port);
    s32 (*tobikGetPlayerName)(s32 port, char* out);
    void (*tobikPlayerStart)(TobikPlayerLaunchParams* params);
    s32 (*tobikPlayerWaitForExit)(void);
    void (*tobikPlayerStop)(TobikPlayerLaunchParams* params);
    void (*powerOffAllBrels)(void);
    void (*dovelSetRawMode)(int on);
    u32 (*expForLevel)(s32 species, s32 level);
    void (*recalcStats)(BattleCrin* crin);
    void (*copySpeciesName)(char* out, s32 species);

    /* ---- Scene graph, 2D UI and text ---- */
    void (*startIconLoader)(void);
    void (*languageSelect)(void);
    MtxF* (*currentViewMatrix)(void);
    s32 (*fontInit)(s32 sizeBits, s32 side);
    void (*fontFree)(void);
    void (*fontSetActive)(s32 mask, s32 spacing);
    void (*fontSetLineHeight)(s32 pixels);
    void (*beginText)(void);
    void (*endText)(void);
    void (*setEnvColor)(s32 r, s32 g, s32 b, s32 a);
    void (*print)(s32 x, s32 y, const char* text);
    void (*queueText)(s16 x, s16 y, const char* text);
    void (*gradientPanel)(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
    void (*borderedPanel)(s32 x, s32 y, s32 w, s32 h, u16 colour);
    void (*drawTextureRgba16)(s32 x, s32 y, s32 w, s32 h, u8* texture, s32 loadWidth, s32 cycleMode);
} GameServiceCalls;

extern const GameServiceCalls kGameServiceGameCalls;

const GameServiceCalls* GameService_Calls(void);
/* Null returns to the game's own calls. */
void GameService_SetCallsForTesting(const GameServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
