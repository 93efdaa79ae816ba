/*
 * Adapts the launcher's file services to the function pointers in LauncherTools and registers them
 * through SetLauncherTools. InstallTools stores the address of one adapter per service; an adapter
 * forwards its arguments, and the export and import adapters turn the resulting path into a
 * message for the user. Their failure is a false return that leaves `message` untouched, while
 * `error` is handed on to the service to fill.
 */
#include "program/launcher/launcher_tools.h"

#include "port/entry/tool_options.h"
#include "program/launcher/diagnostics.h"
#include "program/launcher/save_transfer.h"
#include "program/launcher/setup_check.h"

#include <array>

namespace Port::Launcher {

namespace {

LauncherCheck CheckFiles(const std::string& appDir, const std::string& savePath, const LauncherSlot (&slots)[4]) {
    // A built-in array does not convert to the std::array that CheckLauncherFiles takes, so the
    // four slots are copied one by one; a different slot count has to change here and in the
    // parameter together.
    const std::array<LauncherSlot, 4> copy = {slots[0], slots[1], slots[2], slots[3]};
    return CheckLauncherFiles(appDir, savePath, copy);
}

bool ExportSave(const std::string& saveFile, const std::string& appDir, std::string& message, std::string& error) {
    std::string exported;
    if (!ExportFristSave(saveFile, appDir, exported, error)) {
        return false;
    }
    message = "Exported " + exported;
    return true;
}

bool ImportSave(const std::string& file, const std::string& appDir, std::string& message, std::string& error) {
    std::string imported;
    if (!ImportFristSave(file, appDir, imported, error)) {
        return false;
    }
    message = "Imported " + imported;
    return true;
}

bool ExportDiagnostics(const std::string& appDir, const std::string& version, const std::string& renderer,
                       const std::string& status, std::string& message, std::string& error) {
    std::string exported;
    if (!ExportLauncherDiagnostics(appDir, version, renderer, status, exported, error)) {
        return false;
    }
    message = "Exported: " + exported + "\nReview the report before sharing it.";
    return true;
}

} // namespace

void InstallTools() {
    LauncherTools tools;
    tools.checkLauncherFiles = &CheckFiles;
    tools.exportFristSave = &ExportSave;
    tools.importFristSave = &ImportSave;
    tools.exportLauncherDiagnostics = &ExportDiagnostics;
    tools.window = true;
    SetLauncherTools(tools);
}

} // namespace Port::Launcher
