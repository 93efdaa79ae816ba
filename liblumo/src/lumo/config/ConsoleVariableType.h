#pragma once

// What a console variable holds; every record carries one.

#include <cstdint>

namespace Lumo {
enum class ConsoleVariableType : int32_t {
    Integer = 0,
    Float = 1,
    String = 2,
    Color = 3,
    Color24 = 4,
};
} // namespace Lumo
