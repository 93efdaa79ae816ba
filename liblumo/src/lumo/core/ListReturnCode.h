#pragma once

// The results of adding to and removing from the framework's part lists.

#include <cstdint>

namespace Lumo {

// The result of every adding and removing operation of a part list.
enum class ListReturnCode : int32_t {
    ForcedSuccess = 2,
    Success = 1,
    Duplicate = 0,
    NoItemsProvided = -1,
    NotPermitted = -2,
    NotFound = -3,
    Failed = -4,
};

} // namespace Lumo
