#pragma once

// Keeps configured window sizes within what the drivers accept, so that a bad setting cannot stop every start.

#include <cstdint>

namespace Rastra {

// The largest window side the drivers in use accept for a framebuffer (OpenGL's and Vulkan's usual image limit);
// the configuration may hold anything, and a window that cannot be made fails every start.
inline constexpr int32_t kMaxWindowSide = 16384;

// `requested` for one side (`what`, for the log line) of the window, brought into 1..kMaxWindowSide: a larger
// value becomes the limit and a value below 1 becomes `fallback`, each with a warning.
uint32_t UsableWindowSide(const char* what, int32_t requested, int32_t fallback);

} // namespace Rastra
