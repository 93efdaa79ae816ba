/*
 * Checks that ROM reads arrive complete in chunks of at most 16 KiB, and that the number given to
 * Rom_InitDevice selects the device they come from. The fixture writes a patterned 48 KiB image to
 * a temporary folder and loads it as the ROM.
 */
#include "fakes/ScriptedGameThreads.h"

#include "game/runtime/rom_device.h"
#include "lumo_box/Env.h"
#include "port/devices/pi_bus.h"
#include "port/devices/rom_image.h"

#include "fakes/TemporaryFolder.h"

#include <fstream>

using namespace OsTesting;

namespace {

class RomDevice : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        mRom.resize(48 * 1024);
        for (size_t i = 0; i < mRom.size(); i++) {
            // i * 13 alone repeats every 256 bytes; adding i >> 8 makes data taken from 0x4000 too
            // far along differ by 64.
            mRom[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
        }
        std::ofstream(mFolder.File("rom.qzb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(mRom.data()), static_cast<std::streamsize>(mRom.size()));
        ASSERT_TRUE(Port::LoadRom(mFolder.File("rom.qzb").c_str()));
    }

    Fakes::TemporaryFolder mFolder;
    std::vector<uint8_t> mRom;
};

TEST_F(RomDevice, ReadsInChunksOfSixteenKiBWaitingForEach) {
    Env("PORT_TRACE", "1");
    Rom_InitDevice(0);
    std::vector<uint8_t> buffer(40000, 0);
    StderrCapture err;
    // 40000 = 2 * 16384 + 7232, hence two full chunks and a short one.
    Rom_DmaRead(0x1000, reinterpret_cast<uintptr_t>(buffer.data()), 40000);
    EXPECT_EQ(buffer, std::vector<uint8_t>(mRom.begin() + 0x1000, mRom.begin() + 0x1000 + 40000));
    EXPECT_EQ(err.Count("[dma] "), 3u);
    EXPECT_EQ(err.Count(" size=0x4000\n"), 2u);
    EXPECT_EQ(err.Count(" size=0x1c40\n"), 1u); // 7,232 bytes
    EXPECT_TRUE(err.Contains("dev=0x1000 "));
    EXPECT_TRUE(err.Contains("dev=0x5000 "));
    EXPECT_TRUE(err.Contains("dev=0x9000 "));
    // An empty queue shows that the completion message of each chunk was taken.
    EXPECT_EQ(gRomDevice.romDmaQueue.validCount, 0);
}

TEST_F(RomDevice, DriveRomSourceMovesNothing) {
    Rom_InitDevice(1);
    EXPECT_EQ(gRomDevice.romDmaHandle, osDriveRomInit());
    std::vector<uint8_t> buffer(100, 0x5A);
    Rom_DmaRead(0, reinterpret_cast<uintptr_t>(buffer.data()), 100);
    EXPECT_EQ(buffer, std::vector<uint8_t>(100, 0x5A));
    // Source 7 gives the cartridge handle, so an unknown number does not keep the drive selected.
    Rom_InitDevice(7);
    EXPECT_EQ(gRomDevice.romDmaHandle, port_osCartRomInit());
}

} // namespace
