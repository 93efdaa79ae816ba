/*
 * Tests for a reader that decodes integers, floating-point values and strings from a byte stream
 * in a chosen byte order. Most tests build a reader over a few literal bytes, read from it and
 * then check both the value and the position reached. The position matters as much as the value,
 * since failed reads must leave it where it was while skips and seeks may put it outside the data.
 * The last tests cover stream ownership: a reader can share a stream with other holders or adopt a
 * raw pointer and delete it with the last copy.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumo/utils/binarytools/BinaryReader.h"
#include "lumo/utils/binarytools/MemoryStream.h"

namespace {
using Lumo::BinaryReader;
using Lumo::Endianness;
using Lumo::MemoryStream;
using Lumo::SeekOffsetType;

// The vector is gone once this returns, so the tests rely on the reader having copied the bytes at
// construction. The byte order is set afterwards and defaults to little-endian.
BinaryReader ReaderOver(std::vector<unsigned char> bytes, Endianness order = Endianness::Little) {
    BinaryReader reader(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    reader.SetEndianness(order);
    return reader;
}

TEST(BinaryReader, ReadsIntegersInEitherByteOrder) {
    EXPECT_EQ(ReaderOver({0x12, 0x34}, Endianness::Big).ReadUInt16(), 0x1234);
    EXPECT_EQ(ReaderOver({0x12, 0x34}, Endianness::Little).ReadUInt16(), 0x3412);
    // Native is expected to match the little-endian result, so this line assumes a little-endian
    // host.
    EXPECT_EQ(ReaderOver({0x12, 0x34}, Endianness::Native).ReadUInt16(), 0x3412);
    EXPECT_EQ(ReaderOver({0, 0, 1, 0}, Endianness::Big).ReadUInt32(), 256u);
    EXPECT_EQ(ReaderOver({0, 0, 1, 0}, Endianness::Little).ReadUInt32(), 65536u);
    // FF FE is 0xFFFE, which is -2 as a signed 16-bit value.
    EXPECT_EQ(ReaderOver({0xFF, 0xFE}, Endianness::Big).ReadInt16(), -2);
    EXPECT_EQ(ReaderOver({0xFE, 0xFF, 0xFF, 0xFF}).ReadInt32(), -2);
    EXPECT_EQ(ReaderOver({1, 2, 3, 4, 5, 6, 7, 8}, Endianness::Big).ReadUInt64(), 0x0102030405060708ULL);
    EXPECT_EQ(ReaderOver({1, 2, 3, 4, 5, 6, 7, 8}).ReadUInt64(), 0x0807060504030201ULL);
    EXPECT_EQ(ReaderOver({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).ReadInt64(),
              std::numeric_limits<int64_t>::max());
}

// The setter keeps a value that is no named byte order, and reading 12 34 as 0x1234 shows that it
// swaps. A comparison with Big alone would give 0x3412 here.
TEST(BinaryReader, AnyNonZeroByteOrderSwaps) {
    auto reader = ReaderOver({0x12, 0x34}, static_cast<Endianness>(7));
    EXPECT_EQ(static_cast<int32_t>(reader.GetEndianness()), 7);
    EXPECT_EQ(reader.ReadUInt16(), 0x1234);
}

// The same byte FE is read three ways: as char, as signed -2 and as unsigned 254. Each read moves
// the position by one, hence 3 at the end.
TEST(BinaryReader, ReadsSingleBytesAsCharSignedAndUnsigned) {
    auto reader = ReaderOver({0xFE, 0xFE, 0xFE});
    EXPECT_EQ(reader.ReadChar(), static_cast<char>(0xFE));
    EXPECT_EQ(reader.ReadInt8(), -2);
    EXPECT_EQ(reader.ReadUByte(), 0xFE);
    EXPECT_EQ(reader.GetBaseAddress(), 3u);
}

TEST(BinaryReader, ReadsFloatsAndDoubles) {
    EXPECT_EQ(ReaderOver({0x3F, 0x80, 0, 0}, Endianness::Big).ReadFloat(), 1.0f);
    EXPECT_EQ(ReaderOver({0, 0, 0x80, 0x3F}).ReadFloat(), 1.0f);
    EXPECT_EQ(ReaderOver({0xC0, 0, 0, 0, 0, 0, 0, 0}, Endianness::Big).ReadDouble(), -2.0);
    // Infinity is an accepted value; only NaN is turned away, as the next test shows.
    EXPECT_EQ(ReaderOver({0, 0, 0, 0, 0, 0, 0xF0, 0x7F}).ReadDouble(), std::numeric_limits<double>::infinity());
}

// All bytes are present here, yet the read fails because of the value. The error is a
// runtime_error, which does not cover the out_of_range of a short read, so callers can tell the
// two apart.
TEST(BinaryReader, RejectsNaNWithItsOwnMessage) {
    auto floatReader = ReaderOver({0x7F, 0xC0, 0, 0}, Endianness::Big);
    try {
        floatReader.ReadFloat();
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BinaryReader::ReadFloat(): Error reading stream");
    }
    // A NaN with the sign bit and a low payload bit set, so a check against one fixed NaN pattern
    // would miss it.
    auto doubleReader = ReaderOver({0xFF, 0xF8, 0, 0, 0, 0, 0, 1}, Endianness::Big);
    try {
        doubleReader.ReadDouble();
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "BinaryReader::ReadDouble(): Error reading stream");
    }
}

TEST(BinaryReader, TruncatedValuesThrowOutOfRange) {
    auto reader = ReaderOver({1, 2, 3});
    EXPECT_THROW(reader.ReadUInt32(), std::out_of_range);
    // The failed four-byte read must not consume anything. The later ReadUInt16 depends on this:
    // it gets bytes 1 and 2 as 0x0201, and after another failed read the last byte is still there
    // for ReadUByte.
    EXPECT_EQ(reader.GetBaseAddress(), 0u);
    EXPECT_THROW(reader.ReadFloat(), std::out_of_range);
    EXPECT_THROW(reader.ReadDouble(), std::out_of_range);
    EXPECT_EQ(reader.ReadUInt16(), 0x0201);
    EXPECT_THROW(reader.ReadUInt16(), std::out_of_range);
    EXPECT_EQ(reader.ReadUByte(), 3);
    EXPECT_THROW(reader.ReadUByte(), std::out_of_range);
}

TEST(BinaryReader, ReadsFromFarPastTheEndThrow) {
    auto reader = ReaderOver({1, 2, 3, 4});
    // Seeking to -2 wraps the position to 2^64 - 2. Adding 4 to that wraps again to 2, which lies
    // inside the four bytes, so a bounds check written as position plus length would let the read
    // through.
    reader.Seek(-2, SeekOffsetType::Start);
    EXPECT_THROW(reader.ReadUInt32(), std::out_of_range);
    EXPECT_THROW(reader.ReadUInt64(), std::out_of_range);
    reader.Seek(1000, SeekOffsetType::Start);
    EXPECT_THROW(reader.ReadInt16(), std::out_of_range);
    char dest[4];
    EXPECT_THROW(reader.Read(dest, 4), std::out_of_range);
}

TEST(BinaryReader, ReadStringUsesLengthPrefix) {
    // The prefix is four bytes in the reader's own byte order. The position ends at 4 + 3 = 7,
    // leaving the 'd' unread.
    auto reader = ReaderOver({0, 0, 0, 3, 'a', 'b', 'c', 'd'}, Endianness::Big);
    EXPECT_EQ(reader.ReadString(), "abc");
    EXPECT_EQ(reader.GetBaseAddress(), 7u);
}

TEST(BinaryReader, ReadStringOfZeroOrNegativeLengthIsEmpty) {
    auto zero = ReaderOver({0, 0, 0, 0, 'x'});
    EXPECT_EQ(zero.ReadString(), "");
    EXPECT_EQ(zero.GetBaseAddress(), 4u);

    // 80 00 00 00 is the lowest signed 32-bit value. It gives an empty string like a zero length
    // does, and just the prefix is consumed.
    auto negative = ReaderOver({0x80, 0, 0, 0, 'x'}, Endianness::Big);
    EXPECT_EQ(negative.ReadString(), "");
    EXPECT_EQ(negative.GetBaseAddress(), 4u);
}

TEST(BinaryReader, ReadStringLongerThanTheStreamThrows) {
    // The prefix reads as 127 while a single byte follows it.
    auto reader = ReaderOver({0, 0, 0, 0x7F, 'x'}, Endianness::Big);
    EXPECT_THROW(reader.ReadString(), std::out_of_range);
}

TEST(BinaryReader, ReadCStringKeepsTheTerminator) {
    auto reader = ReaderOver({'a', 'b', 0, 'c', 'd'});
    const std::string first = reader.ReadCString();
    // The length is passed explicitly because the terminator is part of the result; a plain
    // literal would stop before it and compare as two characters.
    EXPECT_EQ(first, std::string("ab\0", 3));
    EXPECT_EQ(reader.GetBaseAddress(), 3u);
    // Without a terminator the string runs to the end of the stream. A further call there returns
    // an empty string and does not throw, unlike the numeric reads.
    EXPECT_EQ(reader.ReadCString(), "cd");
    EXPECT_EQ(reader.GetBaseAddress(), 5u);
    EXPECT_EQ(reader.ReadCString(), "");
    EXPECT_EQ(reader.GetBaseAddress(), 5u);
}

TEST(BinaryReader, ReadCStringFarPastTheEndReadsNothing) {
    auto reader = ReaderOver({'a', 0});
    reader.Seek(-1, SeekOffsetType::Start);
    EXPECT_EQ(reader.ReadCString(), "");
}

// Read with a lone count just moves the position and checks no bounds. A negative count goes back,
// 9 - 3 = 6, and a large one may leave the data, 6 + 100 = 106.
TEST(BinaryReader, SkipFormAdvancesWithoutReading) {
    auto reader = ReaderOver({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    reader.Read(8);
    EXPECT_EQ(reader.GetBaseAddress(), 8u);
    EXPECT_EQ(reader.ReadUByte(), 8);
    reader.Read(-3);
    EXPECT_EQ(reader.GetBaseAddress(), 6u);
    reader.Read(100);
    EXPECT_EQ(reader.GetBaseAddress(), 106u);
}

TEST(BinaryReader, BufferReadCopiesAndNegativeLengthThrows) {
    auto reader = ReaderOver({9, 8, 7, 6});
    char dest[3] = {};
    reader.Read(dest, 3);
    EXPECT_EQ(dest[0], 9);
    EXPECT_EQ(dest[2], 7);
    reader.Seek(0, SeekOffsetType::Start);
    // A negative length is refused before the position moves, and with it any copy into dest.
    EXPECT_THROW(reader.Read(dest, -1), std::out_of_range);
    EXPECT_EQ(reader.GetBaseAddress(), 0u);
}

// Seeking from the end counts back from the last byte, so offset 0 in ten bytes is 9 and offset 2
// is 7. The reader reports the low 32 bits of the position, which is why -1 shows as 0xFFFFFFFF
// and not as the 64-bit maximum.
TEST(BinaryReader, SeekFromEndAndTruncatedBaseAddress) {
    auto reader = ReaderOver(std::vector<unsigned char>(10, 0));
    reader.Seek(0, SeekOffsetType::End);
    EXPECT_EQ(reader.GetBaseAddress(), 9u);
    reader.Seek(2, SeekOffsetType::End);
    EXPECT_EQ(reader.GetBaseAddress(), 7u);
    reader.Seek(-1, SeekOffsetType::Start);
    EXPECT_EQ(reader.GetBaseAddress(), 0xFFFFFFFFu);
}

TEST(BinaryReader, SharesAStreamWithItsOwner) {
    auto bytes = std::make_shared<std::vector<char>>(std::vector<char>{0, 0, 0, 0, 0x34, 0x12});
    // The stream starts at offset 4, past the zero bytes, so the reader's first value is 34 12.
    // Reader and stream share one position, which is why the read shows up in
    // stream->GetBaseAddress().
    auto stream = std::make_shared<MemoryStream>(bytes, 4);
    BinaryReader reader(stream);
    EXPECT_EQ(reader.ReadUInt16(), 0x1234);
    EXPECT_EQ(stream->GetBaseAddress(), 6u);
    EXPECT_EQ(reader.ToVector(), *bytes);
    reader.Close();
}

// Counts deletions so the test can see the reader release an adopted stream.
class CountingStream : public MemoryStream {
public:
    explicit CountingStream(int& deletions) : mDeletions(deletions) {}
    ~CountingStream() override { mDeletions++; }

private:
    // A reference to the test's own variable, so the count can still be read after the stream is
    // gone.
    int& mDeletions;
};

// A raw pointer passed to the reader becomes the reader's to delete. Copies share the stream: the
// inner copy's end must leave the count at 0, and the end of the last reader must delete it
// exactly once.
TEST(BinaryReader, AdoptedStreamDiesWithItsLastReader) {
    int deletions = 0;
    {
        BinaryReader first(new CountingStream(deletions));
        { BinaryReader copy = first; }
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}
} // namespace
