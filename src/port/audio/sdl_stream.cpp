#include "lumo/audio/AlsaMessages.h"
#include "port/audio/host_stream.h"
#include "port/audio/stream_convert.h"

#include <SDL.h>

#include <vector>

namespace Port::AudioOut {

namespace {

// A device opened without a callback: SDL plays what SDL_QueueAudio gave it and silence once that runs out. SDL2
// has no gain or speed for such a device, so StreamConverter applies both before the samples are queued.
class SdlQueueStream final : public HostStream {
public:
    explicit SdlQueueStream(SDL_AudioDeviceID device) : mDevice(device) {}
    ~SdlQueueStream() override { SDL_CloseAudioDevice(mDevice); }
    SdlQueueStream(const SdlQueueStream&) = delete;
    SdlQueueStream& operator=(const SdlQueueStream&) = delete;

    int QueuedBytes() override { return static_cast<int>(SDL_GetQueuedAudioSize(mDevice)); }
    // The queue is all the device has: what is not in it has been played.
    bool HasAvailableData() override { return SDL_GetQueuedAudioSize(mDevice) > 0; }
    void Pause() override { SDL_PauseAudioDevice(mDevice, 1); }
    void Resume() override { SDL_PauseAudioDevice(mDevice, 0); }
    void Clear() override {
        SDL_ClearQueuedAudio(mDevice);
        mConverter.Reset();
    }
    void SetGain(float gain) override { mConverter.SetGain(gain); }
    void SetFrequencyRatio(double ratio) override { mConverter.SetRatio(ratio); }
    void Put(const void* data, uint32_t bytes) override {
        mScratch.clear();
        mConverter.Convert(static_cast<const int16_t*>(data), bytes / 4, mScratch);
        if (!mScratch.empty()) {
            SDL_QueueAudio(mDevice, mScratch.data(), static_cast<Uint32>(mScratch.size() * sizeof(int16_t)));
        }
    }

private:
    SDL_AudioDeviceID mDevice;
    StreamConverter mConverter;
    std::vector<int16_t> mScratch;
};

class SdlHostAudio final : public HostAudio {
public:
    bool Init(std::string& error) override {
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
            return true;
        }
        Lumo::RouteAlsaMessagesToLog();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        mStarted = true;
        return true;
    }

    std::unique_ptr<HostStream> Open(int rate, std::string& error) override {
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 512;
        want.callback = nullptr;
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            error = SDL_GetError();
            return nullptr;
        }
        SDL_PauseAudioDevice(device, 1);
        return std::make_unique<SdlQueueStream>(device);
    }

    void Quit() override {
        if (mStarted) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mStarted = false;
        }
    }

private:
    bool mStarted = false;
};

} // namespace

std::shared_ptr<HostAudio> MakeSdlHostAudio() {
    return std::make_shared<SdlHostAudio>();
}

} // namespace Port::AudioOut
