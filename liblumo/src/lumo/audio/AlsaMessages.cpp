#include "lumo/audio/AlsaMessages.h"

#include "lumo/utils/GuardedLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace Lumo {

bool RepeatedLineFilter::Admit(std::string_view line) {
    const std::string key(line);
    if (mSeen.contains(key)) {
        ++mRepeats;
        return false;
    }
    if (mSeen.size() >= mCapacity) {
        ++mUnremembered;
        return false;
    }
    mSeen.insert(key);
    return true;
}

std::string RepeatedLineFilter::TakeSummary(std::string_view source) {
    if (mRepeats == 0 && mUnremembered == 0) {
        return {};
    }
    const auto counted = [](uint64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = std::string(source) + ": " + counted(mRepeats, "repeat", "repeats") + " not logged (" +
                       counted(mSeen.size(), "different line", "different lines") + " logged once each)";
    if (mUnremembered != 0) {
        text += "; " + counted(mUnremembered, "new line", "new lines") + " not logged past " +
                std::to_string(mCapacity) + " different ones";
    }
    mRepeats = 0;
    mUnremembered = 0;
    return text;
}

namespace {

// ALSA's handlers and their setters, looked up at run time: SDL loads the library the same way, so the program needs
// no link to it, and the process has one copy of it whoever loads it first. Newer libraries (1.2.15 on) send their
// errors through the log handler, older ones only have the error handler.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);
using AlsaLogHandler = void (*)(int priority, int interfaceId, const char* file, int line, const char* function,
                                int err, const char* fmt, va_list args);
using AlsaSetLogHandler = int (*)(AlsaLogHandler handler);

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

void AlsaLogToLog(int /*priority*/, int /*interfaceId*/, const char* file, int line, const char* function, int err,
                  const char* fmt, va_list args) {
    AlsaLineToLog(file, line, function, err, fmt, args);
}

} // namespace

void RouteAlsaMessagesToLog() {
    static std::once_flag sRouted;
    std::call_once(sRouted, [] {
        // Kept open for the process: the handler stays set while SDL loads and unloads the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) {
            return;
        }
        // Both where the library has both: which of them a line takes is the library's choice, and a line that
        // came through both would still be logged once.
        if (const auto setLog = reinterpret_cast<AlsaSetLogHandler>(dlsym(alsa, "snd_lib_log_set_handler"))) {
            setLog(&AlsaLogToLog);
        }
        if (const auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
            set(&AlsaErrorToLog);
        }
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
