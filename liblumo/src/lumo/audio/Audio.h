#pragma once

// The audio component: which backend and channel layout the program plays through.

#include "lumo/audio/AudioSettings.h"
#include "lumo/core/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Lumo {

class AudioPlayer;
class Config;

// The output backends; the configuration file stores them by name under "Window.AudioBackend". Only SDL plays:
// the others, kept so that a file written elsewhere still reads, get the null player.
enum class AudioBackend : int32_t { WASAPI = 0, SDL = 1, COREAUDIO = 2, NUL = 3 };

// The framework's audio output: picks the backend and channel layout from the configuration file at its
// initialisation and owns the one player of that backend.
class Audio : public Component {
public:
    Audio(AudioSettings settings, std::shared_ptr<Config> config);
    ~Audio() override;

    // Player and backend
    std::shared_ptr<AudioPlayer> GetAudioPlayer() const { return mAudioPlayer; }
    AudioBackend GetCurrentAudioBackend() const { return mAudioBackend; }
    // Saves the backend's name as the one to use and replaces the player. A backend that cannot start plays
    // through the null player for this run but stays the saved choice.
    void SetCurrentAudioBackend(AudioBackend backend);
    std::shared_ptr<std::vector<AudioBackend>> GetAvailableAudioBackends() const { return mAvailableAudioBackends; }
    void InitAudioPlayer();

    // Channel layout
    AudioChannelsSetting GetAudioChannels() const { return mAudioSettings.ChannelSetting; }
    // Applies to this run only: the configuration is left as it is.
    void SetAudioChannels(AudioChannelsSetting setting);

    // Saved choices
    AudioChannelsSetting GetSavedAudioChannelsSetting();
    AudioBackend GetSavedAudioBackend();

    // Dependencies; GetConfig throws std::runtime_error without an initialised configuration.
    const AudioSettings& GetAudioSettings() const { return mAudioSettings; }
    std::shared_ptr<Config> GetConfig();

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    std::shared_ptr<AudioPlayer> mAudioPlayer;
    AudioBackend mAudioBackend = AudioBackend::NUL;
    AudioSettings mAudioSettings;
    std::shared_ptr<std::vector<AudioBackend>> mAvailableAudioBackends;
    std::shared_ptr<Config> mConfig;
};

} // namespace Lumo
