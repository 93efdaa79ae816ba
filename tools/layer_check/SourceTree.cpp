/*
 * Loads the C and C++ sources of a repository into memory, as the pairs of path and text that the
 * layer and code map checks work on.
 */
#include "SourceTree.h"

#include <fstream>
#include <sstream>

namespace LayerCheck {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<SourceFile> ReadTree(const std::filesystem::path& root) {
    std::vector<SourceFile> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // The depth is 0 for entries directly in root, so src/build/ is still read. Recursion
            // has to be switched off here, because continue alone would still let the walk enter
            // the folder.
            if (name.starts_with('.') || (it.depth() == 0 && (name == "build" || name.starts_with("build-")))) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file() && IsSource(name)) {
            files.push_back({std::filesystem::relative(it->path(), root).generic_string(), ReadFile(it->path())});
        }
    }
    return files;
}

} // namespace LayerCheck
