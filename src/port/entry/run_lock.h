#pragma once

// One running program per application folder. The lock is an flock on a file of its own: the kernel drops it when
// the process ends however it ends, so a file left behind by a crash never blocks the next start.

#include <string>

namespace Port {

inline constexpr const char* kRunLockName = "quenlow.lock";

// Takes the lock at `path` in the application folder `folder` for the rest of the run: empty when this process
// now holds it, else the sentence that ends this copy: another process holds it, or something other than a file
// (a folder, a FIFO, a symbolic link) is in its place, so that no lock could tell two copies apart. A lock file that
// only cannot be written (another user's, or one with other names) is locked for reading, and the log says so; one
// that cannot be opened at all does not stop the run.
std::string TakeRunLock(const std::string& path, const std::string& folder);

} // namespace Port
