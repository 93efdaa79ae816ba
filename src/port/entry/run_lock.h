#pragma once

// One running program per application folder. The lock is an flock on a file of its own: the kernel drops it when
// the process ends however it ends, so a file left behind by a crash never blocks the next start.

#include <string>

namespace Port {

inline constexpr const char* kRunLockName = "quenlow.lock";

// True when this process now holds the lock (kept until it ends); false when another process holds it. A lock
// file that cannot be opened at all does not stop the run.
bool TakeRunLock(const std::string& path);

} // namespace Port
