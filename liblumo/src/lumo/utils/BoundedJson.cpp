#include "lumo/utils/BoundedJson.h"

namespace Lumo::BoundedJson {

nlohmann::json::parser_callback_t DepthGuard(int maxDepth) {
    return [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // `depth` counts the containers already open around the one that starts.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            throw nlohmann::json::parse_error::create(
                101, 0, "nested deeper than " + std::to_string(maxDepth) + " levels", nullptr);
        }
        return true;
    };
}

} // namespace Lumo::BoundedJson
