/*
 * Models a two-slot audio interface whose buffers empty with the retrace count, and plays the same
 * samples on a host stream. Callers set a frequency, then queue buffers; each interface call first
 * drains what the elapsed retraces consumed, so reported lengths depend on emulated time and not
 * on the host device. Accepted buffers go to the optional dump, then to a stream that starts once
 * enough is queued and whose speed is nudged to hold that level. One mutex guards the shared
 * record: the public functions take it, and the helpers expect it held.
 */
#include "port/audio/audio_out.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/audio/sound_settings.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

namespace Port::AudioOut {

namespace {

// Writes every sample sent to the host into this file (raw 16-bit stereo), with a .frames list beside it.
constinit Lumo::EnvSwitch sDump("PORT_AUDIO_DUMP");
// Prints the host output's queue target, rebuffering and rate correction.
constinit Lumo::EnvSwitch sTrace("PORT_TRACE_AUDIO_OUT");

constexpr double kStartTarget = 0.07;
// Seconds of queued sound above which the queue is dropped and refilled: at 32000 Hz, 0.28 x
// 128000 = 35840 bytes.
constexpr double kBacklogSeconds = 0.28;
constexpr double kDryGapSeconds = 0.1;
constexpr uint64_t kSettleRetraces = 600;
constexpr uint64_t kTraceEvery = 120;

// Everything here is guarded by AudioOutState::gLock.
struct AudioOutRecord {
    // The emulated interface.
    int gFreq = 0;
    // The retrace up to which the emulated buffers have been drained.
    uint64_t gTick = 0;
    // Bytes due but not yet drained, including fractions of a byte.
    double gFrac = 0.0;
    // Bytes left in the playing buffer and in the one waiting behind it. gNext is nonzero only
    // while gCur is.
    uint32_t gCur = 0;
    uint32_t gNext = 0;
    // Host sound: -1 until the first accepted buffer decides it, then 1 or 0. A failed init or
    // open also makes it 0, which lasts until Shutdown.
    int gEnabled = -1;

    // The host stream and its control.
    std::shared_ptr<HostAudio> host;
    bool hostStarted = false;
    std::unique_ptr<HostStream> gStream;
    int gStreamFreq = 0;
    bool gPlaying = false;
    // The automatic target: where the delay setting starts from at every opening; raised when the stream runs dry.
    double autoTarget = kStartTarget;
    double gQueueTarget = kStartTarget;
    // Smoothed queue length in seconds, the rate control's input.
    double gQueueAvg = 0.0;
    double gRateIntegral = 0.0;
    double gRatio = 1.0;
    uint64_t gLastOutNs = 0;
    float gGain = -1.0f;

    // PORT_AUDIO_DUMP
    bool dumpTried = false;
    FILE* gDump = nullptr;
    FILE* gDumpFrames = nullptr;

    // PORT_TRACE_AUDIO_OUT
    int64_t traceStartNs = 0;
    uint64_t traceTick = 0;
    int64_t traceNs = 0;
    int64_t traceQueued = 0;
    uint64_t putSinceTrace = 0;

    HandheldRateSink handheld = nullptr;
    bool operator==(const AudioOutRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct AudioOutState : AudioOutRecord {
    std::mutex gLock;
};

// A plain static record: Shutdown, which runs before static destruction, releases the stream and the files.
AudioOutState sState;
// The initializer's side effect is the point here; the cast passes the record without its lock.
[[maybe_unused]] const bool kAudioOutRegistered =
    Lumo::StateRecords::Register("audio output", static_cast<const AudioOutRecord&>(sState));

HostAudio& Host(AudioOutState& s) {
    if (!s.host) {
        s.host = MakeSdlHostAudio();
    }
    return *s.host;
}

// Catches the emulated buffers up with the current retrace. Further calls within one retrace
// change nothing, so every entry point may call it first.
void Drain(AudioOutState& s) {
    const uint64_t t = Port_ViTick();
    if (t <= s.gTick) {
        return;
    }
    if (s.gFreq > 0) {
        // Four bytes make one stereo frame. At 32000 Hz and 60 retraces a second, one retrace adds
        // 2133.33 bytes: 2132 are drained as whole frames and 1.33 carry over, so rounding does
        // not accumulate.
        s.gFrac += static_cast<double>(s.gFreq) * static_cast<double>(t - s.gTick) / kViRate * 4.0;
    }
    s.gTick = t;
    auto drain = static_cast<uint32_t>(s.gFrac) & ~3u;
    s.gFrac -= drain;
    while (drain > 0 && s.gCur > 0) {
        const uint32_t take = std::min(drain, s.gCur);
        drain -= take;
        s.gCur -= take;
        // The waiting buffer moves up and the loop goes on, so one long gap can consume both.
        if (s.gCur == 0) {
            s.gCur = s.gNext;
            s.gNext = 0;
        }
    }
    // Time spent with nothing queued must not be charged to the next buffer.
    if (s.gCur == 0) {
        s.gFrac = 0.0;
    }
}

void CloseDump(AudioOutState& s) {
    if (s.gDump != nullptr) {
        std::fclose(s.gDump);
        s.gDump = nullptr;
    }
    if (s.gDumpFrames != nullptr) {
        std::fclose(s.gDumpFrames);
        s.gDumpFrames = nullptr;
    }
}

void Dump(AudioOutState& s, const void* data, uint32_t bytes) {
    if (!s.dumpTried) {
        s.dumpTried = true;
        if (const char* path = sDump.CString(); path != nullptr && path[0] != '\0') {
            std::string why;
            const std::string frames = std::string(path) + ".frames";
            s.gDump = Lumo::RegularFile::OpenAnew(path, &why);
            // The list beside it is made only for a dump that opened.
            s.gDumpFrames = s.gDump != nullptr ? Lumo::RegularFile::OpenAnew(frames, &why) : nullptr;
            if (s.gDump == nullptr || s.gDumpFrames == nullptr) {
                std::fprintf(stderr, "[audio] cannot write the sound dump %s (%s)\n",
                             s.gDump == nullptr ? path : frames.c_str(), why.c_str());
                // Closes whichever file did open, so that a non-null gDump always implies a
                // non-null gDumpFrames; the writes below rely on that.
                CloseDump(s);
            }
        }
    }
    if (s.gDump == nullptr) {
        return;
    }
    std::fwrite(data, 1, bytes, s.gDump);
    // One line per buffer: the retrace and the number of stereo frames.
    std::fprintf(s.gDumpFrames, "%llu %u\n", static_cast<unsigned long long>(Port_ViTick()), bytes / 4);
    std::fflush(s.gDump);
    std::fflush(s.gDumpFrames);
}

// An explicitly set switch decides; otherwise the host plays only at a speed of exactly 1.
bool HostSoundWanted() {
    if (sSoundSwitch.IsSet()) {
        return sSoundSwitch.Integer(0) != 0;
    }
    return Port_Speed() == 1.0;
}

// Opens the stream at the interface's rate when none is open at it; false when host sound is off for good.
bool EnsureStream(AudioOutState& s) {
    if (s.gStream && s.gStreamFreq != s.gFreq) {
        s.gStream.reset();
    }
    if (s.gStream) {
        return true;
    }
    std::string error;
    if (!s.hostStarted) {
        if (!Host(s).Init(error)) {
            std::fprintf(stderr, "[audio] SDL audio init failed: %s\n", error.c_str());
            s.gEnabled = 0;
            return false;
        }
        s.hostStarted = true;
    }
    s.gStream = Host(s).Open(s.gFreq, error);
    if (!s.gStream) {
        std::fprintf(stderr, "[audio] no audio device: %s\n", error.c_str());
        s.gEnabled = 0;
        return false;
    }
    s.gStreamFreq = s.gFreq;
    s.gQueueTarget = SoundQueueTarget(s.autoTarget);
    if (sTrace.IsSet()) {
        std::fprintf(stderr, "[audio-out] queue target %.1f ms\n", s.gQueueTarget * 1000.0);
    }
    // -1 marks the gain as not yet sent, so that Output sets it on the new stream.
    s.gGain = -1.0f;
    s.gRatio = 1.0;
    s.gRateIntegral = 0.0;
    s.gLastOutNs = 0;
    s.gPlaying = false;
    return true;
}

// Empties and pauses the stream; Output resumes it once the target is queued again.
void Rebuffer(AudioOutState& s, bool drained, double sinceLast) {
    const uint64_t tick = Port_ViTick();
    if (sTrace.IsSet()) {
        std::fprintf(stderr, "[audio-out] frame %llu rebuffering (%s)\n", static_cast<unsigned long long>(tick),
                     drained ? "empty queue" : "excess backlog");
    }
    // Only a queue that ran dry although the last buffer came under 0.1 s ago shows the target to
    // be too small; a longer gap is a stall, and the first 600 retraces do not count. The
    // automatic target then grows by half, 70 ms to 105 ms, up to the maximum.
    if (drained && sinceLast < kDryGapSeconds && tick > kSettleRetraces && s.gQueueTarget < kMaxQueueTarget) {
        // Raised from the automatic target, so that a low-delay setting does not shrink it again at the next
        // opening.
        s.autoTarget = std::min(s.autoTarget * 1.5, kMaxQueueTarget);
        s.gQueueTarget = std::min(SoundQueueTarget(s.autoTarget), kMaxQueueTarget);
        if (sTrace.IsSet()) {
            std::fprintf(stderr, "[audio-out] queue target raised to %.1f ms\n", s.gQueueTarget * 1000.0);
        }
    }
    s.gStream->Pause();
    s.gStream->Clear();
    s.gPlaying = false;
    s.gRateIntegral = 0.0;
    s.gRatio = 1.0;
    s.gStream->SetFrequencyRatio(1.0);
}

void Trace(AudioOutState& s, int64_t now, int queued, double bps) {
    const uint64_t tick = Port_ViTick();
    if (s.traceStartNs == 0) {
        s.traceStartNs = now;
        s.traceNs = now;
        s.traceTick = tick;
        s.traceQueued = queued;
        s.putSinceTrace = 0;
        return;
    }
    if (tick < s.traceTick + kTraceEvery) {
        return;
    }
    const double seconds = static_cast<double>(now - s.traceNs) / 1e9;
    // Bytes played are those put minus the queue's growth: 256000 put in 2 s with an unchanged
    // queue gives 32000 Hz.
    const double consumed = static_cast<double>(s.putSinceTrace) - static_cast<double>(queued - s.traceQueued);
    const double played = seconds > 0.0 ? consumed / 4.0 / seconds : 0.0;
    std::fprintf(stderr, "[audio-out] t %.3f frame %llu queued %.1f ms (avg %.1f) ratio %.4f, played %.0f Hz\n",
                 static_cast<double>(now - s.traceStartNs) / 1e9, static_cast<unsigned long long>(tick),
                 queued / bps * 1000.0, s.gQueueAvg * 1000.0, s.gRatio, played);
    s.traceNs = now;
    s.traceTick = tick;
    s.traceQueued = queued;
    s.putSinceTrace = 0;
}

void Output(AudioOutState& s, const void* data, uint32_t bytes) {
    const double bps = static_cast<double>(s.gFreq) * 4.0;
    int queued = s.gStream->QueuedBytes();
    // Fewer bytes queued than one buffer is not enough: the stream must also have nothing left to
    // hand out. A negative count is not taken for an empty queue.
    const bool drained =
        s.gPlaying && queued >= 0 && static_cast<uint32_t>(queued) < bytes && !s.gStream->HasAvailableData();
    const auto now = static_cast<uint64_t>(Lumo::TheClock().NowNs());
    const double sinceLast = s.gLastOutNs == 0 ? 0.0 : static_cast<double>(now - s.gLastOutNs) / 1e9;

    if (drained || queued > kBacklogSeconds * bps) {
        Rebuffer(s, drained, sinceLast);
        queued = 0;
    }
    s.gLastOutNs = now;

    if (s.gPlaying) {
        // Capped so that a long pause between buffers cannot swing the average or the integral.
        const double dt = std::min(sinceLast, 0.1);
        s.gQueueAvg += std::min(2.0 * dt, 1.0) * (queued / bps - s.gQueueAvg);
        const double err = s.gQueueAvg - s.gQueueTarget;
        // The slow term learns a lasting clock difference: a queue 10 ms too long for 10 s adds
        // 0.001.
        s.gRateIntegral = std::clamp(s.gRateIntegral + 0.01 * err * dt, -0.03, 0.03);
        // A queue above its target gives a ratio above 1, which plays faster and shortens it. The
        // direct term is 0.0016 for 10 ms and reaches its limit of 0.005 at 31.25 ms.
        s.gRatio = std::clamp(1.0 + s.gRateIntegral + std::clamp(0.16 * err, -0.005, 0.005), 0.97, 1.03);
        s.gStream->SetFrequencyRatio(s.gRatio);
    }

    const float gain = SoundOutputGain(false);
    if (gain != s.gGain) {
        s.gStream->SetGain(gain);
        s.gGain = gain;
    }
    s.gStream->Put(data, bytes);
    s.putSinceTrace += bytes;

    if (!s.gPlaying && s.gStream->QueuedBytes() >= bps * s.gQueueTarget) {
        s.gPlaying = true;
        // Starting the average at the target makes the first error small, whatever the last
        // average was.
        s.gQueueAvg = s.gQueueTarget;
        s.gStream->Resume();
    }
    if (sTrace.IsSet()) {
        Trace(s, static_cast<int64_t>(now), s.gStream->QueuedBytes(), bps);
    }
}

} // namespace

void SetHandheldRateSink(HandheldRateSink sink) {
    std::lock_guard lock(sState.gLock);
    sState.handheld = sink;
}

// To be called before the first stream opens: hostStarted is not cleared here, so a later host
// would not get its Init. Without a call, Host makes the SDL one.
void SetHostAudio(std::shared_ptr<HostAudio> host) {
    std::lock_guard lock(sState.gLock);
    sState.host = std::move(host);
}

// Without a stream, the target that the next opening would start from.
double QueueTarget() {
    std::lock_guard lock(sState.gLock);
    return sState.gStream ? sState.gQueueTarget : SoundQueueTarget(sState.autoTarget);
}

uint32_t HostQueuedBytes() {
    std::lock_guard lock(sState.gLock);
    if (!sState.gStream) {
        return 0;
    }
    return static_cast<uint32_t>(std::max(sState.gStream->QueuedBytes(), 0));
}

// The stream goes before its host quits, and the files are closed before the reset clears their
// pointers. The reset also drops the host, the handheld sink and the raised target.
void Shutdown() {
    std::lock_guard lock(sState.gLock);
    AudioOutState& s = sState;
    s.gStream.reset();
    CloseDump(s);
    if (s.hostStarted && s.host) {
        s.host->Quit();
    }
    static_cast<AudioOutRecord&>(s) = {};
}

} // namespace Port::AudioOut

using Port::AudioOut::sState;

extern "C" s32 osAiSetFrequency(u32 frequency) {
    if (frequency == 0) {
        return -1;
    }
    // The rate comes from a whole divider, so the result can differ from the request. With a clock
    // of 48000000, a request for 22000 gives divider 2182 and rate 21998.
    const auto dacRate = static_cast<uint32_t>(std::floor(Port::AudioOut::kViClock / frequency + 0.5));
    if (dacRate < 132) {
        return -1;
    }
    Port::AudioOut::HandheldRateSink handheld = nullptr;
    int rate = 0;
    {
        std::lock_guard lock(sState.gLock);
        // Drained before the change, so that the time already elapsed is charged at the old rate.
        Port::AudioOut::Drain(sState);
        rate = static_cast<int>(std::floor(Port::AudioOut::kViClock / dacRate));
        sState.gFreq = rate;
        if (Port::AudioOut::sDump.IsSet()) {
            std::fprintf(stderr, "[audio] rate %d (asked %u) at frame %llu\n", rate, frequency,
                         static_cast<unsigned long long>(Port_ViTick()));
        }
        handheld = sState.handheld;
    }
    // Called after the lock is released, so a sink may call back into this module without
    // deadlock. It gets the requested frequency, not the rounded one.
    if (handheld != nullptr) {
        handheld(static_cast<int>(frequency));
    }
    return rate;
}

extern "C" s32 port_osAiSetNextBuffer(void* data, u32 bytes) {
    std::lock_guard lock(sState.gLock);
    Port::AudioOut::AudioOutState& s = sState;
    Port::AudioOut::Drain(s);
    // Both slots are taken; the caller has to offer the buffer again later.
    if (s.gNext != 0) {
        return -1;
    }
    // Rounded down to 8 bytes; a shorter buffer is accepted but queues nothing.
    bytes &= ~7u;
    if (bytes == 0) {
        return 0;
    }
    if (s.gCur == 0) {
        s.gCur = bytes;
    } else {
        s.gNext = bytes;
    }
    Port::AudioOut::Dump(s, data, bytes);
    if (s.gEnabled < 0) {
        s.gEnabled = Port::AudioOut::HostSoundWanted() ? 1 : 0;
    }
    // The return value does not depend on the host: with its sound off, the buffer still occupies
    // its slot and drains.
    if (s.gEnabled == 1 && s.gFreq > 0 && Port::AudioOut::EnsureStream(s)) {
        Port::AudioOut::Output(s, data, bytes);
    }
    return 0;
}

extern "C" u32 port_osAiGetLength(void) {
    std::lock_guard lock(sState.gLock);
    Port::AudioOut::Drain(sState);
    // Only the playing buffer's remainder; the waiting one is not counted.
    return sState.gCur;
}

extern "C" u32 osAiGetStatus(void) {
    std::lock_guard lock(sState.gLock);
    Port::AudioOut::Drain(sState);
    // The top bit says that both slots are taken, the state in which port_osAiSetNextBuffer
    // refuses a buffer.
    return sState.gNext != 0 ? 0x80000000u : 0u;
}
