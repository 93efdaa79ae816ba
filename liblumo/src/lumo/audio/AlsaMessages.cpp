#include "lumo/audio/AlsaMessages.h"

#include "lumo/utils/GuardedLog.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace Lumo {

namespace {

// ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler, looked up at run time: SDL loads the library the same
// way, so the program needs no link to it, and the process has one copy of it whoever loads it first.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

// ALSA's own line, as its default handler would print it, into the log. May run on SDL's threads, and after the
// logger is gone.
void AlsaMessageToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512] = {};
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
    }
    const std::string reason = err != 0 ? ": " + std::error_code(std::abs(err), std::generic_category()).message() : "";
    LUMO_LOG(SPDLOG_INFO, "ALSA lib {}:{}:({}) {}{}", file != nullptr ? file : "?", line,
             function != nullptr ? function : "?", text, reason);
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
        const auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set != nullptr) {
            set(&AlsaMessageToLog);
        }
    });
}

} // namespace Lumo
