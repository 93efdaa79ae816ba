/*
 * Keeps a position over a shared byte vector and serves reads and writes from it. Block reads pass
 * one bounds check before they copy and advance; writes compute their end first and grow the
 * vector when it lies beyond. Because the vector is shared, growth through one stream is visible
 * to the others, while each stream has its own position.
 */
#include "lumo/utils/binarytools/MemoryStream.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Lumo {
namespace {
// Raises the same error a bounds-checked element access of the vector raises at that index.
[[noreturn]] void ThrowOutOfRange(const std::vector<char>& buffer, uint64_t index) {
    (void)buffer.at(index);
    // Reached only if at() returned, which keeps the noreturn promise when the index is valid.
    throw std::out_of_range("MemoryStream: read out of range");
}

// Tests the room left before adding, so the sum cannot wrap to a small end that would skip the
// resize and let the copy run outside the vector.
uint64_t EndOfWrite(uint64_t position, size_t length) {
    if (length > std::numeric_limits<uint64_t>::max() - position) {
        throw std::length_error("MemoryStream: write position out of range");
    }
    return position + length;
}
} // namespace

MemoryStream::MemoryStream() : mBuffer(std::make_shared<std::vector<char>>()), mBufferSize(0) {}

MemoryStream::MemoryStream(const char* nBuffer, size_t nBufferSize)
    : mBuffer(std::make_shared<std::vector<char>>(nBuffer, nBuffer + nBufferSize)), mBufferSize(nBufferSize) {}

// mBuffer is declared before mBufferSize and so is initialised first; the size is read from the
// member, not from the moved-from parameter. The pointer must not be null.
MemoryStream::MemoryStream(std::shared_ptr<std::vector<char>> buffer)
    : mBuffer(std::move(buffer)), mBufferSize(mBuffer->size()) {}

MemoryStream::MemoryStream(std::shared_ptr<std::vector<char>> buffer, size_t offset)
    : mBuffer(std::move(buffer)), mBufferSize(mBuffer->size()) {
    mBaseAddress = offset;
}

uint64_t MemoryStream::GetLength() {
    return mBuffer->size();
}

void MemoryStream::Seek(int32_t offset, SeekOffsetType seekType) {
    // Sign-extend, then wrap in unsigned arithmetic: Seek may put the position anywhere.
    const auto delta = static_cast<uint64_t>(static_cast<int64_t>(offset));
    switch (seekType) {
    case SeekOffsetType::Start:
        mBaseAddress = delta;
        break;
    case SeekOffsetType::Current:
        mBaseAddress += delta;
        break;
    case SeekOffsetType::End:
        // Positive offsets count back from the last byte: with a logical size of 10, offset 2
        // gives position 7.
        mBaseAddress = static_cast<uint64_t>(mBufferSize) - delta - 1;
        break;
    default:
        break;
    }
}

void MemoryStream::CheckReadable(size_t length) const {
    const uint64_t size = mBuffer->size();
    // Must come first: with the position beyond the end, the subtraction below would wrap to a
    // huge remainder. A zero-length read at the end is refused here too.
    if (mBaseAddress >= size) {
        ThrowOutOfRange(*mBuffer, mBaseAddress);
    }
    // Compared against what is left so that position + length cannot wrap.
    if (length > size - mBaseAddress) {
        // With 10 bytes and position 8, a length of 3 exceeds the 2 left and throws for index 10,
        // the first one missing.
        ThrowOutOfRange(*mBuffer, size);
    }
}

std::unique_ptr<char[]> MemoryStream::Read(size_t length) {
    // Checked before allocating so a bogus length cannot ask for a huge block.
    CheckReadable(length);
    auto result = std::make_unique<char[]>(length);
    if (length > 0) {
        std::memcpy(result.get(), mBuffer->data() + mBaseAddress, length);
    }
    mBaseAddress += length;
    return result;
}

void MemoryStream::Read(char* dest, size_t length) {
    CheckReadable(length);
    if (length > 0) {
        std::memcpy(dest, mBuffer->data() + mBaseAddress, length);
    }
    mBaseAddress += length;
}

int8_t MemoryStream::ReadByte() {
    const uint64_t position = mBaseAddress++;
    if (position >= mBuffer->size()) {
        ThrowOutOfRange(*mBuffer, position);
    }
    return static_cast<int8_t>((*mBuffer)[position]);
}

void MemoryStream::Write(const char* srcBuffer, size_t length) {
    const uint64_t end = EndOfWrite(mBaseAddress, length);
    if (end >= mBuffer->size()) {
        if (end > mBuffer->size()) {
            // A gap left by seeking past the end is filled with zeros: writing 2 bytes at position
            // 6 of a 4-byte vector makes it 8 long with bytes 4 and 5 zero. srcBuffer must not
            // point into this vector, as resizing may move its storage.
            mBuffer->resize(end);
        }
        mBufferSize += length;
    }
    if (length > 0) {
        std::memcpy(mBuffer->data() + mBaseAddress, srcBuffer, length);
    }
    mBaseAddress = end;
}

void MemoryStream::WriteByte(int8_t value) {
    const uint64_t end = EndOfWrite(mBaseAddress, 1);
    if (mBaseAddress >= mBuffer->size()) {
        mBuffer->resize(end);
        mBufferSize = mBaseAddress;
    }
    (*mBuffer)[mBaseAddress] = static_cast<char>(value);
    mBaseAddress = end;
}

std::vector<char> MemoryStream::ToVector() {
    return *mBuffer;
}

void MemoryStream::Flush() {}

void MemoryStream::Close() {}
} // namespace Lumo
