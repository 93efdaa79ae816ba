#pragma once

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/player/player_control.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"

// The audio modules back to program start, output closed: what the audio tests start and end with.
inline void ResetAudioModules() {
    AudioManager_ResetModule();
    NAudio_ResetModule();
    Player_ResetModule();
    SoundData::Reset();
    SoundEffects::Reset();
    BattleAnnouncer::Reset();
    TobikMusic_ResetModule();
    TobikAudioRender_ResetModule();
    Port::AudioHle::Reset();
    Port::AudioOut::Shutdown();
}
