#include "lumo/audio/SDLAudioPlayer.h"

#include "lumo/audio/AlsaMessages.h"
#include "lumo/utils/GuardedLog.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

namespace Lumo {

SDLAudioPlayer::~SDLAudioPlayer() {
    LUMO_LOG(SPDLOG_TRACE, "destruct SDL audio player");
    DoClose();
    if (mHoldsSdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SDLAudioPlayer::DoInit() {
    DoClose();
    // Reopening after a channel change keeps the reference taken at the first opening: SDL counts every
    // initialisation and would otherwise never shut its audio down.
    if (!mHoldsSdlAudio) {
        RouteAlsaMessagesToLog();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            SPDLOG_ERROR("SDL init error: {}", SDL_GetError());
            return false;
        }
        mHoldsSdlAudio = true;
    }
    mNumChannels = GetNumOutputChannels();

    SDL_AudioSpec want{};
    want.freq = GetSampleRate();
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(mNumChannels);
    want.callback = nullptr;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our layout and rate to the device's.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SPDLOG_ERROR("SDL_OpenAudioDeviceStream error: {}", SDL_GetError());
        return false;
    }
    mStream = device;
    SPDLOG_INFO("SDL Audio initialized: {} channels, {} Hz", mNumChannels, GetSampleRate());
    SDL_PauseAudioDevice(mStream, 0);
    return true;
}

void SDLAudioPlayer::DoClose() {
    if (mStream == 0) {
        return;
    }
    SDL_PauseAudioDevice(mStream, 1);
    SDL_ClearQueuedAudio(mStream);
    SDL_CloseAudioDevice(mStream);
    mStream = 0;
}

int SDLAudioPlayer::Buffered() {
    if (mStream == 0) {
        return 0;
    }
    return static_cast<int>(SDL_GetQueuedAudioSize(mStream) / (2u * static_cast<Uint32>(mNumChannels)));
}

void SDLAudioPlayer::DoPlay(const uint8_t* buf, size_t len) {
    // SDL takes a 32-bit length; a longer buffer would be cut inside a frame.
    if (mStream == 0 || len > SDL_MAX_UINT32 || Buffered() >= kMaxQueuedFrames) {
        return;
    }
    SDL_QueueAudio(mStream, buf, static_cast<Uint32>(len));
}

} // namespace Lumo
