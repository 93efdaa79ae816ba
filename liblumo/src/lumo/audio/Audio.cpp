#include "lumo/audio/Audio.h"

#include "lumo/config/Config.h"

namespace Lumo {

Audio::Audio(AudioSettings settings, std::shared_ptr<Config> config)
    : Component("Audio", nullptr), mAudioSettings(settings), mConfig(std::move(config)) {}

Audio::~Audio() = default;

} // namespace Lumo
