#pragma once

#include <spdlog/spdlog.h>

namespace Lumo {

// The SPDLOG_* macros dereference the default logger; it is gone after the logger component shut logging down.
inline bool HasDefaultLogger() {
    return spdlog::default_logger() != nullptr;
}

} // namespace Lumo
