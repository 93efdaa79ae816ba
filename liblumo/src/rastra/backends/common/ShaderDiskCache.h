#pragma once

// Compiled shaders kept between runs, so that a start does not compile every shader again.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace Rastra {

// Compiled shader artefacts kept on disk between runs, one file per 64-bit key in one directory per backend.
// Entries are checked on load (magic, key, size, checksum) and written through a synced temporary file and a rename, so
// a damaged or foreign file only ever costs a compile. Load and Store may run on several threads at once; Open and
// Prune run before the cache is shared.
class ShaderDiskCache {
public:
    static constexpr char kMagic[8] = {'T', 'V', 'L', 'S', 'H', 'D', 'R', '1'};
    static constexpr size_t kHeaderSize = 24;
    static constexpr size_t kMaxBlobSize = size_t{32} << 20;

    // What the cache may hold: entries unused for longer than maxAge go, then the least recently used ones until
    // the rest fit in maxBytes.
    struct Limits {
        uint64_t maxBytes = uint64_t{256} << 20;
        std::chrono::hours maxAge{24 * 60};
    };

    // 64-bit FNV-1a over the parts, each preceded by its length as 8 little-endian bytes.
    static uint64_t Hash(std::initializer_list<std::string_view> parts);

    // Opens the "shadercache/<backend>" directory in the application directory (closed again on failure), then prunes
    // it with the default limits.
    void Open(const char* backend);
    // The same below another root folder.
    void OpenAt(const std::filesystem::path& root, const char* backend);
    bool IsOpen() const { return !mDir.empty(); }

    std::filesystem::path PathFor(uint64_t key) const;
    // The payload of a valid entry, else empty. A hit marks the entry as recently used.
    std::vector<char> Load(uint64_t key) const;
    // Writes an entry; silent on failure, and leaves no temporary file behind.
    void Store(uint64_t key, const void* data, size_t size) const;

    // Removes expired and surplus entries and temporary files that a crashed run left; returns the number removed.
    size_t Prune(const Limits& limits, std::filesystem::file_time_type now) const;

    static bool TraceCache();

private:
    std::string BackendName() const;

    std::filesystem::path mDir;
};

} // namespace Rastra
