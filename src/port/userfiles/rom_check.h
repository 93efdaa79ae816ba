#pragma once

// Identity of the one supported ROM dump: its size and SHA-1. The digest is that of the image the game's data tables
// were generated from, a build setting (QUENLOW_ROM_SHA1) that comes with those tables; a build with the empty
// placeholder tables has none and accepts no ROM. Tests put in a dump of their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Port {

// 16 MiB, the size of the supported big-endian dump.
inline constexpr size_t kRomSize = 16'777'216;
// 40 lower-case hex digits, or empty when the build was made without it.
extern const char* const kRomSha1;

// The size and digest the check compares with (kRomSize and kRomSha1 unless a test changed them).
size_t SupportedRomSize();
std::string SupportedRomSha1();
// Tests only: compare with another dump (an empty digest with a size: a build that knows none); an empty digest
// with size 0 puts the build's values back.
void SetSupportedRomForTesting(const std::string& sha1, size_t size);

// PORT_ANY_ROM: the development switch that lets any image through both checks.
bool AnyRomAccepted();

// Why an image of `size` bytes cannot be the supported dump ("the file holds 5 bytes; the supported dump holds
// 16,777,216 bytes"), or empty when the size is the supported one.
std::string RomSizeProblem(uint64_t size);
// Why this build accepts no image at all (it carries no supported digest), or empty when it has one.
std::string MissingDigestProblem();

// Why a ROM path could not be opened, from the errno of the attempt: "it does not exist", "it is not a regular
// file" or "it cannot be read (<system text>)".
std::string RomOpenProblem(int error);

// Empty when the bytes are the supported dump (or PORT_ANY_ROM is set), else "Not the original dump" and the reason.
// The size is compared first, so an image of the wrong size is never hashed.
std::string CheckRomDump(const uint8_t* data, size_t size);
// The same verdict for an image of `size` bytes whose SHA-1 `sha1` gives (asked only when the size and the build
// leave the digest to decide; an empty answer means the image could not be read): a loaded image is hashed once.
std::string CheckRomIdentity(size_t size, const std::function<std::string()>& sha1);
// The same check for a file, which is only read: "Cannot open the file" and the reason when it cannot be opened.
std::string CheckRomDumpFile(const std::string& path);

} // namespace Port
