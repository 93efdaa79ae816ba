#pragma once

#include "lumo/audio/AudioSettings.h"
#include "lumo/core/Component.h"

#include <memory>

namespace Lumo {

class Config;

// The audio component: keeps the settings and the configuration it was made with; the audio subsystem does the
// rest in its initialisation.
class Audio : public Component {
public:
    Audio(AudioSettings settings, std::shared_ptr<Config> config);
    ~Audio() override;

    const AudioSettings& GetAudioSettings() const { return mAudioSettings; }
    std::shared_ptr<Config> GetConfig() { return mConfig; }

private:
    AudioSettings mAudioSettings;
    std::shared_ptr<Config> mConfig;
};

} // namespace Lumo
