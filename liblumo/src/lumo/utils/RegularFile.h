#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The one way a file the user may have placed (a ROM, the configuration, saves, caches, lists, markers, logs, files
// named by switches) is opened, for reading or writing. An ordinary open of a FIFO blocks until the other side
// appears, and opening or reading a device may never end or do something of its own, so the path is first judged by
// what it names (links followed) and only a regular file, or a missing one where a file may be made, is opened, and
// that without blocking.
namespace Lumo::RegularFile {

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// What a path names.
enum class Kind {
    Missing,
    Regular,
    Folder,
    Fifo,
    Device,
    Socket,
    Unknown, // its status could not be read (permissions, a loop of links, ...)
};

struct Judgement {
    Kind What = Kind::Missing;
    uint64_t Size = 0; // of a regular file
    int Error = 0;     // errno of a failed status query (Missing and Unknown)
};

// Looks at the path without opening it.
Judgement Judge(const std::string& path);

// "a folder", "a FIFO", "a device", "a socket", "a file whose status cannot be read", "a regular file", "nothing".
const char* KindText(Kind kind);

// A read-only, close-on-exec descriptor of the regular file at `path` (blocking reads again), or -1 with errno set
// (EINVAL when the path names something other than a regular file). `size`, when given, receives its size.
int Open(const std::string& path, uint64_t* size = nullptr);

// ---- The program's own files ----
// Whose a file is decides what a symbolic link in its place means. The user's files (the saves, the configuration)
// are written through one: AtomicFile::Write gives the file it names the new bytes. The files the program keeps for
// itself (the run journal, its logs, caches, lists, markers, the lock, the debug dumps) never are: a link in their
// place is the user's, and so is the file it names, which stays untouched; nothing is made where a dangling one
// points. Such a file is appended to, or replaced by a rename (AtomicFile::WriteOwn, OpenStream's "w", OpenAnew),
// never emptied in place, so the other names of a hard-linked file keep their bytes. A file that is appended to must
// have no other name (a hard link), which would get the lines too: one is refused like a symbolic link.

// True when the path names a regular file or nothing yet, and is no symbolic link: a place where the program may put
// a file of its own, or where a library that opens files by name itself (the GUI's layout) may write one. Otherwise
// false with errno set (ELOOP for a link, EINVAL for a folder, FIFO, device or socket) and the reason in `why` ("is a
// FIFO, not a regular file", kLinkNotTruncated).
bool CanHoldFile(const std::string& path, std::string* why = nullptr);
inline constexpr const char* kLinkNotTruncated = "is a symbolic link, which is not written through";

// CanHoldFile for a file that the program appends to: a regular file there must also have no other name (EMLINK,
// kHardLinkNotAppended).
bool CanAppendTo(const std::string& path, std::string* why = nullptr);
inline constexpr const char* kHardLinkNotAppended =
    "is a hard link to a file with other names, which is not written through";

// A write-only, appending, close-on-exec descriptor of the program's own file at `path`, made with `mode` (less the
// umask) when missing and `make` says so; -1 with errno set otherwise: ELOOP for a symbolic link in its place,
// EMLINK for a file with other names, EINVAL for anything but a regular file. The path is judged before the open and
// the opened file again, so a link made in between is caught too. Async-signal-safe (a crash report, a run's end).
int OpenToAppend(const char* path, bool make = true, mode_t mode = 0666);

// OpenToAppend for a file of the program's own that must go on being written (the log): a regular file in its place
// with other names (a hard link, a copy of the folder made with `cp -al`) is let go of, a new empty file taking its
// name by a rename so that the other names keep every byte, and `replaced` says so. Not async-signal-safe.
int OpenToAppendOwnName(const std::string& path, bool& replaced);

// For messages, why OpenToAppend refused `path` with `error`: kLinkNotTruncated, kHardLinkNotAppended, "is a FIFO,
// not a regular file", or "cannot be opened (Permission denied)".
std::string AppendRefusal(const std::string& path, int error);

// A stream on the regular file at `path` with an fopen mode ("r", "rb", "w", "wb", "wbx", "a", "ab", ...); a file
// is made where the mode makes one. Null with errno set for anything but a regular file (EINVAL) or a failed open;
// `why`, when given, then receives a reason for messages ("is a FIFO, not a regular file", "Permission denied").
// The modes that write a file ("w", "a" and theirs) are for the program's own files: they refuse a symbolic link in
// the path's place (ELOOP, kLinkNotTruncated), and "a" a file with other names as well (CanAppendTo). "w" writes a
// temporary file beside the path that the stream's close renames over it, synced, with the permissions of the file
// it replaces (AtomicFile::WriteOwn): the name holds the old file until then, and keeps it when a write or the close
// failed; the temporaries that writes killed half way left (AtomicFile::TemporaryPathFor, of processes no longer
// running) go when a later one writes the same path, as OpenAnew's do. "wx" refuses a file that is there. "r+" writes
// the file a link names.
std::FILE* OpenStream(const std::string& path, const char* mode, std::string* why = nullptr);

// A new file of the program's own that is written while the run goes on (a recording, a trace, a dump that must be
// readable as it grows and after a crash): it takes `path`'s place at once, by a rename, so a file that was there is
// let go of whole (its other names keep their bytes) and a symbolic link is refused, as OpenStream's "w" does. The
// name holds what was written so far: for a file that must appear whole, OpenStream's "w".
std::FILE* OpenAnew(const std::string& path, std::string* why = nullptr);

// True only the first time in the run that it is asked about `path`: a refusal that every later attempt meets again
// (a list opened for each line, a file made at each start of a device) is told once.
bool FirstRefusalOf(const std::string& path);

// OpenStream(path, "a"): appends to a list of the program's own, made when missing. A list that cannot be opened is
// warned of once in the run ("Nothing is added to <path>: it is a symbolic link, which is not written through"; a
// hard link the same).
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
    uint64_t Size = 0; // the file's size when it could be looked at
    std::string Bytes;
    Kind What = Kind::Missing;
    uint64_t Limit = kNoLimit; // the caller's limit
    int Error = 0;             // errno of an open or read that failed

    bool Ok() const { return Result == Problem::None; }
    // For messages, after the path: "is a FIFO, not a regular file", "holds 9000 bytes, more than the 4096
    // allowed", "does not exist", "cannot be read (Permission denied)"; "was read" when Ok.
    std::string Reason() const;
};

// The whole file, checked to be at most `maxBytes` before anything is read.
Contents Read(const std::string& path, uint64_t maxBytes = kNoLimit);

// The same into a byte vector (empty unless the result is None); `size` receives the file's size when it could be
// opened.
Problem ReadInto(const std::string& path, std::vector<char>& bytes, uint64_t maxBytes, uint64_t* size = nullptr);

// The whole file, or nothing when it is missing, not a regular file, larger than `maxBytes` or unreadable.
std::optional<std::string> ReadAll(const std::string& path, uint64_t maxBytes = kNoLimit);

const char* ProblemText(Problem problem);

// At most `maxBytes` from the start of the regular file at `path` (all of a shorter one, a file of any size): a header,
// or a bounded part of a file that may be larger than its kind. Empty unless the result is None.
Problem ReadPrefix(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes);

} // namespace Lumo::RegularFile
