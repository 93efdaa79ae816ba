#include "port/entry/recovery.h"

#include "lumo/config/Config.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstring>
#include <system_error>

namespace Port {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxRecoveryCopies = 10000;
constexpr uint64_t kMaxMarkerBytes = 4096;

// A name whose status cannot be read counts as free, like one that does not exist.
bool IsFree(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    return error || status.type() == fs::file_type::not_found;
}

// The marker is the program's own small file: a link in its place is the user's, and so is the file it names.
bool IsLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error)) && !error;
}

} // namespace

void MigrateLegacyConfig(const fs::path& config, const fs::path& legacy) {
    std::error_code error;
    if (!IsFree(config) || !fs::is_regular_file(legacy, error)) {
        return;
    }
    fs::rename(legacy, config, error);
    if (error) {
        SPDLOG_WARN("Could not move {} to {}: {}", legacy.string(), config.string(), error.message());
    }
}

std::string ReadRecoveryMarker(const fs::path& marker) {
    if (IsLink(marker)) {
        SPDLOG_WARN("The recovery marker {} is a symbolic link: it is neither read nor written, and the file it names "
                    "is left alone",
                    marker.string());
        return {};
    }
    // Only the first line matters; a marker that is not a small regular file says nothing.
    const auto text = Lumo::RegularFile::ReadAll(marker.string(), kMaxMarkerBytes);
    if (!text) {
        return {};
    }
    return text->substr(0, text->find('\n'));
}

void WriteRecoveryMarker(const fs::path& marker, const char* word) {
    std::error_code error;
    fs::create_directories(marker.parent_path(), error);
    // Replaced, never emptied in place: a file hard-linked there keeps its bytes under its other names.
    const Lumo::AtomicFile::Outcome written = Lumo::AtomicFile::WriteOwn(marker.string(), std::string(word) + "\n");
    // A link in its place was told of when the marker was read.
    if (!written.Written() && !IsLink(marker)) {
        SPDLOG_WARN("Could not write the recovery marker {} ({})", marker.string(),
                    written.Why.empty() ? std::strerror(written.Error) : written.Why);
    }
}

void RemoveRecoveryMarker(const fs::path& marker) {
    if (IsLink(marker)) {
        return;
    }
    std::error_code error;
    fs::remove(marker, error);
}

RecoveryVerdict JudgeRecoveryMarker(const std::string& firstLine) {
    RecoveryVerdict verdict;
    if (!firstLine.empty()) {
        verdict.forceLauncher = true;
        verdict.safeMode = firstLine == "graphics";
    }
    return verdict;
}

std::optional<fs::path> MakeRecoveryCopy(const fs::path& config) {
    const std::string base = config.string() + ".before-recovery-";
    for (int n = 1; n <= kMaxRecoveryCopies; ++n) {
        const fs::path copy = base + std::to_string(n);
        if (!IsFree(copy)) {
            continue;
        }
        // Whole and synced under a temporary name first (a full disk leaves no part of a copy), then placed, never
        // over an existing file: a copy that appeared meanwhile stays as it is.
        const std::string temporary = Lumo::AtomicFile::TemporaryPathFor(copy.string());
        Lumo::AtomicFile::Outcome copied =
            Lumo::AtomicFile::CopySynced(config.string(), temporary, Lumo::Config::kMaxFileBytes);
        if (copied.Written()) {
            copied = Lumo::AtomicFile::Place(temporary, copy.string());
        }
        if (!copied.Written()) {
            SPDLOG_ERROR("Could not copy {} to {}: {}", config.string(), copy.string(),
                         copied.Why.empty() ? std::strerror(copied.Error) : "it " + copied.Why);
            return std::nullopt;
        }
        Lumo::Temporaries::SweepFor(copy.string());
        return copy;
    }
    return std::nullopt;
}

std::string CheckConfigFile(const fs::path& config) {
    const auto text = Lumo::RegularFile::Read(config.string(), Lumo::Config::kMaxFileBytes);
    if (!text.Ok()) {
        return text.Result == Lumo::RegularFile::Problem::NotRegular ? "is not a regular file"
               : text.Result == Lumo::RegularFile::Problem::TooLarge ? "is too large"
                                                                     : "cannot be read";
    }
    try {
        const auto json = Lumo::BoundedJson::Parse(text.Bytes);
        if (!json.is_object()) {
            return "Config must be an object";
        }
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace Port
