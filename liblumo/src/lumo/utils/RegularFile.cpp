#include "lumo/utils/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Lumo::RegularFile {
namespace {

Kind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return Kind::Regular;
    }
    if (S_ISDIR(mode)) {
        return Kind::Folder;
    }
    if (S_ISFIFO(mode)) {
        return Kind::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return Kind::Device;
    }
    if (S_ISSOCK(mode)) {
        return Kind::Socket;
    }
    return Kind::Unknown;
}

// Opened files are regular ones: reads and writes on them never block, and an ordinary descriptor is what the
// callers expect.
void ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
}

// Opens what Judge found regular (or missing, when `flags` may create it) without blocking, and makes sure that
// what was opened is still a regular file: the path may have been swapped for a FIFO in between.
int OpenJudged(const std::string& path, int flags, Kind& what) {
    const Judgement judged = Judge(path);
    what = judged.What;
    if (judged.What == Kind::Missing && (flags & O_CREAT) == 0) {
        errno = judged.Error != 0 ? judged.Error : ENOENT;
        return -1;
    }
    if (judged.What == Kind::Unknown) {
        errno = judged.Error != 0 ? judged.Error : EINVAL;
        return -1;
    }
    if (judged.What != Kind::Missing && judged.What != Kind::Regular) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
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
    what = KindOf(info.st_mode);
    if (what != Kind::Regular) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ClearNonBlocking(fd);
    return fd;
}

std::string NotRegularText(Kind what) {
    return std::string("is ") + KindText(what) + ", not a regular file";
}

} // namespace

Judgement Judge(const std::string& path) {
    Judgement judged;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        judged.Error = errno;
        judged.What = errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
        return judged;
    }
    judged.What = KindOf(info.st_mode);
    if (judged.What == Kind::Regular) {
        judged.Size = static_cast<uint64_t>(info.st_size);
    }
    return judged;
}

const char* KindText(Kind kind) {
    switch (kind) {
    case Kind::Missing:
        return "nothing";
    case Kind::Regular:
        return "a regular file";
    case Kind::Folder:
        return "a folder";
    case Kind::Fifo:
        return "a FIFO";
    case Kind::Device:
        return "a device";
    case Kind::Socket:
        return "a socket";
    case Kind::Unknown:
        break;
    }
    return "a file whose status cannot be read";
}

bool CanHoldFile(const std::string& path, std::string* why) {
    const Judgement judged = Judge(path);
    if (judged.What == Kind::Missing || judged.What == Kind::Regular) {
        return true;
    }
    if (why != nullptr) {
        *why = judged.What == Kind::Unknown ? std::string("cannot be examined (") + std::strerror(judged.Error) + ")"
                                            : NotRegularText(judged.What);
    }
    return false;
}

int Open(const std::string& path, uint64_t* size) {
    Kind what = Kind::Missing;
    const int fd = OpenJudged(path, O_RDONLY, what);
    if (fd >= 0 && size != nullptr) {
        struct stat info {};
        *size = ::fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }
    return fd;
}

std::FILE* OpenStream(const std::string& path, const char* mode, std::string* why) {
    const std::string_view text(mode != nullptr ? mode : "");
    const bool plus = text.find('+') != std::string_view::npos;
    int flags = plus ? O_RDWR : O_WRONLY;
    bool truncate = false;
    switch (text.empty() ? '\0' : text.front()) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags |= O_CREAT;
        truncate = true;
        break;
    case 'a':
        flags |= O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        if (why != nullptr) {
            *why = "cannot be opened with the mode \"" + std::string(text) + "\"";
        }
        return nullptr;
    }
    if (text.find('x') != std::string_view::npos) {
        flags |= O_EXCL;
    }
    // A link is never followed into a truncate: it would empty whatever file it names. (Files that may be links,
    // saves and the configuration, are replaced through AtomicFile, which writes the named file whole.)
    if (truncate) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            if (why != nullptr) {
                *why = kLinkNotTruncated;
            }
            errno = ELOOP;
            return nullptr;
        }
        flags |= O_NOFOLLOW;
    }
    Kind what = Kind::Missing;
    const int fd = OpenJudged(path, flags, what);
    if (fd < 0) {
        const int error = errno;
        if (why != nullptr) {
            *why = error == EINVAL && what != Kind::Regular && what != Kind::Missing ? NotRegularText(what)
                                                                                     : std::strerror(error);
        }
        errno = error;
        return nullptr;
    }
    // Truncated only now that it is known to be a regular file.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        if (why != nullptr) {
            *why = std::strerror(error);
        }
        errno = error;
        return nullptr;
    }
    std::string streamMode(1, text.front());
    if (plus) {
        streamMode += '+';
    }
    std::FILE* file = ::fdopen(fd, streamMode.c_str());
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        if (why != nullptr) {
            *why = std::strerror(error);
        }
        errno = error;
    }
    return file;
}

std::FILE* OpenForAppend(const std::string& path) {
    return OpenStream(path, "a");
}

namespace {

Problem OpenProblem() {
    return errno == ENOENT || errno == ENOTDIR ? Problem::Missing
           : errno == EINVAL                   ? Problem::NotRegular
                                               : Problem::Unreadable;
}

// Makes `buffer` `size` bytes long and reads that much from the opened file's start, or less where the file ends
// first, then closes the file. The count read, or -1 with errno set when the buffer cannot be had or a read fails.
template <typename Buffer> ssize_t ReadAndClose(int fd, size_t size, Buffer& buffer) {
    try {
        buffer.resize(size);
    } catch (const std::exception&) {
        ::close(fd);
        errno = ENOMEM;
        return -1;
    }
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    return static_cast<ssize_t>(done);
}

// Reads the whole of a file whose size was taken at opening into `buffer`, which resize makes that size.
template <typename Buffer> Problem ReadOpened(int fd, uint64_t size, uint64_t maxBytes, Buffer& buffer) {
    if (size > maxBytes) {
        ::close(fd);
        return Problem::TooLarge;
    }
    // A file that shrank while being read is not its content.
    if (ReadAndClose(fd, static_cast<size_t>(size), buffer) != static_cast<ssize_t>(size)) {
        buffer.clear();
        return Problem::Unreadable;
    }
    return Problem::None;
}

} // namespace

Contents Read(const std::string& path, uint64_t maxBytes) {
    Contents contents;
    contents.Limit = maxBytes;
    Kind what = Kind::Missing;
    const int fd = OpenJudged(path, O_RDONLY, what);
    contents.What = what;
    if (fd < 0) {
        contents.Error = errno;
        const bool special = what != Kind::Missing && what != Kind::Regular && what != Kind::Unknown;
        contents.Result = what == Kind::Missing ? Problem::Missing
                          : special             ? Problem::NotRegular
                                                : Problem::Unreadable;
        if (what == Kind::Regular) {
            contents.Size = Judge(path).Size;
        }
        return contents;
    }
    struct stat info {};
    contents.Size = ::fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    contents.Result = ReadOpened(fd, contents.Size, maxBytes, contents.Bytes);
    if (contents.Result == Problem::Unreadable) {
        contents.Error = errno;
    }
    return contents;
}

std::string Contents::Reason() const {
    switch (Result) {
    case Problem::None:
        return "was read";
    case Problem::Missing:
        return "does not exist";
    case Problem::NotRegular:
        return NotRegularText(What);
    case Problem::TooLarge:
        return "holds " + std::to_string(Size) + " bytes, more than the " + std::to_string(Limit) + " allowed";
    case Problem::Unreadable:
        break;
    }
    return Error != 0 ? std::string("cannot be read (") + std::strerror(Error) + ")" : "cannot be read";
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

Problem ReadPrefix(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = Open(path, &size);
    if (fd < 0) {
        return OpenProblem();
    }
    const ssize_t done = ReadAndClose(fd, static_cast<size_t>(std::min(size, maxBytes)), bytes);
    if (done < 0) {
        bytes.clear();
        return Problem::Unreadable;
    }
    // A file that shrank since it was opened gives what it still held.
    bytes.resize(static_cast<size_t>(done));
    return Problem::None;
}

} // namespace Lumo::RegularFile
