#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

// Every JSON document the program reads from outside (configuration, archive manifests, resource headers, JSON
// resources) is parsed here. The parser itself keeps its nesting on the heap, but much of what works on the
// result afterwards recurses (flattening, dumping, walking blocks), so a document nested thousands of levels deep
// would overflow the stack or cost the square of its depth long after parsing succeeded. It is refused while it
// is parsed instead, like any other malformed document.
namespace Lumo::BoundedJson {

// Far deeper than any document the program writes or expects (the configuration nests about six levels).
inline constexpr int kMaxDepth = 256;

// A parser callback that raises nlohmann::json::parse_error when an object or array opens deeper than `maxDepth`
// levels (the top-level value is level 1).
nlohmann::json::parser_callback_t DepthGuard(int maxDepth = kMaxDepth);

// As nlohmann::json::parse with exceptions enabled: raises nlohmann::json::parse_error on malformed or too
// deeply nested input.
template <typename Input> nlohmann::json Parse(Input&& input, bool ignoreComments = false) {
    return nlohmann::json::parse(std::forward<Input>(input), DepthGuard(), true, ignoreComments);
}

template <typename Iterator> nlohmann::json Parse(Iterator first, Iterator last, bool ignoreComments = false) {
    return nlohmann::json::parse(first, last, DepthGuard(), true, ignoreComments);
}

// The same without exceptions: a discarded value (is_discarded()) on malformed or too deeply nested input.
template <typename Input> nlohmann::json ParseOrDiscard(Input&& input, bool ignoreComments = false) {
    try {
        return Parse(std::forward<Input>(input), ignoreComments);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

} // namespace Lumo::BoundedJson
