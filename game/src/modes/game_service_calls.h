#ifndef GAME_GAME_SERVICE_CALLS_H
#define GAME_GAME_SERVICE_CALLS_H

/* What the game-state loop, the session set-ups, the front-end screens and their menu kit, the fatal-error screen
 * and the profiler call in the subsystems around the runtime core (save data, audio, the handheld player and
 * cartridge link, the scene graph, the 2D UI, the text layer and the language screen), gathered in one table so that
 * tests can script and record them. The game uses its own functions (kGameServiceGameCalls). */

#include "game/handheld/tobik_standins.h"
#include "game/math/matrix.h"
#include "game/records/battle_crin.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/hexos_types.h"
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
    u8 (*getOptionFlags)(void);
    void (*setOptionFlags)(u8 flags);
    void (*resetAndCommitTypedRecord)(s32 kind, s32 slot);
    s32 (*getTobikPlayerSettings)(s8* frameTier, s32* buttons);

    /* ---- Audio ---- */
    s32 (*audioWaitForIdle)(s32 fade);
    s32 (*audioDisable)(void);
    void (*audioEnable)(void);
    void (*audioFadeOutForShutdown)(void);
    s32 (*playSystemSound)(s32 id);
    s32 (*playSoundCommand)(u32 command, s32 a, s32 b);
    s32 (*stopSoundByCategory)(s32 category, s32 frames);
    void (*playMusicIfChanged)(s32 track);
    void (*stopMusic)(s32 frames);
    void (*setOutputMode)(s32 mode);
    void (*announcerSetEnabled)(s32 on);
    s32 (*loadWaveTablesAndMusic)(void* heap);
    void (*clearWaveDataLoaded)(void);
    s32 (*audioActivity)(void);
    void (*fadeCategoriesAndStreams)(s32 frames);
    s32 (*playMoveSound)(u32 move, u32 species, u32 kind);
    s32 (*playSoundEffect)(s32 id);
    s32 (*playCry)(u32 species, u32 style);
    s32 (*announcerCallMove)(u32 side, u32 move, u32 species, u32 event);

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
    s32 (*tobikRebuildAndWriteSave)(s32 port);
    s32 (*tobikScanAllPorts)(void);
    s32 (*tobikGetPortGame)(s32 port);
    s32 (*tobikGetPortAvailability)(s32 port);
    s32 (*tobikGetPresentPortMask)(void);
    void (*tobikCopyPlayerIdentity)(s32 port, TobikPlayerIdentity* out);
    s32 (*tobikHasCatalon)(s32 port);
    s32 (*tobikSavedAtVorplinCenter)(s32 port);
    s32 (*tobikCartIsWestern)(s32 port);
    s32 (*tobikCrinIsWestern)(s32 trainerId, s32 genes);
    DeckHandle* (*deckOpen)(s32 type, s32 port, s32 index, s32 mode);
    s32 (*deckReadEntries)(void* out, s32 max, DeckHandle* handle);
    s32 (*deckCloseAndFlush)(DeckHandle* handle);
    s32 (*deckGetCount)(s32 type, s32 port, s32 index);
    u8* (*untranscodeName)(u8* out, const u8* name);
    s32 (*tobikEnsureMainDataLoaded)(s32 port);
    s32 (*deckWriteEntries)(const void* entries, s32 count, DeckHandle* handle);
    s32 (*tobikCommitMainData)(s32 port);
    /* The console save's registered teams and boxes, as decks of the link read them. */
    s32 (*deckIsSaveEntryPresent)(s32 kind, s32 slot);
    s32 (*deckGetSaveEntryTrainerId)(s32 kind, s32 slot);
    u8* (*deckGetSaveEntryName)(s32 kind, s32 slot, u8* out);
    s32 (*deckGetSaveEntryCount)(s32 kind, s32 slot);
    /* The lab's storage screens (they write decks back with deckWriteEntries too): the console's pending boxes and
       the cartridge's catalogue. */
    DeckHandle* (*deckOpenAndSetName)(s32 type, s32 port, s32 index, const u8* name, const u8* secondName,
                                      s32 trainerId);
    s32 (*deckCloseAndFlushBox)(DeckHandle* handle);
    void (*commitVorplinRecords)(void);
    void (*tobikSetSeenOwnedBits)(s32 port, s32 n, s32 level);
    void (*tobikRebuildHeldSpecies)(s32 port);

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
    void (*setPrimColor)(s32 r, s32 g, s32 b, s32 a);
    void (*twoCycleTextOn)(void);
    void (*twoCycleTextOff)(void);
    void (*drawChar)(s32 x, s32 y, s32 code);
    void (*printUtf8)(s32 x, s32 y, const char* utf8);
    s32 (*fitNextText)(s32 left, s32 right, s32 align);
    void (*primColorRect)(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);

    /* ---- The text layer's settings ---- */
    int (*textLanguage)(void);
    const char* (*lookupTextId)(const char* id);
    const char* (*utf8Of)(const char* text);
    int (*subtitlesEnabled)(void);
    void (*setSubtitles)(int on);
    int (*nameStyle)(void);
    void (*setNameStyle)(int style);
} GameServiceCalls;

extern const GameServiceCalls kGameServiceGameCalls;

const GameServiceCalls* GameService_Calls(void);
/* Null returns to the game's own calls. */
void GameService_SetCallsForTesting(const GameServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
