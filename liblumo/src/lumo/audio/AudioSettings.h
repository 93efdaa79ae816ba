#pragma once

#include <cstdint>

namespace Lumo {

enum AudioChannelsSetting : int32_t { audioStereo = 0, audioMatrix51 = 1, audioRaw51 = 2, audioMax = 3 };

struct AudioSettings {
    int32_t SampleRate = 0;
    int32_t SampleLength = 0;
    int32_t DesiredBuffered = 0;
    AudioChannelsSetting ChannelSetting = audioStereo;
};

} // namespace Lumo
