/*
 * Turns raw stream bytes into typed values. The multi-byte reads go through one template that
 * copies the bytes and reverses them when the byte order asks for it, while single bytes and
 * strings come straight from the stream. The position lives in the stream, so readers sharing one
 * stream advance each other. The byte order belongs to the reader and must be set before the first
 * multi-byte value is read.
 */
#include "lumo/utils/binarytools/BinaryReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "lumo/utils/binarytools/MemoryStream.h"

namespace Lumo {
// MemoryStream copies the bytes, so the caller's buffer need not outlive the reader.
BinaryReader::BinaryReader(const char* nBuffer, size_t nBufferSize)
    : mStream(std::make_shared<MemoryStream>(nBuffer, nBufferSize)) {}

// Starts a new ownership count, so a raw pointer may be given to one reader only; to share a
// stream, pass the shared_ptr.
BinaryReader::BinaryReader(Stream* nStream) : mStream(nStream) {}

BinaryReader::BinaryReader(std::shared_ptr<Stream> nStream) : mStream(std::move(nStream)) {}

void BinaryReader::Close() {
    mStream->Close();
}

void BinaryReader::SetEndianness(Endianness endianness) {
    mEndianness = endianness;
}

Endianness BinaryReader::GetEndianness() const {
    return mEndianness;
}

void BinaryReader::Seek(int32_t offset, SeekOffsetType seekType) {
    mStream->Seek(offset, seekType);
}

uint32_t BinaryReader::GetBaseAddress() {
    return static_cast<uint32_t>(mStream->GetBaseAddress());
}

// A negative length moves backwards. Over a MemoryStream nothing is checked here, so a skip past
// the end shows up at the next read.
void BinaryReader::Read(int32_t length) {
    mStream->Seek(length, SeekOffsetType::Current);
}

void BinaryReader::Read(char* buffer, int32_t length) {
    mStream->Read(buffer, static_cast<size_t>(static_cast<int64_t>(length)));
}

// Works on a byte array through memcpy, which avoids alignment and aliasing trouble. For example,
// the bytes 12 34 read as int16_t give 0x3412 in Little and 0x1234 in Big, where they are reversed
// first.
template <typename T> T BinaryReader::ReadOrdered(T initial) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &initial, sizeof(T));
    mStream->Read(reinterpret_cast<char*>(bytes), sizeof(T));
    if (static_cast<int32_t>(mEndianness) != 0) {
        std::reverse(std::begin(bytes), std::end(bytes));
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

char BinaryReader::ReadChar() {
    return static_cast<char>(mStream->ReadByte());
}

int8_t BinaryReader::ReadInt8() {
    return mStream->ReadByte();
}

uint8_t BinaryReader::ReadUByte() {
    return static_cast<uint8_t>(mStream->ReadByte());
}

int16_t BinaryReader::ReadInt16() {
    return ReadOrdered<int16_t>(0);
}

uint16_t BinaryReader::ReadUInt16() {
    return ReadOrdered<uint16_t>(0);
}

int32_t BinaryReader::ReadInt32() {
    return ReadOrdered<int32_t>(0);
}

uint32_t BinaryReader::ReadUInt32() {
    return ReadOrdered<uint32_t>(0);
}

int64_t BinaryReader::ReadInt64() {
    return ReadOrdered<int64_t>(0);
}

uint64_t BinaryReader::ReadUInt64() {
    return ReadOrdered<uint64_t>(0);
}

float BinaryReader::ReadFloat() {
    // Starts from a quiet NaN so a stream that delivered nothing is caught by the same check as NaN data.
    const uint32_t bits = ReadOrdered<uint32_t>(0x7FC00000u);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    if (std::isnan(value)) {
        throw std::runtime_error("BinaryReader::ReadFloat(): Error reading stream");
    }
    return value;
}

double BinaryReader::ReadDouble() {
    const uint64_t bits = ReadOrdered<uint64_t>(0x7FF8000000000000ull);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    if (std::isnan(value)) {
        throw std::runtime_error("BinaryReader::ReadDouble(): Error reading stream");
    }
    return value;
}

std::string BinaryReader::ReadString() {
    const auto length = static_cast<int32_t>(ReadOrdered<uint32_t>(0));
    std::string result;
    // Appends byte by byte rather than reserving the length up front, so a bogus length costs no
    // large allocation before the stream runs out and throws.
    for (int32_t i = 0; i < length; i++) {
        result += static_cast<char>(mStream->ReadByte());
    }
    return result;
}

std::string BinaryReader::ReadCString() {
    std::string result;
    // Checking the position first ends an unterminated string without the exception ReadByte would
    // raise.
    while (mStream->GetBaseAddress() < mStream->GetLength()) {
        const char c = static_cast<char>(mStream->ReadByte());
        result += c;
        if (c == '\0') {
            break;
        }
    }
    return result;
}

std::vector<char> BinaryReader::ToVector() {
    return mStream->ToVector();
}
} // namespace Lumo
