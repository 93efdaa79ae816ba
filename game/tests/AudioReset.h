#pragma once

#include "announcer.h"
#include "audio_effects.h"
#include "audio_manager.h"
#include "audio_sound_data.h"
#include "libnaudio/n_libaudio.h"
#include "libnumus/player_control.h"
#include "port/audio_hle/acmd.h"
#include "port/audio_out/audio_out.h"
#include "tobik_audio.h"
#include "tobik_audio_render.h"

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
