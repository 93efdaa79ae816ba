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

inline bool operator==(const MtxF& a, const MtxF& b) {
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            if (a.mf[row][column] != b.mf[row][column]) {
                return false;
            }
        }
    }
    return true;
}
