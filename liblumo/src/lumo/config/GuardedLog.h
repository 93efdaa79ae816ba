/*
 * Wraps the spdlog macros so that a line is logged only while a default logger exists. Each
 * wrapper tests HasDefaultLogger first, so without a logger the arguments are not even evaluated,
 * and they must have no side effects the caller relies on. These are macros rather than functions
 * because the SPDLOG_ macros record the source position where they expand, which should be the
 * caller's.
 */
#pragma once

#include "lumo/core/HasDefaultLogger.h"

#include <spdlog/spdlog.h>

// The configuration logs from destructors and from the context's teardown, after the logger component may already
// have shut logging down; these skip the line then instead of dereferencing a missing default logger.
#define CONFIG_LOG_TRACE(...)                                                                                          \
    do {                                                                                                               \
        if (::Lumo::HasDefaultLogger()) {                                                                              \
            SPDLOG_TRACE(__VA_ARGS__);                                                                                 \
        }                                                                                                              \
    } while (false)
// The do-while body makes the macro a single statement that takes its own semicolon, so it can
// stand unbraced between an if and its else.
#define CONFIG_LOG_WARN(...)                                                                                           \
    do {                                                                                                               \
        if (::Lumo::HasDefaultLogger()) {                                                                              \
            SPDLOG_WARN(__VA_ARGS__);                                                                                  \
        }                                                                                                              \
    } while (false)
// With no logger even an error line is dropped silently, so a caller must not count on it as the
// only report of a failure.
#define CONFIG_LOG_ERROR(...)                                                                                          \
    do {                                                                                                               \
        if (::Lumo::HasDefaultLogger()) {                                                                              \
            SPDLOG_ERROR(__VA_ARGS__);                                                                                 \
        }                                                                                                              \
    } while (false)
