#pragma once

// Rebuilds the nested settings tree one leaf at a time, so that a key that cannot be placed costs only its own
// value and never the whole file.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Lumo::ConfigTree {

// Puts `value` at the JSON pointer `pointer` ("/Window/Backend/Id") of `tree`, creating the blocks on the way
// the way the JSON library's unflatten does (a missing step becomes an object, or an array when its first token
// is "0"). Returns false, leaving `tree` untouched, when the way is blocked: a plain value where a block is
// needed, or a token that is no usable index of an array on the way. "~1" and "~0" in a token stand for "/" and
// "~"; an empty token is a member with the empty name. The empty pointer is refused, and so is one of more tokens
// than BoundedJson reads back.
bool PlaceLeaf(nlohmann::json& tree, std::string_view pointer, const nlohmann::json& value);

// The node that a leaf at `pointer` would have to replace, as a pointer spelled like the start of `pointer`: a plain
// value or an array on the way that cannot take the next token, or a block that is not empty at `pointer` itself.
// Nothing when the leaf takes the place of nothing but a plain value or a null, or cannot be placed for its depth.
std::optional<std::string> InTheWay(const nlohmann::json& tree, std::string_view pointer);

// Makes the node at `pointer` (which must be there, as InTheWay names it) a null, which any leaf may replace.
void ClearAt(nlohmann::json& tree, std::string_view pointer);

} // namespace Lumo::ConfigTree
