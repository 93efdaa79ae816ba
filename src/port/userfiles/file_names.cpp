#include "port/userfiles/file_names.h"

namespace Port {

std::string WithExtension(const std::string& path, const std::string& extension) {
    // Both separators: a path written on Windows may come through a switch or a configuration file.
    const size_t separator = path.find_last_of("/\\");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart) {
        return path + extension;
    }
    return path.substr(0, dot) + extension;
}

} // namespace Port
