#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Raises nlohmann::json::parse_error for an object or array opening past `maxDepth` levels.
[[noreturn]] void RefuseDepth(size_t maxDepth);

// The library's own document builder with a count of the open containers (the top-level value is level 1). A parser
// callback could count them too, but the library then copies every key into a value of its own and calls the callback
// for every event.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    using Builder = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

public:
    explicit DepthLimitedBuilder(nlohmann::json& result) : Builder(result, true) {}
    bool start_object(std::size_t elements) { return Open() && Builder::start_object(elements); }
    bool end_object() { return Close() && Builder::end_object(); }
    bool start_array(std::size_t elements) { return Open() && Builder::start_array(elements); }
    bool end_array() { return Close() && Builder::end_array(); }

private:
    bool Open() {
        if (++mDepth > kLimit) {
            RefuseDepth(kLimit);
        }
        return true;
    }
    bool Close() {
        mDepth--;
        return true;
    }

    static constexpr size_t kLimit = kMaxDepth;
    size_t mDepth = 0;
};

// As nlohmann::json::parse with exceptions enabled: raises nlohmann::json::parse_error on malformed or too
// deeply nested input.
template <typename Input> nlohmann::json Parse(Input&& input, bool ignoreComments = false) {
    nlohmann::json result;
    DepthLimitedBuilder builder(result);
    nlohmann::json::sax_parse(std::forward<Input>(input), &builder, nlohmann::json::input_format_t::json, true,
                              ignoreComments);
    return result;
}

template <typename Iterator> nlohmann::json Parse(Iterator first, Iterator last, bool ignoreComments = false) {
    nlohmann::json result;
    DepthLimitedBuilder builder(result);
    nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, ignoreComments);
    return result;
}

// The same without exceptions: a discarded value (is_discarded()) on malformed or too deeply nested input.
template <typename Input> nlohmann::json ParseOrDiscard(Input&& input, bool ignoreComments = false) {
    try {
        return Parse(std::forward<Input>(input), ignoreComments);
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

// The value of a JSON integer (signed or unsigned) that lies in [min, max]; nothing for another type or for a number
// outside, which a narrowing conversion would wrap (2147483648 read as an int32 is -2147483648).
std::optional<int64_t> IntegerIn(const nlohmann::json& value, int64_t min, int64_t max);

} // namespace Lumo::BoundedJson
