#pragma once

// The launcher's record of the user's choices, how it is read from and written to the console variables and the
// configuration file, and how it is handed to the game through the environment.

#include "port/entry/tool_options.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace Lumo {
class Config;
}

namespace Port {

// ---- Stored paths ----
// A stored path is relative to the application directory (with "/") when the file lies inside it, else absolute and
// lexically normalised, so the whole folder can be moved.
std::string ResolveLauncherPath(const std::string& path, const std::filesystem::path& directory);
std::string StoreLauncherPath(const std::string& path, const std::filesystem::path& directory);

} // namespace Port

namespace Port::Launcher {

struct TobikSlot {
    bool enabled = false;
    std::string rom;
    std::string save; // empty: derived from rom (TobikSave)
};

// Every path is absolute here; the stored forms live in the configuration.
struct State {
    std::string rom;
    std::string save;
    std::array<TobikSlot, 4> tobik;
    bool autoPlay = false;
    bool debug = false;
    bool smooth = false;
    int aspect = 0;
    int renderer = 0;
};

// ---- Derived paths ----
// A ".fla" or ".flash" save (exact case) becomes ".sra"; any other path is kept.
std::string MigrateSavePath(const std::string& path);

std::string Key(const std::string& name);
// Slot index 0-3 gives "gLauncher.Tobik1.<name>" ... "gLauncher.Tobik4.<name>".
std::string TobikKey(int slot, const std::string& name);
// "saves/tarvel.sra" in the application directory.
std::string DefaultSave(const std::filesystem::path& directory);
// The slot's save, else its ROM with ".sav", else empty.
std::string TobikSave(const TobikSlot& slot);
std::array<LauncherSlot, 4> PreflightSlots(const State& state);

// ---- Renderers ----
// The window's backends and the one it runs on; Vulkan is always offered.
struct RendererChoice {
    int active = 0;
    std::vector<int> available;
};
std::vector<int> Renderers(const RendererChoice& choice);
// The configuration's name ("DirectX 11") or the launcher's ("DX11"); "?" for an unknown id.
const char* RendererName(int id, bool config);
// The id after `current` in Renderers(), wrapping; the first when `current` is not offered.
int NextRenderer(const RendererChoice& choice, int current);

// ---- Load and store ----
State Load(const std::filesystem::path& directory, const RendererChoice& renderers);
// Writes every choice to its console variable and saves them; the configuration file is saved only when the
// renderer differs from Window.Backend.Id. `config` may be null.
void Store(const State& state, const std::filesystem::path& directory, Lumo::Config* config);

// ---- Hand-over ----
// Sets PORT_SRAM_FILE and each enabled slot's PORT_TOBIK_ROMn/SAVEn; a slot that is off or has no ROM has its
// variables removed, so a value inherited from the parent process never plugs in a cartridge the user took out.
// Returns the ROM to load.
std::string HandOver(const State& state);

} // namespace Port::Launcher
