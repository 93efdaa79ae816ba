#pragma once

// Launcher scripts (PORT_LAUNCHER_SCRIPT): timed input steps the display tests drive the launcher with, one per line
// as "<frame> <command> [<argument>]". Lines that are empty, start with "#" or hold no space are skipped.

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
// An empty list when the file cannot be opened.
std::vector<ScriptStep> LoadScript(const std::string& path);

} // namespace Port::Launcher
