#pragma once

#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"

#include "fakes/TemporaryFolder.h"
#include "fakes/ZipWriter.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// The five bytes of an archive's "version" entry: little-endian byte order, then the game version.
inline std::string VersionEntry(uint32_t version) {
    std::string bytes(5, '\0');
    for (int i = 0; i < 4; i++) {
        bytes[1 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
    }
    return bytes;
}

inline std::string Text(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A resource manager on a pool of `workers` threads over archives that the test writes into its own temporary folder.
class ResourceSetup {
public:
    explicit ResourceSetup(size_t workers)
        : Pool(std::make_shared<Lumo::ThreadPool>(workers)),
          Manager(std::make_shared<Lumo::ResourceManager>(Pool, nullptr)) {}

    ~ResourceSetup() {
        // Tasks still queued (dirty-marking, unloads) finish before the manager and the files go.
        Pool->Unpause();
        Pool->Get()->wait();
    }

    ResourceSetup(const ResourceSetup&) = delete;
    ResourceSetup& operator=(const ResourceSetup&) = delete;

    std::string Zip(const std::string& name, const std::vector<ZipEntry>& entries) {
        const std::string path = Temp.File(name);
        ZipWriter::WriteFile(path, entries);
        return path;
    }

    std::string Folder(const std::string& name, const std::vector<ZipEntry>& entries) {
        const std::filesystem::path root = Temp.File(name);
        std::filesystem::create_directories(root);
        for (const auto& entry : entries) {
            const auto path = root / entry.Name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(entry.Data.data(), static_cast<std::streamsize>(entry.Data.size()));
        }
        return root.string();
    }

    void Init(const std::vector<std::string>& archivePaths, const std::vector<uint32_t>& validHashes = {}) {
        Manager->Init(nlohmann::json{{"archivePaths", archivePaths}, {"validHashes", validHashes}});
    }

    TemporaryFolder Temp{"quenlow-resource"};
    std::shared_ptr<Lumo::ThreadPool> Pool;
    std::shared_ptr<Lumo::ResourceManager> Manager;
};

} // namespace Fakes
