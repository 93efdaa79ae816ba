/*
 * Runs the command-line actions that print or convert something instead of starting the game, and
 * returns their exit status. RunToolOption takes a snapshot of the launcher functions that
 * SetLauncherTools stored, picks the action, checks that its function is there and that the
 * argument count fits, then calls it and prints the result. The functions must therefore be set
 * before RunToolOption is called, or their options answer that they are not available. The
 * diagnostics action also reads the configuration file for the renderer's number and turns it into
 * a name for the report.
 */
#include "port/entry/tool_options.h"

#include "port/cvar_keys.h"
#include "port/userfiles/rom_check.h"

#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/window/WindowConfigKeys.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#ifndef QUENLOW_SOURCE_REVISION
// Must be a string literal, because VersionText joins it to the literal before it at compile time.
#define QUENLOW_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace Port {

namespace {

// Set by the program's composition root once the launcher exists: a seam installed once per process, kept out of the
// records.
struct ToolsState {
    std::mutex lock;
    LauncherTools tools; // guarded by lock
};

// Built on the first call, so it is ready however early SetLauncherTools runs.
ToolsState& State() {
    static ToolsState sState;
    return sState;
}

// Returns a copy, so that the lock is free again before a tool runs: a tool may take long, and one
// that called SetLauncherTools with the lock held would block on it.
LauncherTools Tools() {
    std::lock_guard guard(State().lock);
    return State().tools;
}

// Returns the failing exit status, so that callers can return the call itself. `what` completes
// the phrase "the launcher's ...", for example "save export".
int NotBuilt(std::FILE* err, const char* option, const char* what) {
    std::fprintf(err, "quenlow: %s is not available yet: the launcher's %s is not part of this build.\n", option, what);
    return 1;
}

// The help names the launcher's options only when its window is there.
bool LauncherIsBuilt(const LauncherTools& tools) {
    return tools.window;
}

// The outcome becomes the exit status: success prints `message` to `out` and gives 0, failure
// prints `error` to `err` and gives 1.
int Report(bool ok, const std::string& message, const std::string& error, std::FILE* out, std::FILE* err) {
    if (!ok) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    std::fprintf(out, "%s\n", message.c_str());
    return 0;
}

int CheckLauncher(const std::vector<std::string>& args, const std::string& appDir, std::FILE* out, std::FILE* err) {
    // The ROM and the save, then the ROM and save of each of the four slots.
    const auto tools = Tools();
    if (tools.checkLauncherFiles == nullptr) {
        return NotBuilt(err, "--check-launcher", "setup check");
    }
    // The exact count keeps the indexing below in range: slot 0 reads arguments 2 and 3, slot 3
    // reads 8 and 9.
    if (args.size() != 10) {
        std::fputs("Usage: --check-launcher <rom> <save> <rom1> <save1> ... <rom4> <save4>\n", err);
        return 1;
    }
    LauncherSlot slots[4];
    for (size_t k = 0; k < 4; ++k) {
        slots[k].rom = args[2 + 2 * k];
        slots[k].save = args[3 + 2 * k];
        // An empty ROM argument leaves the slot disabled but still takes its place, so later slots
        // keep their positions.
        slots[k].enabled = !slots[k].rom.empty();
    }
    LauncherCheck check;
    // A bad ROM does not end the check: the save and slots are still examined, and one run lists
    // the problems of both steps, the ROM's first.
    if (const std::string romProblem = CheckRomDumpFile(args[0]); !romProblem.empty()) {
        check.errors.push_back("Tarvel ROM: " + romProblem);
    }
    const LauncherCheck files = tools.checkLauncherFiles(appDir, args[1], slots);
    check.errors.insert(check.errors.end(), files.errors.begin(), files.errors.end());
    check.warnings = files.warnings;
    for (const auto& error : check.errors) {
        std::fprintf(out, "Error: %s\n", error.c_str());
    }
    for (const auto& warning : check.warnings) {
        std::fprintf(out, "Notice: %s\n", warning.c_str());
    }
    // Notices alone still give status 0.
    return check.errors.empty() ? 0 : 1;
}

} // namespace

void SetLauncherTools(const LauncherTools& tools) {
    std::lock_guard guard(State().lock);
    State().tools = tools;
}

const char* RendererName(int backendId) {
    switch (backendId) {
    case 1:
        return "DirectX 11";
    case 2:
        return "OpenGL";
    case 3:
        return "Metal";
    case 4:
        return "Vulkan";
    default:
        return "Unknown";
    }
}

namespace {

// The integer at a dotted key ("Window.Backend.Id") of a JSON document, where each dot is one nesting level.
std::optional<int> IntegerAt(const nlohmann::json& root, std::string_view dotted) {
    // For "Window.Backend.Id" the passes look up "Window", "Backend" and "Id"; the last finds no
    // dot, takes the rest of the name and ends the loop.
    const nlohmann::json* node = &root;
    while (true) {
        const size_t dot = dotted.find('.');
        const auto found = node->find(std::string(dotted.substr(0, dot)));
        if (found == node->end()) {
            return std::nullopt;
        }
        node = &*found;
        if (dot == std::string_view::npos) {
            break;
        }
        if (!node->is_object()) {
            return std::nullopt;
        }
        dotted.remove_prefix(dot + 1);
    }
    // The int limits given here keep the cast below from losing anything.
    const auto number = Lumo::BoundedJson::IntegerIn(*node, INT_MIN, INT_MAX);
    return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

} // namespace

// An unreadable file, or one that is not a JSON object, gives 0, which RendererName shows as
// "Unknown".
int ConfiguredRenderer(const std::string& configPath) {
    const auto config = Lumo::BoundedJson::ParseOrDiscard(Lumo::RegularFile::ReadAll(configPath).value_or(""));
    if (!config.is_object()) {
        return 0;
    }
    int id = IntegerAt(config, Lumo::kConfigWindowBackendId.Name).value_or(0);
    const auto cvars = config.find("CVars");
    if (cvars != config.end() && cvars->is_object()) {
        // Written nested by dotted name; a flat key is read as well.
        const auto flat = cvars->find(kCVarLauncherRenderer.Name);
        const auto flatId = flat != cvars->end() ? Lumo::BoundedJson::IntegerIn(*flat, INT_MIN, INT_MAX) : std::nullopt;
        // The launcher's setting overrides the window's, and its flat key goes before the nested
        // one. With a window id of 2 and a nested launcher value of 4 the result is 4, "Vulkan". A
        // flat value that is no integer falls through to the nested one.
        if (flatId) {
            id = static_cast<int>(*flatId);
        } else if (const auto nested = IntegerAt(*cvars, kCVarLauncherRenderer.Name)) {
            id = *nested;
        }
    }
    return id;
}

// Clang is tested first because it defines __GNUC__ too.
std::string VersionText() {
#if defined(__clang__)
    const std::string compiler = "Clang " + std::string(__clang_version__);
#elif defined(__GNUC__)
    const std::string compiler = "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__);
#else
    const std::string compiler = "unknown compiler";
#endif
    return "0.0.1 (Linux, " + compiler + ") revision " QUENLOW_SOURCE_REVISION;
}

int RunToolOption(const CommandLine& commandLine, const std::string& appDir, std::FILE* out, std::FILE* err) {
    const auto& args = commandLine.toolArguments;
    const auto tools = Tools();
    std::string message;
    std::string error;
    switch (commandLine.action) {
    case EntryAction::Help:
        std::fprintf(out, "%s\n", LauncherIsBuilt(tools) ? kHelpText : kHelpTextWithoutLauncher);
        return 0;
    case EntryAction::UnknownOption:
        std::fprintf(err, "quenlow: Unknown option '%s'\n%s\n", args.empty() ? "" : args[0].c_str(),
                     LauncherIsBuilt(tools) ? kHelpText : kHelpTextWithoutLauncher);
        return 1;
    case EntryAction::CheckLauncher:
        return CheckLauncher(args, appDir, out, err);
    case EntryAction::ExportSave:
        if (tools.exportFristSave == nullptr) {
            return NotBuilt(err, "--export-tarvel-save", "save export");
        }
        if (args.size() != 1) {
            return 1;
        }
        // Report takes both strings by reference, so it sees what the tool wrote into them during
        // this same call.
        return Report(tools.exportFristSave(args[0], appDir, message, error), message, error, out, err);
    case EntryAction::ImportSave:
        if (tools.importFristSave == nullptr) {
            return NotBuilt(err, "--import-tarvel-save", "save import");
        }
        if (args.size() != 1) {
            std::fputs("Usage: quenlow --import-tarvel-save <raw 32 KiB SRAM save (.sra)>\n", err);
            return 1;
        }
        return Report(tools.importFristSave(args[0], appDir, message, error), message, error, out, err);
    case EntryAction::Diagnostics: {
        if (tools.exportLauncherDiagnostics == nullptr) {
            return NotBuilt(err, "--launcher-diagnostics", "diagnostics report");
        }
        if (!args.empty()) {
            return 1;
        }
        // The file name has to stay equal to kConfigFileName in recovery.h.
        const std::string renderer = RendererName(ConfiguredRenderer(appDir + "/quenlow.cfg.json"));
        const bool ok = tools.exportLauncherDiagnostics(
            appDir, VersionText(), renderer, "Not running (frontend export; see recent log)", message, error);
        return Report(ok, message, error, out, err);
    }
    case EntryAction::Run:
        break;
    }
    // Run is no tool action, so it ends here with a failing status.
    return 1;
}

} // namespace Port
