#pragma once

// The program's command line: "quenlow [ROM.qzb]", the launcher and safe-mode switches, the one-shot tool
// options and the battle-boot pairs that follow a ROM path.

#include "lumo_box/Env.h"

#include <string>
#include <utility>
#include <vector>

namespace Port {

// Asks for the launcher instead of auto-play; --launcher, --safe-mode and an unclean last exit set it.
inline constinit Lumo::EnvSwitch sForceLauncherSwitch("PORT_FORCE_LAUNCHER");

enum class EntryAction : int {
    Run = 0,
    CheckLauncher = 1,
    ExportSave = 2,
    ImportSave = 3,
    Diagnostics = 4,
    Help = 5,
    // A first argument that starts with '-' but names no option.
    UnknownOption = 6,
};

struct CommandLine {
    EntryAction action = EntryAction::Run;
    // Run: the ROM path, empty for an interactive run (launcher).
    std::string romPath;
    bool forceLauncher = false;
    bool safeMode = false;
    // The ROM path was followed by "--text-selftest".
    bool textSelfTest = false;
    // Environment switches to set from the battle-boot pairs, in order: (switch, value).
    std::vector<std::pair<std::string, std::string>> battleSwitches;
    // Tool options: every argument after the option; UnknownOption: the word itself.
    std::vector<std::string> toolArguments;
};

// Only the first argument names an option, by exact comparison.
CommandLine ParseCommandLine(int argc, const char* const* argv);
// Sets PORT_FORCE_LAUNCHER / PORT_SAFE_MODE and the battle-boot switches the command line asks for.
void ApplyCommandLineSwitches(const CommandLine& commandLine);

// Printed by "--help", followed by a newline, once the launcher is built.
extern const char* const kHelpText;
// Printed by "--help" while the launcher is not built: only what this build does.
extern const char* const kHelpTextWithoutLauncher;

} // namespace Port
