#pragma once

// A transformed vertex, on its own so that the AVX2 vertex load (VertexLoadAvx2.cpp) sees nothing but plain types.

#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <cstdint>

namespace Rastra {

struct LoadedVertex {
    float x, y, z, w;
    float u, v;
    RGBA color;
    uint8_t clip_rej;
    bool ortho;
    // Worked out from x, y, z and w when the vertex is written (SetPositionCodes), so that a triangle only combines
    // its corners' codes.
    uint8_t guard;
    float x_edge;
};
static_assert(offsetof(LoadedVertex, w) == 3 * sizeof(float), "x, y, z and w are read as one vector");

} // namespace Rastra
