/*
 * Saves text by writing a temporary file, syncing it and renaming it over the target, and can set
 * a file aside under a numbered name. The order in Write matters: the data is synced before the
 * rename makes it visible, and the folder is synced only afterwards. A failure once the temporary
 * file is open removes it and leaves the target alone.
 */
#include "lumo/config/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Lumo::AtomicFile {
namespace {
constexpr int sMaxAsideNumber = 10000;

// write() may take only part of the text, so this goes on from where it stopped. An interrupted
// call is retried, and 0 bytes counts as failure because looping on it might never end.
bool WriteAll(int fd, std::string_view text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. Failing here does not undo the save, so errors are ignored.
void SyncParentDirectory(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

WriteResult Write(const std::string& path, const std::string& tempPath, std::string_view text) {
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return WriteResult::CannotCreate;
    }
    // There is no user-space buffer to flush: every byte goes straight to write().
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Closed even after a failed write, so the descriptor is not leaked; an error reported only
    // now also fails the save.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(tempPath.c_str());
        return WriteResult::WriteFailed;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return WriteResult::CannotReplace;
    }
    SyncParentDirectory(path);
    return WriteResult::Written;
}

std::optional<std::string> MoveAside(const std::string& path, const std::string& infix, std::string& error) {
    for (int n = 1; n <= sMaxAsideNumber; n++) {
        std::string candidate = path + infix + std::to_string(n);
        struct stat info {};
        // lstat does not follow links, so a dangling link also counts as a taken name.
        if (::lstat(candidate.c_str(), &info) == 0) {
            continue;
        }
        // Only ENOENT shows that the name is free; after another error the rename might overwrite
        // something.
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

} // namespace Lumo::AtomicFile
