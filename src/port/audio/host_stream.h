#pragma once

// The host side of the game's sound: a stream of 16-bit little-endian stereo samples with a queue that the device
// drains, paused and resumed as a whole. The output's control law (audio_out.cpp) drives a stream only through this
// interface; SDL's queued audio is the program's backend (sdl_stream.cpp), tests put in one of their own.

#include <cstdint>
#include <memory>
#include <string>

namespace Port::AudioOut {

class HostStream {
public:
    virtual ~HostStream() = default;

    // Bytes put and not yet played, in the stream's own format; negative when the backend cannot tell.
    virtual int QueuedBytes() = 0;
    // Whether the device has samples ready to play (false once the queue has run dry).
    virtual bool HasAvailableData() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Drops every queued sample.
    virtual void Clear() = 0;
    // Applied to the samples put from now on.
    virtual void SetGain(float gain) = 0;
    // The playback speed: a ratio above 1 consumes the samples sooner, so the queue shrinks.
    virtual void SetFrequencyRatio(double ratio) = 0;
    // Copies the samples: the caller may reuse its buffer at once.
    virtual void Put(const void* data, uint32_t bytes) = 0;
};

class HostAudio {
public:
    virtual ~HostAudio() = default;

    // Starts the host's audio; false with the reason.
    virtual bool Init(std::string& error) = 0;
    // A paused stream on the default playback device at `rate`; null with the reason.
    virtual std::unique_ptr<HostStream> Open(int rate, std::string& error) = 0;
    // Ends what Init started (streams are closed first).
    virtual void Quit() = 0;
};

// SDL's queued audio (a device opened without a callback), with gain and playback speed applied in software.
std::shared_ptr<HostAudio> MakeSdlHostAudio();

} // namespace Port::AudioOut
