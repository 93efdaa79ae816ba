/*
 * Turns two kinds of limit into plain outcomes: nesting past a bound raises the library's own
 * parse error, and an integer outside a range becomes nothing.
 */
#include "lumo/utils/BoundedJson.h"

namespace Lumo::BoundedJson {

void RefuseDepth(size_t maxDepth) {
    throw nlohmann::json::parse_error::create(101, 0, "nested deeper than " + std::to_string(maxDepth) + " levels",
                                              nullptr);
}

std::optional<int64_t> IntegerIn(const nlohmann::json& value, int64_t min, int64_t max) {
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        // Signs are settled before each cast, because a negative limit turns huge as uint64_t: a
        // max of -1 would otherwise admit every number.
        if (max < 0 || number > static_cast<uint64_t>(max) || (min > 0 && number < static_cast<uint64_t>(min))) {
            return std::nullopt;
        }
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        if (number < min || number > max) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

} // namespace Lumo::BoundedJson
