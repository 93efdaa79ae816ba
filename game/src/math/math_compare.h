#pragma once

// Comparisons of the math records, so that a module's state record holding them can default its own `==`. The
// records are C layouts without comparisons; these compare them element by element.

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "gu/gu.h"

#include <cstring>

inline bool operator==(const Vec3f& a, const Vec3f& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The fixed-point matrix by its words, whichever view wrote them; it has no padding.
inline bool operator==(const Mtx& a, const Mtx& b) {
    static_assert(sizeof(Mtx) == sizeof a.m);
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

// The matrix's sixteen floats by their bytes, whichever member wrote them.
inline bool operator==(const MtxF& a, const MtxF& b) {
    return std::memcmp(a.mf, b.mf, sizeof a.mf) == 0;
}
