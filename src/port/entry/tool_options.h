#pragma once

// The one-shot tool options: they print a result and end the program before anything is composed. The work
// itself belongs to the launcher, reached through a seam; until the launcher is built the options say so.

#include "port/entry/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Port {

struct LauncherSlot {
    bool enabled = false;
    std::string rom;
    std::string save;
};

struct LauncherCheck {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The launcher's file services the options call; an empty entry means the launcher does not offer it yet.
struct LauncherTools {
    LauncherCheck (*checkLauncherFiles)(const std::string& appDir, const std::string& savePath,
                                        const LauncherSlot (&slots)[4]) = nullptr;
    bool (*exportFristSave)(const std::string& saveFile, const std::string& appDir, std::string& message,
                            std::string& error) = nullptr;
    bool (*importFristSave)(const std::string& file, const std::string& appDir, std::string& message,
                            std::string& error) = nullptr;
    bool (*exportLauncherDiagnostics)(const std::string& appDir, const std::string& version,
                                      const std::string& renderer, const std::string& status, std::string& message,
                                      std::string& error) = nullptr;
    // The launcher's window is built: the help names --launcher and Auto-play.
    bool window = false;
};
void SetLauncherTools(const LauncherTools& tools);

// Runs a tool option (any action but Run) and returns the exit status; results go to `out`, errors and usage
// lines to `err`.
int RunToolOption(const CommandLine& commandLine, const std::string& appDir, std::FILE* out, std::FILE* err);

// The diagnostics report's renderer name for a backend id, and the version text handed to it.
const char* RendererName(int backendId);
// Window.Backend.Id (default 0), overridden by CVars.gLauncher.Renderer, from the configuration file; 0 when it
// cannot be read.
int ConfiguredRenderer(const std::string& configPath);
std::string VersionText();

} // namespace Port
