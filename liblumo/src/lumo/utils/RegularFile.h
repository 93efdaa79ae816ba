#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The one way a file the user may have placed (a ROM, the configuration, caches, lists, markers) is opened for
// reading. An ordinary open of a FIFO blocks until a writer appears, and reading a device may never end, so the
// path is opened without blocking and used only when the opened file is a regular one.
namespace Lumo::RegularFile {

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// A read-only, close-on-exec descriptor of the regular file at `path` (blocking reads again), or -1 with errno set
// (EINVAL when the path names something other than a regular file). `size`, when given, receives its size.
int Open(const std::string& path, uint64_t* size = nullptr);

// A stream that appends to the regular file at `path`, made when missing; null (errno set) for anything else, so a
// FIFO in a list's place cannot block the writer.
std::FILE* OpenForAppend(const std::string& path);

enum class Problem {
    None,
    Missing,    // no such file
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // larger than the caller's limit; nothing was read
    Unreadable, // opening or reading failed otherwise
};

struct Contents {
    Problem Result = Problem::None;
    uint64_t Size = 0; // the file's size when it could be opened
    std::string Bytes;

    bool Ok() const { return Result == Problem::None; }
};

// The whole file, checked to be at most `maxBytes` before anything is read.
Contents Read(const std::string& path, uint64_t maxBytes = kNoLimit);

// The same into a byte vector (empty unless the result is None); `size` receives the file's size when it could be
// opened.
Problem ReadInto(const std::string& path, std::vector<char>& bytes, uint64_t maxBytes, uint64_t* size = nullptr);

// The whole file, or nothing when it is missing, not a regular file, larger than `maxBytes` or unreadable.
std::optional<std::string> ReadAll(const std::string& path, uint64_t maxBytes = kNoLimit);

const char* ProblemText(Problem problem);

} // namespace Lumo::RegularFile
