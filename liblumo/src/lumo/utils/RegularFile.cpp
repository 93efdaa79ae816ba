#include "lumo/utils/RegularFile.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Lumo::RegularFile {

int Open(const std::string& path, uint64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; clearing the flag keeps later reads ordinary on every file system.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (size != nullptr) {
        *size = static_cast<uint64_t>(info.st_size);
    }
    return fd;
}

std::FILE* OpenForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

namespace {

Problem OpenProblem() {
    return errno == ENOENT ? Problem::Missing : errno == EINVAL ? Problem::NotRegular : Problem::Unreadable;
}

// Reads the whole of a file whose size was taken at opening into `buffer`, which resize makes that size.
template <typename Buffer> Problem ReadOpened(int fd, uint64_t size, uint64_t maxBytes, Buffer& buffer) {
    if (size > maxBytes) {
        ::close(fd);
        return Problem::TooLarge;
    }
    try {
        buffer.resize(static_cast<size_t>(size));
    } catch (const std::exception&) {
        ::close(fd);
        return Problem::Unreadable;
    }
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // A file that shrank while being read is not its content.
    if (done != buffer.size()) {
        buffer.clear();
        return Problem::Unreadable;
    }
    return Problem::None;
}

} // namespace

Contents Read(const std::string& path, uint64_t maxBytes) {
    Contents contents;
    const int fd = Open(path, &contents.Size);
    contents.Result = fd < 0 ? OpenProblem() : ReadOpened(fd, contents.Size, maxBytes, contents.Bytes);
    return contents;
}

Problem ReadInto(const std::string& path, std::vector<char>& bytes, uint64_t maxBytes, uint64_t* size) {
    bytes.clear();
    uint64_t length = 0;
    const int fd = Open(path, &length);
    if (fd < 0) {
        return OpenProblem();
    }
    if (size != nullptr) {
        *size = length;
    }
    return ReadOpened(fd, length, maxBytes, bytes);
}

std::optional<std::string> ReadAll(const std::string& path, uint64_t maxBytes) {
    Contents contents = Read(path, maxBytes);
    if (!contents.Ok()) {
        return std::nullopt;
    }
    return std::move(contents.Bytes);
}

const char* ProblemText(Problem problem) {
    switch (problem) {
    case Problem::None:
        return "read";
    case Problem::Missing:
        return "does not exist";
    case Problem::NotRegular:
        return "is not a regular file";
    case Problem::TooLarge:
        return "is too large";
    case Problem::Unreadable:
        return "cannot be read";
    }
    return "cannot be read";
}

} // namespace Lumo::RegularFile
