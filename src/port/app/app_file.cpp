#include "port/app/app_file.h"

#include "liblumo/bridge/resourcebridge.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"

#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <utility>

namespace Port {

bool ReadAppFile(const std::string& relPath, std::string& out, std::string* where, uint64_t maxBytes) {
    const std::string inAppDirectory = Lumo::Context::GetPathRelativeToAppDirectory(relPath, "");
    std::string found = Lumo::Context::LocateFileAcrossAppDirs(relPath, "");
    // The locator's last resort is the current directory, which would let whatever folder the program was started
    // from replace its data files.
    if (found == "./" + relPath) {
        found = inAppDirectory;
    }
    // Judged before it is opened, and never read past the caller's limit: a FIFO or a device put in the folder must
    // not hold up the game, nor a huge file take its memory. The archive's copy serves instead.
    Lumo::RegularFile::Contents contents = Lumo::RegularFile::Read(found, maxBytes);
    if (contents.Ok()) {
        out = std::move(contents.Bytes);
        if (where != nullptr) {
            *where = found;
        }
        return true;
    }
    if (contents.Result != Lumo::RegularFile::Problem::Missing) {
        SPDLOG_WARN("Not reading {}: it {}", found, contents.Reason());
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
