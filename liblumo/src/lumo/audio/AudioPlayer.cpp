/*
 * Keeps an output's channel layout and its matrix decoder in step, and leaves the device itself to
 * the subclass through DoInit, DoClose and DoPlay. Init or SetAudioChannels builds the decoder, so
 * one of them must run before Play can produce sound in the matrix layout. In the other layouts
 * Play hands the caller's buffer straight on.
 */
#include "lumo/audio/AudioPlayer.h"

#include "lumo/audio/SoundMatrixDecoder.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

namespace Lumo {

namespace {

const char* ChannelsSettingLogName(AudioChannelsSetting setting) {
    switch (setting) {
    case audioStereo:
        return "Stereo";
    case audioMatrix51:
        return "5.1 Matrix";
    case audioRaw51:
        return "5.1 Raw";
    default:
        return "Unknown";
    }
}

} // namespace

AudioPlayer::AudioPlayer(AudioSettings settings) : mAudioSettings(settings) {}

AudioPlayer::~AudioPlayer() {
    LUMO_LOG(SPDLOG_TRACE, "destruct audio player");
}

bool AudioPlayer::Init() {
    if (mAudioSettings.ChannelSetting == audioMatrix51) {
        SPDLOG_INFO("Initializing sound matrix decoder for surround");
        mSoundMatrixDecoder = std::make_unique<SoundMatrixDecoder>(mAudioSettings.SampleRate);
    }
    mInitialized = DoInit();
    return mInitialized;
}

bool AudioPlayer::SetAudioChannels(AudioChannelsSetting setting) {
    if (setting == mAudioSettings.ChannelSetting) {
        return true;
    }
    SPDLOG_INFO("Changing audio channels from {} to {}", ChannelsSettingLogName(mAudioSettings.ChannelSetting),
                ChannelsSettingLogName(setting));
    // Closing comes before the setting changes, so DoClose still sees the old layout and DoInit
    // opens with the new one.
    DoClose();
    mAudioSettings.ChannelSetting = setting;
    if (setting == audioMatrix51) {
        if (!mSoundMatrixDecoder) {
            mSoundMatrixDecoder = std::make_unique<SoundMatrixDecoder>(mAudioSettings.SampleRate);
        }
    } else {
        // This also drops the decoder's running state, so a later return to the matrix layout
        // starts afresh.
        mSoundMatrixDecoder.reset();
    }
    return DoInit();
}

int AudioPlayer::GetNumOutputChannels() const {
    switch (mAudioSettings.ChannelSetting) {
    case audioMatrix51:
    case audioRaw51:
        // The matrix layout counts its decoded output, not the stereo input: a 16-bit frame is 12
        // bytes here against 4 in stereo.
        return 6;
    default:
        return 2;
    }
}

void AudioPlayer::Play(const uint8_t* buf, size_t len) {
    if (mAudioSettings.ChannelSetting != audioMatrix51) {
        DoPlay(buf, len);
        return;
    }
    if (!mSoundMatrixDecoder) {
        SPDLOG_ERROR("AudioPlayer: Matrix 5.1 mode enabled but SoundMatrixDecoder is not initialized");
        return;
    }
    // Decoding changes the length, so DoPlay gets the decoder's byte count and not len.
    const auto decoded = mSoundMatrixDecoder->Process(buf, len);
    DoPlay(reinterpret_cast<const uint8_t*>(decoded.Samples), static_cast<size_t>(decoded.ByteCount));
}

NullAudioPlayer::~NullAudioPlayer() {
    LUMO_LOG(SPDLOG_TRACE, "destruct Null audio player");
}

} // namespace Lumo
