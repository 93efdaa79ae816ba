#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Fakes {

// The fuzz input cut at each zero byte: a target that reads several files takes one part for each, so one byte
// string mutates all of them.
inline std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size, size_t maxParts) {
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() + 1 < maxParts) {
        const size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) {
            break;
        }
        parts.emplace_back(rest.substr(0, zero));
        rest.remove_prefix(zero + 1);
    }
    parts.emplace_back(rest);
    return parts;
}

} // namespace Fakes
