#include "lumo/config/InternedText.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Lumo {
namespace {
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Interned texts live as long as the process, as callers keep their pointers: kept out of the records, and no reset
// empties the pool.
struct TextPool {
    std::mutex Mutex; // guards Texts
    // Node-based: an element, and so its characters, never moves once inserted.
    std::unordered_set<std::string, TextHash, std::equal_to<>> Texts;
};

TextPool& Pool() {
    static TextPool sPool;
    return sPool;
}
} // namespace

const char* InternText(std::string_view text) {
    TextPool& pool = Pool();
    std::lock_guard lock(pool.Mutex);
    auto it = pool.Texts.find(text);
    if (it == pool.Texts.end()) {
        it = pool.Texts.emplace(text).first;
    }
    return it->c_str();
}

} // namespace Lumo
