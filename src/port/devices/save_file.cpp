#include "port/devices/save_file.h"

#include "port/devices/save_devices.h"
#include "port/userfiles/protected_save.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

// Copies the file's current bytes to a new file beside it; false with the reason.
bool CopyAside(const std::string& path, std::string& copy, std::string& reason) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    if (!exists) {
        copy.clear(); // gone meanwhile: nothing left to keep
        return true;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        reason = "it could not be read";
        return false;
    }
    copy = path + ".invalid-" + Port::Unique();
    return Port::WriteNew(copy, bytes.data(), bytes.size(), reason);
}

} // namespace

SaveFileRead ReadSaveFile(SaveFileState& state, const std::string& path, uint8_t* dst, size_t max, size_t& got) {
    got = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return SaveFileRead::Missing;
        }
        state.unreadable = std::strerror(errno);
    } else {
        got = std::fread(dst, 1, max, file);
        if (std::ferror(file) != 0) {
            state.unreadable = errno != 0 ? std::strerror(errno) : "read error";
        }
        std::fclose(file);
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
    if (!state.invalid.empty()) {
        std::string copy;
        std::string reason;
        if (!CopyAside(path, copy, reason)) {
            Fail(state, "The save file " + path + " is not a valid save (" + state.invalid +
                            ") and could not be copied aside (" + reason + "), so it was left untouched.");
            return false;
        }
        if (!copy.empty()) {
            SPDLOG_WARN("[{}] {} was not a valid save ({}); kept a copy as {} before replacing it", state.tag, path,
                        state.invalid, copy);
            Port::ReportSaveFailure("The save file " + path + " was not a valid save (" + state.invalid +
                                    "). A copy was kept as " + copy + " before it was replaced.");
        }
        state.invalid.clear();
    }
    std::string error;
    if (!Port::WriteProtectedSave(path, data, size, error)) {
        Fail(state, error);
        return false;
    }
    Port_SaveWritten();
    return true;
}

} // namespace Port::Os
