#pragma once

#include "LayerCheck.h"

#include <filesystem>
#include <string>
#include <vector>

// How the checks over the source tree read it.
namespace LayerCheck {

// The whole file; a missing file reads as empty text.
std::string ReadFile(const std::filesystem::path& path);

// Every C or C++ source below the given top-level folders of root, with its path relative to root.
std::vector<SourceFile> ReadSources(const std::filesystem::path& root, const std::vector<std::string>& folders);

} // namespace LayerCheck
