/*
 * Lists the files below a folder and creates folders. The listing walks the tree recursively,
 * drops directories, and checks each remaining symbolic link against the canonical root, so links
 * leading out of the tree are left out with a warning. Creating a folder only logs a failure,
 * while the listing lets filesystem errors reach the caller.
 */
#include "lumo/utils/Directory.h"

#include "lumo/utils/GuardedLog.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// True when the link's target lies inside root (canonical); a target that cannot be resolved counts as outside.
bool LinkStaysInside(const fs::path& root, const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::weakly_canonical(link, error);
    if (error) {
        return false;
    }
    // Compares whole path components: with root /a/b, the target /a/b/c uses up the root and is
    // inside, while /a/bc differs at the second name, though a string prefix test would accept it.
    const auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return mismatch.first == root.end() || (std::next(mismatch.first) == root.end() && mismatch.first->empty());
}
} // namespace

std::vector<std::string> Directory::ListFiles(const std::string& dir) {
    std::vector<std::string> files;
    if (!fs::exists(dir)) {
        return files;
    }
    // Link targets are compared in resolved form, so the root must be resolved too.
    const fs::path root = fs::canonical(dir);
    // Links to directories are not entered; errors of the walk leave as std::filesystem::filesystem_error.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        fs::file_type type = entry.symlink_status().type();
        const bool isLink = type == fs::file_type::symlink;
        if (isLink || type == fs::file_type::none || type == fs::file_type::unknown) {
            // Follows the link, so one to a directory is skipped below like a real directory.
            type = entry.status().type();
        }
        if (type == fs::file_type::directory) {
            continue;
        }
        if (isLink && !LinkStaysInside(root, entry.path())) {
            LUMO_LOG(SPDLOG_WARN, "Leaving out {}: it links outside {}", entry.path().generic_string(), dir);
            continue;
        }
        files.push_back(entry.path().generic_string());
    }
    return files;
}

void Directory::CreateDirectory(const std::string& path) {
    try {
        fs::create_directories(path);
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to create directory {}: {}", path, e.what());
    }
}
