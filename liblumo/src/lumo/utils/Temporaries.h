#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The temporary files the program writes beside the files they become, the one reading of their names, and the one
// sweep of those that writes killed half way left behind. A temporary is the program's to remove only in the exact
// form it writes (each number as std::to_string writes it: unpadded, unsigned) and only when the process that made
// it is gone; a file of the user's that looks nearly so, a link or a folder under such a name, stays.
namespace Lumo::Temporaries {

// ---- Names ----
// The forms:
// - <file>.<process id>.<counter>.tmp, beside the file it stands in for (AtomicFile::TemporaryPathFor);
// - .tarvel-save-<stamp>-<serial>.<process id>, for a file of any name in its folder (ShortIn): short, so that it
//   fits beside a name as long as the file system allows. <stamp> is the nanoseconds since the Unix epoch in 19
//   digits (from late 2001 until 2262), <serial> counts in 32 bits;
// - .tarvel-save-<stamp>-<serial>, the same from earlier builds, which wrote no process id.
inline constexpr std::string_view kShortPrefix = ".tarvel-save-";

// A new name of the short form in `folder`, never made before by any process.
std::string ShortIn(const std::string& folder);

struct Name {
    // The name of the file it stands in for; empty for the short forms.
    std::string Of;
    // The process that made it; none in the names of earlier builds.
    std::optional<pid_t> Writer;
    // The short forms' stamp.
    long long Stamp = 0;
};
// What a file name tells, or nothing for a name of any other form.
std::optional<Name> Read(std::string_view fileName);
// Whether `text` is "<stamp>-<serial>" in the exact form above: the short names' part, and the program's other unique
// names (Port::Unique).
bool IsStampAndSerial(std::string_view text);

// True when nothing writes the temporary any more: its writer has ended (never this process), or, for a name without
// one, it was made before this process started.
bool Abandoned(const Name& name);

// ---- The sweep ----
// Each folder is read once per run, at most kEntriesRead entries of it, and outside the lock that every sweep takes,
// so that a write elsewhere never waits while a large folder is read: the abandoned temporaries found there are
// remembered by the file they stood in for and removed when that file is written again. In a folder with more
// entries only the temporaries among those read go.
inline constexpr size_t kEntriesRead = 16384;

// The temporaries of the file that `path` names (a symbolic link's in the end, as AtomicFile::Write replaces it).
void SweepFor(const std::string& path);
// The short-form temporaries of `folder`.
void SweepShort(const std::string& folder);
// The temporaries in `folder` of the files whose names `which` takes.
void Sweep(const std::string& folder, const std::function<bool(std::string_view of)>& which);

// Called on the thread that reads a folder for the sweep, before it reads (tests); null for none.
void SetFolderReadHookForTesting(void (*hook)(const std::string& folder));

} // namespace Lumo::Temporaries
