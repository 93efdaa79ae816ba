// Zip and folder archives with their "version" and "manifest.json" entries. The first byte chooses: even, the rest
// is a zip image; odd, the rest is a folder written as name, zero, contents, zero, ... pairs.
#include "lumo/resource/File.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/resource/archive/Kz2Archive.h"

#include "fakes/FuzzInput.h"

#include "fakes/TemporaryFolder.h"
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

Fakes::TemporaryFolder& Scratch() {
    static Fakes::TemporaryFolder sScratch("quenlow-fuzz-archive");
    return sScratch;
}

// Entry names stay inside the folder: plain characters only, no parent steps, no absolute paths.
std::string SafeName(const std::string& name) {
    std::string safe;
    for (const char c : name.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '/' || c == '.';
        safe += plain ? c : '_';
    }
    while (!safe.empty() && (safe.front() == '/' || safe.front() == '.')) {
        safe.erase(safe.begin());
    }
    if (safe.find("..") != std::string::npos || safe.empty() || safe.back() == '/') {
        return "entry.bin";
    }
    return safe;
}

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
    // A folder archive is read from a folder: it is written in memory when the system has a memory file system.
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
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

    const std::filesystem::path root = Scratch().Path() / "folder";
    std::error_code error;
    std::filesystem::remove_all(root, error);
    std::filesystem::create_directories(root, error);
    const auto parts = Fakes::SplitAtZeros(data + 1, size - 1, 33);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::filesystem::path path = root / SafeName(parts[i]);
        // A name may run through a file an earlier entry made; such an entry cannot exist in a folder.
        std::filesystem::create_directories(path.parent_path(), error);
        if (std::filesystem::is_directory(path.parent_path(), error) && !std::filesystem::is_directory(path, error)) {
            Fakes::TemporaryFolder::Write(path, parts[i + 1]);
        }
    }
    Lumo::FolderArchive archive(root.string(), nullptr, nullptr);
    ReadEverything(archive);
    return 0;
}
