#include "port/devices/save_file.h"

#include "port/devices/save_devices.h"
#include "port/userfiles/protected_save.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace Port::Os {
namespace {

std::string UnreadableMessage(const std::string& path, const std::string& reason) {
    return "The save file " + path + " could not be read (" + reason +
           "), so it was left untouched and progress is not being saved to it.";
}

void Fail(const SaveFileState& state, const std::string& message) {
    Port::ReportSaveFailure(message);
    std::fprintf(stderr, "[%s] SAVE FAILED: %s\n", state.tag, message.c_str());
}

// Moves the file (the one a link names, so that the link stays) to a new name beside it, by rename: never a copy,
// however large it is. `aside` stays empty when nothing was there to move; false with the reason.
bool MoveAside(const std::string& path, std::string& target, std::string& aside, std::string& reason) {
    target = Lumo::AtomicFile::ResolveTarget(path, reason).value_or("");
    if (target.empty()) {
        return false;
    }
    aside.clear();
    if (Lumo::RegularFile::Judge(target).What == Lumo::RegularFile::Kind::Missing) {
        return true; // gone meanwhile: nothing left to keep
    }
    const auto moved = Lumo::AtomicFile::MoveAside(target, ".invalid-", reason);
    if (!moved) {
        return false;
    }
    aside = *moved;
    return true;
}

} // namespace

SaveFileRead ReadSaveFile(SaveFileState& state, const std::string& path, uint8_t* dst, size_t max, size_t& got) {
    got = 0;
    // Judged before it is opened: a FIFO or a device in the save's place must not hold up the game, and nothing
    // beyond `max` bytes of a huge file is read.
    const int fd = Lumo::RegularFile::Open(path);
    if (fd < 0) {
        const int error = errno;
        const Lumo::RegularFile::Judgement judged = Lumo::RegularFile::Judge(path);
        if (judged.What == Lumo::RegularFile::Kind::Missing) {
            return SaveFileRead::Missing;
        }
        state.unreadable =
            judged.What == Lumo::RegularFile::Kind::Regular || judged.What == Lumo::RegularFile::Kind::Unknown
                ? std::strerror(error)
                : std::string("it is ") + Lumo::RegularFile::KindText(judged.What) + ", not a regular file";
    } else {
        while (got < max) {
            const ssize_t n = ::read(fd, dst + got, max - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                state.unreadable = std::strerror(errno);
                break;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    if (state.unreadable.empty()) {
        return SaveFileRead::Read;
    }
    SPDLOG_ERROR("[{}] {} exists but cannot be read ({}); it will not be replaced", state.tag, path, state.unreadable);
    Port::ReportSaveFailure(UnreadableMessage(path, state.unreadable));
    return SaveFileRead::Unreadable;
}

bool WriteSaveFile(SaveFileState& state, const std::string& path, const uint8_t* data, size_t size) {
    if (!state.unreadable.empty()) {
        Fail(state, UnreadableMessage(path, state.unreadable));
        return false;
    }
    std::string target;
    std::string aside;
    std::string reason;
    if (!state.invalid.empty() && !MoveAside(path, target, aside, reason)) {
        Fail(state, "The save file " + path + " is not a valid save (" + state.invalid +
                        ") and could not be moved aside (" + reason + "), so it was left untouched.");
        return false;
    }
    std::string error;
    if (!Port::WriteProtectedSave(path, data, size, error)) {
        // The file moved aside goes back to its name; the next save moves it again.
        std::error_code ignored;
        if (!aside.empty() && Lumo::RegularFile::Judge(target).What == Lumo::RegularFile::Kind::Missing) {
            std::filesystem::rename(aside, target, ignored);
        }
        Fail(state, error);
        return false;
    }
    if (!aside.empty()) {
        SPDLOG_WARN("[{}] {} was not a valid save ({}); it was moved to {} before being replaced", state.tag, path,
                    state.invalid, aside);
        Port::ReportSaveFailure("The save file " + path + " was not a valid save (" + state.invalid +
                                "). It was kept as " + aside + " before it was replaced.");
    }
    state.invalid.clear();
    Port_SaveWritten();
    return true;
}

} // namespace Port::Os
