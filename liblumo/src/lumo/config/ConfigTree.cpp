#include "lumo/config/ConfigTree.h"

#include "lumo/utils/BoundedJson.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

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

std::vector<std::string> Tokens(std::string_view pointer) {
    std::vector<std::string> tokens;
    if (pointer.empty()) {
        return tokens;
    }
    size_t start = pointer.front() == '/' ? 1 : 0;
    while (true) {
        const size_t end = pointer.find('/', start);
        tokens.push_back(Unescape(pointer.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) {
            return tokens;
        }
        start = end + 1;
    }
}

// Decimal digits without a leading zero, as the JSON pointer rules want.
std::optional<size_t> ArrayIndex(const std::string& token) {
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

bool CanPlace(const ConfigJson& tree, const std::vector<std::string>& tokens) {
    const ConfigJson* level = &tree;
    for (const std::string& token : tokens) {
        if (level->is_null()) {
            return true;
        }
        if (level->is_object()) {
            const auto it = level->find(token);
            if (it == level->end()) {
                return true;
            }
            level = &*it;
        } else if (level->is_array()) {
            const auto index = ArrayIndex(token);
            if (!index) {
                return false;
            }
            if (*index >= level->size()) {
                return true;
            }
            level = &(*level)[*index];
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

bool PlaceLeaf(ConfigJson& tree, std::string_view pointer, const ConfigJson& value) {
    const std::vector<std::string> tokens = Tokens(pointer);
    // The empty pointer names the whole tree, which is no leaf. Each token opens one level below the top, and a
    // tree deeper than the reader accepts would make a file that the next start refuses.
    if (tokens.empty() || tokens.size() > static_cast<size_t>(BoundedJson::kMaxDepth) || !CanPlace(tree, tokens)) {
        return false;
    }
    ConfigJson* level = &tree;
    for (const std::string& token : tokens) {
        if (level->is_array() || (level->is_null() && token == "0")) {
            level = &(*level)[*ArrayIndex(token)];
        } else {
            level = &(*level)[token];
        }
    }
    *level = value;
    return true;
}

} // namespace Lumo::ConfigTree
