#include "port/app/app_file.h"

#include "liblumo/bridge/resourcebridge.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace Port {
namespace {

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) {
        return false;
    }
    out = bytes.str();
    return true;
}

} // namespace

bool ReadAppFile(const std::string& relPath, std::string& out, std::string* where) {
    const std::string inAppDirectory = Lumo::Context::GetPathRelativeToAppDirectory(relPath, "");
    std::string found = Lumo::Context::LocateFileAcrossAppDirs(relPath, "");
    // The locator's last resort is the current directory, which would let whatever folder the program was started
    // from replace its data files.
    if (found == "./" + relPath) {
        found = inAppDirectory;
    }
    std::string bytes;
    if (ReadWhole(found, bytes)) {
        out = std::move(bytes);
        if (where != nullptr) {
            *where = found;
        }
        return true;
    }
    if (const auto manager = ResourceGetResourceManager()) {
        if (const auto archives = manager->GetArchiveManager()) {
            const auto file = archives->LoadFile(relPath);
            if (file != nullptr && file->Buffer != nullptr) {
                out.assign(file->Buffer->begin() + static_cast<std::ptrdiff_t>(file->BufferOffset),
                           file->Buffer->end());
                if (where != nullptr) {
                    *where = relPath + " (built in)";
                }
                return true;
            }
        }
    }
    if (where != nullptr) {
        *where = found;
    }
    return false;
}

} // namespace Port
