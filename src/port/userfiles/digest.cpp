/*
 * Hashes memory, files and piecewise input with OpenSSL and returns the result as hex text. The
 * one-shot functions share the Digest loop, which pulls chunks from a callback, while Sha1Stream
 * keeps a context of its own between calls. A failure at any step gives an empty string, never a
 * partial digest.
 */
#include "port/userfiles/digest.h"

#include "lumo/utils/RegularFile.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace Port {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string HexDigits(const unsigned char* bytes, unsigned int size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned int i = 0; i < size; i++) {
        // The high half goes first, so 0xA5 becomes "a5" and a 20-byte SHA-1 gives 40 digits.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Feeds chunks from next() (which returns false at the end, or sets failed) into the digest.
template <typename Next> std::string Digest(const EVP_MD* type, Next&& next) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1) {
        return {};
    }
    const void* chunk = nullptr;
    size_t size = 0;
    bool failed = false;
    while (next(chunk, size, failed)) {
        // Empty chunks are skipped, so a null pointer with size 0 gives the digest of empty input.
        if (size > 0 && EVP_DigestUpdate(context.get(), chunk, size) != 1) {
            return {};
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    // A source that failed midway must not be finished: the result would look like a valid digest
    // of a shorter input.
    if (failed || EVP_DigestFinal_ex(context.get(), digest, &digestSize) != 1) {
        return {};
    }
    return HexDigits(digest, digestSize);
}

std::string DigestBytes(const EVP_MD* type, const uint8_t* data, size_t size) {
    // Hands over the whole buffer as one chunk, uncopied; the second call ends the loop.
    bool fed = false;
    return Digest(type, [&](const void*& chunk, size_t& chunkSize, bool&) {
        if (fed) {
            return false;
        }
        fed = true;
        chunk = data;
        chunkSize = size;
        return true;
    });
}

} // namespace

std::string Sha1Hex(const uint8_t* data, size_t size) {
    return DigestBytes(EVP_sha1(), data, size);
}

std::string Md5Hex(const uint8_t* data, size_t size) {
    return DigestBytes(EVP_md5(), data, size);
}

struct Sha1Stream::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha1Stream::Sha1Stream() : mContext(new Context) {
    // A failed setup is only recorded here. Update then does nothing and Hex returns empty, so
    // callers need test only the final text.
    mFailed = mContext->digest == nullptr || EVP_DigestInit_ex(mContext->digest, EVP_sha1(), nullptr) != 1;
}

Sha1Stream::~Sha1Stream() {
    delete mContext;
}

void Sha1Stream::Update(const uint8_t* data, size_t size) {
    if (!mFailed && size > 0) {
        mFailed = EVP_DigestUpdate(mContext->digest, data, size) != 1;
    }
}

std::string Sha1Stream::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (mFailed || EVP_DigestFinal_ex(mContext->digest, digest, &digestSize) != 1) {
        mFailed = true;
        return {};
    }
    // Set on success too: the finished context takes no more data, so later Updates are ignored
    // and a second Hex returns empty.
    mFailed = true;
    return HexDigits(digest, digestSize);
}

std::string Sha1HexFile(const std::string& path) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(Lumo::RegularFile::OpenStream(path, "rb"), &std::fclose);
    if (!file) {
        return {};
    }
    std::vector<unsigned char> buffer(1 << 20);
    return Digest(EVP_sha1(), [&](const void*& chunk, size_t& size, bool& failed) {
        // The buffer is reused, which works because each chunk is digested before the next read. A
        // short read is still hashed; only a read of 0 bytes ends the loop, and ferror then tells
        // a read error from the end of the file.
        size = std::fread(buffer.data(), 1, buffer.size(), file.get());
        chunk = buffer.data();
        if (size == 0) {
            failed = std::ferror(file.get()) != 0;
            return false;
        }
        return true;
    });
}

} // namespace Port
