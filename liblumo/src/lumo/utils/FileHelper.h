#pragma once

// Reading and writing whole files, bounded in size and written safely.

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {
class FileHelper {
public:
    // The whole file; empty when it cannot be read or holds 2 GiB or more.
    static std::vector<char> ReadAllBytes(const std::string& path);
    // Reads the whole file into bytes; false (and a log line) when it cannot be read or is larger than maxSize.
    static bool TryReadAllBytes(const std::string& path, std::vector<char>& bytes, uint64_t maxSize);
    // Writes through a temporary file in the same folder (flushed, synced, renamed over the target), creating a
    // missing parent folder first. False when any step fails; the old file is then untouched.
    static bool WriteAllBytes(const std::string& path, const std::vector<char>& bytes);
};
} // namespace Lumo
