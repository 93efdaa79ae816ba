#include "lumo/utils/FileHelper.h"

#include "lumo/log/GuardedLog.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/Directory.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

namespace Lumo {

std::vector<char> FileHelper::ReadAllBytes(const std::string& path) {
    std::vector<char> bytes;
    if (!TryReadAllBytes(path, bytes, static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))) {
        return {};
    }
    return bytes;
}

bool FileHelper::TryReadAllBytes(const std::string& path, std::vector<char>& bytes, uint64_t maxSize) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return false;
    }
    if (static_cast<uint64_t>(size) > maxSize) {
        LUMO_LOG(SPDLOG_WARN, "File {} holds {} bytes, more than the {} bytes allowed", path, size, maxSize);
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        LUMO_LOG(SPDLOG_WARN, "Not enough memory to read file {}", path);
        return false;
    }
    file.seekg(0, std::ios::beg);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank while being read gives a short read: not its content.
    if (file.gcount() != static_cast<std::streamsize>(bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

bool FileHelper::WriteAllBytes(const std::string& path, const std::vector<char>& bytes) {
    static std::atomic<uint64_t> sTemporaryCounter{0};
    const std::filesystem::path target(path);
    const std::filesystem::path parent = target.parent_path();
    std::error_code error;
    if (!parent.empty() && !std::filesystem::exists(parent, error)) {
        Directory::CreateDirectory(parent.string());
    }

    const std::string temporary =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(sTemporaryCounter.fetch_add(1));
    const AtomicFile::Outcome outcome =
        AtomicFile::Write(path, temporary, std::string_view(bytes.data(), bytes.size()), AtomicFile::Create::Exclusive);
    if (!outcome.Written()) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to write file {}: {}", path, std::strerror(outcome.Error));
        return false;
    }
    return true;
}
} // namespace Lumo
