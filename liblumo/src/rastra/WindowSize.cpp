/*
 * Brings one side of a requested window size into the accepted range: 20000 becomes 16384, 0
 * becomes the fallback and 1280 passes unchanged.
 */
#include "rastra/WindowSize.h"

#include <spdlog/spdlog.h>

namespace Rastra {

uint32_t UsableWindowSide(const char* what, int32_t requested, int32_t fallback) {
    if (requested > kMaxWindowSide) {
        SPDLOG_WARN("{} {} is larger than a window may be; using {}", what, requested, kMaxWindowSide);
        return static_cast<uint32_t>(kMaxWindowSide);
    }
    if (requested < 1) {
        SPDLOG_WARN("{} {} is not a usable size; using {}", what, requested, fallback);
        // The fallback is not checked, so callers must pass one within range.
        return static_cast<uint32_t>(fallback);
    }
    return static_cast<uint32_t>(requested);
}

} // namespace Rastra
