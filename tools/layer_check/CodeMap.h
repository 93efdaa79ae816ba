#pragma once

#include "LayerCheck.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Holds the README's code map to the folders of the tree.
namespace LayerCheck {

// The code map: the section under this heading, up to the next heading of its level.
inline constexpr std::string_view kMapFile = "README.md";
inline constexpr std::string_view kMapHeading = "## How the code is laid out";

// Where the map and the tree disagree: a folder of the tree the map never names (every library, tool, suite,
// benchmark and fuzz target by its path, and the folders two levels into each library also by their own name), or a
// path the map names that does not exist (exists says whether a path, relative to the root, is there).
std::vector<std::string> CheckMap(std::string_view readme, const std::vector<SourceFile>& files,
                                  const std::function<bool(const std::string&)>& exists);

} // namespace LayerCheck
