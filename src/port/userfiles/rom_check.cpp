/*
 * Decides whether a ROM image is the supported dump and words each refusal for the user.
 * CheckRomDump and CheckRomDumpFile both end in CheckRomIdentity, which compares the size, makes
 * sure the build has a digest and only then calls the hashing callback it was handed. The size and
 * digest to compare with sit in one record that tests can replace, read and written under its
 * lock. An empty string means the image is accepted.
 */
#include "port/userfiles/rom_check.h"

#include "lumo/utils/RegularFile.h"
#include "lumo_box/Env.h"
#include "port/userfiles/digest.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace Port {

namespace {

// Lets any ROM image through the identity check, whatever its size or digest (development only).
constinit Lumo::EnvSwitch sAnyRom("PORT_ANY_ROM");

constexpr const char* kNotOriginal = "Not the original dump";
constexpr const char* kCannotOpen = "Cannot open the file";

// The dump the program takes, which tests replace: a seam with its lock, not session state, so kept out of the
// records.
struct Supported {
    std::mutex lock;
    std::string sha1 = kRomSha1; // guarded by lock
    size_t size = kRomSize;      // guarded by lock
};

Supported& SupportedDump() {
    static Supported sSupported;
    return sSupported;
}

// 16777216 as "16,777,216".
std::string GroupedDigits(uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so the places still to be cut stay valid: 16777216 gets a comma at 5,
    // then at 2, and stops there. A number of three digits or fewer never enters the loop.
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string ByteCount(uint64_t count) {
    return GroupedDigits(count) + (count == 1 ? " byte" : " bytes");
}

std::string RomRefusal(const std::string& reason) {
    return std::string(kNotOriginal) + ": " + reason;
}

// The size, then the build's digest: neither needs a byte of the image.
std::string RefusalBeforeHashing(size_t size) {
    if (std::string problem = RomSizeProblem(size); !problem.empty()) {
        return RomRefusal(problem);
    }
    if (std::string problem = MissingDigestProblem(); !problem.empty()) {
        return RomRefusal(problem);
    }
    return {};
}

} // namespace

size_t SupportedRomSize() {
    std::lock_guard guard(SupportedDump().lock);
    return SupportedDump().size;
}

// The copy is made before the guard releases the lock, so the caller's string is unaffected by a
// later change.
std::string SupportedRomSha1() {
    std::lock_guard guard(SupportedDump().lock);
    return SupportedDump().sha1;
}

void SetSupportedRomForTesting(const std::string& sha1, size_t size) {
    std::lock_guard guard(SupportedDump().lock);
    const bool reset = sha1.empty() && size == 0;
    SupportedDump().sha1 = reset ? std::string(kRomSha1) : sha1;
    SupportedDump().size = reset ? kRomSize : size;
}

bool AnyRomAccepted() {
    return sAnyRom.IsSet();
}

std::string RomSizeProblem(uint64_t size) {
    const size_t supported = SupportedRomSize();
    if (size == supported) {
        return {};
    }
    return "the file holds " + ByteCount(size) + "; the supported dump holds " + ByteCount(supported);
}

std::string MissingDigestProblem() {
    if (!SupportedRomSha1().empty()) {
        return {};
    }
    return "this build cannot tell the supported dump from any other: it was made without the supported dump's "
           "SHA-1, which comes with the game's data tables, so it accepts no ROM";
}

std::string RomOpenProblem(int error) {
    switch (error) {
    case ENOENT:
    // Part of the path is a file where a folder is needed, so nothing can exist under it.
    case ENOTDIR:
        return "it does not exist";
    case EINVAL:
        return "it is not a regular file";
    default:
        return std::string("it cannot be read (") + std::strerror(error) + ")";
    }
}

std::string CheckRomIdentity(size_t size, const std::function<std::string()>& sha1) {
    if (AnyRomAccepted()) {
        return {};
    }
    if (std::string refusal = RefusalBeforeHashing(size); !refusal.empty()) {
        return refusal;
    }
    const std::string expected = SupportedRomSha1();
    const std::string actual = sha1();
    // Tested before the comparison, so a failed read is not told as a wrong digest.
    if (actual.empty()) {
        return RomRefusal("it cannot be read");
    }
    // Compared as text, so the callback must give lower-case hex digits like kRomSha1.
    if (actual != expected) {
        return RomRefusal("its SHA-1 is " + actual + ", the supported dump's is " + expected);
    }
    return {};
}

std::string CheckRomDump(const uint8_t* data, size_t size) {
    return CheckRomIdentity(size, [&] { return Sha1Hex(data, size); });
}

std::string CheckRomDumpFile(const std::string& path) {
    // With the switch set the path is not even opened, so a missing file passes here.
    if (AnyRomAccepted()) {
        return {};
    }
    uint64_t size = 0;
    const int fd = Lumo::RegularFile::Open(path, &size);
    if (fd < 0) {
        return std::string(kCannotOpen) + ": " + RomOpenProblem(errno);
    }
    ::close(fd);
    // The open above gave the size alone; the contents are hashed by path, and only if the size
    // matches.
    return CheckRomIdentity(static_cast<size_t>(size), [&] { return Sha1HexFile(path); });
}

} // namespace Port
