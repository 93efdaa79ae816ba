#pragma once

// Identity of the one supported ROM dump: its size and SHA-1. The digest is a build setting (QUENLOW_ROM_SHA1);
// tests put in one of their own.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Port {

// 16 MiB, the size of the supported big-endian dump.
inline constexpr size_t kRomSize = 16'777'216;
// 40 lower-case hex digits, or empty when the build was configured without it.
extern const char* const kRomSha1;

// The size and digest the check compares with (kRomSize and kRomSha1 unless a test changed them).
size_t SupportedRomSize();
std::string SupportedRomSha1();
// Tests only: compare with another dump; an empty digest puts the build's values back.
void SetSupportedRomForTesting(const std::string& sha1, size_t size);

// Empty when the bytes are the supported dump, else the reason. The size is compared first, so a file of the
// wrong size is never hashed.
std::string CheckRomDump(const uint8_t* data, size_t size);
// The same check for a file, which is only read.
std::string CheckRomDumpFile(const std::string& path);

} // namespace Port
