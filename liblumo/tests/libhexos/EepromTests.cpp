/*
 * Exercises the EEPROM calls against a real file of 512 bytes, addressed in blocks of 8 bytes from
 * 0 to 63. The fixture points LUMO_HOME at a fresh folder, so a test starts without a file, and
 * Put and Contents set up and inspect the bytes without going through the calls under test.
 * Requests that fail must return -1 and leave the buffer, and the file if there is one, as they
 * were.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/libhexos/os_eeprom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

// The EEPROM file lives in the application directory, here a temporary folder.
class Eeprom : public ::testing::Test {
protected:
    // mFolder is declared before mHome because its path is needed here; on the way out the
    // variable is restored before the folder goes.
    Eeprom() : mHome("LUMO_HOME", mFolder.Path().string()) {}

    std::string File() const { return mFolder.File(EEPROM_FILE_NAME); }
    // A missing file reads as an empty vector, not as an error.
    Bytes Contents() const {
        std::ifstream stream(File(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    void Put(const Bytes& bytes) const {
        // Opening truncates, so the file ends up exactly as long as bytes. The stream is a
        // temporary, closed at the end of the statement, so the data is written before the next
        // call reads it.
        std::ofstream(File(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mHome;
};

TEST_F(Eeprom, ProbeFindsA512ByteEeprom) {
    EXPECT_EQ(osEepromProbe(nullptr), EEPROM_TYPE_4K);
}

TEST_F(Eeprom, WriteWithoutAFileMakesAZeroFileAroundTheBlock) {
    u8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(osEepromLongWrite(nullptr, 2, block, 8), 0);
    Bytes expected(EEPROM_SIZE, 0);
    // Block 2 starts at byte 2 * 8 = 16.
    std::copy(block, block + 8, expected.begin() + 16);
    EXPECT_EQ(Contents(), expected);
    EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));
}

TEST_F(Eeprom, WritesKeepTheRestOfTheFileAndReadsReturnTheBlocks) {
    Bytes all(EEPROM_SIZE);
    for (size_t i = 0; i < all.size(); i++) {
        // The value wraps at 256, so byte 496 holds 240.
        all[i] = static_cast<u8>(i);
    }
    EXPECT_EQ(osEepromLongWrite(nullptr, 0, all.data(), EEPROM_SIZE), 0);
    u8 block[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Block 63 is the last, bytes 504 to 511; the read of block 62, bytes 496 to 503, shows that
    // its neighbour was left alone.
    EXPECT_EQ(osEepromWrite(nullptr, 63, block), 0);
    u8 read[8] = {};
    EXPECT_EQ(osEepromRead(nullptr, 62, read), 0);
    EXPECT_EQ(Bytes(read, read + 8), Bytes(all.begin() + 496, all.begin() + 504));
    EXPECT_EQ(osEepromRead(nullptr, 63, read), 0);
    EXPECT_EQ(Bytes(read, read + 8), Bytes(8, 9));
    Bytes sixteen(16, 0xEE);
    // A length above 8 runs on into the next blocks: 16 bytes from block 1 are bytes 8 to 23.
    EXPECT_EQ(osEepromLongRead(nullptr, 1, sixteen.data(), 16), 0);
    EXPECT_EQ(sixteen, Bytes(all.begin() + 8, all.begin() + 24));
}

TEST_F(Eeprom, MissingOrShortFileFailsTheReadAndLeavesTheBuffer) {
    u8 read[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(osEepromRead(nullptr, 0, read), -1);
    // One byte short of the full size fails even for block 0, whose own bytes are all there.
    Put(Bytes(511, 1));
    EXPECT_EQ(osEepromRead(nullptr, 0, read), -1);
    EXPECT_EQ(Bytes(read, read + 8), Bytes(8, 7));
}

// The address counts blocks, the length bytes.
struct Request {
    const char* name;
    u8 address;
    s32 length;
};

class EepromRange : public Eeprom, public ::testing::WithParamInterface<Request> {};

TEST_P(EepromRange, RequestsLeavingTheEepromAreRefused) {
    Put(Bytes(EEPROM_SIZE, 0x11));
    // Filled differently from the file, so a copy in either direction would show.
    Bytes buffer(2048, 0x22);
    EXPECT_EQ(osEepromLongRead(nullptr, GetParam().address, buffer.data(), GetParam().length), -1);
    EXPECT_EQ(buffer, Bytes(2048, 0x22));
    EXPECT_EQ(osEepromLongWrite(nullptr, GetParam().address, buffer.data(), GetParam().length), -1);
    EXPECT_EQ(Contents(), Bytes(EEPROM_SIZE, 0x11));
}

INSTANTIATE_TEST_SUITE_P(Requests, EepromRange,
                         ::testing::Values(Request{"BlockPastTheEnd", 64, 8}, Request{"HighestAddress", 255, 8},
                                           Request{"RunsOverTheEnd", 63, 16}, Request{"WholeFromBlockOne", 1, 512},
                                           Request{"NegativeLength", 0, -1}, Request{"HugeLength", 255, 0x7FFFFFFF}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Eeprom, WriteThatCannotReplaceTheFileFails) {
    std::filesystem::create_directories(File()); // a folder where the file should be
    u8 block[8] = {};
    EXPECT_EQ(osEepromWrite(nullptr, 0, block), -1);
}

} // namespace
