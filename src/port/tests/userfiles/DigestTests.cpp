/*
 * Checks the SHA-1 and MD5 functions against known digests, and the file version of SHA-1 against
 * the in-memory one. Each vector is hashed from memory and, for SHA-1, again from a temporary
 * file.
 */
#include "fakes/TemporaryFolder.h"
#include "port/userfiles/digest.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct Vector {
    const char* name;
    std::string message;
    const char* sha1;
    const char* md5;
};

class Digest : public ::testing::TestWithParam<Vector> {};

const uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

TEST_P(Digest, MatchesThePublishedVectorsInLowerCase) {
    const Vector& v = GetParam();
    EXPECT_EQ(Port::Sha1Hex(BytesOf(v.message), v.message.size()), v.sha1);
    EXPECT_EQ(Port::Md5Hex(BytesOf(v.message), v.message.size()), v.md5);
    Fakes::TemporaryFolder folder;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is hashed.
    std::ofstream(folder.File("m"), std::ios::binary) << v.message;
    EXPECT_EQ(Port::Sha1HexFile(folder.File("m")), v.sha1);
}

// The 56-byte text leaves too little of a 64-byte block for the end mark and the 8-byte length, so
// its padding runs into a second block.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Digest,
    ::testing::Values(
        Vector{"Empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        Vector{"Abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        Vector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
        Vector{"MillionA", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
               "7707d6ae4e027c70eea2a935c2296f21"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DigestFile, StreamsAcrossChunksAndIsEmptyForAMissingFile) {
    Fakes::TemporaryFolder folder;
    // The 17 extra bytes make the last read of a chunked reader a short one.
    std::string data(3 * 1048576 + 17, '\0');
    for (size_t i = 0; i < data.size(); i++) {
        data[i] = static_cast<char>(i * 31 + 7);
    }
    std::ofstream(folder.File("big"), std::ios::binary) << data;
    EXPECT_EQ(Port::Sha1HexFile(folder.File("big")), Port::Sha1Hex(BytesOf(data), data.size()));
    EXPECT_EQ(Port::Sha1HexFile(folder.File("missing")), "");
    EXPECT_EQ(Port::Sha1HexFile(folder.Path().string()), ""); // a folder cannot be read
}

} // namespace
