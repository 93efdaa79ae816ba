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

std::vector<SourceFile> ReadSources(const std::filesystem::path& root, const std::vector<std::string>& folders) {
    std::vector<SourceFile> files;
    for (const std::string& folder : folders) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root / folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::filesystem::path& path = it->path();
            if (!it->is_regular_file() || !IsSource(path.filename().string())) {
                continue;
            }
            files.push_back({std::filesystem::relative(path, root).generic_string(), ReadFile(path)});
        }
    }
    return files;
}

} // namespace LayerCheck
