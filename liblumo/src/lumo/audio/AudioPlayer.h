#pragma once

// What every sound output offers the audio component, and the silent output used when a backend cannot or does
// not play.

#include "lumo/audio/AudioSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Lumo {

class SoundMatrixDecoder;

// One output of the audio component: plays buffers of interleaved signed 16-bit host-order samples in the channel
// layout of its settings. In the 5.1-from-stereo layout every buffer goes through a matrix decoder first, whose
// state runs on from buffer to buffer.
class AudioPlayer {
public:
    explicit AudioPlayer(AudioSettings settings);
    virtual ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Lifecycle
    bool Init();
    bool IsInitialized() const { return mInitialized; }

    // Settings; the rate and lengths reach an open output only at its next opening.
    int GetSampleRate() const { return mAudioSettings.SampleRate; }
    int GetSampleLength() const { return mAudioSettings.SampleLength; }
    int GetDesiredBuffered() const { return mAudioSettings.DesiredBuffered; }
    void SetSampleRate(int rate) { mAudioSettings.SampleRate = rate; }
    void SetSampleLength(int length) { mAudioSettings.SampleLength = length; }
    void SetDesiredBuffered(int frames) { mAudioSettings.DesiredBuffered = frames; }

    // Channel layout
    AudioChannelsSetting GetAudioChannels() const { return mAudioSettings.ChannelSetting; }
    // Reopens the output in the new layout; true when it is open.
    bool SetAudioChannels(AudioChannelsSetting setting);
    int GetNumOutputChannels() const;

    // Playback; len is in bytes.
    void Play(const uint8_t* buf, size_t len);
    // Whole frames waiting to be played.
    virtual int Buffered() = 0;

protected:
    virtual bool DoInit() = 0;
    virtual void DoClose() = 0;
    virtual void DoPlay(const uint8_t* buf, size_t len) = 0;

private:
    std::unique_ptr<SoundMatrixDecoder> mSoundMatrixDecoder;
    AudioSettings mAudioSettings;
    bool mInitialized = false;
};

// The player of the null backend: opens at once, discards what it is given and always reports the level its owner
// wants, so that a caller pacing itself by Buffered runs at its own speed.
class NullAudioPlayer final : public AudioPlayer {
public:
    explicit NullAudioPlayer(AudioSettings settings) : AudioPlayer(settings) {}
    ~NullAudioPlayer() override;

    int Buffered() override { return GetDesiredBuffered(); }

protected:
    bool DoInit() override { return true; }
    void DoClose() override {}
    void DoPlay(const uint8_t*, size_t) override {}
};

} // namespace Lumo
