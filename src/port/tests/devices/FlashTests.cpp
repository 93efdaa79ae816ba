/*
 * Drives the flash chip as a game would, with command words written to 0x00010000, status reads
 * from the same address and DMA for data, then compares the chip's contents and its save file.
 * Commands change the chip's mode, and the mode decides what a read returns, so a test that asked
 * for status sends 0xF0000000 before reading data again.
 */
#include "port/tests/os/DeviceFixture.h"

using namespace OsTesting;
using Port::Os::kFlashSize;

namespace {

class Flash : public DeviceTest {
protected:
    static OSPiHandle* H() { return Handle(DEVICE_TYPE_FLASH); }
    static void Command(u32 data) { EXPECT_EQ(osEPiWriteIo(H(), 0x00010000, data), 0); }
    static u32 Status() {
        // Starts at a value no test expects, so a read that stores nothing is noticed.
        u32 value = 0xFFFFFFFF;
        osEPiReadIo(H(), 0x00010000, &value);
        return value;
    }
    // Flash reads address the chip in 16-bit units.
    static Bytes Read(size_t byteOffset, size_t size) {
        Bytes bytes(size, 0xEE);
        // Only the address is halved, while the size stays in bytes: offset 16384 is sent as 8192.
        // Offsets must be even, or the last bit is lost.
        EXPECT_TRUE(Dma(H(), OS_READ, static_cast<u32>(byteOffset / 2), bytes.data(), size));
        return bytes;
    }
    // The DMA fills the chip's page buffer, and the command then programs it into the page given
    // in its low bits. Pages are 128 bytes, so page 2 starts at byte 256.
    static void Program(u32 page, Bytes data) {
        EXPECT_TRUE(Dma(H(), OS_WRITE, 0, data.data(), data.size()));
        Command(0xA5000000 | page);
    }
};

TEST_F(Flash, AMissingFileReadsErasedAndShortFilesFillTheStart) {
    EXPECT_EQ(Read(0, 8), Bytes(8, 0xFF));
    // Forgets the contents from the first read, so the next one takes them from the new file.
    Port::Os::Flash::Reset();
    Port::Os::Sram::Reset();
    WriteBytes(FlashFile(), Bytes{1, 2, 3});
    EXPECT_EQ(Read(0, 6), (Bytes{1, 2, 3, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Flash, OversizedFileIsKeptAsideBeforeASaveCutsIt) {
    Bytes original = Pattern(kFlashSize + 16);
    WriteBytes(FlashFile(), original);
    // These are the last two bytes that fit; the 16 beyond them are not part of the chip.
    EXPECT_EQ(Read(kFlashSize - 2, 2), Bytes(original.end() - 18, original.end() - 16));
    Program(0, Bytes(128, 0x00));
    EXPECT_EQ(ReadBytes(FlashFile()).size(), kFlashSize);
    const auto copies = FilesBeside(FlashFile(), ".invalid-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), original);
    EXPECT_NE(Port::TakeSaveFailure().find("was not a valid save"), std::string::npos);
}

TEST_F(Flash, SectorEraseClearsSixteenKiBAndReportsStatusEight) {
    WriteBytes(FlashFile(), Bytes(kFlashSize, 0x00));
    // Selects page 0x80, byte 128 * 128 = 16384; the next command carries out the erase. The bytes
    // at 16383 and 32768 are the neighbours that must survive.
    Command(0x4B000080);
    Command(0x78000000);
    const Bytes contents = Port::Os::FlashContentsForTesting();
    EXPECT_EQ(contents[16383], 0x00);
    EXPECT_TRUE(std::all_of(contents.begin() + 16384, contents.begin() + 32768, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(contents[32768], 0x00);
    Command(0xD2000000);
    EXPECT_EQ(Status(), 8u);
    Command(0xF0000000);
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(Read(16384, 4), Bytes(4, 0xFF));
    EXPECT_EQ(ReadBytes(FlashFile()), contents); // the erase was saved
}

TEST_F(Flash, ProgrammingOnlyClearsBits) {
    WriteBytes(FlashFile(), Bytes(kFlashSize, 0xF0));
    // Programming ANDs the new data into the old: 0xF0 & 0x0F is 0x00. Byte 384 belongs to page 3
    // and keeps its value.
    Program(2, Bytes(128, 0x0F));
    Command(0xD2000000);
    EXPECT_EQ(Status(), 4u);
    Command(0xF0000000);
    EXPECT_EQ(Read(256, 128), Bytes(128, 0x00));
    EXPECT_EQ(Read(384, 1), Bytes(1, 0xF0));
}

TEST_F(Flash, OutOfRangePagesStillSetStatusAndSave) {
    // Page 1024 would start at byte 131072, so no contents change, but the command still ends with
    // status 4 and one save.
    Program(1024, Bytes(128, 0x00));
    Command(0xD2000000);
    EXPECT_EQ(Status(), 4u);
    EXPECT_EQ(Port::Os::FlashContentsForTesting(), Bytes(kFlashSize, 0xFF));
    EXPECT_EQ(Writes(), 1);
}

TEST_F(Flash, ChipEraseAndIdentifier) {
    WriteBytes(FlashFile(), Bytes(kFlashSize, 0x12));
    Command(0x3C000000);
    Command(0x78000000);
    EXPECT_EQ(Port::Os::FlashContentsForTesting(), Bytes(kFlashSize, 0xFF));
    Command(0xE1000000);
    u32 id[2] = {};
    EXPECT_TRUE(Dma(H(), OS_READ, 0, id, 8));
    EXPECT_EQ(id[0], 0x11118001u);
    EXPECT_EQ(id[1], 0x00C2001Eu);
    // Asks for four of the eight bytes, so the second word must keep its marker.
    u32 first[2] = {0, 0xABCD};
    EXPECT_TRUE(Dma(H(), OS_READ, 0, first, 4));
    EXPECT_EQ(first[0], 0x11118001u);
    EXPECT_EQ(first[1], 0xABCDu);
}

TEST_F(Flash, WritesToTheDataAreaAreIgnored) {
    // One below the command address. The value would switch the chip to status mode if it were
    // taken as a command.
    EXPECT_EQ(osEPiWriteIo(H(), 0x0000FFFF, 0xD2000000), 0);
    EXPECT_EQ(osEPiWriteIo(H(), 0x10000000, 0xD2000000), 0);
    EXPECT_EQ(Port::Os::CurrentFlashMode(), Port::Os::FlashMode::Array);
}

TEST_F(Flash, BracketHoldsSavesUntilItCloses) {
    Port_BeginFlashBankWrite();
    Program(0, Bytes(128, 0x00));
    Program(1, Bytes(128, 0x00));
    EXPECT_EQ(Writes(), 0);
    Port_EndFlashBankWrite();
    EXPECT_EQ(Writes(), 1);
    // A close with no open bracket and nothing new to save writes nothing.
    Port_EndFlashBankWrite();
    EXPECT_EQ(Writes(), 1);
}

TEST_F(Flash, TraceLinesNameCommandsReadsAndLoads) {
    WriteBytes(FlashFile(), Bytes(100, 0x00));
    // Set before the first access, because that is when the file is loaded and its line printed.
    Env("PORT_TRACE_FLASH", "1");
    StderrCapture err;
    Command(0xD2000000);
    Status();
    // No command has left status mode, so the DMA line also reports mode 1.
    Read(0, 2);
    EXPECT_TRUE(err.Contains("[flash] loaded 100 bytes from " + FlashFile() + "\n"));
    EXPECT_TRUE(err.Contains("[flash] cmd dev=0x10000 data=0xd2000000\n"));
    EXPECT_TRUE(err.Contains("[flash] status read -> 0x0 (mode 1)\n"));
    EXPECT_TRUE(err.Contains("[flash] dma dir=0 dev=0x0 size=0x2 mode=1\n"));
}

} // namespace
