#pragma once

#include "LayerCheck.h"

#include <filesystem>
#include <string>
#include <vector>

// How the checks over the source tree read it.
namespace LayerCheck {

// The whole file; a missing file reads as empty text.
std::string ReadFile(const std::filesystem::path& path);

// Every C or C++ source below root, with its path relative to root, except in hidden folders and in the build
// folders at the top (build/ and build-*/, as .gitignore names them), which hold what tools and builds write.
std::vector<SourceFile> ReadTree(const std::filesystem::path& root);

} // namespace LayerCheck
