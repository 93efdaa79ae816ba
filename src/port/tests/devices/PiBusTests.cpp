/*
 * Checks cartridge transfers over the peripheral bus and the loading of the ROM image they read
 * from. The PiBus tests share a fixture that writes a patterned image to a temporary folder, loads
 * it and then compares DMA results with its own copy. The RomImage tests have no fixture, so they
 * begin with ResetRuntime, and those that change the supported dump or install hooks undo this at
 * their end. They follow the path from opening a file, through the size and identity checks, to
 * the lift and the moveset dump.
 */
#include "port/tests/os/DeviceFixture.h"

#include "port/devices/rom_image.h"
#include "port/os/os_hooks.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"

#include "fakes/ProcessCounters.h"
#include "fakes/ScopedEnv.h"
#include "fakes/Watchdog.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace OsTesting;

namespace {

// 6144 bytes, or 0x1800. The largest in-range read below covers 0x1000 to 0x1020; with an image
// shorter than that, both sides of the comparison would hold fill bytes and match without proving
// anything.
constexpr size_t kRomSize = 6 * 1024;

// Leaves a loaded image behind for the test body. The ASSERT in SetUp makes gtest skip the body
// when loading fails, so the tests need not check it again.
class PiBus : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        mRom = Pattern(kRomSize, 3);
        WriteBytes(mFolder.File("game.qzb"), mRom);
        ASSERT_TRUE(Port::LoadRom(mFolder.File("game.qzb").c_str()));
    }

    // Fills the buffer with a known byte before the transfer, so that bytes the DMA left alone can
    // be told from copied ones. Completion is expected even when nothing can be copied; callers
    // judge the result by the returned bytes.
    Bytes CartRead(u32 devAddr, size_t size, uint8_t fill = 0xEE) {
        Bytes bytes(size, fill);
        EXPECT_TRUE(Dma(port_osCartRomInit(), OS_READ, devAddr, bytes.data(), size));
        return bytes;
    }

    // What the resident image must equal, byte for byte; the tests never write to it after SetUp.
    Bytes mRom;
};

TEST_F(PiBus, CartridgeReadsTheImageRawAndCutsAtItsEnd) {
    EXPECT_EQ(CartRead(0x100, 16), Bytes(mRom.begin() + 0x100, mRom.begin() + 0x110));
    // Eight bytes two before the end: two copied, six untouched.
    Bytes tail = CartRead(kRomSize - 2, 8);
    EXPECT_EQ(tail[0], mRom[kRomSize - 2]);
    EXPECT_EQ(tail[1], mRom[kRomSize - 1]);
    EXPECT_EQ(Bytes(tail.begin() + 2, tail.end()), Bytes(6, 0xEE));
    // A read starting at the end copies nothing and still completes.
    EXPECT_EQ(CartRead(kRomSize, 8), Bytes(8, 0xEE));
    // An offset far beyond the 6144 bytes must act like one exactly at the end, so a length
    // computed as size minus offset must not wrap to a huge count.
    EXPECT_EQ(CartRead(0x7FFFFFF, 8), Bytes(8, 0xEE));
}

// Compares two spellings of one address with each other. For example 0xB0000010 lies 0x10 past
// 0xB0000000, the base address the cartridge handle carries, and so must give the same four bytes
// as plain offset 0x10.
TEST_F(PiBus, BusAddressAndPlainOffsetReachTheSameByte) {
    EXPECT_EQ(CartRead(0x10001000, 32), CartRead(0x1000, 32));
    EXPECT_EQ(CartRead(0xB0000010, 4), CartRead(0x10, 4));
}

TEST_F(PiBus, CartridgeWriteCompletesWithoutChangingTheImage) {
    Bytes junk(64, 0x55);
    EXPECT_TRUE(Dma(port_osCartRomInit(), OS_WRITE, 0, junk.data(), junk.size()));
    // The whole image is compared, not just the 64 bytes addressed, so a stray write elsewhere
    // would show too.
    EXPECT_EQ(Bytes(Port::RomData(), Port::RomData() + Port::RomSize()), mRom);
    EXPECT_EQ(junk, Bytes(64, 0x55)) << "nothing is read back either";
}

TEST_F(PiBus, DevicesWithoutAPathMoveNothingButComplete) {
    // The braces give the list elements one type, u8, which the loop needs to deduce it. The
    // messages cast to int because a u8 would be printed as a character.
    for (u8 type : {u8{DEVICE_TYPE_BULK}, u8{DEVICE_TYPE_DURM}, u8{5}}) {
        Bytes bytes(16, 0xEE);
        EXPECT_TRUE(Dma(Handle(type), OS_READ, 0, bytes.data(), bytes.size())) << int(type);
        EXPECT_EQ(bytes, Bytes(16, 0xEE)) << int(type);
    }
}

TEST_F(PiBus, BufferBelowFourGiBMovesNothingAndIsReportedFourTimes) {
    StderrCapture err;
    for (int i = 0; i < 6; i++) {
        // 0x80123400 fits in 32 bits, so it lies below the 4 GiB mark at 0x100000000. The buffer
        // is never real memory: a transfer that touched it would crash the test.
        EXPECT_TRUE(Dma(port_osCartRomInit(), OS_READ, 0x20, reinterpret_cast<void*>(uintptr_t{0x80123400}), 16));
    }
    EXPECT_TRUE(Dma(port_osCartRomInit(), OS_READ, 0, nullptr, 16));
    // Seven bad transfers were made, six in the loop and one with a null buffer, yet four lines
    // appear. The limit applies to the reports; the transfers themselves still complete.
    EXPECT_EQ(err.Count("[dma-bad] "), 4u);
    EXPECT_TRUE(err.Contains("dev=0x20 size=0x10 caller=0x"));
}

TEST_F(PiBus, TraceLogsEveryTransferWhenSwitchedOn) {
    Env("PORT_TRACE", "1");
    StderrCapture err;
    CartRead(0x40, 0x20);
    // The buffer's address differs from run to run, so the match stops at its prefix and the size
    // is matched separately. Direction 0 and type 0 are the read and the cartridge that CartRead
    // uses.
    EXPECT_TRUE(err.Contains("[dma] dir=0 type=0 dev=0x40 dram=0x"));
    EXPECT_TRUE(err.Contains(" size=0x20\n"));
}

TEST_F(PiBus, HandlesAreStaticAndLinkAtTheHeadOfTheList) {
    OSPiHandle* cart = port_osCartRomInit();
    EXPECT_EQ(port_osCartRomInit(), cart);
    EXPECT_EQ(cart->type, DEVICE_TYPE_CART);
    EXPECT_EQ(cart->baseAddress, 0xB0000000u);
    OSPiHandle* drive = osDriveRomInit();
    EXPECT_EQ(drive->type, DEVICE_TYPE_BULK);
    EXPECT_EQ(drive->baseAddress, 0xA6000000u);
    // The list has to start empty, or cart->next could not be null after the first link. Linking
    // the cartridge and then the drive gives drive, cart, null.
    EXPECT_EQ(__osPiTable, nullptr);
    EXPECT_EQ(osEPiLinkHandle(cart), 0);
    EXPECT_EQ(osEPiLinkHandle(drive), 0);
    EXPECT_EQ(__osPiTable, drive);
    EXPECT_EQ(drive->next, cart);
    EXPECT_EQ(cart->next, nullptr);
    EXPECT_TRUE(IsFlash(Handle(DEVICE_TYPE_FLASH)));
    EXPECT_FALSE(IsFlash(cart));
}

TEST_F(PiBus, RegistersOfEveryDeviceButTheFlashStatusReadZero) {
    for (u8 type : {u8{DEVICE_TYPE_CART}, u8{DEVICE_TYPE_SRAM}, u8{DEVICE_TYPE_DURM}, u8{DEVICE_TYPE_FLASH}}) {
        // A value other than zero beforehand shows that the read really stores a result instead of
        // leaving the variable alone.
        u32 value = 0xDEADBEEF;
        EXPECT_EQ(osEPiReadIo(Handle(type), 0x05000508, &value), 0);
        EXPECT_EQ(value, 0u) << int(type);
        // Flash stands last in the list and is read before it is written, so its zero above comes
        // from before this command changes its mode.
        EXPECT_EQ(osEPiWriteIo(Handle(type), 0x05000508, 0xD2000000), 0);
    }
    // Only the flash took its write (to Status mode): a fresh flash status reads 0 there too.
    EXPECT_EQ(Port::Os::CurrentFlashMode(), Port::Os::FlashMode::Status);
}

TEST(RomImage, ReadWordsAreBigEndianAndZeroPastTheEnd) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    WriteBytes(folder.File("rom.qzb"), Bytes{0x12, 0x34, 0x56, 0x78, 0x9A});
    ASSERT_TRUE(Port::LoadRom(folder.File("rom.qzb").c_str()));
    EXPECT_EQ(Port::RomSize(), 5u);
    EXPECT_EQ(port_rom_read_u32(0), 0x12345678u);
    // Offsets are in bytes and need no alignment: offset 1 takes 34 56 78 9A.
    EXPECT_EQ(port_rom_read_u32(1), 0x3456789Au);
    // A word at offset 2 would need bytes 2 to 5, and the file ends after byte 4. The result is
    // zero as a whole, not the three available bytes padded out.
    EXPECT_EQ(port_rom_read_u32(2), 0u);
    // Adding 4 to this offset in 32 bits wraps round to 3, which would slip through a bounds check
    // written that way.
    EXPECT_EQ(port_rom_read_u32(0xFFFFFFFFu), 0u);
    Port::ResetRuntime();
}

TEST(RomImage, RefusesMissingFilesAndFolders) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    EXPECT_FALSE(Port::LoadRom(folder.File("missing.qzb").c_str()));
    EXPECT_FALSE(Port::LoadRom(folder.Path().c_str()));
    EXPECT_EQ(Port::RomSize(), 0u);
}

// A FIFO used to block the open for ever; a device has no end to read to.
TEST(RomImage, RefusesSpecialFilesWithoutBlocking) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const std::string fifo = folder.File("rom.qzb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Armed before the open, because opening a FIFO for reading normally waits for a writer and
    // none ever comes here.
    Fakes::Watchdog watchdog("opening a FIFO as the ROM", std::chrono::seconds(20));
    EXPECT_FALSE(Port::LoadRom(fifo.c_str()));
    EXPECT_FALSE(Port::LoadRom("/dev/zero"));
    EXPECT_EQ(Port::RomSize(), 0u);
}

// A file larger than the supported dump used to be read whole before its size was looked at.
TEST(RomImage, RefusesAFileLargerThanTheSupportedDumpBeforeReadingIt) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("big.qzb");
    { std::ofstream file(path, std::ios::binary); }
    // Sparse: the size is what counts, and reading it would take no time at all anyway.
    std::filesystem::resize_file(path, Port::SupportedRomSize() + 1);
    const Port::RomLoadResult refused = Port::LoadRomFile(path);
    // LoadRomFile reports an oversized file as CannotRead, while LoadUserRom has the separate
    // WrongSize for a size that does not fit.
    EXPECT_EQ(refused.problem, Port::RomLoadProblem::CannotRead);
    EXPECT_EQ(refused.reason, "the file holds 16,777,217 bytes; the supported dump holds 16,777,216 bytes");
    EXPECT_EQ(Port::RomSize(), 0u);
    // One byte less and the same file loads, so the limit itself is still allowed. Smaller images
    // load as well, as the PiBus fixture shows: here the size is an upper bound, not an exact
    // match.
    std::filesystem::resize_file(path, Port::SupportedRomSize());
    EXPECT_TRUE(Port::LoadRom(path.c_str()));
    EXPECT_EQ(Port::RomSize(), Port::SupportedRomSize());
    Port::ResetRuntime();
}

// Reading the image, the identity check and the lift ask the file for its bytes once, and the image is read
// into the one buffer it is then kept in.
TEST(RomImage, ReadsTheUsersRomOnceForTheCheckAndTheLift) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const Bytes rom = Pattern(3 * 1024 * 1024 + 5, 7);
    WriteBytes(folder.File("rom.qzb"), rom);
    // Makes the pattern count as the supported dump; without this LoadUserRom would refuse its
    // size.
    Port::SetSupportedRomForTesting(Port::Sha1Hex(rom.data(), rom.size()), rom.size());
    // Taken after the file is written and its digest computed, so that the difference covers just
    // the load, the verdicts and the lift.
    const uint64_t before = Fakes::BytesReadByProcess();
    const Port::RomLoadResult load = Port::LoadUserRom(folder.File("rom.qzb"));
    ASSERT_EQ(load.problem, Port::RomLoadProblem::None) << load.reason;
    EXPECT_EQ(Port::RomVerdict(), "");
    EXPECT_TRUE(Port::LiftRom());
    EXPECT_EQ(Port::RomVerdict(), "");
    const uint64_t read = Fakes::BytesReadByProcess() - before;
    // The lower bound proves that the counter sees the read at all. The upper one leaves 64 KiB
    // for unrelated reads of the process, far less than a second pass over 3 MiB would add.
    EXPECT_GE(read, rom.size());
    EXPECT_LT(read, rom.size() + 64 * 1024) << "the ROM was read more than once";
    EXPECT_EQ(Port::RomSha1(), Port::Sha1Hex(rom.data(), rom.size()));
    ASSERT_EQ(Port::RomSize(), rom.size());
    EXPECT_EQ(Bytes(Port::RomData(), Port::RomData() + Port::RomSize()), rom);
    // Puts back the usual supported dump, against which later tests judge a file's size.
    Port::SetSupportedRomForTesting("", 0);
    Port::ResetRuntime();
}

// One wrong file size and the full message it must produce, including digit grouping and the
// singular "1 byte".
struct PiSizeCase {
    const char* what;
    uint64_t size;
    const char* reason;
};

// A size no supported dump has refuses the user's ROM before a byte of it is read, and says so.
TEST(RomImage, RefusesTheUsersRomOfAnotherSizeUnread) {
    Port::ResetRuntime();
    Port::SetSupportedRomForTesting("", 0);
    Fakes::TemporaryFolder folder;
    const std::vector<PiSizeCase> cases = {
        {"empty", 0, "the file holds 0 bytes; the supported dump holds 16,777,216 bytes"},
        {"one byte", 1, "the file holds 1 byte; the supported dump holds 16,777,216 bytes"},
        {"one byte short", 16'777'215, "the file holds 16,777,215 bytes; the supported dump holds 16,777,216 bytes"},
        {"64 MiB", 64u << 20, "the file holds 67,108,864 bytes; the supported dump holds 16,777,216 bytes"},
    };
    for (const PiSizeCase& c : cases) {
        const std::string path = folder.File("rom.qzb");
        { std::ofstream file(path, std::ios::binary | std::ios::trunc); }
        // Gives the file its length without writing data, so the 64 MiB case costs next to
        // nothing.
        std::filesystem::resize_file(path, c.size);
        const uint64_t before = Fakes::BytesReadByProcess();
        const Port::RomLoadResult load = Port::LoadUserRom(path);
        // The counter covers the whole process, so a small allowance is left instead of demanding
        // zero.
        EXPECT_LT(Fakes::BytesReadByProcess() - before, 4096u) << c.what;
        EXPECT_EQ(load.problem, Port::RomLoadProblem::WrongSize) << c.what;
        EXPECT_EQ(load.fileSize, c.size) << c.what;
        EXPECT_EQ(load.reason, c.reason) << c.what;
        EXPECT_EQ(Port::RomSize(), 0u) << c.what;
    }
    // The development switch takes any image the console could hold.
    const Fakes::ScopedEnv any("PORT_ANY_ROM", "1");
    // The switch is set after the loop, since with it the sizes above would no longer be refused.
    // 100 bytes pass here, and the empty verdict means that the image is accepted.
    const std::string small = folder.File("small.qzb");
    WriteBytes(small, Pattern(100));
    EXPECT_EQ(Port::LoadUserRom(small).problem, Port::RomLoadProblem::None);
    EXPECT_EQ(Port::RomVerdict(), "");
    Port::ResetRuntime();
}

TEST(RomImage, SaysWhyAPathCannotBeRead) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const std::string fifo = folder.File("pipe.qzb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("opening a FIFO as the ROM", std::chrono::seconds(20));
    // A missing file and a missing parent folder share one reason, and so do a folder and a FIFO.
    // The FIFO is why the watchdog is running.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {folder.File("missing.qzb"), "it does not exist"},
        {folder.File("missing/rom.qzb"), "it does not exist"},
        {folder.Path().string(), "it is not a regular file"},
        {fifo, "it is not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        const Port::RomLoadResult load = Port::LoadUserRom(path);
        EXPECT_EQ(load.problem, Port::RomLoadProblem::CannotRead) << path;
        EXPECT_EQ(load.reason, reason) << path;
    }
}

// The hook lambdas capture nothing and report through these variables. They outlive a test, so a
// test sets those it checks before it installs its hooks.
int sLifts = 0;
std::string sDumpValue;
int sExitStatus = -1;

TEST(RomImage, LiftsTheResidentImageAndDumpsMovesetsOnRequest) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const Bytes rom = Pattern(256);
    WriteBytes(folder.File("rom.qzb"), rom);
    Port::SetSupportedRomForTesting(Port::Sha1Hex(rom.data(), rom.size()), rom.size());
    sLifts = 0;
    sDumpValue.clear();
    // Differs from the expected status 0, so an exit hook that never ran cannot pass for a
    // successful exit.
    sExitStatus = -1;
    Port::RomHooks hooks;
    hooks.liftResidentImage = [] { sLifts++; };
    hooks.dumpMovesets = [](const char* value) { sDumpValue = value; };
    Port::SetRomHooks(hooks);
    ASSERT_TRUE(Port::LoadRom(folder.File("rom.qzb").c_str()));
    EXPECT_EQ(sLifts, 0) << "reading alone parses nothing";
    ASSERT_TRUE(Port::LiftRom());
    EXPECT_EQ(sLifts, 1);
    EXPECT_TRUE(sDumpValue.empty());

    // Set after the first lift, which had to leave the dump hook alone. With the variable present,
    // LiftRom hands its value to the hook and then ends the process with status 0.
    Fakes::ScopedEnv dump("PORT_DUMP_MOVESETS", "moves.txt");
    Port::OsHooks osHooks;
    osHooks.exitProcess = [](int status) {
        sExitStatus = status;
        // A real exit would take the test run with it. Throwing leaves LiftRom without returning
        // to it, and EXPECT_THROW below catches the int.
        throw status;
    };
    Port::SetOsHooks(osHooks);
    EXPECT_THROW(Port::LiftRom(), int);
    EXPECT_EQ(sDumpValue, "moves.txt");
    EXPECT_EQ(sExitStatus, 0);
    Port::SetSupportedRomForTesting("", 0);
    Port::ResetRuntime();
}

// Lifting and the moveset dump read tables at fixed offsets: another file (even one of the right size) must be
// refused before either runs.
TEST(RomImage, NeverLiftsOrDumpsAnImageThatIsNotTheSupportedDump) {
    Port::ResetRuntime();
    Fakes::TemporaryFolder folder;
    const Bytes supported = Pattern(256, 1);
    Port::SetSupportedRomForTesting(Port::Sha1Hex(supported.data(), supported.size()), supported.size());
    Fakes::ScopedEnv dump("PORT_DUMP_MOVESETS", "moves.txt");
    Port::OsHooks osHooks;
    osHooks.exitProcess = [](int status) { throw status; };
    Port::SetOsHooks(osHooks);
    // The first image has the right size but other contents, so its digest alone gives it away.
    // The second follows the supported pattern but is one byte short.
    for (const Bytes& other : {Pattern(256, 2), Pattern(255, 1)}) {
        WriteBytes(folder.File("rom.qzb"), other);
        sLifts = 0;
        sDumpValue.clear();
        Port::RomHooks hooks;
        hooks.liftResidentImage = [] { sLifts++; };
        hooks.dumpMovesets = [](const char* value) { sDumpValue = value; };
        Port::SetRomHooks(hooks);
        // Loading succeeds even for the wrong image, because LoadRom does not check its identity;
        // the refusal has to come from LiftRom.
        ASSERT_TRUE(Port::LoadRom(folder.File("rom.qzb").c_str()));
        EXPECT_FALSE(Port::LiftRom());
        EXPECT_EQ(sLifts, 0);
        EXPECT_TRUE(sDumpValue.empty());
    }
    Port::SetSupportedRomForTesting("", 0);
    Port::ResetRuntime();
}

} // namespace
