/*
 * Decides which folder holds the program's files, in two stages. ResolveAppDirectory turns plain
 * inputs into one candidate path without asking whether it exists; ChooseWritableAppDirectory then
 * tests that candidate on disk and falls back to a per-user folder. ChooseCompanionAppDirectory
 * starts from the folder chosen that way and works one level below it. A folder that cannot be
 * used comes back as a kind and a reason, not as an exception.
 */
#include "lumo/core/AppDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace Lumo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserDataFolderName = "quenlow";

fs::path AbsoluteNormal(const fs::path& path) {
    return fs::absolute(path).lexically_normal();
}

// Only a bare "~" or a leading "~/" is expanded; "~other/x", or any text when the home is empty,
// comes back as it is. With home /home/a, "~/x" becomes /home/a/x: both characters are cut because
// joining "/x" would replace the home.
fs::path ExpandTilde(const std::string& text, const fs::path& userHome) {
    if (!userHome.empty()) {
        if (text == "~") {
            return userHome;
        }
        if (text.size() >= 2 && text[0] == '~' && text[1] == '/') {
            return userHome / text.substr(2);
        }
    }
    return fs::path(text);
}

std::string Lowered(std::string text) {
    // std::tolower is undefined for most negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsWritableDirectory(const fs::path& path) {
    std::error_code error;
    // Making a file in a folder takes both write and search permission.
    return fs::is_directory(path, error) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Why a directory that IsWritableDirectory refused cannot be used.
std::string Unusable(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A status that cannot be read for another reason ends up as "is not writable".
    return status.type() == fs::file_type::not_found ? "does not exist"
           : !error && !fs::is_directory(status)     ? "is not a folder"
                                                     : "is not writable";
}

} // namespace

fs::path ResolveAppDirectory(const fs::path& executableDirectory, const std::string& overrideDirectory,
                             const fs::path& userHome, const fs::path& appImageFile,
                             const fs::path& sandboxFilesDirectory, bool isBundle) {
    if (!overrideDirectory.empty()) {
        return AbsoluteNormal(ExpandTilde(overrideDirectory, userHome));
    }
    if (!sandboxFilesDirectory.empty()) {
        return AbsoluteNormal(sandboxFilesDirectory);
    }
    if (!appImageFile.empty()) {
        // Made absolute first, as a bare file name has no parent path of its own.
        return AbsoluteNormal(appImageFile).parent_path();
    }
    if (executableDirectory.empty()) {
        throw std::runtime_error("Cannot locate the launcher folder; set LUMO_HOME.");
    }
    const fs::path directory = AbsoluteNormal(executableDirectory);
    if (isBundle) {
        fs::path current = directory;
        // /Apps/X.app/Contents/MacOS climbs to X.app and gives /Apps; the innermost ".app" wins.
        // The root is its own parent, which ends the climb when none is found.
        while (!current.empty()) {
            if (Lowered(current.extension().string()) == ".app") {
                return current.parent_path();
            }
            fs::path parent = current.parent_path();
            if (parent == current) {
                break;
            }
            current = std::move(parent);
        }
    }
    return directory;
}

AppDirectoryChoice ChooseWritableAppDirectory(const fs::path& resolvedDirectory, const std::string& xdgDataHome,
                                              const fs::path& userHome, bool make) {
    if (IsWritableDirectory(resolvedDirectory)) {
        return {resolvedDirectory, AppDirectoryKind::Resolved};
    }
    const std::string why = Unusable(resolvedDirectory);
    fs::path userDirectory;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (!xdgDataHome.empty() && fs::path(xdgDataHome).is_absolute()) {
        userDirectory = fs::path(xdgDataHome) / kUserDataFolderName;
    } else if (!userHome.empty()) {
        userDirectory = userHome / ".local" / "share" / kUserDataFolderName;
    } else {
        return {resolvedDirectory, AppDirectoryKind::UnwritableNoFallback, why};
    }
    userDirectory = userDirectory.lexically_normal();
    std::error_code error;
    if (make) {
        // The error is not read here: the writability test below decides, and it also covers a
        // folder that already existed.
        fs::create_directories(userDirectory, error);
    }
    // Not made: taken for the folder it would be unless something unusable is there already.
    if (!IsWritableDirectory(userDirectory) && (make || fs::exists(fs::symlink_status(userDirectory, error)))) {
        return {resolvedDirectory, AppDirectoryKind::UnwritableNoFallback, why};
    }
    return {userDirectory, AppDirectoryKind::UserFallback, why};
}

AppDirectoryChoice ChooseCompanionAppDirectory(const fs::path& resolvedDirectory, const std::string& name,
                                               const std::string& xdgDataHome, const fs::path& userHome) {
    const AppDirectoryChoice program = ChooseWritableAppDirectory(resolvedDirectory, xdgDataHome, userHome);
    const fs::path own = (program.Path / name).lexically_normal();
    std::error_code error;
    // Makes one level only; if the program's folder is itself missing this fails, and the test
    // below reports it.
    fs::create_directory(own, error);
    if (!IsWritableDirectory(own)) {
        return {own, AppDirectoryKind::UnwritableNoFallback, Unusable(own)};
    }
    return {own, program.Kind, program.Why};
}

// "/a/b" gives "/a", "/a/b/" gives "/a/b" and "/a" gives an empty string.
std::string StripLastPathElement(std::string_view path) {
    const auto separator = path.rfind('/');
    if (separator == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(0, separator));
}

} // namespace Lumo
