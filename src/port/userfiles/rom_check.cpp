#include "port/userfiles/rom_check.h"

#include "port/userfiles/digest.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Port {

namespace {

struct Supported {
    std::mutex lock;
    std::string sha1 = kRomSha1; // guarded by lock
    size_t size = kRomSize;      // guarded by lock
};

Supported& SupportedDump() {
    static Supported sSupported;
    return sSupported;
}

std::string WrongSize(size_t size) {
    return "the file holds " + std::to_string(size) + " bytes; the supported dump holds " +
           std::to_string(SupportedRomSize()) + " bytes";
}

std::string CompareDigest(const std::string& sha1) {
    const std::string expected = SupportedRomSha1();
    if (expected.empty()) {
        return "this build does not know the supported dump's SHA-1 (configure it with QUENLOW_ROM_SHA1)";
    }
    if (sha1 != expected) {
        return "its SHA-1 is " + sha1 + ", not the supported dump's " + expected;
    }
    return {};
}

} // namespace

size_t SupportedRomSize() {
    std::lock_guard guard(SupportedDump().lock);
    return SupportedDump().size;
}

std::string SupportedRomSha1() {
    std::lock_guard guard(SupportedDump().lock);
    return SupportedDump().sha1;
}

void SetSupportedRomForTesting(const std::string& sha1, size_t size) {
    std::lock_guard guard(SupportedDump().lock);
    SupportedDump().sha1 = sha1.empty() ? std::string(kRomSha1) : sha1;
    SupportedDump().size = sha1.empty() ? kRomSize : size;
}

std::string CheckRomDump(const uint8_t* data, size_t size) {
    if (size != SupportedRomSize()) {
        return WrongSize(size);
    }
    return CompareDigest(Sha1Hex(data, size));
}

std::string CheckRomDumpFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return "cannot read " + path + ": " + error.message();
    }
    if (size != SupportedRomSize()) {
        return WrongSize(static_cast<size_t>(size));
    }
    const std::string sha1 = Sha1HexFile(path);
    if (sha1.empty()) {
        return "cannot read " + path;
    }
    return CompareDigest(sha1);
}

} // namespace Port
