#pragma once

// Whether the chosen ROM is the one image the program runs, with a reason short enough for the launcher's bar, and
// whether the setup lets the game start now.

#include "port/entry/tool_options.h"
#include "program/launcher/launcher_state.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace Port::Launcher {

// Empty for the supported image; else "No ROM loaded", "Cannot open the file", "Not a QZX ROM", "Not Pellaroo
// Tarvel (Japan)", "Byte-swapped (.qzw): use .qzb", "Little-endian (.qzx): use .qzb" or the identity check's
// verdict. The digest is computed once per file version (path, size, last write).
std::string CheckRom(const std::string& path);
// The identity check CheckRom asks after the header passes; tests count its calls. Null puts the real one back.
void SetRomIdentityCheckForTesting(std::function<std::string(const std::string&)> check);

// The text of a setup check, as the boxes and the Tools panel show it.
std::string CheckText(const LauncherCheck& check);

// Runs the setup check; true when it found nothing, or found notices only and the user chose "Play anyway" in the
// box that lists them. Errors are listed in an error box and give false.
bool ReadyToPlay(const State& state, const std::filesystem::path& directory);

} // namespace Port::Launcher
