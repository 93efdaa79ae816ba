#pragma once

#include <cstddef>

// The zip image of assets/builtin, linked into the program as read-only data.
extern "C" {
extern const unsigned char gPortKz2[];
extern const size_t gPortKz2Size;
}
