#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Fakes {

// Bytes that end where an inaccessible page begins: a read past their end faults in every build, not only under
// the address sanitizer. Their start has the alignment that the size leaves it (a size of 13 starts 3 bytes past
// an 8-byte boundary), and the bytes before it are readable.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) : mSize(size) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mMappedBytes = (size + page - 1) / page * page + page;
        void* mapped = mmap(nullptr, mMappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::runtime_error("cannot map guarded test bytes");
        }
        mMapped = static_cast<uint8_t*>(mapped);
        uint8_t* guard = mMapped + mMappedBytes - page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            munmap(mMapped, mMappedBytes);
            throw std::runtime_error("cannot protect the guard page of test bytes");
        }
        mData = guard - size;
    }
    ~GuardedBytes() { munmap(mMapped, mMappedBytes); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* data() { return mData; }
    const uint8_t* data() const { return mData; }
    size_t size() const { return mSize; }
    uint8_t* begin() { return mData; }
    uint8_t* end() { return mData + mSize; }

private:
    uint8_t* mMapped = nullptr;
    size_t mMappedBytes = 0;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
};

} // namespace Fakes
