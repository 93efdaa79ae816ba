/*
 * Tests whether text reads as a number, for float and int32_t.
 */
#include "lumo/utils/Math.h"

#include <istream>
#include <sstream>

namespace Lumo::Math {
template <typename T> bool IsNumber(const std::string& s) {
    std::istringstream iss(s);
    T value{};
    iss >> value;
    iss >> std::ws;
    // For int32_t, "12 " reaches the end, while "1.5" stops at the point.
    return iss.eof();
}

template bool IsNumber<float>(const std::string& s);
template bool IsNumber<int32_t>(const std::string& s);
} // namespace Lumo::Math
