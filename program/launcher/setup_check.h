#pragma once

// The setup check: whether the configuration file and every save the game will write can be written, and whether
// the files chosen for the console save and the enabled cartridge slots are usable. Errors block the start; warnings
// the user may accept. It changes no existing file; it creates missing folders and one probe file in each, removed
// at once.

#include "port/entry/tool_options.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Port {

LauncherCheck CheckLauncherFiles(const std::filesystem::path& directory, const std::string& save,
                                 const std::array<LauncherSlot, 4>& slots);

} // namespace Port

namespace Port::Launcher {

// The whole file when it holds at most `limit` bytes; false when it cannot be opened or read, or is larger.
bool ReadWithin(const std::filesystem::path& path, std::vector<uint8_t>& data, size_t limit);
// True when `target` could be created or replaced by a protected write; else false with a sentence in `error`.
// A folder named in `probed` was proved writable already and gets no second probe file; one that passes is added.
bool Writable(const std::filesystem::path& target, std::string& error,
              std::set<std::filesystem::path>* probed = nullptr);

} // namespace Port::Launcher
