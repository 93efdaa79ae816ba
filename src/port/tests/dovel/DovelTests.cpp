/*
 * Runs the cartridge accessory end to end: ROM and save files go into a temporary folder,
 * environment variables name them, and the tests reach them through the osDovel calls or the
 * Port_TobikCart hooks. Plug must come before Init, because the files and variables have to exist
 * when the cartridge is loaded. Read and Write take cartridge addresses, so bank switching and RAM
 * enabling are plain writes to low addresses. The link's state belongs to the process, not to the
 * fixture, so loops over cases reset it before each plug. Changed battery RAM reaches the save
 * file at a power-off, a flush or on leaving raw mode.
 */
#include "port/dovel/dovel.h"

#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/TobikProgram.h"
#include "fakes/TobikSaves.h"
#include "lumo/utils/StateRecords.h"
#include "port/input/input_stage.h"
#include "port/tobik_save_convert/tobik_save_convert.h"
#include "port/tobik_save_convert/tobik_save_layout.h"
#include "port/userfiles/protected_save.h"
#include "port/userfiles/save_failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Values for the controller type byte, which sits at 0x147 of the cartridge header.
constexpr uint8_t kMbc1 = 0x01;
constexpr uint8_t kMbc3 = 0x13;
constexpr uint8_t kMbc5 = 0x1B;

// Creates the parent folders first, so a test can write carts/uzo.rom into an empty temporary
// folder.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty vector, so a missing save shows up as a failed
// comparison.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The header checksum of the 25 bytes from the title on.
uint8_t HeaderChecksum(const uint8_t* title) {
    // Each byte takes its value and one more off the sum, modulo 256: 25 zero bytes give 0 - 25 =
    // 0xE7. The range starts at 0x134, so it ends just before the stored checksum at 0x14D.
    uint8_t sum = 0;
    for (size_t i = 0; i < 0x19; ++i) {
        sum = static_cast<uint8_t>(sum - title[i] - 1);
    }
    return sum;
}

// A cartridge of `banks` ROM banks with the controller type and a RAM size code.
Bytes Rom(uint8_t type, uint32_t banks = 4, uint8_t ramCode = 3) {
    // The RAM code is patched in after the image is built. The default of 3 means 32 KB, which
    // fits the 0x8000-byte saves most tests plug.
    Bytes rom = Fakes::Tobik::MakeRom({}, banks, type);
    rom[0x149] = ramCode;
    return rom;
}

// The accessory over a temporary folder: its files, no transfer pacing, a fresh state per test.
class Dovel : public ::testing::Test {
protected:
    // The members are built before this body runs, so the variables already point into the
    // temporary folder when the state is reset.
    Dovel() {
        Port::Input::Reset();
        Port::Dovel::Reset();
        Port::ProtectedSaves::Reset();
        Port::SaveFailures::Reset();
        TobikSaveConvert::ResetStore();
    }
    // The body runs before the members are destroyed, so the cartridge is let go while its folder
    // and variables still exist.
    ~Dovel() override {
        TobikSaveConvert::ResetStore();
        Port::Dovel::Reset();
        Port::Input::Reset();
        Port::SaveFailures::Reset();
    }

    // Plugs a ROM (and optionally a save) into port 1.
    void Plug(const Bytes& rom, const std::optional<Bytes>& save = std::nullopt) {
        // Files come before variables, and the save variable is set even when no save is given, so
        // a first save has a place to go. A save left by an earlier Plug in the same test is not
        // removed.
        WriteFile(mRomPath, rom);
        if (save) {
            WriteFile(mSavePath, *save);
        }
        mRom.emplace("PORT_TOBIK_ROM", mRomPath.string());
        mSave.emplace("PORT_TOBIK_SAVE", mSavePath.string());
    }

    // Ports count from 0 here, so the default is port 1. A failure is recorded but the handle is
    // still returned, and the test runs on.
    OSPfs Init(int port = 0) {
        OSPfs pfs{};
        EXPECT_EQ(osDovelInit(nullptr, &pfs, port), 0);
        return pfs;
    }

    // The bytes are taken by value because the call wants a pointer it may write through; the 1
    // selects writing and Read's 0 selects reading. A failed ASSERT leaves this helper, not the
    // calling test.
    static void Write(OSPfs& pfs, uint16_t address, Bytes bytes) {
        ASSERT_EQ(osDovelReadWrite(&pfs, 1, address, bytes.data(), static_cast<u16>(bytes.size())), 0);
    }
    static Bytes Read(OSPfs& pfs, uint16_t address, uint16_t size) {
        // Prefilled with 0xEE, so a call that reports success without filling the buffer is not
        // mistaken for disabled RAM, which reads 0xFF.
        Bytes bytes(size, 0xEE);
        EXPECT_EQ(osDovelReadWrite(&pfs, 0, address, bytes.data(), size), 0);
        return bytes;
    }
    // The switchable window's bank, from the number MakeRom puts at the start of every bank.
    static uint32_t Bank(OSPfs& pfs) {
        // The number is stored low byte first: bank 0x45 reads as 45 00 and bank 0x101 as 01 01.
        const Bytes head = Read(pfs, 0x4000, 2);
        return head[0] | head[1] << 8;
    }
    static void EnableRam(OSPfs& pfs) { Write(pfs, 0x0000, {0x0A}); }

    // Must stay the first member: the paths below and the PORT_SRAM_FILE value are built from it,
    // and being first it is also destroyed last.
    Fakes::TemporaryFolder mFolder;
    std::filesystem::path mRomPath = mFolder.Path() / "carts" / "uzo.rom";
    std::filesystem::path mSavePath = mFolder.Path() / "carts" / "uzo.sav";
    Fakes::ScopedEnv mTiming{"PORT_DOVK_TIMING", "0"};
    std::optional<Fakes::ScopedEnv> mRom;
    std::optional<Fakes::ScopedEnv> mSave;
    // The other three ports are emptied, so variables set in the developer's own shell cannot plug
    // further cartridges into a test.
    Fakes::ScopedEnv mNoRom2{"PORT_TOBIK_ROM2", std::nullopt};
    Fakes::ScopedEnv mNoRom3{"PORT_TOBIK_ROM3", std::nullopt};
    Fakes::ScopedEnv mNoRom4{"PORT_TOBIK_ROM4", std::nullopt};
    Fakes::ScopedEnv mCompat{"PORT_TOBIK_REGION_COMPAT", std::nullopt};
    Fakes::ScopedEnv mSram{"PORT_SRAM_FILE", mFolder.File("tarvel.sra")};
};

TEST_F(Dovel, RefusesImagesThatAreNoCartridge) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* message;
    };
    // The smallest accepted image is 0x8000 bytes, so 0x7FFF is the largest one that is too short.
    // A folder and a missing file fail earlier, at opening.
    const std::vector<Case> cases = {
        {"one byte short", [](const auto& p) { WriteFile(p, Bytes(0x7FFF, 0)); }, "is not a Tobik ROM"},
        {"a folder", [](const auto& p) { std::filesystem::create_directories(p); }, "cannot open"},
        {"over 8 MiB",
         [](const auto& p) {
             // Growing a small file on disk avoids building more than 8 MiB in memory; one byte
             // over the limit is the first size to be refused.
             WriteFile(p, Bytes(0x8000, 0));
             std::filesystem::resize_file(p, Port::Dovel::kMaxRomBytes + 1);
         },
         "is not a Tobik ROM"},
        {"missing", [](const auto&) {}, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset link and no carts folder, so neither the files nor the
        // result of the case before can decide it.
        Port::Dovel::Reset();
        std::filesystem::remove_all(mFolder.Path() / "carts");
        c.make(mRomPath);
        Fakes::ScopedEnv rom("PORT_TOBIK_ROM", mRomPath.string());
        Fakes::StderrCapture err;
        // Starts at 0xFF so that the expected 0 proves the call wrote the pattern.
        u8 pattern = 0xFF;
        EXPECT_EQ(osPfsIsPlug(nullptr, &pattern), 0);
        EXPECT_EQ(pattern, 0);
        // The path stands before or after the message depending on the error: "cannot open"
        // precedes it, "is not a Tobik ROM" follows it. Both orders are accepted.
        EXPECT_TRUE(err.Contains(std::string("[dovel] ") + mRomPath.string() + " " + c.message) ||
                    err.Contains(std::string("[dovel] ") + c.message + " " + mRomPath.string()))
            << err.Text();
        OSPfs pfs{};
        // A refused image behaves like an empty port: Init and GetStatus return 1, and the status
        // byte is cleared instead of keeping its 0xFF.
        EXPECT_EQ(osDovelInit(nullptr, &pfs, 0), 1);
        u8 status = 0xFF;
        EXPECT_EQ(osDovelGetStatus(&pfs, &status), 1);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(Dovel, AcceptsA32KiBImageWithoutController) {
    // Two banks of 16 KB make the 32 KB image; type 0 and RAM code 0 leave it without controller
    // and battery RAM.
    Plug(Rom(0x00, 2, 0));
    Fakes::StderrCapture err;
    OSPfs pfs = Init();
    EXPECT_EQ(pfs.status, 16);
    EXPECT_TRUE(err.Contains("MBC0, ROM 32 KB, RAM 0 KB")) << err.Text();
    // Register writes do nothing without a controller.
    Write(pfs, 0x2000, {0x00});
    EXPECT_EQ(Bank(pfs), 1u);
}

TEST_F(Dovel, RamSizeComesFromTheHeaderCode) {
    struct Case {
        uint8_t code;
        const char* shown;
    };
    // The size does not grow with the code: 4 means 128 KB but 5 means 64 KB. Code 6 has no size
    // and counts as no RAM.
    for (const Case c : {Case{0, "RAM 0 KB"}, Case{1, "RAM 2 KB"}, Case{2, "RAM 8 KB"}, Case{3, "RAM 32 KB"},
                         Case{4, "RAM 128 KB"}, Case{5, "RAM 64 KB"}, Case{6, "RAM 0 KB"}}) {
        Port::Dovel::Reset();
        Plug(Rom(kMbc3, 4, c.code));
        Fakes::StderrCapture err;
        Init();
        EXPECT_TRUE(err.Contains(c.shown)) << int(c.code) << ": " << err.Text();
    }
}

TEST_F(Dovel, DerivesTheSavePathFromTheRomsFileNameOnly) {
    struct Case {
        const char* rom;
        const char* save;
    };
    // A dot in a folder name is no extension: carts.old/uzo keeps its folder.
    for (const Case c : {Case{"carts/uzo.rom", "carts/uzo.sav"}, Case{"carts/uzo", "carts/uzo.sav"},
                         Case{"carts.old/uzo", "carts.old/uzo.sav"}}) {
        SCOPED_TRACE(c.rom);
        Port::Dovel::Reset();
        Bytes save(0x8000, 0x11);
        // The save has to be on disk before the cartridge is loaded, since its content is what
        // shows which path was derived.
        WriteFile(mFolder.Path() / c.save, save);
        WriteFile(mFolder.Path() / c.rom, Rom(kMbc3));
        Fakes::ScopedEnv rom("PORT_TOBIK_ROM", (mFolder.Path() / c.rom).string());
        // With the variable unset the path comes from the ROM's name. Cutting at the last dot of
        // the whole path would turn carts.old/uzo into carts.sav.
        Fakes::ScopedEnv noSave("PORT_TOBIK_SAVE", std::nullopt);
        // Asking whether a cartridge is present is enough to load it with its save; no osDovelInit
        // is needed before the RAM is looked at.
        ASSERT_EQ(Port_TobikCartPresent(0), 1);
        EXPECT_EQ(Port::Dovel::RamForTesting(0), save);
        std::filesystem::remove_all(mFolder.Path() / "carts");
        std::filesystem::remove_all(mFolder.Path() / "carts.old");
    }
}

TEST_F(Dovel, BankRegistersSelectTheWindows) {
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t banks;
        // Applied in order, which matters where one register is written before another.
        std::vector<std::pair<uint16_t, Bytes>> writes;
        uint32_t romBank;
    };
    // On MBC1 the write at 0x2000 gives the low five bits, with 0 taken as 1, and the write at
    // 0x4000 the bits above: 0x02 and 0x05 make 2 * 32 + 5 = 0x45. Mode 1 keeps those upper bits
    // out of this window, leaving 5. MBC3 masks 0xC5 to seven bits, 0x45. MBC5 allows bank 0 and
    // takes a ninth bit at 0x3000, giving 0x101.
    const std::vector<Case> cases = {
        {"MBC1 0 is bank 1", kMbc1, 4, {{0x2000, {0x00}}}, 1},
        {"MBC1 1 is bank 1", kMbc1, 4, {{0x2000, {0x01}}}, 1},
        {"MBC1 3", kMbc1, 4, {{0x2000, {0x03}}}, 3},
        {"MBC1 0x20 keeps the upper bits", kMbc1, 128, {{0x4000, {0x01}}, {0x2000, {0x20}}}, 0x21},
        {"MBC1 upper bits", kMbc1, 128, {{0x2000, {0x05}}, {0x4000, {0x02}}}, 0x45},
        {"MBC1 mode 1 leaves the ROM bank", kMbc1, 128, {{0x6000, {0x01}}, {0x2000, {0x05}}, {0x4000, {0x02}}}, 5},
        {"a block's last byte decides", kMbc1, 8, {{0x2000, Bytes(31, 0x06)}}, 6},
        {"a block's last byte decides (2)",
         kMbc1,
         8,
         {{0x2000,
           [] {
               // Thirty-one bytes of 6 and a final 2: bank 2 shows that the whole block reaches
               // the register and the last byte wins.
               Bytes b(32, 0x06);
               b.back() = 0x02;
               return b;
           }()}},
         2},
        {"MBC3 7 bits", kMbc3, 128, {{0x2000, {0xC5}}}, 0x45},
        {"MBC3 0 is bank 1", kMbc3, 4, {{0x2000, {0x00}}}, 1},
        {"MBC5 low byte", kMbc5, 0x102, {{0x2000, {0x00}}}, 0},
        {"MBC5 ninth bit", kMbc5, 0x102, {{0x2000, {0x01}}, {0x3000, {0x01}}}, 0x101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port::Dovel::Reset();
        Plug(Rom(c.type, c.banks));
        OSPfs pfs = Init();
        for (const auto& [address, bytes] : c.writes) {
            Write(pfs, address, bytes);
        }
        // The numbers in the table are already below their bank counts, so the modulo matters only
        // to a case that selects a bank past the end.
        EXPECT_EQ(Bank(pfs), c.romBank % c.banks);
    }
}

TEST_F(Dovel, BatteryRamFollowsEnableAndBanks) {
    Bytes save(0x8000);
    for (size_t i = 0; i < save.size(); ++i) {
        // The high digit names the 8 KB bank and the low one changes from byte to byte, so a wrong
        // bank and a wrong offset both show: bank 2 begins 0x24, 0x25, 0x26.
        save[i] = static_cast<uint8_t>(i / 0x2000 * 0x10 + i % 7);
    }
    Plug(Rom(kMbc3), save);
    OSPfs pfs = Init();
    // Disabled: reads 0xFF, writes dropped.
    EXPECT_EQ(Read(pfs, 0xA000, 4), Bytes(4, 0xFF));
    // The dropped write must not mark the save dirty either, or the next power-off would rewrite
    // an unchanged file.
    Write(pfs, 0xA000, {0x99});
    EXPECT_FALSE(Port::Dovel::DirtyForTesting(0));
    EnableRam(pfs);
    // RAM bank 2 puts save offset 2 * 0x2000 = 0x4000 at address 0xA000.
    Write(pfs, 0x4000, {0x02});
    EXPECT_EQ(Read(pfs, 0xA000, 3), Bytes(save.begin() + 0x4000, save.begin() + 0x4003));
    // The value already stored leaves the save clean; another marks it.
    Write(pfs, 0xA001, {save[0x4001]});
    EXPECT_FALSE(Port::Dovel::DirtyForTesting(0));
    Write(pfs, 0xA001, {0x77});
    EXPECT_TRUE(Port::Dovel::DirtyForTesting(0));
    EXPECT_EQ(Port::Dovel::RamForTesting(0)[0x4001], 0x77);
    // Disabling again hides the RAM.
    Write(pfs, 0x0000, {0x00});
    EXPECT_EQ(Read(pfs, 0xA001, 1), Bytes{0xFF});
    // Only the low four bits of the enable value count.
    Write(pfs, 0x1FFF, {0x5A});
    // The bank register keeps its 2 while the RAM is disabled, so the same byte comes back without
    // selecting the bank again.
    EXPECT_EQ(Read(pfs, 0xA001, 1), Bytes{0x77});
}

// Writes stay in memory until the accessory is powered off, so a save cut off half-way through the game's
// sequence (its invalid marker first, the data after it) never reaches the disk half-made.
TEST_F(Dovel, SavesOnlyAtPowerOffNotAtEveryWrite) {
    const Bytes save(0x8000, 0x00);
    Plug(Rom(kMbc3), save);
    OSPfs pfs = Init();
    EnableRam(pfs);
    Write(pfs, 0xA010, {1, 2, 3});
    // The file still holds the old bytes although the RAM has changed.
    EXPECT_EQ(ReadFile(mSavePath), save);
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    Bytes expected = save;
    expected[0x10] = 1;
    expected[0x11] = 2;
    expected[0x12] = 3;
    EXPECT_EQ(ReadFile(mSavePath), expected);
    EXPECT_TRUE(std::filesystem::is_directory(mSavePath.string() + ".backups"));
    // Clean now: another power-off writes nothing (the backups keep one copy).
    const size_t backups = std::distance(std::filesystem::directory_iterator(mSavePath.string() + ".backups"), {});
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mSavePath.string() + ".backups"), {}),
              static_cast<std::ptrdiff_t>(backups));
}

TEST_F(Dovel, AFailedSaveIsReportedOnceAndRetried) {
    Plug(Rom(kMbc3));
    OSPfs pfs = Init();
    EnableRam(pfs);
    Write(pfs, 0xA000, {0x42});
    // A folder where the save should go blocks it.
    std::filesystem::create_directories(mSavePath / "blocker");
    // Started after the blocker is in place, so the count below covers just the two failing
    // power-offs.
    Fakes::StderrCapture err;
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    // Both attempts are logged, but the message for the user is queued once: the first take
    // returns it and the second finds nothing.
    EXPECT_EQ(err.Count("[dovel] SAVE FAILED: "), 2u);
    EXPECT_FALSE(Port::TakeSaveFailure().empty());
    EXPECT_TRUE(Port::TakeSaveFailure().empty());
    // A failed write must leave the save dirty. That is what lets the flush below write the same
    // bytes once the path is free, without the game writing again.
    EXPECT_TRUE(Port::Dovel::DirtyForTesting(0));
    std::filesystem::remove_all(mSavePath);
    Port_TobikCartFlush(0);
    EXPECT_FALSE(Port::Dovel::DirtyForTesting(0));
    EXPECT_EQ(ReadFile(mSavePath).at(0), 0x42);
}

TEST_F(Dovel, ShortSaveFillsTheRestAndIdentityComesFromTheHeader) {
    // The title and the bytes at 0x100 and 0x101 must come back in the identity, so they are set
    // to values that are easy to recognise.
    Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 3);
    rom[0x147] = kMbc3;
    rom[0x100] = 0x12;
    rom[0x101] = 0x34;
    Plug(rom, Bytes(0x10, 0x33));
    OSPfs pfs = Init();
    OSDovelId id{};
    u8 status = 0;
    ASSERT_EQ(osDovelReadId(&pfs, &id, &status), 0);
    EXPECT_EQ(status, 0x89);
    // Read byte by byte from the first field on, so the check is about the order in memory and not
    // about the host's byte order.
    const auto* raw = reinterpret_cast<const uint8_t*>(&id.fixed1);
    EXPECT_EQ(raw[0], 0x12);
    EXPECT_EQ(raw[1], 0x34);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.game_title), 11), "VORPLIN UZO");
    EXPECT_EQ(id.cart_type, kMbc3);
    const Bytes ram = Port::Dovel::RamForTesting(0);
    // The save is 0x10 bytes long, so offset 0x0F is its last byte and 0x10 the first filled one.
    EXPECT_EQ(ram[0x0F], 0x33);
    EXPECT_EQ(ram[0x10], 0xFF);
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    // Power-off keeps the cartridge present: the call still succeeds, and the status goes from
    // 0x89 to 0x88, losing its lowest bit.
    EXPECT_EQ(osDovelGetStatus(&pfs, &status), 0);
    EXPECT_EQ(status, 0x88);
}

TEST_F(Dovel, PresentsWesternTitlesUnderTheirEditionName) {
    struct Case {
        std::string title;
        std::string shown;
        bool renamed;
    };
    // Only the whole title counts: CIRVN becomes CIRVAN, but CIRVANX, which merely begins like a
    // known name, stays as it is.
    const std::vector<Case> cases = {
        {"VORPLIN CIRVN", "VORPLIN CIRVAN", true},   {"VORPLIN CIRVANX", "VORPLIN CIRVANX", false},
        {"VORPLIN CIRVAN", "VORPLIN CIRVAN", false}, {"VORPLIN UZOX", "VORPLIN UZO", true},
        {"VORPLIN UZO", "VORPLIN UZO", false},       {"VORPLIN KWEVS", "VORPLIN KWEV", true},
        {"VORPLIN KWEV", "VORPLIN KWEV", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Port::Dovel::Reset();
        Bytes rom = Fakes::TobikCartridge(c.title, 3, 1);
        rom[0x147] = kMbc3;
        // Computed last, because the type byte at 0x147 lies within the 25 summed bytes.
        rom[0x14D] = HeaderChecksum(rom.data() + 0x134);
        Plug(rom);
        Fakes::StderrCapture err;
        OSPfs pfs = Init();
        // Compares two truth values, so the message must also be absent when the title is kept.
        EXPECT_EQ(err.Contains("[dovel] presenting the cartridge as \"" + c.shown + "\""), c.renamed) << err.Text();
        // 0x1A bytes from the title on: the 25 that are summed, then the checksum itself at index
        // 0x19.
        const Bytes header = Read(pfs, 0x134, 0x1A);
        EXPECT_EQ(std::string(header.begin(), header.begin() + c.shown.size()), c.shown);
        // The header checksum holds, for a presented title too.
        EXPECT_EQ(header[0x19], HeaderChecksum(header.data()));
    }
}

TEST_F(Dovel, WesternSavesAreServedInTheJapaneseLayoutAndWrittenBack) {
    Fakes::TobikSaves::Creature crin;
    crin.nick = {0x92, 0x8F, 0x80, 0x91, 0x8A, 0x98}; // SPARKY
    crin.ot = {0x80, 0x92, 0x87};                     // ASH
    const Bytes west =
        Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x91, 0x84, 0x83}, {crin}, {}, 0, false);
    Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 3, 1);
    rom[0x147] = kMbc3;
    Plug(rom, west);
    OSPfs pfs = Init();
    EXPECT_EQ(Port_TobikCartIsWestern(0), 1);
    EnableRam(pfs);
    // RAM bank 1 holds save offsets 0x2000 to 0x3FFF, so offset 0x2ED5 is read at 0xA000 + 0x0ED5.
    Write(pfs, 0x4000, {0x01});
    // Japanese party block at 0x2ED5, current-box byte at 0x2842.
    EXPECT_EQ(Read(pfs, 0xA000 + 0x0ED5, 1), Bytes{1});
    EXPECT_EQ(Read(pfs, 0xA000 + 0x0842, 1), Bytes{0x80});
    // Byte 11 of the party block is offset 0x2EE0 in the Japanese view and 0x2F37 in the Western
    // file, where the block starts at 0x2F2C. The file must stay untouched until the power-off.
    Write(pfs, 0xA000 + 0x0ED5 + 8 + 3, {42});
    EXPECT_EQ(ReadFile(mSavePath), west);
    ASSERT_EQ(osDovelPower(&pfs, 0), 0);
    const Bytes saved = ReadFile(mSavePath);
    ASSERT_EQ(saved.size(), west.size());
    EXPECT_EQ(saved[0x2F2C + 8 + 3], 42);
    // The six letters of the nickname must survive the trip through the other layout, though the
    // game changed a different byte.
    EXPECT_EQ(Bytes(saved.begin() + 0x2F2C + 338, saved.begin() + 0x2F2C + 344),
              Bytes(crin.nick.begin(), crin.nick.end()));
    // One summed byte has changed, so this holds only if the write-back also renews the checksum.
    EXPECT_TRUE(Port::TobikLayout::MainChecksumValid(saved.data(), false));
    // Raw mode shows the stored bytes; what the emulator changes there is seen in the view afterwards.
    Port_DovelSetRawMode(1);
    // The enable and the bank are set again after the power-off. The address is now the Western
    // one, 0x0F2C + 11.
    Write(pfs, 0x0000, {0x0A});
    Write(pfs, 0x4000, {0x01});
    EXPECT_EQ(Read(pfs, 0xA000 + 0x0F2C + 8 + 3, 1), Bytes{42});
    Write(pfs, 0xA000 + 0x0F2C + 8 + 3, {43});
    // Leaving raw mode is itself a point where the save is written: the file holds 43 at once,
    // with no power-off between.
    Port_DovelSetRawMode(0);
    EXPECT_EQ(ReadFile(mSavePath)[0x2F2C + 8 + 3], 43);
    EXPECT_EQ(Read(pfs, 0xA000 + 0x0ED5 + 8 + 3, 1), Bytes{43});
}

// A Western cartridge in use, in raw mode, with its names in the store: the link's and the store's resets leave both
// as at program start.
TEST_F(Dovel, TheResetsLeaveTheLinkAndTheNameStoreAsAtProgramStart) {
    Fakes::TobikSaves::Creature crin;
    crin.nick = {0x91, 0x84, 0x83};
    crin.ot = {0x80, 0x92, 0x87};
    Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 3, 1);
    rom[0x147] = kMbc3;
    Plug(rom, Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x91, 0x84, 0x83}, {crin}, {}, 0, false));
    OSPfs pfs = Init();
    ASSERT_EQ(Port_TobikCartIsWestern(0), 1);
    EnableRam(pfs);
    Write(pfs, 0xA000, {1});
    Port_DovelSetRawMode(1);
    // Both records must be stale here, or the checks after the resets would pass without proving
    // anything.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::IsSupersetOf({"cartridge link", "cartridge link, save names"}));

    Port::Dovel::Reset();
    TobikSaveConvert::ResetStore();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("cartridge link")));
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("cartridge link, save names")));
}

// RAM code 2 gives 8 KB, a quarter of the full save, so there is no complete save to convert. The
// cartridge does not count as Western and its bytes are read unchanged.
TEST_F(Dovel, AWesternCartridgeWithoutTheFullRamIsServedAsStored) {
    Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 2, 1);
    rom[0x147] = kMbc3;
    Plug(rom, Bytes(0x2000, 0x3C));
    OSPfs pfs = Init();
    EXPECT_EQ(Port_TobikCartIsWestern(0), 0);
    EnableRam(pfs);
    EXPECT_EQ(Read(pfs, 0xA123, 1), Bytes{0x3C});
}

TEST_F(Dovel, RefusesChannelsOutsideTheFourPorts) {
    Plug(Rom(kMbc3), Bytes(0x8000, 0x5A));
    EXPECT_EQ(Port_TobikCartPresent(0), 1);
    // One below the first port, one past the last, and one far outside. Reads give 0xFF, and the
    // write and the flush must pass without effect.
    for (int channel : {-1, 4, 1000}) {
        EXPECT_EQ(Port_TobikCartPresent(channel), 0);
        EXPECT_EQ(Port_TobikCartRead(channel, 0x0100), 0xFF);
        Port_TobikCartWrite(channel, 0x0000, 0x0A);
        Port_TobikCartFlush(channel);
        // The channel is set by hand, since Init expects success and could not produce such a
        // handle.
        OSPfs pfs{};
        pfs.channel = channel;
        u8 byte = 0;
        EXPECT_EQ(osDovelReadWrite(&pfs, 0, 0, &byte, 1), 1);
    }
    EXPECT_EQ(osDovelReadWrite(nullptr, 0, 0, nullptr, 0), 1);
    // Port 1 through the hooks, as the handheld player reaches it.
    Port_TobikCartWrite(0, 0x0000, 0x0A);
    EXPECT_EQ(Port_TobikCartRead(0, 0xA000), 0x5A);
}

// PORT_TOBIK_SAVE naming the ROM itself had the battery RAM written over the ROM (the launcher refuses it, the
// variable did not).
TEST_F(Dovel, ASaveThatIsTheRomItselfIsNeverWritten) {
    const Bytes rom = Rom(kMbc3);
    WriteFile(mRomPath, rom);
    // The ROM is named in three ways: by its own path, by a detour through "..", and by a link.
    // Comparing the path texts would catch the first alone.
    std::filesystem::create_symlink(mRomPath, mFolder.Path() / "link.sav");
    for (const std::string& save :
         {mRomPath.string(), (mFolder.Path() / "carts/../carts/uzo.rom").string(), mFolder.File("link.sav")}) {
        Port::Dovel::Reset();
        Port::SaveFailures::Reset();
        Fakes::ScopedEnv romVar("PORT_TOBIK_ROM", mRomPath.string());
        Fakes::ScopedEnv saveVar("PORT_TOBIK_SAVE", save);
        Fakes::StderrCapture err;
        OSPfs pfs = Init();
        EnableRam(pfs);
        EXPECT_EQ(Read(pfs, 0xA000, 4), Bytes(4, 0xFF)) << "the ROM is not read as the battery RAM";
        Write(pfs, 0xA000, {1, 2, 3, 4});
        ASSERT_EQ(osDovelPower(&pfs, 0), 0);
        EXPECT_EQ(ReadFile(mRomPath), rom) << save;
        // The warning appears once in the log, although the same save is met when the cartridge is
        // loaded and again at the power-off.
        EXPECT_EQ(err.Count("is its ROM itself: the cartridge's progress is not saved."), 1u) << err.Text();
        // The message quotes the path as the variable gave it, not the file it resolves to.
        EXPECT_EQ(Port::TakeSaveFailure(), "The save " + save +
                                               " of controller 1 is its ROM itself: the cartridge's progress is not "
                                               "saved. Choose a separate .sav file.");
        EXPECT_FALSE(std::filesystem::exists(save + ".backups"));
    }
}

} // namespace
