/*
 * Turns the program's arguments into a CommandLine record, then into environment switches.
 * ParseCommandLine only fills the record and leaves the environment alone;
 * ApplyCommandLineSwitches does the setting afterwards. The first argument decides the kind of
 * run, and arguments after a ROM path are read as a self-test request or as battle pairs.
 */
#include "port/entry/command_line.h"

#include "lumo_box/Env.h"
#include "port/engine/composition.h"
#include "port/harness/xcheck_hooks.h"

#include <cstdlib>
#include <cstring>

namespace Port {

const char* const kHelpText = "quenlow [ROM.qzb]\n"
                              "--launcher: bypass Auto-play\n"
                              "--safe-mode: bypass Auto-play and select OpenGL (Metal on macOS)\n"
                              "Launcher Files & help: check setup, open folders, export saves and diagnostics.";

const char* const kHelpTextWithoutLauncher =
    "quenlow [ROM.qzb]\n"
    "    Checks the ROM and starts it; without a ROM the window says how to start one.\n"
    "quenlow ROM.qzb --text-selftest\n"
    "    Checks the translation tables and fonts, then ends.\n"
    "--safe-mode: select OpenGL for this and later runs, after keeping a copy of quenlow.cfg.json\n"
    "-h, --help: this text";

namespace {

// Ties an option to its switch object, so the variable's name is taken from the switch and not
// spelled a second time here.
struct BattlePair {
    const char* option;
    const Lumo::EnvSwitch* envSwitch;
};

constexpr BattlePair kBattlePairs[] = {
    {"--battle", &Xcheck::sBattleSwitch},
    {"--frames", &Xcheck::sBattleFramesSwitch},
    {"--every", &Xcheck::sBattleEverySwitch},
    {"--res", &Xcheck::sBattleResSwitch},
    {"--max-frames", &Xcheck::sBattleMaxFramesSwitch},
};

struct ToolOption {
    const char* option;
    EntryAction action;
};

constexpr ToolOption kToolOptions[] = {
    {"--check-launcher", EntryAction::CheckLauncher},
    {"--export-tarvel-save", EntryAction::ExportSave},
    {"--launcher-diagnostics", EntryAction::Diagnostics},
    {"--help", EntryAction::Help},
    {"-h", EntryAction::Help},
    {"--import-tarvel-save", EntryAction::ImportSave},
};

const char* BattleSwitchFor(const char* option) {
    for (const auto& pair : kBattlePairs) {
        if (std::strcmp(pair.option, option) == 0) {
            return pair.envSwitch->Name();
        }
    }
    // Null marks an unknown option and stops the caller's scan of pairs.
    return nullptr;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    if (argc < 2) {
        return commandLine;
    }
    const char* first = argv[1];
    // Both ignore everything after them: no battle pairs, no self-test.
    if (std::strcmp(first, "--launcher") == 0) {
        commandLine.forceLauncher = true;
        return commandLine;
    }
    if (std::strcmp(first, "--safe-mode") == 0) {
        commandLine.forceLauncher = true;
        commandLine.safeMode = true;
        return commandLine;
    }
    for (const auto& tool : kToolOptions) {
        if (std::strcmp(tool.option, first) == 0) {
            commandLine.action = tool.action;
            // With nothing after the option, argc is 2 and both ends of the range are equal, so
            // the list is empty.
            commandLine.toolArguments.assign(argv + 2, argv + argc);
            return commandLine;
        }
    }
    // A path that starts with '-' can still be given as "./-name".
    if (first[0] == '-') {
        // Reached only after the known options have been tried, so "--foo" ends here instead of
        // being taken for a ROM path.
        commandLine.action = EntryAction::UnknownOption;
        commandLine.toolArguments.emplace_back(first);
        return commandLine;
    }
    commandLine.romPath = first;
    // Counts only directly after the ROM path. It is no battle option, so the scan below stops on
    // it at once and a self-test never carries battle pairs.
    if (argc > 2 && std::strcmp(argv[2], "--text-selftest") == 0) {
        commandLine.textSelfTest = true;
    }
    // Pairs while both halves exist; the first unknown name ends the scan.
    for (int i = 2; i + 1 < argc; i += 2) {
        // For "quenlow a.qzb --battle 3 --frames", argc is 5: i = 2 takes "--battle" with "3",
        // then i = 4 fails the test 5 < 5, and the lone "--frames" is dropped.
        const char* envSwitch = BattleSwitchFor(argv[i]);
        if (envSwitch == nullptr) {
            break;
        }
        commandLine.battleSwitches.emplace_back(envSwitch, argv[i + 1]);
    }
    return commandLine;
}

void ApplyCommandLineSwitches(const CommandLine& commandLine) {
    if (commandLine.forceLauncher) {
        Lumo::Env::Set(sForceLauncherSwitch.Name(), "1");
    }
    // Safe mode also has forceLauncher set by the parser, so "--safe-mode" sets both variables.
    if (commandLine.safeMode) {
        Lumo::Env::Set(sSafeModeSwitch.Name(), "1");
    }
    for (const auto& [envSwitch, value] : commandLine.battleSwitches) {
        Lumo::Env::Set(envSwitch.c_str(), value);
    }
}

} // namespace Port
