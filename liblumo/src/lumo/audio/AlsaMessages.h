#pragma once

// ALSA's library writes its errors straight to standard error ("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown
// PCM default"), and SDL's ALSA backend probes several devices: on a machine without a sound card eight or nine such
// lines came before the program's own "[audio] no audio device". They go to the log instead, each different line
// once a run (RepeatedLineFilter): the device is tried again while the program runs, and its lines would soon fill the
// log.

#include <cstdarg>

namespace Lumo {

// ---- Routing ----

// Sends ALSA's messages to the log (info) for the rest of the process, those that the library's own handler would
// have shown; call before SDL's audio starts. Later calls do nothing, and so does a system without ALSA's library.
// Any thread.
void RouteAlsaMessagesToLog();
// Logs how many of ALSA's lines were held back since the last call (nothing when none were); the run's end line
// calls it. Any thread.
void LogAlsaMessageRepeats();

// ---- The library's side ----

// ALSA's log priorities (1.2.15 on) count up from its errors: warnings, information, debugging and tracing follow.
// Its own handler shows the errors alone unless LIBASOUND_DEBUG asks for more.
inline constexpr int kAlsaLogError = 1;

// The setters of ALSA's handlers, as RouteAlsaMessagesToLog looks them up in the library; null where it has none
// (libraries before 1.2.15 have only the error handler).
struct AlsaHandlerSetters {
    using ErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
    using LogHandler = void (*)(int priority, int interfaceId, const char* file, int line, const char* function,
                                int err, const char* fmt, va_list args);
    int (*setErrorHandler)(ErrorHandler handler) = nullptr;
    // Returns the handler that was in place.
    LogHandler (*setLogHandler)(LogHandler handler) = nullptr;
};

// Puts the program's handlers in place through `setters` (tests give their own).
void RouteAlsaMessagesThrough(const AlsaHandlerSetters& setters);

} // namespace Lumo
