#include "lumo/utils/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Lumo::AtomicFile {
namespace {
constexpr int sMaxAsideNumber = 10000;

std::atomic<int (*)(int)> sSync{nullptr};

int Sync(int fd) {
    const auto sync = sSync.load(std::memory_order_acquire);
    return sync != nullptr ? sync(fd) : ::fsync(fd);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

Outcome Failed(WriteResult result, int error) {
    Outcome outcome;
    outcome.Result = result;
    outcome.Error = error;
    outcome.FolderSynced = false;
    return outcome;
}

// The errno of a failed sync of the folder holding `path`, or 0.
int SyncParentFolder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = Sync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
} // namespace

Outcome WriteSynced(const std::string& tempPath, std::string_view bytes, Create create) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create == Create::Exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(tempPath.c_str(), flags, 0666);
    if (fd < 0) {
        return Failed(WriteResult::CannotCreate, errno);
    }
    // There is no user-space buffer to flush: every byte goes straight to write().
    int error = WriteAll(fd, bytes) && Sync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return Failed(WriteResult::WriteFailed, error);
    }
    return Outcome{};
}

Outcome Replace(const std::string& tempPath, const std::string& path) {
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return Failed(WriteResult::CannotReplace, error);
    }
    // Failing here does not undo the replacement; the caller learns that it may not be durable yet.
    Outcome outcome;
    outcome.Error = SyncParentFolder(path);
    outcome.FolderSynced = outcome.Error == 0;
    return outcome;
}

std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<uint64_t> sTemporaryCounter{0};
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(sTemporaryCounter.fetch_add(1)) + ".tmp";
}

Outcome Write(const std::string& path, std::string_view bytes) {
    std::string tempPath = TemporaryPathFor(path);
    Outcome outcome = WriteSynced(tempPath, bytes, Create::Exclusive);
    if (outcome.Written()) {
        outcome = Replace(tempPath, path);
    }
    outcome.TemporaryPath = std::move(tempPath);
    return outcome;
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".";
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
            continue;
        }
        // <pid>.<counter>.tmp
        const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const size_t dot = rest.find('.');
        if (dot == std::string::npos || dot == 0 || rest.find_first_not_of("0123456789.") != std::string::npos) {
            continue;
        }
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

std::optional<std::string> MoveAside(const std::string& path, const std::string& infix, std::string& error) {
    for (int n = 1; n <= sMaxAsideNumber; n++) {
        std::string candidate = path + infix + std::to_string(n);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) == 0) {
            continue;
        }
        if (errno != ENOENT) {
            error = std::generic_category().message(errno);
            return std::nullopt;
        }
        if (::rename(path.c_str(), candidate.c_str()) != 0) {
            error = std::generic_category().message(errno);
            return std::nullopt;
        }
        return candidate;
    }
    error = "no free name up to " + path + infix + std::to_string(sMaxAsideNumber);
    return std::nullopt;
}

void SetSyncForTesting(int (*sync)(int fd)) {
    sSync.store(sync, std::memory_order_release);
}

} // namespace Lumo::AtomicFile
