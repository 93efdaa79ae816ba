/*
 * Gives the game modes their audio functions through a replaceable table: callers fetch the
 * current table, which starts as the real game calls and can be swapped for tests.
 */
#include "game/modes/services/audio_calls.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/player/player_control.h"
#include "game/modes/services/service_slot.h"

namespace {

// Initialized at compile time, so the slot is usable before any run-time initializer has run.
constinit ServiceSlot<AudioServiceCalls> sAudioServiceCalls{&kAudioServiceGameCalls};

} // namespace

extern "C" {

// Entries are matched by position, so their order must follow the members of AudioServiceCalls.
const AudioServiceCalls kAudioServiceGameCalls = {
    Audio_WaitForIdle,
    Audio_Disable,
    Audio_Enable,
    Audio_FadeOutForShutdown,
    Audio_PlaySystemSound,
    Audio_PlayCommand,
    Audio_StopSoundByCategory,
    Audio_PlayMusicIfChanged,
    Audio_StopMusic,
    Audio_SetOutputMode,
    Announcer_SetEnabled,
    Audio_LoadWaveTablesAndMusic,
    Audio_ClearWaveDataLoaded,
    Audio_GetActivityScore,
    Audio_FadeCategoriesAndStreams,
    Audio_PlayMoveSound,
    Audio_PlaySoundEffectByIdWrapper,
    Audio_PlayCry,
    Announcer_CallMove,
};

const AudioServiceCalls* AudioService_Calls(void) {
    return sAudioServiceCalls.Get();
}

// The table must outlive its use, because the slot is given a pointer.
void AudioService_SetCallsForTesting(const AudioServiceCalls* calls) {
    sAudioServiceCalls.Set(calls);
}

} // extern "C"
