/*
 * Keeps compiled shader blobs as checked files in a directory per backend. Open or OpenAt must
 * succeed first: they set mDir, the only state, and an empty mDir turns Load, Store and Prune into
 * no-ops. An entry is a 24-byte header (magic, key, checksum of the payload) followed by the
 * payload. Load refreshes the file time of each hit, and Prune uses those times to decide what to
 * drop.
 */
#include "rastra/backends/common/ShaderDiskCache.h"

#include "rastra/backends/BackendEnv.h"

#include "lumo/core/Context.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/Fnv.h"
#include "lumo/utils/RegularFile.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace Rastra {

namespace fs = std::filesystem;

namespace {

// Temporary files older than this belong to no running store.
constexpr std::chrono::hours kStaleTempAge{1};

// Matches what PathFor produces: 16 lowercase hex digits and ".bin", 20 characters in all. Prune
// deletes by this test, so the two must change together.
bool IsEntryName(const std::string& name) {
    if (name.size() != 20 || name.compare(16, 4, ".bin") != 0) {
        return false;
    }
    return std::all_of(name.begin(), name.begin() + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An entry name, at least one further character, then ".tmp": 20 + 1 + 4 is the shortest match,
// hence more than 24.
bool IsTempName(const std::string& name) {
    return name.size() > 24 && IsEntryName(name.substr(0, 20)) && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

} // namespace

// The length before each part keeps the boundaries in the hash, so "ab", "c" and "a", "bc" feed it
// different bytes. Stored checksums use this too, so changing it makes existing entries fail to
// load.
uint64_t ShaderDiskCache::Hash(std::initializer_list<std::string_view> parts) {
    uint64_t h = Lumo::Fnv::kBasis64;
    for (std::string_view part : parts) {
        uint8_t length[8];
        Lumo::StoreLe64(length, part.size());
        h = Lumo::Fnv::Hash64(length, sizeof(length), h);
        h = Lumo::Fnv::Hash64(part.data(), part.size(), h);
    }
    return h;
}

bool ShaderDiskCache::TraceCache() {
    return BackendEnv::TraceShaderCache();
}

void ShaderDiskCache::Open(const char* backend) {
    mDir.clear();
    if (BackendEnv::NoShaderDiskCache()) {
        return;
    }
    OpenAt(fs::path(Lumo::Context::GetPathRelativeToAppDirectory("shadercache", "")), backend);
}

// mDir is cleared first and set only once the directory is known to exist, so any early return
// leaves the cache closed. It has to be set before Prune, which does nothing without it.
void ShaderDiskCache::OpenAt(const fs::path& root, const char* backend) {
    mDir.clear();
    if (BackendEnv::NoShaderDiskCache()) {
        return;
    }
    const fs::path dir = root / backend;
    std::error_code error;
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir, error)) {
        return;
    }
    mDir = dir;
    Prune(Limits{}, fs::file_time_type::clock::now());
}

fs::path ShaderDiskCache::PathFor(uint64_t key) const {
    return mDir / fmt::format("{:016x}.bin", key);
}

std::string ShaderDiskCache::BackendName() const {
    return mDir.filename().string();
}

// Empty means a miss, whatever the cause, which works because Store never writes an empty payload.
// The read is capped at the largest entry Store can produce.
std::vector<char> ShaderDiskCache::Load(uint64_t key) const {
    if (mDir.empty()) {
        return {};
    }
    const fs::path path = PathFor(key);
    std::vector<char> payload;
    if (Lumo::RegularFile::ReadInto(path.string(), payload, kHeaderSize + kMaxBlobSize) !=
            Lumo::RegularFile::Problem::None ||
        payload.size() < kHeaderSize + 1) {
        return {};
    }
    const char* header = payload.data();
    // The key is compared as well as the magic, so an entry file renamed to another key is
    // rejected.
    if (std::memcmp(header, kMagic, sizeof(kMagic)) != 0 || Lumo::LoadLe64(header + 8) != key) {
        return {};
    }
    // Taken out before the erase below, which shifts the payload over the header bytes.
    const uint64_t checksum = Lumo::LoadLe64(header + 16);
    payload.erase(payload.begin(), payload.begin() + kHeaderSize);
    if (checksum != Hash({std::string_view(payload.data(), payload.size())})) {
        return {};
    }
    // The modification time doubles as the time of last use, which pruning goes by.
    std::error_code error;
    fs::last_write_time(path, fs::file_time_type::clock::now(), error);
    if (TraceCache()) {
        std::fprintf(stderr, "[shader-cache] %s hit %016llx\n", BackendName().c_str(),
                     static_cast<unsigned long long>(key));
    }
    return payload;
}

// Empty and oversized blobs are skipped, as Load would reject them anyway. Header and payload are
// joined in one buffer so that the entry is written as a whole.
void ShaderDiskCache::Store(uint64_t key, const void* data, size_t size) const {
    if (mDir.empty() || size == 0 || size > kMaxBlobSize) {
        return;
    }
    const fs::path target = PathFor(key);
    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof(kMagic));
    Lumo::StoreLe64(header + 8, key);
    Lumo::StoreLe64(header + 16, Hash({std::string_view(static_cast<const char*>(data), size)}));

    std::string entry(header, sizeof(header));
    entry.append(static_cast<const char*>(data), size);
    Lumo::AtomicFile::Outcome outcome = Lumo::AtomicFile::WriteOwn(target.string(), entry);
    if (outcome.Result == Lumo::AtomicFile::WriteResult::NotRegular) {
        // A FIFO or a link named as an entry is no entry of this folder, which is the program's own: it goes (a link
        // alone, never the file it names), and the entry takes its place.
        std::error_code error;
        if (fs::remove(target, error)) {
            outcome = Lumo::AtomicFile::WriteOwn(target.string(), entry);
        }
    }
    if (!outcome.Written()) {
        return;
    }
    if (TraceCache()) {
        std::fprintf(stderr, "[shader-cache] %s stored %016llx (%zu bytes)\n", BackendName().c_str(),
                     static_cast<unsigned long long>(key), size);
    }
}

// One pass drops expired files and collects the rest, then the least recently used go until the
// total fits. The caller passes the current time, and all ages are measured against it.
size_t ShaderDiskCache::Prune(const Limits& limits, fs::file_time_type now) const {
    if (mDir.empty()) {
        return 0;
    }
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        uint64_t size;
    };
    std::vector<Entry> entries;
    size_t removed = 0;
    std::error_code error;
    auto remove = [&](const fs::path& path) {
        std::error_code removeError;
        if (fs::remove(path, removeError)) {
            removed++;
        }
    };
    // Two error codes are kept apart: a file that cannot be examined is skipped through statError,
    // while a failure of the walk itself ends the loop.
    for (fs::directory_iterator it(mDir, error), end; !error && it != end; it.increment(error)) {
        std::error_code statError;
        if (!it->is_regular_file(statError)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        const auto used = it->last_write_time(statError);
        if (statError) {
            continue;
        }
        if (IsTempName(name)) {
            // A younger temporary file may belong to a store still in progress, perhaps in another
            // process, so it stays.
            if (now - used > kStaleTempAge) {
                remove(it->path());
            }
            continue;
        }
        if (!IsEntryName(name)) {
            continue; // not ours: left alone
        }
        if (now - used > limits.maxAge) {
            remove(it->path());
            continue;
        }
        const uint64_t size = it->file_size(statError);
        entries.push_back({it->path(), used, statError ? 0 : size});
    }
    uint64_t total = 0;
    for (const auto& entry : entries) {
        total += entry.size;
    }
    if (total <= limits.maxBytes) {
        return removed;
    }
    // Oldest use first. With three entries of 100 MiB and a limit of 256 MiB, the total of 300
    // drops to 200 after the first removal and the loop stops.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const auto& entry : entries) {
        if (total <= limits.maxBytes) {
            break;
        }
        remove(entry.path);
        total -= entry.size;
    }
    return removed;
}

} // namespace Rastra
