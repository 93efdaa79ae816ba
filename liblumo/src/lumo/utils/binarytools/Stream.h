/*
 * Abstract byte stream whose reads and writes share a single position, kept in the base class and
 * moved by the implementations.
 */
#pragma once

// What the binary reader needs of the bytes it reads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumo/utils/binarytools/Endianness.h"

namespace Lumo {
class Stream {
public:
    virtual ~Stream() = default;

    virtual uint64_t GetLength() = 0;
    uint64_t GetBaseAddress() const { return mBaseAddress; }

    virtual void Seek(int32_t offset, SeekOffsetType seekType) = 0;
    virtual std::unique_ptr<char[]> Read(size_t length) = 0;
    virtual void Read(char* dest, size_t length) = 0;
    virtual int8_t ReadByte() = 0;
    virtual void Write(const char* srcBuffer, size_t length) = 0;
    virtual void WriteByte(int8_t value) = 0;
    virtual std::vector<char> ToVector() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;

protected:
    // Unsigned and not tied to the length, so an implementation may let it lie past the end and
    // check it on access.
    uint64_t mBaseAddress = 0;
};
} // namespace Lumo
