/*
 * Reads and writes whole files as byte vectors, leaving the file work to RegularFile and
 * AtomicFile and adding the log lines. ReadAllBytes goes through TryReadAllBytes with a fixed
 * limit, so its caller cannot tell a failed read from an empty file.
 */
#include "lumo/utils/FileHelper.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/Directory.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/RegularFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

namespace Lumo {

std::vector<char> FileHelper::ReadAllBytes(const std::string& path) {
    std::vector<char> bytes;
    if (!TryReadAllBytes(path, bytes, static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))) {
        return {};
    }
    return bytes;
}

bool FileHelper::TryReadAllBytes(const std::string& path, std::vector<char>& bytes, uint64_t maxSize) {
    uint64_t size = 0;
    // ReadInto empties bytes first and sets size once the file is open, so the TooLarge message
    // can give the real length.
    const RegularFile::Problem problem = RegularFile::ReadInto(path, bytes, maxSize, &size);
    if (problem == RegularFile::Problem::TooLarge) {
        LUMO_LOG(SPDLOG_WARN, "File {} holds {} bytes, more than the {} bytes allowed", path, size, maxSize);
    } else if (problem == RegularFile::Problem::NotRegular) {
        LUMO_LOG(SPDLOG_WARN, "File {} is not a regular file and is not read", path);
    }
    return problem == RegularFile::Problem::None;
}

bool FileHelper::WriteAllBytes(const std::string& path, const std::vector<char>& bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path parent = target.parent_path();
    std::error_code error;
    // A bare name such as "a.bin" has an empty parent and needs no folder. The error_code overload
    // reports errors without throwing, and an error counts as not existing.
    if (!parent.empty() && !std::filesystem::exists(parent, error)) {
        // Returns nothing, so a folder that could not be made shows up as a failed write below.
        Directory::CreateDirectory(parent.string());
    }

    const AtomicFile::Outcome outcome = AtomicFile::Write(path, std::string_view(bytes.data(), bytes.size()));
    if (!outcome.Written()) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to write file {}: {}", path,
                 outcome.Why.empty() ? std::strerror(outcome.Error) : "it " + outcome.Why);
        return false;
    }
    return true;
}
} // namespace Lumo
