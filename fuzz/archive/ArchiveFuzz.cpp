// Zip and folder archives with their "version" and "manifest.json" entries. The first byte chooses: even, the rest
// is a zip image; odd, the rest is a folder written as name, zero, contents, zero, ... pairs, held in memory as the
// folder archive can hold it (same name checks as on disk), so that no input costs a disk write.
#include "lumo/resource/File.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/resource/archive/Kz2Archive.h"

#include "fakes/FuzzInput.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

void ReadEverything(Lumo::Archive& archive) {
    try {
        archive.Load();
    } catch (const std::out_of_range&) {
        // A "version" entry shorter than its five bytes is refused this way.
        return;
    }
    archive.GetManifest();
    archive.GetGameVersion();
    const auto index = archive.ListFiles();
    if (index == nullptr) {
        return;
    }
    int read = 0;
    for (const auto& [hash, path] : *index) {
        if (++read > 32) {
            break;
        }
        archive.LoadFile(path);
        archive.LoadFile(hash);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is logged; at thousands of inputs a second the log would cost more than the parsing.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        Lumo::Kz2Archive archive("fuzz.zip", data + 1, size - 1, nullptr, nullptr);
        ReadEverything(archive);
        return 0;
    }

    Lumo::FolderArchive::FileSet files;
    const auto parts = Fakes::SplitAtZeros(data + 1, size - 1, 33);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        files[parts[i]].assign(parts[i + 1].begin(), parts[i + 1].end());
    }
    Lumo::FolderArchive archive("fuzz-folder", std::move(files), nullptr, nullptr);
    ReadEverything(archive);
    return 0;
}
