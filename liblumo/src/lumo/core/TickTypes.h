#pragma once

// The keys by which a context orders its tickable components: group first, then priority.

#include <cstdint>

namespace Lumo {

enum TickGroup : uint32_t {
    TickGroupDefault = 0,
};

enum TickPriority : uint32_t {
    TickPriorityDefault = 0,
};

} // namespace Lumo
