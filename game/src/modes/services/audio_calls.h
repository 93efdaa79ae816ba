#ifndef GAME_MODES_SERVICES_AUDIO_CALLS_H
#define GAME_MODES_SERVICES_AUDIO_CALLS_H

/* The audio calls of the screens and the game-state loop: system sounds, sound commands, music, cries, move sounds,
 * the announcer, the wave tables and the output mode.
 * Gathered in one table so that tests can script and record them; the game uses its own (kAudioServiceGameCalls). */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AudioServiceCalls {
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
} AudioServiceCalls;

extern const AudioServiceCalls kAudioServiceGameCalls;

const AudioServiceCalls* AudioService_Calls(void);
/* Null returns to the game's own calls. */
void AudioService_SetCallsForTesting(const AudioServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
