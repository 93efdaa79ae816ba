#include "lumo/utils/RegularFile.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/Temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

int Open(const std::string& path, uint64_t* size) {
    Kind what = Kind::Missing;
    const int fd = OpenJudged(path, O_RDONLY, what);
    if (fd >= 0 && size != nullptr) {
        struct stat info {};
        *size = ::fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }
    return fd;
}

namespace {

// 0 when the program may put a file of its own at `path` (CanHoldFile; CanAppendTo when `appending`), else the errno
// that says why not (ELOOP for a symbolic link, EMLINK for a hard link to be appended to, EINVAL for a folder, FIFO,
// device or socket), with the reason in `why`.
int OwnFileRefusal(const std::string& path, std::string* why, bool appending = false) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (why != nullptr) {
            *why = kLinkNotTruncated;
        }
        return ELOOP;
    }
    if (appending && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        if (why != nullptr) {
            *why = kHardLinkNotAppended;
        }
        return EMLINK;
    }
    const Judgement judged = Judge(path);
    if (judged.What == Kind::Missing || judged.What == Kind::Regular) {
        return 0;
    }
    if (why != nullptr) {
        *why = judged.What == Kind::Unknown ? std::string("cannot be examined (") + std::strerror(judged.Error) + ")"
                                            : NotRegularText(judged.What);
    }
    return judged.What == Kind::Unknown && judged.Error != 0 ? judged.Error : EINVAL;
}

// A new empty file renamed into the place of `path` at once (no link, judged by OwnFileRefusal): a file that was
// there is let go of whole, so its other names keep their bytes, where emptying it in place would empty them too. It
// keeps the old file's permissions, as a replaced file does.
int OpenReplacing(const std::string& path) {
    Temporaries::SweepFor(path);
    const std::string temporary = AtomicFile::TemporaryPathFor(path);
    const int fd = AtomicFile::OpenTemporary(temporary, AtomicFile::Create::Exclusive, path);
    if (fd < 0) {
        return -1;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

// The stream of a "w" mode: its bytes go to a temporary file that its close renames over the path.
struct Replacement {
    int fd = -1;
    std::string temporary;
    std::string path;
    int error = 0; // of the first write that failed: the close then leaves the path as it was
};

ssize_t ReplacementRead(void* cookie, char* buffer, size_t size) {
    return ::read(static_cast<Replacement*>(cookie)->fd, buffer, size);
}

ssize_t ReplacementWrite(void* cookie, const char* data, size_t size) {
    auto& replacement = *static_cast<Replacement*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(replacement.fd, data + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            replacement.error = written < 0 ? errno : EIO;
            errno = replacement.error;
            return -1;
        }
        done += static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(done);
}

int ReplacementSeek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<Replacement*>(cookie)->fd, *offset, whence);
    if (at < 0) {
        return -1;
    }
    *offset = at;
    return 0;
}

int ReplacementClose(void* cookie) {
    const std::unique_ptr<Replacement> replacement(static_cast<Replacement*>(cookie));
    if (replacement->error != 0) {
        ::close(replacement->fd);
        ::unlink(replacement->temporary.c_str());
        errno = replacement->error;
        return -1;
    }
    const AtomicFile::Outcome outcome = AtomicFile::Commit(replacement->fd, replacement->temporary, replacement->path);
    if (!outcome.Written()) {
        errno = outcome.Error;
        return -1;
    }
    return 0;
}

// A stream whose close puts what was written in the place of `path` (judged by OwnFileRefusal); null with errno set.
std::FILE* OpenReplacement(const std::string& path, bool plus) {
    Temporaries::SweepFor(path);
    auto replacement = std::make_unique<Replacement>();
    replacement->path = path;
    replacement->temporary = AtomicFile::TemporaryPathFor(path);
    replacement->fd = AtomicFile::OpenTemporary(replacement->temporary, AtomicFile::Create::Exclusive, path);
    if (replacement->fd < 0) {
        return nullptr;
    }
    const cookie_io_functions_t functions{plus ? &ReplacementRead : nullptr, &ReplacementWrite, &ReplacementSeek,
                                          &ReplacementClose};
    std::FILE* file = ::fopencookie(replacement.get(), plus ? "w+" : "w", functions);
    if (file == nullptr) {
        const int error = errno;
        ::close(replacement->fd);
        ::unlink(replacement->temporary.c_str());
        errno = error;
        return nullptr;
    }
    replacement.release();
    return file;
}

std::FILE* FailedStream(std::string* why, int error, const std::string& reason) {
    if (why != nullptr) {
        *why = reason;
    }
    errno = error;
    return nullptr;
}

// OpenToAppend's open, with `flags` (O_RDWR for "a+"), without the judgement before it: whatever is at the path when
// it opens must be a regular file of one name.
int OpenAlone(const char* path, int flags, mode_t mode) {
    const int fd = ::open(path, flags | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    int error = ::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : info.st_nlink > 1 ? EMLINK : 0;
    if (error == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        error = status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0 ? 0 : errno;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

bool CanHoldFile(const std::string& path, std::string* why) {
    const int error = OwnFileRefusal(path, why);
    if (error != 0) {
        errno = error;
    }
    return error == 0;
}

bool CanAppendTo(const std::string& path, std::string* why) {
    const int error = OwnFileRefusal(path, why, true);
    if (error != 0) {
        errno = error;
    }
    return error == 0;
}

int OpenToAppend(const char* path, bool make, mode_t mode) {
    struct stat info {};
    if (::lstat(path, &info) == 0) {
        const int refusal = S_ISLNK(info.st_mode)    ? ELOOP
                            : !S_ISREG(info.st_mode) ? EINVAL
                            : info.st_nlink > 1      ? EMLINK
                                                     : 0;
        if (refusal != 0) {
            errno = refusal;
            return -1;
        }
    }
    return OpenAlone(path, O_WRONLY | (make ? O_CREAT : 0), mode);
}

int OpenToAppendOwnName(const std::string& path, bool& replaced) {
    replaced = false;
    const int fd = OpenToAppend(path.c_str());
    if (fd >= 0 || errno != EMLINK) {
        return fd;
    }
    const int fresh = OpenReplacing(path);
    if (fresh < 0) {
        return -1;
    }
    const int flags = ::fcntl(fresh, F_GETFL);
    if (flags < 0 || ::fcntl(fresh, F_SETFL, flags | O_APPEND) != 0) {
        const int error = errno;
        ::close(fresh);
        errno = error;
        return -1;
    }
    replaced = true;
    return fresh;
}

std::string AppendRefusal(const std::string& path, int error) {
    switch (error) {
    case ELOOP:
        return kLinkNotTruncated;
    case EMLINK:
        return kHardLinkNotAppended;
    case EINVAL:
        if (const Kind what = Judge(path).What; what != Kind::Missing && what != Kind::Regular) {
            return NotRegularText(what);
        }
        break;
    default:
        break;
    }
    return std::string("cannot be opened (") + std::strerror(error) + ")";
}

std::FILE* OpenStream(const std::string& path, const char* mode, std::string* why) {
    const std::string_view text(mode != nullptr ? mode : "");
    const bool plus = text.find('+') != std::string_view::npos;
    const bool exclusive = text.find('x') != std::string_view::npos;
    int flags = plus ? O_RDWR : O_WRONLY;
    const char kind = text.empty() ? '\0' : text.front();
    switch (kind) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags |= O_CREAT | (exclusive ? O_EXCL : 0);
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
    if (kind != 'r') {
        std::string refusal;
        if (const int error = OwnFileRefusal(path, &refusal, kind == 'a'); error != 0) {
            return FailedStream(why, error, refusal);
        }
    }
    if (kind == 'w' && !exclusive) {
        std::FILE* file = OpenReplacement(path, plus);
        return file != nullptr ? file : FailedStream(why, errno, std::strerror(errno));
    }
    Kind what = Kind::Missing;
    // An append judged again on the opened file: a hard link made since the judgement is caught too.
    const int fd = kind == 'a' ? OpenAlone(path.c_str(), flags, 0666)
                               : OpenJudged(path, kind == 'r' ? flags : flags | O_NOFOLLOW, what);
    if (fd < 0) {
        const int error = errno;
        if (kind == 'a') {
            return FailedStream(why, error,
                                error == EMLINK || error == ELOOP ? AppendRefusal(path, error) : std::strerror(error));
        }
        return FailedStream(why, error,
                            error == EINVAL && what != Kind::Regular && what != Kind::Missing ? NotRegularText(what)
                                                                                              : std::strerror(error));
    }
    std::string streamMode(1, kind);
    if (plus) {
        streamMode += '+';
    }
    std::FILE* file = ::fdopen(fd, streamMode.c_str());
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return FailedStream(why, error, std::strerror(error));
    }
    return file;
}

std::FILE* OpenAnew(const std::string& path, std::string* why) {
    std::string refusal;
    if (const int error = OwnFileRefusal(path, &refusal); error != 0) {
        return FailedStream(why, error, refusal);
    }
    const int fd = OpenReplacing(path);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return FailedStream(why, error, std::strerror(error));
    }
    return file;
}

namespace {

// The paths whose refusal was told.
struct ToldPaths {
    std::mutex lock;
    std::set<std::string> paths; // guarded by lock
};

ToldPaths& TheToldPaths() {
    static ToldPaths sTold;
    return sTold;
}

} // namespace

bool FirstRefusalOf(const std::string& path) {
    ToldPaths& told = TheToldPaths();
    std::lock_guard guard(told.lock);
    return told.paths.insert(path).second;
}

std::FILE* OpenForAppend(const std::string& path) {
    std::string why;
    std::FILE* file = OpenStream(path, "a", &why);
    if (file == nullptr) {
        const int error = errno;
        if (FirstRefusalOf(path)) {
            const bool said = why.starts_with("is ") || why.starts_with("cannot ");
            LUMO_LOG(SPDLOG_WARN, "Nothing is added to {}: it {}", path, said ? why : "cannot be opened (" + why + ")");
        }
        errno = error;
    }
    return file;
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
