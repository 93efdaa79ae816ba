#pragma once

// Rebuilds the nested settings tree one leaf at a time, so that a key that cannot be placed costs only its own
// value and never the whole file.

#include <nlohmann/json.hpp>

#include <string_view>

namespace Lumo::ConfigTree {

// Puts `value` at the JSON pointer `pointer` ("/Window/Backend/Id") of `tree`, creating the blocks on the way
// the way the JSON library's unflatten does (a missing step becomes an object, or an array when its first token
// is "0"). Returns false, leaving `tree` untouched, when the way is blocked: a plain value where a block is
// needed, or a token that is no usable index of an array on the way. "~1" and "~0" in a token stand for "/" and
// "~"; an empty token is a member with the empty name. The empty pointer is refused, and so is one of more tokens
// than BoundedJson reads back.
bool PlaceLeaf(nlohmann::json& tree, std::string_view pointer, const nlohmann::json& value);

} // namespace Lumo::ConfigTree
