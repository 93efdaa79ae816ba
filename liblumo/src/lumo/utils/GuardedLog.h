#pragma once

// Logging that stays safe after logging has shut down, for code that may run during teardown.

#include <spdlog/spdlog.h>

namespace Lumo {

// The default logger, or null after the logger component shut logging down (the SPDLOG_* macros dereference it,
// and code run from destructors, teardown or worker threads may outlive it). Takes no lock, so it suits any thread.
inline spdlog::logger* DefaultLoggerOrNull() {
    return spdlog::default_logger_raw();
}

inline bool HasDefaultLogger() {
    return DefaultLoggerOrNull() != nullptr;
}

} // namespace Lumo

// Runs one SPDLOG_* macro only while a default logger exists.
#define LUMO_LOG(spdlogMacro, ...)                                                                                     \
    do {                                                                                                               \
        if (::Lumo::HasDefaultLogger()) {                                                                              \
            spdlogMacro(__VA_ARGS__);                                                                                  \
        }                                                                                                              \
    } while (false)
