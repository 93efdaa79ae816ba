#include "port/handheld/tobik_audio_out.h"

#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/audio/audio_out.h"
#include "port/audio/host_stream.h"
#include "port/audio/sound_settings.h"
#include "port/os/env_switches.h"
#include "port/os/port_os.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

namespace Port::TobikAudioOut {
namespace {

// The handheld's sound on (a number other than 0) or off (0), before PORT_SOUND; unset, off in replays and at max.
constinit Lumo::EnvSwitch sTobikSound("PORT_TOBIK_SOUND");
// Writes the handheld's sound into this new file (raw 16-bit stereo); a path that exists is refused.
constinit Lumo::EnvSwitch sWav("PORT_TOBIK_WAV");

constexpr int kDefaultRate = 48000;
constexpr double kViClock = 48681812.0;
constexpr double kRetracesPerSecond = 59.826;
constexpr int kFrameBytes = 4;

// Everything here is guarded by TobikAudioOutState::gLock.
struct TobikAudioOutRecord {
    int gEnabled = -1;
    std::shared_ptr<AudioOut::HostAudio> host;
    bool hostStarted = false;
    std::unique_ptr<AudioOut::HostStream> gStream;
    int gStreamFreq = 0;
    int gFreq = 0;
    uint64_t gVirtQueued = 0;
    float gGain = -1.0f;
    uint64_t gVirtTick = 0;
    double gVirtFrac = 0.0;
    bool dumpTried = false;
    FILE* sDump = nullptr;
    bool operator==(const TobikAudioOutRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct TobikAudioOutState : TobikAudioOutRecord {
    std::mutex gLock;
};

// A plain static record: Shutdown, which runs before static destruction, releases the stream and the file.
TobikAudioOutState sTobikOutState;
[[maybe_unused]] const bool kTobikAudioOutRegistered =
    Lumo::StateRecords::Register("audio output, handheld", static_cast<const TobikAudioOutRecord&>(sTobikOutState));

AudioOut::HostAudio& TobikHost(TobikAudioOutState& s) {
    if (!s.host) {
        s.host = AudioOut::MakeSdlHostAudio();
    }
    return *s.host;
}

bool Enabled(TobikAudioOutState& s) {
    if (s.gEnabled < 0) {
        if (sTobikSound.IsSet()) {
            s.gEnabled = sTobikSound.Flag() ? 1 : 0;
        } else if (AudioOut::sSoundSwitch.IsSet()) {
            s.gEnabled = AudioOut::sSoundSwitch.Flag() ? 1 : 0;
        } else {
            s.gEnabled = Port::sPortReplay.IsSet() || Port::sPortSpeed.Text() == "max" ? 0 : 1;
        }
    }
    return s.gEnabled == 1;
}

// A stream at `freq`, reopened when it runs at another rate; false (and host sound off for the run) when the host
// cannot give one.
bool OpenStream(TobikAudioOutState& s, int freq) {
    if (s.gStream && s.gStreamFreq == freq) {
        return true;
    }
    s.gStream.reset();
    std::string error;
    if (!s.hostStarted) {
        if (!TobikHost(s).Init(error)) {
            LUMO_LOG(SPDLOG_WARN, "Tobik sound: host audio could not start ({}); the handheld plays silently", error);
            s.gEnabled = 0;
            return false;
        }
        s.hostStarted = true;
    }
    s.gStream = TobikHost(s).Open(freq, error);
    if (!s.gStream) {
        LUMO_LOG(SPDLOG_WARN, "Tobik sound: no audio device at {} Hz ({}); the handheld plays silently", freq, error);
        s.gEnabled = 0;
        return false;
    }
    s.gStreamFreq = freq;
    s.gStream->Resume();
    s.gGain = -1.0f;
    return true;
}

// The dump file is created, never replaced: a path that names an existing file is refused.
void OpenDump(TobikAudioOutState& s) {
    s.dumpTried = true;
    if (!sWav.IsSet() || sWav.Text().empty()) {
        return;
    }
    const char* path = sWav.CString();
    std::string why;
    s.sDump = Lumo::RegularFile::OpenStream(path, "wbx", &why);
    if (s.sDump == nullptr) {
        const int error = errno;
        if (error == EEXIST) {
            LUMO_LOG(SPDLOG_ERROR,
                     "Tobik sound: PORT_TOBIK_WAV names '{}', which exists; it is left alone and nothing "
                     "is dumped",
                     path);
        } else {
            LUMO_LOG(SPDLOG_ERROR, "Tobik sound: cannot create '{}' for the sound dump ({})", path, why);
        }
    }
}

void DrainVirtual(TobikAudioOutState& s) {
    const uint64_t tick = Port_ViTick();
    const uint64_t ticks = tick > s.gVirtTick ? tick - s.gVirtTick : 0;
    s.gVirtTick = tick;
    if (ticks == 0) {
        return;
    }
    const int rate = s.gFreq > 0 ? s.gFreq : kDefaultRate;
    const double played = kViClock / std::round(kViClock / rate);
    s.gVirtFrac += static_cast<double>(ticks) * played / kRetracesPerSecond * kFrameBytes;
    const uint64_t bytes = static_cast<uint64_t>(s.gVirtFrac) / kFrameBytes * kFrameBytes;
    s.gVirtFrac -= static_cast<double>(bytes);
    s.gVirtQueued = bytes >= s.gVirtQueued ? 0 : s.gVirtQueued - bytes;
}

} // namespace

void SetHostAudio(std::shared_ptr<AudioOut::HostAudio> host) {
    std::lock_guard lock(sTobikOutState.gLock);
    sTobikOutState.host = std::move(host);
}

void Shutdown() {
    TobikAudioOutState& s = sTobikOutState;
    std::lock_guard lock(s.gLock);
    s.gStream.reset();
    if (s.hostStarted && s.host) {
        s.host->Quit();
    }
    if (s.sDump != nullptr) {
        std::fclose(s.sDump);
    }
    static_cast<TobikAudioOutRecord&>(s) = {};
}

} // namespace Port::TobikAudioOut

using namespace Port::TobikAudioOut;

extern "C" {

void Port_TobikAudioSetFrequency(int freq) {
    TobikAudioOutState& s = sTobikOutState;
    std::lock_guard lock(s.gLock);
    if (sWav.IsSet()) {
        std::fprintf(stderr, "[tobiksound] rate %d\n", freq);
    }
    if (freq <= 0) {
        return;
    }
    // The rate is kept with host sound off too: the virtual queue drains at it.
    s.gFreq = freq;
    if (Enabled(s) && s.gStream) {
        OpenStream(s, freq);
    }
}

void Port_TobikAudioSubmit(const void* samples, u32 bytes) {
    TobikAudioOutState& s = sTobikOutState;
    std::lock_guard lock(s.gLock);
    if (!s.dumpTried) {
        OpenDump(s);
    }
    if (samples == nullptr) {
        return;
    }
    if (s.sDump != nullptr) {
        std::fwrite(samples, 1, bytes, s.sDump);
        std::fflush(s.sDump);
    }
    if (!Enabled(s)) {
        s.gVirtQueued += bytes;
        return;
    }
    const int rate = s.gFreq > 0 ? s.gFreq : kDefaultRate;
    if (!OpenStream(s, rate)) {
        s.gVirtQueued += bytes;
        return;
    }
    // More than a quarter second queued: drop this buffer rather than let the delay grow.
    if (s.gStream->QueuedBytes() > rate) {
        return;
    }
    const float gain = Port_SoundOutputGain(1);
    if (gain != s.gGain) {
        s.gStream->SetGain(gain);
        s.gGain = gain;
    }
    s.gStream->Put(samples, bytes);
}

u32 Port_TobikAudioQueuedBytes(void) {
    TobikAudioOutState& s = sTobikOutState;
    std::lock_guard lock(s.gLock);
    if (Enabled(s)) {
        if (!s.gStream) {
            return 0;
        }
        const int queued = s.gStream->QueuedBytes();
        return queued > 0 ? static_cast<u32>(queued) : 0;
    }
    DrainVirtual(s);
    return static_cast<u32>(s.gVirtQueued);
}

} // extern "C"
