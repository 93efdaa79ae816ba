#pragma once

// Forward declarations of the mapping enumerations, so that the controller's parts need not include the mapping
// headers.

#include <cstdint>

namespace Lumo {

// The mapping enumerations, declared where the controller's parts need only their names; the mapping headers
// define them with their values.
enum PhysicalDeviceType : int32_t;
enum StickIndex : int32_t;
enum Direction : int32_t;

} // namespace Lumo
