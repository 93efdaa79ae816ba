#include "lumo/utils/AtomicFile.h"

#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace Lumo::AtomicFile {
namespace {
constexpr int sMaxAsideNumber = 10000;
// As many links as the system itself follows before it gives up.
constexpr int sMaxLinks = 40;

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

Outcome TooLarge(uint64_t size, uint64_t maxBytes) {
    Outcome outcome = Failed(WriteResult::WriteFailed, EFBIG);
    outcome.Why = "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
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

int OpenTemporary(const std::string& tempPath, Create create, const std::string& replacing) {
    struct stat old {};
    const bool keepMode = !replacing.empty() && ::stat(replacing.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = keepMode ? old.st_mode & 0777 : 0666;
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (create == Create::Exclusive ? O_EXCL : O_TRUNC | O_NOFOLLOW);
    // Made with no more permissions than the file it replaces, then given exactly those, past the umask: through the
    // descriptor, since a link renamed over the temporary's name would hand a chmod by name to the file it names.
    const int fd = ::open(tempPath.c_str(), flags, mode);
    if (fd >= 0 && keepMode && ::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(tempPath.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

Outcome WriteSynced(const std::string& tempPath, std::string_view bytes, Create create, const std::string& replacing) {
    const int fd = OpenTemporary(tempPath, create, replacing);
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

namespace {
// The end of a rename that gave the temporary file its name (`result` 0) or failed (errno set): a failed one
// removes the temporary file; a done one syncs the folder, and a failure there does not undo it: the caller learns
// that it may not be durable yet.
Outcome Renamed(int result, const std::string& tempPath, const std::string& path) {
    if (result != 0) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        return Failed(WriteResult::CannotReplace, error);
    }
    Outcome outcome;
    outcome.Error = SyncParentFolder(path);
    outcome.FolderSynced = outcome.Error == 0;
    return outcome;
}
} // namespace

Outcome Replace(const std::string& tempPath, const std::string& path) {
    return Renamed(::rename(tempPath.c_str(), path.c_str()), tempPath, path);
}

Outcome Commit(int fd, const std::string& tempPath, const std::string& path) {
    int error = Sync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return Failed(WriteResult::WriteFailed, error);
    }
    return Replace(tempPath, path);
}

Outcome Place(const std::string& tempPath, const std::string& path) {
    int result = ::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    // A file system without the no-replace rename answers EINVAL, a kernel without it ENOSYS, a sandbox that
    // refuses the call EPERM: a link, which never replaces anything either (nor follows a link at its name), does it.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
        result = ::link(tempPath.c_str(), path.c_str());
        if (result == 0) {
            ::unlink(tempPath.c_str());
        }
    }
    return Renamed(result, tempPath, path);
}

Outcome WriteNew(const std::string& path, std::string_view bytes) {
    // Nothing is written for a name that is taken; Place refuses one taken meanwhile.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return Failed(WriteResult::CannotReplace, EEXIST);
    }
    if (errno != ENOENT) {
        return Failed(WriteResult::CannotCreate, errno);
    }
    const std::filesystem::path file(path);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    Temporaries::SweepShort(folder);
    std::string tempPath = Temporaries::ShortIn(folder);
    Outcome outcome = WriteSynced(tempPath, bytes);
    if (outcome.Written()) {
        outcome = Place(tempPath, path);
    }
    outcome.TemporaryPath = std::move(tempPath);
    return outcome;
}

std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<uint64_t> sTemporaryCounter{0};
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(sTemporaryCounter.fetch_add(1)) + ".tmp";
}

std::optional<std::string> ResolveTarget(const std::string& path, std::string& why) {
    std::filesystem::path current(path);
    bool throughLink = false;
    for (int links = 0; links <= sMaxLinks; links++) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return current.string(); // nothing there yet: the write makes the file
            }
            why = std::string("cannot be examined (") + std::strerror(errno) + ")";
            return std::nullopt;
        }
        if (S_ISLNK(info.st_mode)) {
            std::error_code error;
            const std::filesystem::path target = std::filesystem::read_symlink(current, error);
            if (error) {
                why = "is a link that cannot be read (" + error.message() + ")";
                return std::nullopt;
            }
            current = target.is_absolute() ? target : current.parent_path() / target;
            throughLink = true;
            continue;
        }
        // A folder cannot be renamed over by a file: the replace step refuses it and leaves it as it is.
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            return current.string();
        }
        const char* kind = RegularFile::KindText(RegularFile::Judge(current.string()).What);
        why = throughLink ? "is a link to " + current.string() + ", which is " + kind + ", not a regular file"
                          : std::string("is ") + kind + ", not a regular file";
        return std::nullopt;
    }
    why = "is a link whose links do not end";
    return std::nullopt;
}

Outcome Write(const std::string& path, std::string_view bytes) {
    std::string why;
    const std::optional<std::string> target = ResolveTarget(path, why);
    if (!target) {
        Outcome outcome = Failed(WriteResult::NotRegular, EINVAL);
        outcome.Why = std::move(why);
        return outcome;
    }
    Temporaries::SweepFor(*target);
    std::string tempPath = TemporaryPathFor(*target);
    Outcome outcome = WriteSynced(tempPath, bytes, Create::Exclusive, *target);
    if (outcome.Written()) {
        outcome = Replace(tempPath, *target);
    }
    outcome.TemporaryPath = std::move(tempPath);
    return outcome;
}

Outcome WriteOwn(const std::string& path, std::string_view bytes) {
    std::string why;
    if (const int refused = RegularFile::CanHoldFile(path, &why) ? 0 : errno; refused != 0) {
        Outcome outcome = Failed(WriteResult::NotRegular, refused);
        outcome.Why = std::move(why);
        return outcome;
    }
    Temporaries::SweepFor(path);
    std::string tempPath = TemporaryPathFor(path);
    Outcome outcome = WriteSynced(tempPath, bytes, Create::Exclusive, path);
    if (outcome.Written()) {
        outcome = Replace(tempPath, path);
    }
    outcome.TemporaryPath = std::move(tempPath);
    return outcome;
}

bool Holds(const std::string& path, std::string_view bytes) {
    std::string why;
    const std::optional<std::string> target = ResolveTarget(path, why);
    if (!target) {
        return false;
    }
    // A longer file is refused before a byte of it is read.
    const std::optional<std::string> held = RegularFile::ReadAll(*target, bytes.size());
    return held && *held == bytes;
}

Outcome CopySynced(const std::string& from, const std::string& tempPath, uint64_t maxBytes) {
    uint64_t size = 0;
    const int in = RegularFile::Open(from, &size);
    if (in < 0) {
        return Failed(errno == EINVAL ? WriteResult::NotRegular : WriteResult::WriteFailed, errno);
    }
    if (size > maxBytes) {
        ::close(in);
        return TooLarge(size, maxBytes);
    }
    const int out = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return Failed(WriteResult::CannotCreate, error);
    }
    int error = 0;
    uint64_t copied = 0;
    char chunk[65536];
    while (error == 0) {
        const ssize_t got = ::read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
        } else if (got == 0) {
            break;
        } else if ((copied += static_cast<uint64_t>(got)) > maxBytes) {
            error = EFBIG; // it grew past the limit while it was copied
        } else if (!WriteAll(out, std::string_view(chunk, static_cast<size_t>(got)))) {
            error = errno;
        }
    }
    ::close(in);
    if (error == 0 && Sync(out) != 0) {
        error = errno;
    }
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return Failed(WriteResult::WriteFailed, error);
    }
    return Outcome{};
}

namespace {

// What an attempt to put a file at a free name came to.
enum class AsideAttempt { Done, Taken, Failed };

// Offers the first free name `path` + `infix` + N to `attempt`, and the next free one while the attempt finds its
// name taken meanwhile; returns the name it was done with.
template <typename Attempt>
std::optional<std::string> PlaceAside(const std::string& path, const std::string& infix, std::string& error,
                                      Attempt attempt) {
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
        switch (attempt(candidate)) {
        case AsideAttempt::Done:
            return candidate;
        case AsideAttempt::Failed:
            return std::nullopt;
        case AsideAttempt::Taken:
            break;
        }
    }
    error = "no free name up to " + path + infix + std::to_string(sMaxAsideNumber);
    return std::nullopt;
}

} // namespace

std::optional<std::string> MoveAside(const std::string& path, const std::string& infix, std::string& error) {
    return PlaceAside(path, infix, error, [&](const std::string& candidate) {
        if (::rename(path.c_str(), candidate.c_str()) != 0) {
            error = std::generic_category().message(errno);
            return AsideAttempt::Failed;
        }
        return AsideAttempt::Done;
    });
}

std::optional<std::string> WriteAside(const std::string& path, const std::string& infix, std::string_view bytes,
                                      std::string& error) {
    return PlaceAside(path, infix, error, [&](const std::string& candidate) {
        const Outcome written = WriteNew(candidate, bytes);
        if (written.Written()) {
            return AsideAttempt::Done;
        }
        if (written.Result == WriteResult::CannotReplace && written.Error == EEXIST) {
            return AsideAttempt::Taken;
        }
        error = candidate + ": " + std::generic_category().message(written.Error);
        return AsideAttempt::Failed;
    });
}

void SetSyncForTesting(int (*sync)(int fd)) {
    sSync.store(sync, std::memory_order_release);
}

} // namespace Lumo::AtomicFile
