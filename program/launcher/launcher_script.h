#pragma once

// Launcher scripts (PORT_LAUNCHER_SCRIPT): timed input steps the display tests drive the launcher with, one per line
// as "<frame> <command> [<argument>]". Lines that are empty, start with "#" or hold no space are skipped.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace Port::Launcher {

struct ScriptStep {
    int frame = 0;
    std::string cmd;
    std::string arg;
};

// At most kScriptSteps steps are kept; a longer script is cut with a warning.
inline constexpr size_t kScriptSteps = 100000;
std::vector<ScriptStep> ParseScript(std::istream& in);
// Far above the longest script; a larger file is not read.
inline constexpr uint64_t kMaxScriptBytes = uint64_t{16} << 20;
// An empty list, with a warning that says why, when the file is no regular file, is too large or cannot be read.
std::vector<ScriptStep> LoadScript(const std::string& path);

} // namespace Port::Launcher
