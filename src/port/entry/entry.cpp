#include "port/entry/entry.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/log/LogText.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/MessageBox.h"
#include "lumo/window/Window.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "lumo_box/MessageBoxProtocol.h"
#include "lumo_box/SessionBus.h"
#include "port/devices/rom_image.h"
#include "port/dovel/dovel.h"
#include "port/engine/composition.h"
#include "port/engine/main_loop.h"
#include "port/engine/shader_warmup.h"
#include "port/engine/shell_gui.h"
#include "port/entry/command_line.h"
#include "port/entry/crash_signals.h"
#include "port/entry/display_check.h"
#include "port/entry/home_defaults.h"
#include "port/entry/recovery.h"
#include "port/entry/run_lock.h"
#include "port/entry/startup_log.h"
#include "port/entry/terminal_log.h"
#include "port/entry/tool_options.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/userfiles/rom_check.h"
#include "port/userfiles/run_journal.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"
#include "rastra/interpreter/EnvSwitches.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Port {

namespace {

namespace fs = std::filesystem;

// Set by the program's composition root before the run: a seam installed once per process, kept out of the records.
struct EntryState {
    std::mutex hooksLock;
    GameEntryHooks gameHooks; // guarded by hooksLock
};

EntryState& TheEntryState() {
    static EntryState sState;
    return sState;
}

GameEntryHooks GameHooks() {
    std::lock_guard guard(TheEntryState().hooksLock);
    return TheEntryState().gameHooks;
}

// Run state of the entry, main thread only.
struct Run {
    std::string romPath;
    bool interactive = false;
    fs::path marker;
    fs::path config;
};

void RemoveMarkerIfInteractive(const Run& run) {
    if (run.interactive) {
        RemoveRecoveryMarker(run.marker);
    }
}

// Persists what the user changed in this run: the window's place and size, the configuration and the log.
void SaveBeforeExit() {
    try {
        if (const auto window = GetWindow()) {
            window->SaveWindowToConfig();
        }
        if (const auto context = GetContext()) {
            if (const auto config = context->GetChildren().GetFirst<Lumo::Config>()) {
                config->Save();
            }
        }
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Could not save the configuration at exit: {}", e.what());
    }
    // The logger writes from its own thread: shutting it down drains what is queued before the process ends.
    spdlog::shutdown();
    // A logger without sinks for any thread that still logs before the process ends.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("Quenlow"));
}

// `why`: what the user did to end the run, unless a quit signal asked for the end.
[[noreturn]] void EndNormally(const Run& run, std::string_view why) {
    StopDevices();
    // The console threads are stopped: the cartridges' last changes go to their saves whole.
    Dovel::FlushAll();
    InputFinish();
    // Before the logger is shut down below.
    LogRunEnd(0, NormalEndReason(why));
    SaveBeforeExit();
    RemoveMarkerIfInteractive(run);
    std::fflush(nullptr);
    ExitProcessNow(0);
}

// The refusal of an image the program will not run: standard error, the log and the wrong-ROM box.
void ReportWrongRom(const std::string& path, const std::string& verdict, const std::string& report) {
    SPDLOG_ERROR("ROM {}: {}", Lumo::EscapeForLog(path), verdict);
    std::fprintf(stderr, "%s\n", report.c_str());
    ShowErrorBox("Quenlow: wrong ROM", report);
}

bool ReadAndCheckRom(const std::string& path, bool withUsage) {
    if (AnyRomAccepted()) {
        const std::string line = "[rom] PORT_ANY_ROM is set: the ROM check is off, and " + path +
                                 " is used whatever it holds (development only)";
        // Through the terminal's copy into the log.
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    const RomLoadResult load = LoadUserRom(path);
    if (load.problem == RomLoadProblem::WrongSize) {
        // The size alone refuses it: nothing was read, and no digest is talked about.
        ReportWrongRom(path, "Not the original dump: " + load.reason,
                       RomIdentityReport(path, {}, static_cast<size_t>(load.fileSize)));
        return false;
    }
    if (load.problem != RomLoadProblem::None) {
        SPDLOG_ERROR("Could not read ROM {}: {}", Lumo::EscapeForLog(path), load.reason);
        // The reason right after the refusal it explains; the usage, for a path from the command line, last.
        std::fprintf(stderr, "Could not read ROM '%s'\nThe ROM was not read: %s.\n", path.c_str(), load.reason.c_str());
        if (withUsage) {
            std::fputs("Usage: quenlow [path to Pellaroo Tarvel (Japan) .qzb]\n", stderr);
        }
        return false;
    }
    // Size and digest before anything reads a table out of it.
    return RomIsOriginal(path) && LiftRom();
}

// Marker of the previous interactive run, then "graphics" for this one.
void ReadMarkerAndMarkGraphics(const Run& run) {
    const RecoveryVerdict verdict = JudgeRecoveryMarker(ReadRecoveryMarker(run.marker));
    if (verdict.forceLauncher) {
        Lumo::Env::Set(sForceLauncherSwitch.Name(), "1");
        if (verdict.safeMode) {
            Lumo::Env::Set(sSafeModeSwitch.Name(), "1");
        }
        // The launcher opens instead of auto-playing (PORT_FORCE_LAUNCHER).
        const char* message = "[launcher] Previous launch did not close normally; reopening settings.\n";
        std::fputs(message, stderr);
        SPDLOG_WARN("{}", std::string_view(message).substr(0, std::string_view(message).size() - 1));
    }
    WriteRecoveryMarker(run.marker, "graphics");
}

// False when the run must end with status 1 (the marker is then removed).
bool GuardConfiguration(const Run& run) {
    std::error_code error;
    if (!fs::is_regular_file(run.config, error)) {
        return true;
    }
    if (sSafeModeSwitch.IsSet()) {
        if (const auto copy = MakeRecoveryCopy(run.config)) {
            SPDLOG_INFO("Configuration kept as {} before recovery", copy->string());
            return true;
        }
        std::fputs("Cannot preserve config before recovery. No settings changed.\n", stderr);
        RemoveMarkerIfInteractive(run);
        return false;
    }
    if (const std::string problem = CheckConfigFile(run.config); !problem.empty()) {
        const std::string line =
            "Cannot read launcher settings: " + run.config.string() + ": " + Lumo::EscapeForLog(problem);
        SPDLOG_ERROR("{}", line);
        std::fprintf(stderr, "%s\n", line.c_str());
        ShowErrorBox("Cannot read launcher settings",
                     "The config JSON is invalid and has been preserved. Start with --safe-mode to create working "
                     "settings and keep a recovery copy.");
        RemoveMarkerIfInteractive(run);
        return false;
    }
    return true;
}

// What a bug report needs to know about the machine's display: the renderer chosen, SDL and its video driver (the
// rendering API names its device and driver itself when it starts; the launcher and the game name their window's
// size once they have given it).
void LogChosenRenderer() {
    const auto context = GetContext();
    const auto config = context ? context->GetChildren().GetFirst<Lumo::Config>() : nullptr;
    if (config) {
        SPDLOG_INFO("Renderer: {} (backend {})", config->Get(Lumo::kConfigWindowBackendName),
                    config->Get(Lumo::kConfigWindowBackendId));
    }
    SDL_version linked{};
    SDL_GetVersion(&linked);
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    SPDLOG_INFO("SDL {}.{}.{}, video driver {}", linked.major, linked.minor, linked.patch,
                videoDriver != nullptr ? videoDriver : "none");
}

// The launcher's runs until one returns (a restart asks for another); leaving it ends the program normally.
std::string ChooseRomInLauncher(const Run& run, const GameEntryHooks& hooks) {
    if (hooks.runLauncher == nullptr) {
        std::fputs("quenlow: this build has no launcher; start it with the path to the Pellaroo Tarvel (Japan) ROM.\n",
                   stderr);
        EndNormally(run, "no launcher in this build");
    }
    std::string path;
    bool restart = false;
    do {
        restart = false;
        path = hooks.runLauncher(restart);
    } while (restart);
    if (path.empty()) {
        SPDLOG_INFO("The launcher was left without starting the game");
        EndNormally(run, "the launcher was closed");
    }
    return path;
}

// The command line as the program was started, one argument after another, quoted where it holds a blank.
std::string CommandLineText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 0; i < argc; i++) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        const bool quote = argument.empty() || argument.find_first_of(" \t'\"") != std::string::npos;
        text += (i > 0 ? " " : "") + (quote ? "'" + argument + "'" : argument);
    }
    return Lumo::EscapeForLog(text);
}

} // namespace

void SetGameEntryHooks(const GameEntryHooks& hooks) {
    std::lock_guard guard(TheEntryState().hooksLock);
    TheEntryState().gameHooks = hooks;
}

std::string RomIdentityReport(const std::string& path, const std::string& sha1, size_t size) {
    char report[1024];
    if (std::string problem = RomSizeProblem(size); !problem.empty()) {
        problem[0] = 'T';
        std::snprintf(report, sizeof(report),
                      "%s is not the original Pellaroo Tarvel (Japan) ROM.\n\n%s (.qzb).\n\nA different revision, a "
                      "patched or translated ROM or a damaged dump does not work with the port.",
                      path.c_str(), problem.c_str());
        return report;
    }
    const std::string expected = SupportedRomSha1();
    if (expected.empty()) {
        // No dump can be told apart, the user's included: there is nothing for them to look for or to enter.
        std::snprintf(report, sizeof(report),
                      "%s cannot be checked: this build cannot tell the supported dump from any other, so it accepts "
                      "no ROM.\n\nThe supported dump's SHA-1 comes with the game's data tables, and this build was "
                      "made with empty ones.",
                      path.c_str());
        return report;
    }
    std::snprintf(report, sizeof(report),
                  "%s is not the original Pellaroo Tarvel (Japan) ROM.\n\nSHA-1 %s (%zu bytes)\nexpected %s (%zu "
                  "bytes, .qzb)\n\nA different revision, a patched or translated ROM or a damaged dump does not work "
                  "with the port.",
                  path.c_str(), sha1.c_str(), size, expected.c_str(), SupportedRomSize());
    return report;
}

bool RomIsOriginal(const std::string& path) {
    const std::string verdict = RomVerdict();
    if (verdict.empty()) {
        if (AnyRomAccepted()) {
            SPDLOG_WARN("ROM {}: taken without a check ({} bytes)", Lumo::EscapeForLog(path), RomSize());
        } else {
            SPDLOG_INFO("ROM {}: the supported dump", Lumo::EscapeForLog(path));
        }
        return true;
    }
    // The verdict took the digest only when the size and the build left it to decide; the report quotes it then.
    const bool digestDecided = RomSizeProblem(RomSize()).empty() && MissingDigestProblem().empty();
    ReportWrongRom(path, verdict, RomIdentityReport(path, digestDecided ? RomSha1() : std::string(), RomSize()));
    return false;
}

namespace {

// Xlib converts window titles through the C library's character type: in the "C" locale a title past ASCII reaches
// the window manager garbled or not at all. UTF-8 and nothing else: the environment's character type would bring its
// case rules into the byte-wise helpers (a Turkish 'I'), and numbers keep the "C" format in the files we write.
void UseUtf8Characters() {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        SPDLOG_WARN("No C.UTF-8 locale: window titles show ASCII only");
    }
}

// Why the application folder cannot be told (a relative LUMO_HOME while the current folder it is taken from was
// deleted), or nothing.
std::string AppDirectoryProblem() {
    try {
        Lumo::Context::GetAppDirectoryPath("");
    } catch (const std::filesystem::filesystem_error& error) {
        return "Cannot locate the launcher folder: " + error.path1().string() +
               " cannot be made absolute, as the current folder cannot be read (" + error.code().message() +
               "); set LUMO_HOME to an absolute folder.";
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// The end line of a run that returns `status` for `why`: said before the framework comes apart, since the log goes
// with it. A first SIGTERM or SIGINT while an error box was up took the box away; the run's failure stands.
void LogFailedRunEnd(int status, std::string why) {
    if (status != 0 && Lumo::CrashHandler::IsQuitRequested()) {
        why += ", " + NormalEndReason("") + " meanwhile";
    }
    LogRunEnd(status, why);
}

// A run whose framework could not start: its end line goes to the log while the log is still there, then what was
// composed comes apart while everything it uses still exists (returning from main would leave that to the order in
// which the process's statics go).
int EndUncomposed(std::string& why) {
    why = "the framework could not start";
    LogFailedRunEnd(1, why);
    Shutdown();
    return 1;
}

// `why` names what ended a run that returns a status.
int RunGameSteps(int argc, const char* const* argv, std::string& why) {
    UseUtf8Characters();
    // Before anything is written: a write past a file-size limit must fail like any other, not end the program.
    IgnoreFileSizeSignal();
    // Until the logger is composed only warnings reach the terminal, so the tool options print their result alone.
    Lumo::Logger::InstallTerminalFallback();
    // Every file of the run lies in the application folder: one that cannot be told ends the run here, before
    // anything is written, and the terminal is the one place to say so.
    if (const std::string problem = AppDirectoryProblem(); !problem.empty()) {
        std::fprintf(stderr, "quenlow: %s\n", problem.c_str());
        why = "no application folder";
        return 1;
    }
    // Every box of this run, the crash report's among them, is shown by a process of its own: the box program beside
    // the program, never one of the working folder when the program's own folder cannot be told.
    if (const std::optional<std::string> folder = Lumo::Context::ReadAppBundlePath()) {
        Lumo::MessageBox::SetBoxProgram(*folder + "/" + Lumo::MessageBox::kBoxProgram);
    }
    Run run;
    run.config = AppPath(kConfigFileName);
    run.marker = AppPath(kRecoveryMarkerName);
    MigrateLegacyConfig(run.config, AppPath(kLegacyConfigFileName));

    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.action != EntryAction::Run) {
        return RunToolOption(commandLine, Lumo::Context::GetAppDirectoryPath(""), stdout, stderr);
    }
    run.romPath = commandLine.romPath;
    run.interactive = run.romPath.empty();
    // The log file gets the start-up's lines and any error that ends it before the logger is composed.
    OpenStartupLog(AppPath(kLogFileName));
    SetCrashLogFile(AppPath(kLogFileName));
    CopyTaggedTerminalLinesToLog();
    SPDLOG_INFO("Quenlow {} starting; application directory {}", VersionText(), Lumo::Context::GetAppDirectoryPath(""));
    RunJournal::Open(AppPath(RunJournal::kFileName), "Quenlow " + VersionText() + " starts");
    SPDLOG_INFO("Command line: {}", CommandLineText(argc, argv));

    InstallAltSignalStack();
    ApplyCommandLineSwitches(commandLine);
    InstallEntrySignalHandlers();
    Lumo::Env::SetIfUnset(Rastra::Env::Of(Rastra::Env::Switch::DrawFbSelfCopies).Name(), "1");
    UseLumoHomeDefaults();

    if (!run.interactive && !ReadAndCheckRom(run.romPath, true)) {
        why = "the ROM was refused";
        return 1;
    }
    if (commandLine.textSelfTest) {
        const auto hooks = GameHooks();
        if (hooks.textSelfTest == nullptr) {
            std::fputs("quenlow: --text-selftest is not available yet: the text layer is not part of this build.\n",
                       stderr);
            why = "no text self-test in this build";
            return 1;
        }
        why = "the text self-test's result";
        return hooks.textSelfTest();
    }
    // Until the window is open, the time SDL's start would spend on a session bus that cannot be found.
    Lumo::NoSessionBusAutolaunch noBusAutolaunch;
    if (const DisplayChoice display = ChooseDisplay(); !display.problem.empty()) {
        SPDLOG_ERROR("{}", display.problem);
        std::fprintf(stderr, "%s\n", display.problem.c_str());
        why = "no display";
        return 1;
    } else if (!display.driver.empty()) {
        // Never a driver that shows nothing: SDL would otherwise fall back to one when the display fails.
        UseVideoDriver(display.driver);
    }
    // One run per application folder: a second one would take the first for a run that did not end normally.
    if (const std::string message = TakeRunLock(AppPath(kRunLockName), Lumo::Context::GetAppDirectoryPath(""));
        !message.empty()) {
        SPDLOG_ERROR("{}", message);
        std::fprintf(stderr, "%s\n", message.c_str());
        why = "another copy is running";
        return 1;
    }
    if (run.interactive) {
        ReadMarkerAndMarkGraphics(run);
    }
    if (!GuardConfiguration(run)) {
        why = "the configuration could not be used";
        return 1;
    }

    const auto hooks = GameHooks();
    std::function<void()> beforeWindow;
    if (run.interactive && hooks.prepareLauncher != nullptr) {
        beforeWindow = hooks.prepareLauncher;
    }
    try {
        if (!Init(std::move(beforeWindow))) {
            return EndUncomposed(why);
        }
    } catch (const Rastra::VulkanFatalError&) {
        // The entry's caller switches the next start to OpenGL.
        throw;
    } catch (const std::exception& e) {
        const std::string message = std::string("Quenlow could not start: ") + e.what() + ".";
        SPDLOG_CRITICAL("{}", message);
        std::fprintf(stderr, "%s\n", message.c_str());
        ShowErrorBox("Quenlow", message);
        return EndUncomposed(why);
    }
    noBusAutolaunch.End();
    if (run.interactive) {
        WriteRecoveryMarker(run.marker, "game");
    }
    LogChosenRenderer();
    // The framework's crash handler put its own handlers in place during composition.
    InstallEntrySignalHandlers();

    if (run.interactive) {
        run.romPath = ChooseRomInLauncher(run, hooks);
        if (!ReadAndCheckRom(run.romPath, false)) {
            why = "the ROM was refused";
            return 1;
        }
    }
    if (hooks.startGame == nullptr) {
        SetBanner("The ROM " + run.romPath +
                  (AnyRomAccepted() ? " was taken without a check (PORT_ANY_ROM)" : " is the supported dump") +
                  ", but the game itself is not part of this build yet.");
    }
    // The programs the game will need are built behind a progress screen; closing the window meanwhile is a normal
    // end without starting the game.
    if (!RunShaderWarmup()) {
        EndNormally(run, "the window was closed during the shader warm-up");
    }
    if (const auto window = GetWindow()) {
        SPDLOG_INFO("Window: {} x {} pixels", window->GetWidth(), window->GetHeight());
    }
    if (hooks.startGame != nullptr) {
        hooks.startGame();
    }
    RunMainLoop(hooks.startGame == nullptr);
    EndNormally(run, "the window was closed");
}

} // namespace

int RunGame(int argc, const char* const* argv) {
    std::string why;
    const int status = RunGameSteps(argc, argv, why);
    LogFailedRunEnd(status, why);
    std::fflush(nullptr);
    return status;
}

} // namespace Port
