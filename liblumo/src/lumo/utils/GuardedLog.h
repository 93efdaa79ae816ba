#pragma once

#include <spdlog/spdlog.h>

// Runs one SPDLOG_* macro only while a default logger exists: the macros dereference it, and it is gone after the
// logger component shut logging down. Takes no lock, so it suits paths that worker threads run.
#define LUMO_LOG(spdlogMacro, ...)                                                                                     \
    do {                                                                                                               \
        if (::spdlog::default_logger_raw() != nullptr) {                                                               \
            spdlogMacro(__VA_ARGS__);                                                                                  \
        }                                                                                                              \
    } while (false)
