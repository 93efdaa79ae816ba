#pragma once

// Reads binary resource data field by field in the byte order the file declares.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumo/utils/binarytools/Endianness.h"
#include "lumo/utils/binarytools/Stream.h"

namespace Lumo {
// Typed reads over a stream in either byte order. Reads past the end surface as the stream's
// std::out_of_range; a NaN float or double is rejected with std::runtime_error.
class BinaryReader {
public:
    BinaryReader(const char* nBuffer, size_t nBufferSize);
    // Takes ownership: the stream is deleted with its last reader.
    explicit BinaryReader(Stream* nStream);
    explicit BinaryReader(std::shared_ptr<Stream> nStream);

    void Close();

    // Any non-zero value swaps bytes, so Big reads big-endian data on this little-endian host.
    void SetEndianness(Endianness endianness);
    Endianness GetEndianness() const;

    void Seek(int32_t offset, SeekOffsetType seekType);
    uint32_t GetBaseAddress();

    // Skips length bytes without reading them.
    void Read(int32_t length);
    // A negative length becomes a huge one and fails the stream's bounds check.
    void Read(char* buffer, int32_t length);

    char ReadChar();
    int8_t ReadInt8();
    uint8_t ReadUByte();
    int16_t ReadInt16();
    uint16_t ReadUInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    uint64_t ReadUInt64();
    float ReadFloat();
    double ReadDouble();

    // u32 length then that many bytes; a length with the top bit set gives an empty string.
    std::string ReadString();
    // Up to and including the zero byte, which stays in the result; stops quietly at the end of the stream.
    std::string ReadCString();

    std::vector<char> ToVector();

private:
    template <typename T> T ReadOrdered(T initial);

    std::shared_ptr<Stream> mStream;
    Endianness mEndianness = Endianness::Native;
};
} // namespace Lumo
