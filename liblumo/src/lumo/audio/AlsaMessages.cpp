#include "lumo/audio/AlsaMessages.h"

#include "lumo/log/RepeatedLineFilter.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo_box/Env.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace Lumo {

namespace {

// ALSA's library shows its warnings, information and debugging lines too, not only its errors; the log takes them then.
constinit EnvSwitch sAlsaDebug("LIBASOUND_DEBUG");

// Far more than the dozen or so different lines a missing sound card gives; each is at most a few hundred bytes.
constexpr size_t kAlsaMaxDifferentLines = 256;

struct AlsaLines {
    std::mutex lock;
    // Guarded by lock.
    RepeatedLineFilter filter{kAlsaMaxDifferentLines};
};

// Never destroyed: SDL's threads may still report a line while the process's statics go.
AlsaLines& AlsaLinesSeen() {
    static AlsaLines* const sLines = new AlsaLines;
    return *sLines;
}

// ALSA's own line, as its default handler would print it, into the log the first time it comes. May run on SDL's
// threads, and after the logger is gone.
void AlsaLineToLog(const char* file, int line, const char* function, int err, const char* fmt, va_list args) {
    char text[512] = {};
    if (fmt != nullptr) {
        std::vsnprintf(text, sizeof(text), fmt, args);
    }
    const std::string reason = err != 0 ? ": " + std::error_code(std::abs(err), std::generic_category()).message() : "";
    std::string message = "ALSA lib " + std::string(file != nullptr ? file : "?") + ":" + std::to_string(line) + ":(" +
                          (function != nullptr ? function : "?") + ") " + text + reason;
    {
        AlsaLines& seen = AlsaLinesSeen();
        const std::lock_guard lock(seen.lock);
        if (!seen.filter.Admit(message)) {
            return;
        }
    }
    LUMO_LOG(SPDLOG_INFO, "{}", message);
}

void AlsaErrorToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    AlsaLineToLog(file, line, function, err, fmt, args);
    va_end(args);
}

// The handler replaces the library's default one, which shows only errors unless LIBASOUND_DEBUG is set (to anything
// but 0): every warning and debugging line of a newer library would otherwise be logged and counted.
void AlsaLogToLog(int priority, int /*interfaceId*/, const char* file, int line, const char* function, int err,
                  const char* fmt, va_list args) {
    const bool debugging = !sAlsaDebug.Text().empty() && sAlsaDebug.Text() != "0";
    if (priority > kAlsaLogError && !debugging) {
        return;
    }
    AlsaLineToLog(file, line, function, err, fmt, args);
}

} // namespace

void RouteAlsaMessagesThrough(const AlsaHandlerSetters& setters) {
    // Both where the library has both: which of them a line takes is the library's choice, and a line that came
    // through both would still be logged once.
    if (setters.setLogHandler != nullptr) {
        setters.setLogHandler(&AlsaLogToLog);
    }
    if (setters.setErrorHandler != nullptr) {
        setters.setErrorHandler(&AlsaErrorToLog);
    }
}

void RouteAlsaMessagesToLog() {
    static std::once_flag sRouted;
    std::call_once(sRouted, [] {
        // Looked up at run time: SDL loads the library the same way, so the program needs no link to it, and the
        // process has one copy of it whoever loads it first. Kept open for the process: the handlers stay set while
        // SDL loads and unloads the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) {
            return;
        }
        AlsaHandlerSetters setters;
        setters.setLogHandler =
            reinterpret_cast<decltype(setters.setLogHandler)>(dlsym(alsa, "snd_lib_log_set_handler"));
        setters.setErrorHandler =
            reinterpret_cast<decltype(setters.setErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        RouteAlsaMessagesThrough(setters);
    });
}

void LogAlsaMessageRepeats() {
    std::string summary;
    {
        AlsaLines& seen = AlsaLinesSeen();
        const std::lock_guard lock(seen.lock);
        summary = seen.filter.TakeSummary("ALSA lib");
    }
    if (!summary.empty()) {
        LUMO_LOG(SPDLOG_INFO, "{}", summary);
    }
}

} // namespace Lumo
