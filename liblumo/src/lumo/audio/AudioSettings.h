#pragma once

// The output format the audio component asks for: rate, buffer lengths and channel layout.

#include <cstdint>

namespace Lumo {

enum AudioChannelsSetting : int32_t { audioStereo = 0, audioMatrix51 = 1, audioRaw51 = 2, audioMax = 3 };

// What the owner of the default context asks for; unset, a common output rate and about 56 ms kept queued.
struct AudioSettings {
    int32_t SampleRate = 44100;
    int32_t SampleLength = 1024;
    int32_t DesiredBuffered = 2480;
    AudioChannelsSetting ChannelSetting = audioStereo;
};

} // namespace Lumo
