#pragma once

// Message digests as lower-case hex text, from OpenSSL's libcrypto: SHA-1 identifies the ROM image, MD5 keys
// the game's strings.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Port {

// SHA-1 of the bytes: 40 lower-case hex digits.
std::string Sha1Hex(const uint8_t* data, size_t size);
// SHA-1 of a file's whole contents, streamed through one 1 MiB buffer; empty when it cannot be opened or read.
std::string Sha1HexFile(const std::string& path);
// MD5 of the bytes: 32 lower-case hex digits.
std::string Md5Hex(const uint8_t* data, size_t size);

// SHA-1 fed piece by piece, so that a file can be hashed while it is read, each piece still in the cache.
class Sha1Stream {
public:
    Sha1Stream();
    ~Sha1Stream();
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void Update(const uint8_t* data, size_t size);
    // 40 lower-case hex digits of everything fed; empty when the digest failed. Ends the stream.
    std::string Hex();

private:
    struct Context;
    Context* mContext;
    bool mFailed = false;
};

} // namespace Port
