#pragma once

// Small arithmetic helpers for the renderer's hot paths and for hashing.

#include <cmath>
#include <cstdint>
#include <string>

namespace Lumo::Math {
// NaN in d passes through; with min > max the result is max.
constexpr float clamp(float d, float min, float max) {
    const float t = min > d ? min : d;
    return max < t ? max : t;
}

// std::lround of a float (halves away from zero) without the library call, which is never inlined: per-vertex and
// per-triangle paths round with it. The fraction is taken exactly rather than by adding 0.5, which would round
// 0.49999997 up. Values past the range of long, and NaN, are left to std::lround.
inline long RoundHalfAway(float x) {
    if (x > -4.0e18f && x < 4.0e18f) {
        const long whole = static_cast<long>(x);
        const float fraction = x - static_cast<float>(whole);
        return whole + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
    }
    return std::lround(x);
}

constexpr uint64_t HashCombine(uint64_t lhs, uint64_t rhs) {
    return lhs ^ (rhs + 0x517CC1B727220A95ULL + (lhs << 6) + (lhs >> 2));
}

// True when a stream extraction of T followed by whitespace reaches the end of the text. The failure flag is
// deliberately not consulted, so empty or all-blank text is a number and an int overflow still counts.
template <typename T> bool IsNumber(const std::string& s);

extern template bool IsNumber<float>(const std::string& s);
extern template bool IsNumber<int32_t>(const std::string& s);
} // namespace Lumo::Math
