#include "lumo/utils/BoundedJson.h"

namespace Lumo::BoundedJson {

void RefuseDepth(size_t maxDepth) {
    throw nlohmann::json::parse_error::create(101, 0, "nested deeper than " + std::to_string(maxDepth) + " levels",
                                              nullptr);
}

} // namespace Lumo::BoundedJson
