#include "lumo/utils/FileHelper.h"

#include "lumo/log/GuardedLog.h"
#include "lumo/utils/Directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

namespace Lumo {
namespace {
bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable.
void SyncDirectory(const std::filesystem::path& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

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
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to write file {}: {}", path, std::strerror(errno));
        return false;
    }
    bool ok = WriteFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        LUMO_LOG(SPDLOG_ERROR, "Failed to write file {}: {}", path, std::strerror(savedErrno));
        return false;
    }
    SyncDirectory(parent);
    return true;
}
} // namespace Lumo
