#pragma once

// Where the program keeps its files: choosing the directory from the ways the program can be installed and
// started, decided from plain inputs so that every case can be tested.

#include <filesystem>
#include <string>
#include <string_view>

namespace Lumo {

// Picks the application directory from explicit inputs; tests nothing on disk. The first that applies: the override
// (with "~" and "~/..." expanded against the user home), the sandbox files directory, the directory holding the
// AppImage, the executable directory (or, with the bundle flag, the directory holding an enclosing ".app").
// Throws std::runtime_error when none is known.
std::filesystem::path ResolveAppDirectory(const std::filesystem::path& executableDirectory,
                                          const std::string& overrideDirectory, const std::filesystem::path& userHome,
                                          const std::filesystem::path& appImageFile,
                                          const std::filesystem::path& sandboxFilesDirectory, bool isBundle);

enum class AppDirectoryKind {
    // The resolved directory is writable.
    Resolved,
    // The resolved directory is not writable (a system-wide install): the per-user directory is used.
    UserFallback,
    // Neither is usable: the resolved directory is kept and saving will fail with its own messages.
    UnwritableNoFallback,
};

struct AppDirectoryChoice {
    std::filesystem::path Path;
    AppDirectoryKind Kind = AppDirectoryKind::Resolved;
    // Why the resolved directory was not used: "does not exist", "is not a folder" or "is not writable".
    std::string Why;
};

// Where logs, configuration and saves go: the resolved directory when it is a writable directory, otherwise
// $XDG_DATA_HOME/quenlow (an absolute XDG_DATA_HOME only), else <user home>/.local/share/quenlow, created when
// missing unless `make` is false (a look-up that only tells where the files would go).
AppDirectoryChoice ChooseWritableAppDirectory(const std::filesystem::path& resolvedDirectory,
                                              const std::string& xdgDataHome, const std::filesystem::path& userHome,
                                              bool make = true);

// A companion program's own folder (a demo's), so that it never takes or leaves the program's files: `name` below
// the folder that ChooseWritableAppDirectory picks for the program, created when missing. Kind UnwritableNoFallback,
// with Why, when that folder cannot be made or written; otherwise the program's kind and reason.
AppDirectoryChoice ChooseCompanionAppDirectory(const std::filesystem::path& resolvedDirectory, const std::string& name,
                                               const std::string& xdgDataHome, const std::filesystem::path& userHome);

// The text before the last "/", or the whole text when it has none.
std::string StripLastPathElement(std::string_view path);

namespace AppDirectory {
// Lets the next choice of the application directory be logged again.
void Reset();
} // namespace AppDirectory

} // namespace Lumo
