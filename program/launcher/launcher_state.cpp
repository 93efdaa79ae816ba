/*
 * Moves the launcher's choices between the console variables, the State the launcher works on and
 * the environment the game is started with. Load fills a State with resolved paths and an offered
 * renderer; Store writes it back, with paths inside the application folder made relative. HandOver
 * then puts the save and cartridge paths into environment variables and returns the ROM path.
 * RunLauncher stores before it hands over when the window was shown, while auto-play hands over
 * the loaded State directly.
 */
#include "program/launcher/launcher_state.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/log/LogText.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "port/devices/save_devices.h"
#include "port/dovel/dovel_env.h"
#include "port/engine/display_settings.h"
#include "port/userfiles/file_names.h"
#include "port/userfiles/protected_save.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace Port {

// Joins a relative path to the directory and normalises it by text alone, so the file need not
// exist: "roms/../a.z64" under "/opt/app" becomes "/opt/app/a.z64". An empty path stays empty and
// means that nothing is chosen; joining it would yield the directory itself.
std::string ResolveLauncherPath(const std::string& path, const std::filesystem::path& directory) {
    if (path.empty()) {
        return {};
    }
    std::filesystem::path p(path);
    if (!p.has_root_directory()) {
        p = directory / p;
    }
    return PathUtf8(p.lexically_normal());
}

// The counterpart of ResolveLauncherPath: a path below the directory is kept relative, so the
// choice survives a move of the whole folder. Under "/opt/app", "/opt/app/saves/a.sra" is stored
// as "saves/a.sra".
std::string StoreLauncherPath(const std::string& path, const std::filesystem::path& directory) {
    if (path.empty()) {
        return {};
    }
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(directory.lexically_normal());
    // "/opt/other/a.sra" would come out as "../other/a.sra", so a leading ".." means outside the
    // folder and the full path is kept. The relative form is empty when no relation exists, as
    // between two Windows drives.
    if (!relative.empty() && *relative.begin() != ".." && normal.has_root_directory()) {
        return relative.generic_string();
    }
    return PathUtf8(normal);
}

} // namespace Port

namespace Port::Launcher {

namespace {

using Port::Dovel::kTobikRomVars;
using Port::Dovel::kTobikSaveVars;

std::string StringVar(const std::string& name, const std::string& fallback) {
    return CVarGetString(name.c_str(), fallback.c_str());
}

} // namespace

// Changes only the name, not a file on disk. The comparison is case-sensitive, and a path with
// another extension is returned exactly as given.
std::string MigrateSavePath(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string extension = p.extension().string();
    if (extension == ".fla" || extension == ".flash") {
        return PathUtf8(std::filesystem::path(p).replace_extension(".sra"));
    }
    return path;
}

std::string Key(const std::string& name) {
    return "gLauncher." + name;
}

// Slots count from 0 in the code but from 1 in the variable names: slot 0 with "Rom" ends in
// "1.Rom".
std::string TobikKey(int slot, const std::string& name) {
    return std::string(kCVarLauncherTobikPrefix) + std::to_string(slot + 1) + "." + name;
}

std::string DefaultSave(const std::filesystem::path& directory) {
    return PathUtf8((directory / "saves" / "tarvel.sra").lexically_normal());
}

// A chosen save wins; otherwise the name follows the ROM with ".sav", and without a ROM it is
// empty. PreflightSlots and HandOver both ask here, so the setup check judges the same path the
// game is given.
std::string TobikSave(const TobikSlot& slot) {
    if (!slot.save.empty()) {
        return slot.save;
    }
    return slot.rom.empty() ? std::string() : WithExtension(slot.rom, ".sav");
}

std::array<LauncherSlot, 4> PreflightSlots(const State& state) {
    std::array<LauncherSlot, 4> slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].enabled = state.tobik[i].enabled;
        slots[i].rom = state.tobik[i].rom;
        slots[i].save = TobikSave(state.tobik[i]);
    }
    return slots;
}

// Renderer 4 is offered even when the window does not list it. The result is therefore never
// empty, which NextRenderer relies on when it calls front().
std::vector<int> Renderers(const RendererChoice& choice) {
    std::vector<int> list = choice.available;
    if (std::find(list.begin(), list.end(), 4) == list.end()) {
        list.push_back(4);
    }
    return list;
}

const char* RendererName(int id, bool config) {
    if (id < 1 || id > 4) {
        return "?";
    }
    // The bar is narrow; the configuration keeps the backend's full name.
    return !config && id == 1 ? "DX11" : Port::RendererName(id);
}

// Steps through the offered list and wraps round: with 1 and 3 available the list is 1, 3, 4, so 3
// leads to 4 and 4 back to 1. An id that is not in the list also leads to the first.
int NextRenderer(const RendererChoice& choice, int current) {
    const std::vector<int> list = Renderers(choice);
    const auto at = std::find(list.begin(), list.end(), current);
    if (at == list.end() || at + 1 == list.end()) {
        return list.front();
    }
    return *(at + 1);
}

State Load(const std::filesystem::path& directory, const RendererChoice& renderers) {
    State state;
    state.rom = ResolveLauncherPath(StringVar(kCVarLauncherRom, ""), directory);
    // The extension is changed on the resolved path, and the new name reaches the variable with
    // the next Store.
    state.save = MigrateSavePath(ResolveLauncherPath(StringVar(kCVarLauncherSave, DefaultSave(directory)), directory));
    for (int i = 0; i < 4; ++i) {
        TobikSlot& slot = state.tobik[static_cast<size_t>(i)];
        slot.enabled = CVarGetInteger(TobikKey(i, "Enabled").c_str(), 0) != 0;
        slot.rom = ResolveLauncherPath(StringVar(TobikKey(i, "Rom"), ""), directory);
        slot.save = ResolveLauncherPath(StringVar(TobikKey(i, "Save"), ""), directory);
    }
    state.autoPlay = CVarGet(kCVarLauncherAutoPlay) != 0;
    state.debug = CVarGet(kCVarLauncherDebug) != 0;
    // The engine's own default, so a first launcher run does not turn Smooth motion off behind the user's back.
    state.smooth = CVarGet(kCVarInterpolate) != 0;
    state.aspect = AspectSetting();
    state.renderer = CVarGet(kCVarLauncherRenderer, renderers.active);
    // A stored renderer may not be on offer in this run, for instance with settings brought from
    // another system; the active one then takes its place.
    const std::vector<int> offered = Renderers(renderers);
    if (std::find(offered.begin(), offered.end(), state.renderer) == offered.end()) {
        state.renderer = renderers.active;
    }
    return state;
}

void Store(const State& state, const std::filesystem::path& directory, Lumo::Config* config) {
    // Every choice was saved when it was made: the file is written again only when something differs from it.
    std::optional<Lumo::ConsoleVariable::SaveHold> hold;
    // The hold is declared outside the if so that it lasts until the function returns, past
    // CVarSave at the end.
    const std::shared_ptr<Lumo::ConsoleVariable> variables = CVarGetConsoleVariable();
    if (variables) {
        hold.emplace(*variables);
    }
    CVarSetString(kCVarLauncherRom, StoreLauncherPath(state.rom, directory).c_str());
    CVarSetString(kCVarLauncherSave, StoreLauncherPath(state.save, directory).c_str());
    for (int i = 0; i < 4; ++i) {
        const TobikSlot& slot = state.tobik[static_cast<size_t>(i)];
        CVarSetInteger(TobikKey(i, "Enabled").c_str(), slot.enabled ? 1 : 0);
        CVarSetString(TobikKey(i, "Rom").c_str(), StoreLauncherPath(slot.rom, directory).c_str());
        CVarSetString(TobikKey(i, "Save").c_str(), StoreLauncherPath(slot.save, directory).c_str());
    }
    CVarSet(kCVarLauncherAutoPlay, state.autoPlay ? 1 : 0);
    CVarSet(kCVarLauncherDebug, state.debug ? 1 : 0);
    CVarSet(kCVarInterpolate, state.smooth ? 1 : 0);
    CVarSet(kCVarAspect, state.aspect);
    // Takes no argument, so the aspect variable must already hold the new value when this runs.
    ApplyAspect();
    CVarSet(kCVarLauncherRenderer, state.renderer);
    // The window opens with the configured backend, so a change shows at the next start; saving the file only
    // then keeps every other click from rewriting it twice.
    if (config != nullptr && config->GetInt(Lumo::kConfigWindowBackendId.Name, -1) != state.renderer) {
        // Id and name are written together so that the configuration does not pair one backend's
        // id with another's name.
        config->Set(Lumo::kConfigWindowBackendId, state.renderer);
        config->Set(Lumo::kConfigWindowBackendName, std::string(RendererName(state.renderer, true)));
        config->Save();
    }
    CVarSave();
}

std::string HandOver(const State& state) {
    // What the user chose to play with, for a bug report.
    std::string choice = "Starting the game: ROM " + Lumo::EscapeForLog(state.rom) + ", console save " +
                         (state.save.empty() ? std::string("none") : Lumo::EscapeForLog(state.save));
    for (size_t i = 0; i < state.tobik.size(); ++i) {
        const TobikSlot& slot = state.tobik[i];
        if (slot.enabled && !slot.rom.empty()) {
            choice += "; player " + std::to_string(i + 1) + " cartridge " + Lumo::EscapeForLog(slot.rom) +
                      " with save " + Lumo::EscapeForLog(TobikSave(slot));
        }
    }
    SPDLOG_INFO("{}", choice);
    if (!state.save.empty()) {
        // With an error_code a failure does not throw: it is logged, and the save path is still
        // passed on.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(state.save).parent_path(), error);
        if (error) {
            // The save writer reports it when it first saves.
            SPDLOG_WARN("Cannot create the save folder of {}: {}", state.save, error.message());
        }
        Lumo::Env::Set(Os::sSramFile.Name(), state.save);
    }
    // Each slot either gets both variables or loses both, so a value set earlier or inherited from
    // the parent process cannot bring in a cartridge the user left out. An enabled slot without a
    // ROM counts as left out.
    for (size_t i = 0; i < state.tobik.size(); ++i) {
        const TobikSlot& slot = state.tobik[i];
        if (slot.enabled && !slot.rom.empty()) {
            Lumo::Env::Set(kTobikRomVars[i]->Name(), slot.rom);
            Lumo::Env::Set(kTobikSaveVars[i]->Name(), TobikSave(slot));
        } else {
            Lumo::Env::Unset(kTobikRomVars[i]->Name());
            Lumo::Env::Unset(kTobikSaveVars[i]->Name());
        }
    }
    return state.rom;
}

} // namespace Port::Launcher
