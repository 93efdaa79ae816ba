#pragma once

// The stream over a file's bytes that the binary reader reads resources from.

#include <memory>
#include <vector>

#include "lumo/utils/binarytools/Stream.h"

namespace Lumo {
// A stream over a byte vector that may be shared with other streams and with the file that loaded it.
// Reads never change the vector and never touch memory outside it: a read that does not fit entirely
// throws std::out_of_range without copying anything or moving the position.
class MemoryStream : public Stream {
public:
    MemoryStream();
    MemoryStream(const char* nBuffer, size_t nBufferSize);
    explicit MemoryStream(std::shared_ptr<std::vector<char>> buffer);
    MemoryStream(std::shared_ptr<std::vector<char>> buffer, size_t offset);
    ~MemoryStream() override = default;

    uint64_t GetLength() override;

    // Never checks bounds; from End, offset 0 addresses the last byte.
    void Seek(int32_t offset, SeekOffsetType seekType) override;

    std::unique_ptr<char[]> Read(size_t length) override;
    void Read(char* dest, size_t length) override;
    // Moves the position on even when it throws.
    int8_t ReadByte() override;

    void Write(const char* srcBuffer, size_t length) override;
    void WriteByte(int8_t value) override;

    std::vector<char> ToVector() override;
    void Flush() override;
    void Close() override;

protected:
    std::shared_ptr<std::vector<char>> mBuffer;
    // Logical size: only Seek from End reads it.
    size_t mBufferSize;

private:
    void CheckReadable(size_t length) const;
};
} // namespace Lumo
