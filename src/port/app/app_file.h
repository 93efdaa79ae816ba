#pragma once

// Data files of the text and font code: a copy in the application directory wins, else the file of the same path
// in the archives (the built-in one first, later ones winning). The current directory is never searched. A copy in
// the application directory that is no regular file (a FIFO, a device, a folder) or is larger than the caller's
// limit is not read: one log line says why, and the archive's copy serves.

#include <cstdint>
#include <string>

namespace Port {

// Far above any table or font the program ships; callers with smaller files pass a limit fit for their kind.
inline constexpr uint64_t kMaxAppFileBytes = uint64_t{64} << 20;

// True with the file's bytes in out and, when where is given, the path it came from (an archive path followed by
// " (built in)"). False when neither holds it: out is unchanged and where names the application-directory path.
bool ReadAppFile(const std::string& relPath, std::string& out, std::string* where,
                 uint64_t maxBytes = kMaxAppFileBytes);

} // namespace Port
