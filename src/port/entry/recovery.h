#pragma once

// Files the entry keeps in the application directory to recover from start-ups that keep failing: the
// configuration (with its legacy name), the recovery marker and the numbered recovery copies of the configuration.

#include <filesystem>
#include <optional>
#include <string>

namespace Port {

inline constexpr const char* kConfigFileName = "quenlow.cfg.json";
inline constexpr const char* kLegacyConfigFileName = "vorptarvel.cfg.json";
inline constexpr const char* kRecoveryMarkerName = "launcher-session.txt";

// Moves the legacy configuration to the configuration's place when only the legacy file exists (a failure to
// move it is ignored).
void MigrateLegacyConfig(const std::filesystem::path& config, const std::filesystem::path& legacy);

// The marker's first line; empty for a missing file. A symbolic link in the marker's place is the user's: it is
// read as no marker, never written through and never removed.
std::string ReadRecoveryMarker(const std::filesystem::path& marker);
// Replaces the marker with the word and a newline, by a rename: a file hard-linked there keeps its bytes.
void WriteRecoveryMarker(const std::filesystem::path& marker, const char* word);
void RemoveRecoveryMarker(const std::filesystem::path& marker);

// What the marker left by the previous interactive run asks of this one.
struct RecoveryVerdict {
    bool forceLauncher = false;
    bool safeMode = false;
};
// A non-empty line means the previous run did not end normally; "graphics" means it stopped before the framework
// was composed.
RecoveryVerdict JudgeRecoveryMarker(const std::string& firstLine);

// Copies the configuration to "<config>.before-recovery-N" with the first N from 1 to 10000 whose file does not
// exist, whole or not at all; the path of the copy, or nothing when every name is taken or the copy failed.
std::optional<std::filesystem::path> MakeRecoveryCopy(const std::filesystem::path& config);

// Empty when the file parses as a JSON object, else the reason. The file is only read.
std::string CheckConfigFile(const std::filesystem::path& config);

} // namespace Port
