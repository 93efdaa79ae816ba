#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Lumo::AtomicFile {

enum class WriteResult {
    Written,       // the file now holds the new text
    CannotCreate,  // the temporary file could not be opened; nothing changed
    WriteFailed,   // writing, flushing, syncing or closing failed; the temporary file is gone, the file unchanged
    CannotReplace, // the rename failed; the temporary file is gone, the file unchanged
};

// Replaces the file at `path` with `text` without ever truncating it in place: the text goes to `tempPath` in
// the same folder, is flushed and synced to the disk, and is renamed over `path` in one step. The file at `path`
// is therefore always either the old complete version or the new one.
WriteResult Write(const std::string& path, const std::string& tempPath, std::string_view text);

// Moves the file at `path` to the first free name `path` + `infix` + N (N from 1 to 10000) and returns that
// name, or nothing when no name was free or the rename failed (`error` then says why).
std::optional<std::string> MoveAside(const std::string& path, const std::string& infix, std::string& error);

} // namespace Lumo::AtomicFile
