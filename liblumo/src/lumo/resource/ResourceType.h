#pragma once

// The type codes and formats that resource headers carry and factories are registered under.

#include <cstdint>

namespace Lumo {

// Type codes are four ASCII letters read as a number, first letter in the high byte.
enum class ResourceType : uint32_t {
    None = 0,
    Blob = 0x4F424C42,   // OBLB
    Json = 0x4A534F4E,   // JSON
    Shader = 0x53484144, // SHAD
};

// The Format field of a resource header.
inline constexpr uint32_t RESOURCE_FORMAT_BINARY = 0;
inline constexpr uint32_t RESOURCE_FORMAT_XML = 1;

} // namespace Lumo
