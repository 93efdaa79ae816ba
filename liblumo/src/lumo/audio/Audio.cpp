/*
 * Turns the saved configuration into one running audio player. Initialisation reads the saved
 * layout and backend, and choosing a backend writes its name back to the configuration before the
 * player is rebuilt. Each access to the configuration goes through GetConfig, so a missing or
 * uninitialised one ends in an exception rather than in default settings.
 */
#include "lumo/audio/Audio.h"

#include "lumo/audio/AudioConfigKeys.h"
#include "lumo/audio/AudioPlayer.h"
#include "lumo/audio/SDLAudioPlayer.h"
#include "lumo/config/Config.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>

namespace Lumo {

namespace {

// GetSavedAudioBackend also uses these names in reverse, comparing the saved text with each one.
// They are therefore the file format: changing one makes files that hold the old name fall back to
// SDL.
const char* AudioBackendConfigText(AudioBackend backend) {
    switch (backend) {
    case AudioBackend::WASAPI:
        return "wasapi";
    case AudioBackend::SDL:
        return "sdl";
    case AudioBackend::COREAUDIO:
        return "coreaudio";
    case AudioBackend::NUL:
        return "null";
    }
    return "";
}

} // namespace

Audio::Audio(AudioSettings settings, std::shared_ptr<Config> config)
    : Component("Audio", nullptr), mAudioSettings(settings), mConfig(std::move(config)) {}

Audio::~Audio() {
    LUMO_LOG(SPDLOG_TRACE, "destruct audio");
}

void Audio::OnInit(const nlohmann::json&) {
    mAvailableAudioBackends =
        std::make_shared<std::vector<AudioBackend>>(std::vector<AudioBackend>{AudioBackend::SDL, AudioBackend::NUL});
    // The layout comes before the backend: at first initialisation no player exists, so this only
    // stores the setting, and the next call builds the player with it. The other way round, a
    // surround layout would open the output and then reopen it at once.
    SetAudioChannels(GetSavedAudioChannelsSetting());
    SetCurrentAudioBackend(GetSavedAudioBackend());
}

void Audio::SetAudioChannels(AudioChannelsSetting setting) {
    if (setting == mAudioSettings.ChannelSetting) {
        return;
    }
    // Stored here as well as in the player, because InitAudioPlayer hands these settings to each
    // new player.
    mAudioSettings.ChannelSetting = setting;
    if (mAudioPlayer) {
        mAudioPlayer->SetAudioChannels(setting);
    }
}

std::shared_ptr<Config> Audio::GetConfig() {
    if (!mConfig) {
        throw std::runtime_error("Audio requires Config dependency");
    }
    if (!mConfig->IsInitialized()) {
        throw std::runtime_error("Audio requires Config to be initialized");
    }
    return mConfig;
}

AudioChannelsSetting Audio::GetSavedAudioChannelsSetting() {
    // The key's default of 3 matches neither surround case, so a file without this entry gives
    // stereo.
    switch (GetConfig()->Get(kConfigAudioChannelsSetting)) {
    case audioMatrix51:
        return audioMatrix51;
    case audioRaw51:
        return audioRaw51;
    default:
        return audioStereo;
    }
}

AudioBackend Audio::GetSavedAudioBackend() {
    const auto config = GetConfig();
    const std::string text = config->Get(kConfigAudioBackend);
    for (const AudioBackend backend :
         {AudioBackend::WASAPI, AudioBackend::SDL, AudioBackend::COREAUDIO, AudioBackend::NUL}) {
        if (text == AudioBackendConfigText(backend)) {
            return backend;
        }
    }
    // The PulseAudio backend went away; SDL reaches the same server.
    if (text == "pulse") {
        config->Set(kConfigAudioBackend, AudioBackendConfigText(AudioBackend::SDL));
        config->Save();
        return AudioBackend::SDL;
    }
    // OnInit passes the result on to SetCurrentAudioBackend, so an unknown name in the file is
    // replaced by "sdl" during initialisation.
    SPDLOG_TRACE("Could not find AudioBackend matching value from config file ({}). Returning default AudioBackend.",
                 text);
    return AudioBackend::SDL;
}

void Audio::SetCurrentAudioBackend(AudioBackend backend) {
    const auto config = GetConfig();
    mAudioBackend = backend;
    config->Set(kConfigAudioBackend, AudioBackendConfigText(backend));
    config->Save();
    InitAudioPlayer();
}

void Audio::InitAudioPlayer() {
    // The old player goes first, so that an SDL player has closed its device before the new one opens.
    mAudioPlayer.reset();
    if (mAudioBackend == AudioBackend::SDL) {
        mAudioPlayer = std::make_shared<SDLAudioPlayer>(mAudioSettings);
    } else {
        // A saved "wasapi" comes here: the null player's Init succeeds, so there is no warning and
        // mAudioBackend stays WASAPI.
        mAudioPlayer = std::make_shared<NullAudioPlayer>(mAudioSettings);
    }
    if (mAudioPlayer->Init()) {
        return;
    }
    // A device that is busy or missing now may be back at the next start: play nothing for this run, but keep
    // the configured backend rather than saving the null one over it.
    SPDLOG_WARN("Audio backend \"{}\" could not start; this run plays no sound", AudioBackendConfigText(mAudioBackend));
    mAudioBackend = AudioBackend::NUL;
    mAudioPlayer.reset();
    mAudioPlayer = std::make_shared<NullAudioPlayer>(mAudioSettings);
    mAudioPlayer->Init();
}

} // namespace Lumo
