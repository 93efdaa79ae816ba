/*
 * Tests for a byte stream kept in memory over a vector that several streams can share. One
 * position serves both reading and writing, and seeking moves it without bounds checks, so the
 * checks fall to the reads and writes that follow. Block reads must fail without side effects,
 * single-byte reads advance even on failure, and writes past the end grow the vector.
 * Parameterised tables cover seeks and failing reads, many of them picked so that unsigned
 * arithmetic wraps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumo/utils/binarytools/MemoryStream.h"

namespace {
using Lumo::MemoryStream;
using Lumo::SeekOffsetType;

// Exposes the logical size that only Seek from End reads.
class InspectableStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // This value can part from the vector's size, because a block write that reaches the end adds
    // its whole length. Seeks from the end depend on it, so the write tests check both numbers.
    size_t LogicalSize() const { return mBufferSize; }
};

// Each byte holds its own index, so a value read also tells the position it came from. This works
// for counts up to 128 where char is signed.
std::shared_ptr<std::vector<char>> MakeBytes(size_t count) {
    auto bytes = std::make_shared<std::vector<char>>(count);
    for (size_t i = 0; i < count; i++) {
        (*bytes)[i] = static_cast<char>(i);
    }
    return bytes;
}

TEST(MemoryStream, ConstructorsSetBufferAndPosition) {
    MemoryStream empty;
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.GetBaseAddress(), 0u);

    const char raw[] = {1, 2, 3};
    MemoryStream copied(raw, sizeof(raw));
    EXPECT_EQ(copied.ToVector(), (std::vector<char>{1, 2, 3}));

    auto shared = MakeBytes(100);
    MemoryStream atOffset(shared, 64);
    EXPECT_EQ(atOffset.GetBaseAddress(), 64u);
    EXPECT_EQ(atOffset.GetLength(), 100u);
    EXPECT_EQ(atOffset.ReadByte(), 64);
}

// The source array is changed after construction; reading 7 rather than 0 shows that the stream
// has its own copy.
TEST(MemoryStream, CopyingConstructorDoesNotAliasTheSource) {
    char raw[] = {7, 8};
    MemoryStream stream(raw, sizeof(raw));
    raw[0] = 0;
    EXPECT_EQ(stream.ReadByte(), 7);
}

// Both streams use the same vector but keep separate positions, so each advances by its own eight
// bytes.
TEST(MemoryStream, ReadingNeverChangesASharedVector) {
    auto shared = MakeBytes(16);
    const std::vector<char> before = *shared;
    MemoryStream a(shared);
    MemoryStream b(shared, 8);
    char dest[8];
    a.Read(dest, 8);
    b.Read(dest, 8);
    EXPECT_EQ(*shared, before);
    EXPECT_EQ(a.GetBaseAddress(), 8u);
    EXPECT_EQ(b.GetBaseAddress(), 16u);
}

// One seek on a ten-byte stream: where it starts, how it moves and where it must end. The stream
// operator lets a failing case print as readable text.
struct SeekCase {
    uint64_t start;
    int32_t offset;
    SeekOffsetType type;
    uint64_t expected;

    friend std::ostream& operator<<(std::ostream& os, const SeekCase& c) {
        return os << "from " << c.start << " seek " << c.offset << " type " << static_cast<int32_t>(c.type);
    }
};

class MemoryStreamSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(MemoryStreamSeek, MovesWithoutCheckingBounds) {
    const auto& c = GetParam();
    MemoryStream stream(MakeBytes(10), c.start);
    stream.Seek(c.offset, c.type);
    EXPECT_EQ(stream.GetBaseAddress(), c.expected);
}

// From the end the result is 10 - 1 - offset, so 2 gives 7 and 11 gives -2, which wraps to the
// 64-bit maximum less 1. From the current position, 2 - 5 = -3 wraps to the maximum less 2. An
// unknown seek type leaves the position at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStreamSeek,
    testing::Values(SeekCase{5, 3, SeekOffsetType::Start, 3}, SeekCase{5, 3, SeekOffsetType::Current, 8},
                    SeekCase{5, -2, SeekOffsetType::Current, 3}, SeekCase{0, 0, SeekOffsetType::End, 9},
                    SeekCase{0, 2, SeekOffsetType::End, 7}, SeekCase{0, 100, SeekOffsetType::Start, 100},
                    SeekCase{0, -1, SeekOffsetType::Start, std::numeric_limits<uint64_t>::max()},
                    SeekCase{2, -5, SeekOffsetType::Current, std::numeric_limits<uint64_t>::max() - 2},
                    SeekCase{0, 11, SeekOffsetType::End, std::numeric_limits<uint64_t>::max() - 1},
                    SeekCase{4, 1, static_cast<SeekOffsetType>(7), 4}));

TEST(MemoryStream, ReadCopiesAndAdvances) {
    MemoryStream stream(MakeBytes(10), 2);
    char dest[3] = {};
    stream.Read(dest, 3);
    EXPECT_EQ(dest[0], 2);
    EXPECT_EQ(dest[2], 4);
    EXPECT_EQ(stream.GetBaseAddress(), 5u);

    // This form allocates the buffer and hands it to the caller. It reads on from position 5,
    // where the first read stopped.
    auto owned = stream.Read(5);
    EXPECT_EQ(owned[0], 5);
    EXPECT_EQ(owned[4], 9);
    EXPECT_EQ(stream.GetBaseAddress(), 10u);
}

// Zero bytes succeed as long as the position is inside the data, and the allocating form still
// returns a non-null buffer. At the very end the same request throws, as the case {10, 0} below
// has it.
TEST(MemoryStream, ReadOfZeroBytesInsideIsANoOp) {
    MemoryStream stream(MakeBytes(4), 1);
    char dest = 'x';
    stream.Read(&dest, 0);
    EXPECT_EQ(dest, 'x');
    EXPECT_NE(stream.Read(0), nullptr);
    EXPECT_EQ(stream.GetBaseAddress(), 1u);
}

struct BadReadCase {
    uint64_t position;
    size_t length;

    friend std::ostream& operator<<(std::ostream& os, const BadReadCase& c) {
        return os << "read " << c.length << " at " << c.position;
    }
};

class MemoryStreamBadRead : public testing::TestWithParam<BadReadCase> {};

// A read that does not fit throws before copying anything and leaves the position alone.
TEST_P(MemoryStreamBadRead, ThrowsWithoutCopyingOrMoving) {
    const auto& c = GetParam();
    MemoryStream stream(MakeBytes(10));
    // Seek takes a signed 32-bit offset, so positions near the 64-bit maximum are reached through
    // small negative numbers: the maximum becomes -1 and wraps back. The ASSERT that follows stops
    // the test if a case cannot be expressed this way.
    stream.Seek(static_cast<int32_t>(static_cast<int64_t>(c.position)), SeekOffsetType::Start);
    ASSERT_EQ(stream.GetBaseAddress(), c.position);

    char dest[16];
    // The filler makes a partial copy visible. Some cases ask for far more than 16 bytes, so the
    // throw has to come before any copying.
    std::fill(std::begin(dest), std::end(dest), 'z');
    EXPECT_THROW(stream.Read(dest, c.length), std::out_of_range);
    EXPECT_EQ(stream.GetBaseAddress(), c.position);
    for (const char d : dest) {
        EXPECT_EQ(d, 'z');
    }
    EXPECT_THROW(stream.Read(c.length), std::out_of_range);
    EXPECT_EQ(stream.GetBaseAddress(), c.position);
}

// Several cases make position plus length wrap to a small number that would pass a naive check.
// The maximum plus 2 becomes 1, and with a 64-bit size_t, 9 plus the maximum becomes 8.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamBadRead,
                         testing::Values(BadReadCase{10, 1}, BadReadCase{10, 0}, BadReadCase{8, 3}, BadReadCase{0, 11},
                                         BadReadCase{9, std::numeric_limits<size_t>::max()},
                                         BadReadCase{1, std::numeric_limits<size_t>::max()},
                                         BadReadCase{std::numeric_limits<uint64_t>::max(), 2},
                                         BadReadCase{std::numeric_limits<uint64_t>::max() - 3, 8},
                                         BadReadCase{2000000, 4}));

TEST(MemoryStream, OutOfRangeCarriesTheVectorsRangeMessage) {
    MemoryStream stream(MakeBytes(10), 12);
    try {
        stream.ReadByte();
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        // The wording of this message belongs to the standard library, so the test takes it from a
        // real vector. Size 10 and index 12 must match the stream above, because the text may
        // contain them.
        std::vector<char> probe(10);
        try {
            (void)probe.at(12);
        } catch (const std::out_of_range& expected) {
            EXPECT_STREQ(e.what(), expected.what());
        }
    }
}

// The position moves before the bounds check, so a failed ReadByte still goes from 10 to 11. The
// block reads behave the other way round and stay put.
TEST(MemoryStream, ReadByteAdvancesEvenWhenItThrows) {
    MemoryStream stream(MakeBytes(10), 9);
    EXPECT_EQ(stream.ReadByte(), 9);
    EXPECT_EQ(stream.GetBaseAddress(), 10u);
    EXPECT_THROW(stream.ReadByte(), std::out_of_range);
    EXPECT_EQ(stream.GetBaseAddress(), 11u);
}

TEST(MemoryStream, ReadByteAtTheTopPositionThrows) {
    MemoryStream stream(MakeBytes(10));
    stream.Seek(-1, SeekOffsetType::Start);
    EXPECT_THROW(stream.ReadByte(), std::out_of_range);
    // The position was at the 64-bit maximum, and the advance that precedes the throw wraps it to
    // 0.
    EXPECT_EQ(stream.GetBaseAddress(), 0u);
}

// Writing at 12 in a ten-byte vector grows it to 13 and fills the gap at 10 and 11 with zeros. The
// logical size becomes 12, the position written to, while the vector holds one byte more.
TEST(MemoryStream, WriteByteGrowsThePastEndVector) {
    InspectableStream stream(MakeBytes(10), 12);
    stream.WriteByte(5);
    const std::vector<char> bytes = stream.ToVector();
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(bytes[11], 0);
    EXPECT_EQ(bytes[12], 5);
    EXPECT_EQ(stream.LogicalSize(), 12u);
    EXPECT_EQ(stream.GetBaseAddress(), 13u);
}

TEST(MemoryStream, WriteByteInsideOverwrites) {
    InspectableStream stream(MakeBytes(4), 1);
    stream.WriteByte(-1);
    EXPECT_EQ(stream.ToVector(), (std::vector<char>{0, -1, 2, 3}));
    EXPECT_EQ(stream.LogicalSize(), 4u);
    EXPECT_EQ(stream.GetBaseAddress(), 2u);
}

TEST(MemoryStream, WriteGrowsAndAddsLengthToLogicalSize) {
    InspectableStream stream(MakeBytes(4), 2);
    const char data[] = {'a', 'b', 'c', 'd'};
    stream.Write(data, 4);
    EXPECT_EQ(stream.ToVector(), (std::vector<char>{0, 1, 'a', 'b', 'c', 'd'}));
    // The logical size is 4 + 4 = 8 although the vector has just 6 bytes, since the full length is
    // added and not only the growth.
    EXPECT_EQ(stream.LogicalSize(), 8u);
    EXPECT_EQ(stream.GetBaseAddress(), 6u);

    // Ending exactly at the vector's end still counts the length.
    stream.Seek(0, SeekOffsetType::Start);
    stream.Write(data, 4);
    // This write ends at 4, inside the six bytes, so nothing is added. The next one ends exactly
    // at 6 and brings the size to 12 without growing the vector.
    EXPECT_EQ(stream.LogicalSize(), 8u);
    stream.Seek(2, SeekOffsetType::Start);
    stream.Write(data, 4);
    EXPECT_EQ(stream.ToVector().size(), 6u);
    EXPECT_EQ(stream.LogicalSize(), 12u);
}

// From 2^64 - 2, four more bytes would wrap the end to 2, and a single byte at the maximum would
// wrap it to 0. Both must throw length_error and leave the vector's four bytes alone.
TEST(MemoryStream, WriteThatWouldWrapThePositionThrows) {
    MemoryStream stream(MakeBytes(4));
    stream.Seek(-2, SeekOffsetType::Start);
    const char data[4] = {};
    EXPECT_THROW(stream.Write(data, 4), std::length_error);
    stream.Seek(-1, SeekOffsetType::Start);
    EXPECT_THROW(stream.WriteByte(1), std::length_error);
    EXPECT_EQ(stream.GetLength(), 4u);
}

TEST(MemoryStream, WrittenBytesReadBack) {
    MemoryStream stream;
    const char data[] = {'h', 'i'};
    stream.Write(data, 2);
    stream.WriteByte('!');
    // Reads and writes share the position, which stands at 3 after the writes, so reading back
    // needs this seek.
    stream.Seek(0, SeekOffsetType::Start);
    auto back = stream.Read(3);
    EXPECT_EQ(std::string(back.get(), 3), "hi!");
}

// The result is a separate copy of the whole buffer, wherever the position is. Changing it leaves
// the shared vector alone, and Flush and Close do not move the position.
TEST(MemoryStream, ToVectorCopiesWholeBufferAtAnyPosition) {
    auto shared = MakeBytes(5);
    MemoryStream stream(shared, 3);
    std::vector<char> copy = stream.ToVector();
    EXPECT_EQ(copy, *shared);
    copy[0] = 99;
    EXPECT_EQ((*shared)[0], 0);
    stream.Flush();
    stream.Close();
    EXPECT_EQ(stream.GetBaseAddress(), 3u);
}
} // namespace
