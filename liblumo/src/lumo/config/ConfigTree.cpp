#include "lumo/config/ConfigTree.h"

#include "lumo/utils/BoundedJson.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Lumo::ConfigTree {
namespace {
using ConfigJson = nlohmann::json;

// Far beyond any array a settings file holds; a larger index would only allocate a huge array of nulls.
constexpr size_t sMaxArrayIndex = 1u << 20;

std::string Unescape(std::string_view token) {
    std::string text;
    text.reserve(token.size());
    for (size_t i = 0; i < token.size(); i++) {
        if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
            text += token[i + 1] == '0' ? '~' : '/';
            i++;
        } else {
            text += token[i];
        }
    }
    return text;
}

// Calls visit with each token of the pointer, unescaped, until it returns false; false when one did. Only a token
// with an escape is copied: placing a leaf is done for every key set, and most keys have none.
template <typename Visit> bool ForEachToken(std::string_view pointer, Visit visit) {
    std::string unescaped;
    size_t start = pointer.front() == '/' ? 1 : 0;
    while (true) {
        const size_t end = pointer.find('/', start);
        std::string_view token = pointer.substr(start, end == std::string_view::npos ? end : end - start);
        if (token.find('~') != std::string_view::npos) {
            unescaped = Unescape(token);
            token = unescaped;
        }
        if (!visit(token)) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

size_t TokenCount(std::string_view pointer) {
    const size_t first = pointer.front() == '/' ? 1 : 0;
    return 1 + static_cast<size_t>(std::count(pointer.begin() + static_cast<ptrdiff_t>(first), pointer.end(), '/'));
}

// Decimal digits without a leading zero, as the JSON pointer rules want.
std::optional<size_t> ArrayIndex(std::string_view token) {
    if (token.empty() || (token.size() > 1 && token.front() == '0')) {
        return std::nullopt;
    }
    size_t index = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), index);
    if (error != std::errc() || end != token.data() + token.size() || index > sMaxArrayIndex) {
        return std::nullopt;
    }
    return index;
}

bool CanPlace(const ConfigJson& tree, std::string_view pointer) {
    const ConfigJson* level = &tree;
    bool open = false; // a level that does not exist yet takes anything below it
    return ForEachToken(pointer, [&](std::string_view token) {
        if (open || level->is_null()) {
            open = true;
            return true;
        }
        if (level->is_object()) {
            const auto it = level->find(token);
            if (it == level->end()) {
                open = true;
                return true;
            }
            level = &*it;
            return true;
        }
        if (level->is_array()) {
            const auto index = ArrayIndex(token);
            if (!index) {
                return false;
            }
            if (*index >= level->size()) {
                open = true;
                return true;
            }
            level = &(*level)[*index];
            return true;
        }
        return false;
    });
}
} // namespace

bool PlaceLeaf(ConfigJson& tree, std::string_view pointer, const ConfigJson& value) {
    // The empty pointer names the whole tree, which is no leaf. Each token opens one level below the top, and a
    // tree deeper than the reader accepts would make a file that the next start refuses.
    if (pointer.empty() || TokenCount(pointer) > static_cast<size_t>(BoundedJson::kMaxDepth) ||
        !CanPlace(tree, pointer)) {
        return false;
    }
    ConfigJson* level = &tree;
    ForEachToken(pointer, [&](std::string_view token) {
        if (level->is_array() || (level->is_null() && token == "0")) {
            level = &(*level)[*ArrayIndex(token)];
        } else {
            level = &(*level)[token];
        }
        return true;
    });
    *level = value;
    return true;
}

namespace {

// Calls visit with each level on the way of the pointer, the node its next token leads to (null when there is
// none), the length of the pointer up to that token and whether it is the last, until visit returns false.
template <typename Json, typename Visit> void WalkPointer(Json& tree, std::string_view pointer, Visit visit) {
    Json* level = &tree;
    size_t start = pointer.front() == '/' ? 1 : 0;
    while (level != nullptr) {
        const size_t end = pointer.find('/', start);
        const bool last = end == std::string_view::npos;
        const std::string token = Unescape(pointer.substr(start, last ? end : end - start));
        Json* next = nullptr;
        if (level->is_object()) {
            const auto it = level->find(token);
            next = it != level->end() ? &*it : nullptr;
        } else if (level->is_array()) {
            const auto index = ArrayIndex(token);
            next = index && *index < level->size() ? &(*level)[*index] : nullptr;
        }
        if (!visit(*level, next, last ? pointer.size() : end, last) || last) {
            return;
        }
        level = next;
        start = end + 1;
    }
}

} // namespace

std::optional<std::string> InTheWay(const ConfigJson& tree, std::string_view pointer) {
    if (pointer.empty() || TokenCount(pointer) > static_cast<size_t>(BoundedJson::kMaxDepth)) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    size_t parentLength = 0;
    WalkPointer(tree, pointer, [&](const ConfigJson& level, const ConfigJson* next, size_t length, bool last) {
        if (level.is_primitive() && !level.is_null()) {
            found = std::string(pointer.substr(0, parentLength));
            return false;
        }
        if (level.is_array() && !ArrayIndex(pointer.substr(parentLength + 1, length - parentLength - 1))) {
            found = std::string(pointer.substr(0, parentLength));
            return false;
        }
        if (next == nullptr) {
            return false;
        }
        if (last && next->is_structured() && !next->empty()) {
            found = std::string(pointer);
        }
        parentLength = length;
        return true;
    });
    return found;
}

void ClearAt(ConfigJson& tree, std::string_view pointer) {
    ConfigJson* node = nullptr;
    WalkPointer(tree, pointer, [&](ConfigJson&, ConfigJson* next, size_t, bool) {
        node = next;
        return next != nullptr;
    });
    if (node != nullptr) {
        *node = nullptr;
    }
}

} // namespace Lumo::ConfigTree
