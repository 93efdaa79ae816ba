#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {
class FileHelper {
public:
    // The whole file; empty when it cannot be read or is larger than maxSize bytes.
    static std::vector<char> ReadAllBytes(const std::string& path, uint64_t maxSize);
    static std::vector<char> ReadAllBytes(const std::string& path);
    // Writes through a temporary file in the same folder (flushed, synced, renamed over the target), creating a
    // missing parent folder first. False when any step fails; the old file is then untouched.
    static bool WriteAllBytes(const std::string& path, const std::vector<char>& bytes);
};
} // namespace Lumo
