#pragma once

#include <cstdint>
#include <string>

namespace Lumo::Math {
// NaN in d passes through; with min > max the result is max.
constexpr float clamp(float d, float min, float max) {
    const float t = min > d ? min : d;
    return max < t ? max : t;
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
