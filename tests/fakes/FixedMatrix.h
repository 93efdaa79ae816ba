#pragma once

// Console s15.16 matrices made from float values, for tests and benchmarks of code that reads them back.

#include "rastra/interpreter/RastraTypes.h"

#include <cmath>
#include <cstdint>

namespace Fakes {

inline Rastra::MtxS ToFixed(const Rastra::MtxF& f) {
    Rastra::MtxS out{};
    const float* e = &f.mf[0][0];
    for (int i = 0; i < 8; ++i) {
        const auto even = static_cast<uint32_t>(static_cast<int32_t>(std::lround(e[2 * i] * 65536.0)));
        const auto odd = static_cast<uint32_t>(static_cast<int32_t>(std::lround(e[2 * i + 1] * 65536.0)));
        out.m[i] = static_cast<int32_t>((even & 0xffff0000u) | (odd >> 16));
        out.m[i + 8] = static_cast<int32_t>((even << 16) | (odd & 0xffffu));
    }
    return out;
}

inline Rastra::MtxF Translation(float x, float y, float z) {
    return Rastra::MtxF{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

} // namespace Fakes
