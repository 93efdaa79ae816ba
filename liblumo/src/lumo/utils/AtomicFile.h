#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The one way files the user owns are replaced: the new bytes go to a temporary file in the same folder, are
// written in full and synced to the disk, the temporary file is renamed over the target in one step, and the
// folder is synced so that the rename itself survives a power cut. The target is therefore always either the old
// complete version or the new one, never a truncated mix. A symbolic link in the target's place stays: the file it
// names gets the new bytes (a save kept in a synced folder through a link keeps being synced). The program's own files
// are replaced the same way by WriteOwn, which refuses a link instead (RegularFile: "The program's own files").
namespace Lumo::AtomicFile {

enum class WriteResult {
    Written,       // the file now holds the new bytes
    CannotCreate,  // the temporary file could not be opened; nothing changed
    WriteFailed,   // writing, syncing or closing failed; the temporary file is gone, the file unchanged
    CannotReplace, // the rename failed; the temporary file is gone, the file unchanged
    NotRegular,    // a FIFO, device or socket (or a link to one), or a link that WriteOwn refuses: left alone
};

struct Outcome {
    WriteResult Result = WriteResult::Written;
    // errno of the step that failed; with Written, that of a failed folder sync (0 when none failed).
    int Error = 0;
    // False when the file was replaced but its folder could not be synced: the rename may not be on the disk yet.
    bool FolderSynced = true;
    // The temporary file Write went through (gone again whatever the result), for messages.
    std::string TemporaryPath;
    // With NotRegular, what the target is ("is a FIFO, not a regular file"); a copy refused for its size says so.
    std::string Why;

    bool Written() const { return Result == WriteResult::Written; }
};

enum class Create {
    Exclusive, // the temporary file must not exist yet (CannotCreate otherwise; an existing file is left alone)
    Truncate,  // a leftover temporary file of the same name is overwritten
};

// A temporary name beside `path` that no other write uses, in this process or another one running at the same
// time: `path`.<process id>.<counter>.tmp. Two programs saving one file must never share a temporary file.
std::string TemporaryPathFor(const std::string& path);

// The file that a write to `path` replaces: `path` itself, or for a symbolic link the file its links name in the
// end (relative links read from the link's folder, at most 40 of them), which need not exist yet. Nothing when
// that is a FIFO, a device or a socket, which a rename would put a file in the place of, or when the links do not
// end; `why` then tells it for messages ("is a link to /dev/null, which is a device, not a regular file"). A folder
// is named as it is: the rename refuses it.
std::optional<std::string> ResolveTarget(const std::string& path, std::string& why);

// Replaces the file that `path` names (ResolveTarget) with `bytes` through a new temporary file beside it
// (TemporaryPathFor, created exclusively): for the user's files, the saves and the configuration. The temporaries
// that killed writes of that file left go first (Temporaries::SweepFor), here and in WriteOwn.
Outcome Write(const std::string& path, std::string_view bytes);

// The same for a file the program keeps for itself (RegularFile::CanHoldFile): `path` itself is replaced, and a
// symbolic link in its place is refused (NotRegular, Why RegularFile::kLinkNotTruncated), so that neither the file it
// names nor a place it points to gets a byte. A regular file there is renamed over: its other names keep their bytes.
Outcome WriteOwn(const std::string& path, std::string_view bytes);

// Whether the file that `path` names (ResolveTarget) is a regular file that holds exactly `bytes`: a write of them
// would change nothing. False when it cannot be read; a FIFO in its place is never waited on.
bool Holds(const std::string& path, std::string_view bytes);

// Copies the regular file `from` into the new file `tempPath` and syncs it, like WriteSynced (a source that is not
// a regular file gives NotRegular); on failure nothing of `tempPath` is left. A source larger than `maxBytes` is
// not copied: WriteFailed with EFBIG, and Why says its size ("holds 9000 bytes, more than the 4096 allowed").
Outcome CopySynced(const std::string& from, const std::string& tempPath,
                   uint64_t maxBytes = std::numeric_limits<uint64_t>::max());

// The two halves of Write, for callers that have work to do between them (a backup of the old file); the
// temporary file should come from TemporaryPathFor.
// Writes `bytes` to `tempPath` and syncs them; on failure nothing of `tempPath` is left that this call made. With
// `replacing`, the regular file that the temporary will replace, the new file takes its permissions (a read-only save
// stays read-only), set on the open file before a byte is written: never on a name that something may have been
// renamed to meanwhile.
Outcome WriteSynced(const std::string& tempPath, std::string_view bytes, Create create = Create::Exclusive,
                    const std::string& replacing = {});
// Renames `tempPath` over `path` and syncs the folder; on failure `tempPath` is removed.
Outcome Replace(const std::string& tempPath, const std::string& path);

// The same steps for a caller that writes the temporary itself (a stream). A descriptor for reading and writing of
// the new file `tempPath`, with the permissions of `replacing` as WriteSynced gives them; -1 with errno set.
int OpenTemporary(const std::string& tempPath, Create create = Create::Exclusive, const std::string& replacing = {});
// Syncs and closes the temporary that `fd` writes, then renames it over `path` (Replace); on any failure the
// temporary is removed and `path` keeps what it held.
Outcome Commit(int fd, const std::string& tempPath, const std::string& path);
// Gives `tempPath` the name `path`, which must not exist yet (CannotReplace with EEXIST otherwise), and syncs the
// folder; on failure `tempPath` is removed. A copy kept this way (a backup) is therefore whole or absent. Where the
// kernel, the file system or a sandbox has no rename that replaces nothing, a hard link is made instead, which never
// replaces anything either (a link put at the name meanwhile included), and the temporary name removed.
Outcome Place(const std::string& tempPath, const std::string& path);

// The one way a new file is written: `bytes` become the file `path`, which must not exist yet, whole and synced
// under a short temporary name in its folder (Temporaries::ShortIn, which fits beside a name as long as the file
// system allows), then placed by Place: `path` appears whole or not at all, and whatever is at the name, or is put
// there meanwhile, keeps it (CannotReplace with EEXIST). The folder's short temporaries that killed writes left go
// first (Temporaries::SweepShort).
Outcome WriteNew(const std::string& path, std::string_view bytes);

// Moves the file at `path` to the first free name `path` + `infix` + N (N from 1 to 10000) and returns that
// name, or nothing when no name was free or the rename failed (`error` then says why).
std::optional<std::string> MoveAside(const std::string& path, const std::string& infix, std::string& error);

// Writes `bytes` as a new file (WriteNew) at the first free name `path` + `infix` + N (N from 1 to 10000), and
// returns that name; a name that something takes meanwhile is skipped. Nothing (and no file left) when no name was free
// or the write failed (`error` then says why).
std::optional<std::string> WriteAside(const std::string& path, const std::string& infix, std::string_view bytes,
                                      std::string& error);

// Tests replace the fsync that files and folders are synced with (null restores the system's) to show what a
// failing disk does. Only while no write runs.
void SetSyncForTesting(int (*sync)(int fd));

} // namespace Lumo::AtomicFile
