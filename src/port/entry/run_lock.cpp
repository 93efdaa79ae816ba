#include "port/entry/run_lock.h"

#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace Port {

std::string TakeRunLock(const std::string& path, const std::string& folder) {
    // Judged before it is opened: appending creates the file and changes nothing in one that is there. The lock is
    // the program's own: a link in its place (dangling or not) is refused like a folder, and nothing is made where
    // it points.
    std::string why;
    std::FILE* file = Lumo::RegularFile::OpenStream(path, "a", &why);
    int fd = -1;
    if (file != nullptr) {
        fd = ::fileno(file);
    } else if (errno == EINVAL || errno == ELOOP) {
        return "Quenlow cannot make sure that it runs alone with the folder " + folder + ": the run lock " + path +
               " " + why + "; this copy ends.";
    } else {
        // Another user's lock file, or one with other names (which is not written to), say: a lock for reading keeps
        // other copies out just as well.
        fd = Lumo::RegularFile::Open(path);
        if (fd >= 0) {
            SPDLOG_WARN("The run lock {} is locked for reading only: it {}", path,
                        why.starts_with("is ") ? why : "cannot be opened for writing (" + why + ")");
        }
    }
    if (fd < 0) {
        SPDLOG_WARN("Cannot open the run lock {}: {}", path, why);
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            file != nullptr ? std::fclose(file) : ::close(fd);
            return "Quenlow is already running with the folder " + folder + "; this copy ends.";
        }
        SPDLOG_WARN("Cannot lock the run lock {}: {}", path, std::strerror(errno));
    }
    // Kept open for the rest of the run: closing it would release the lock.
    return {};
}

} // namespace Port
