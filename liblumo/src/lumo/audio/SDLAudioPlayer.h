#pragma once

// Sound output through SDL, the one backend that really plays.

#include "lumo/audio/AudioPlayer.h"

#include <cstdint>

namespace Lumo {

// The player of the SDL backend: a device on the default output that SDL feeds from a queue we push to, on its
// own audio thread. Each player holds one reference on SDL's audio subsystem from its first opening to its end.
class SDLAudioPlayer final : public AudioPlayer {
public:
    // The queue bound: a buffer that finds this many frames waiting is dropped whole, so that a stalled device
    // cannot make the latency grow without end.
    static constexpr int kMaxQueuedFrames = 6000;

    explicit SDLAudioPlayer(AudioSettings settings) : AudioPlayer(settings) {}
    ~SDLAudioPlayer() override;

    int Buffered() override;

protected:
    bool DoInit() override;
    void DoClose() override;
    void DoPlay(const uint8_t* buf, size_t len) override;

private:
    // The open device; 0 when closed.
    uint32_t mStream = 0;
    int32_t mNumChannels = 2;
    bool mHoldsSdlAudio = false;
};

} // namespace Lumo
