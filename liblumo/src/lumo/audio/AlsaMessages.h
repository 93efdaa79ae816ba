#pragma once

// ALSA's library writes its errors straight to standard error ("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown
// PCM default"), and SDL's ALSA backend probes several devices: on a machine without a sound card eight or nine such
// lines came before the program's own "[audio] no audio device". They go to the log instead, each different line
// once a run: the device is tried again while the program runs, and its lines would soon fill the log.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Lumo {

// ---- Routing ----

// Sends ALSA's error messages to the log (info) for the rest of the process; call before SDL's audio starts. Later
// calls do nothing, and so does a system without ALSA's library. Any thread.
void RouteAlsaMessagesToLog();
// Logs how many of ALSA's lines were held back since the last call (nothing when none were); the run's end line
// calls it. Any thread.
void LogAlsaMessageRepeats();

// ---- Holding back repeats ----

// Lets each different line through once and counts the rest. It remembers at most `capacity` lines; a new line after
// that is held back too (and counted apart), so that neither the memory nor the log grows without bound. Not
// thread-safe: its owner locks.
class RepeatedLineFilter {
public:
    explicit RepeatedLineFilter(size_t capacity) : mCapacity(capacity) {}

    // True when the line should be written: the first time it comes, while there is room to remember it.
    bool Admit(std::string_view line);
    // What was held back since the last call, as one sentence about `source`'s lines (empty when nothing was); the
    // counts start again from zero, the lines stay remembered.
    std::string TakeSummary(std::string_view source);

private:
    size_t mCapacity;
    std::unordered_set<std::string> mSeen;
    // Held back since the last summary: lines seen before, and new lines that came when no room was left.
    uint64_t mRepeats = 0;
    uint64_t mUnremembered = 0;
};

} // namespace Lumo
