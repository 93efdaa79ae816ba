/*
 * Checks how a cartridge is named from its header, which bank list its game and version pick, and
 * how a load ends, either with memory filled or with an exit code. The identification and list
 * tests call the functions directly on tables installed through LiftedBytes. The loading tests put
 * a cartridge and a save in the link first, run Load inside RunEmulator and compare the emulator's
 * memory with the bytes put in. The view callbacks count into one global, which is cleared when a
 * view is made and read once RunEmulator has returned.
 */
#include "PlayerLinkFixture.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayerLinkTest;

// ---- Identification ----

struct IdentifyCase {
    const char* name;
    const char* title;
    uint8_t destination;
    // Header byte 0x148: the ROM holds 32 KiB shifted left by this code, so 4 is 512 KiB and 5 is
    // 1 MiB.
    uint8_t romCode;
    bool inTable;
    // The expected game number, 0 when neither the table nor the title names one.
    s32 game;
    s32 western;
};

class CartIdentify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(CartIdentify, NamesTheGameFromTheTableOrAWesternTitle) {
    const IdentifyCase& c = GetParam();
    // The title, type and size code are written before the header is copied into the table, so a
    // table entry agrees with the image except where the test changes it.
    Bytes rom = Fakes::TobikCartridge(c.title, 3, c.destination, 0);
    rom[0x147] = 0x13;
    rom[0x148] = c.romCode;
    Fakes::LiftedBytes lifted;
    Bytes table(4 * TOBIK_KNOWN_CART_BYTES, 0);
    if (c.inTable) {
        // The table's entry 1 is game 3; its cartridge type differs, which does not count.
        std::copy(rom.begin() + 0x134, rom.begin() + 0x14C, table.begin() + TOBIK_KNOWN_CART_BYTES);
        // The copy began at header offset 0x134, so byte 19 of the entry is 0x147, the cartridge
        // type. The image has 0x13 there and the entry 0x1B.
        table[TOBIK_KNOWN_CART_BYTES + 19] = 0x1B;
    }
    lifted.Add(TOBIK_KNOWN_CARTS_ADDR, table);
    lifted.Install();
    OSDovelId id{};
    // The id is laid over the image from 0x100 on, as if it had been read from the cartridge.
    std::memcpy(&id, rom.data() + 0x100, sizeof id);
    EXPECT_EQ(Dovel_IdentifyCartridge(&id), c.game);
    EXPECT_EQ(Dovel_IsWesternCartridge(&id), c.western);
}

// A Western title counts only together with destination 1 and size code 5. The last two cases each
// change one of these in WesternUzo and get game 0.
INSTANTIATE_TEST_SUITE_P(Cases, CartIdentify,
                         ::testing::Values(IdentifyCase{"KnownEntry", "JPGAME", 0, 4, true, 3, 0},
                                           IdentifyCase{"Unknown", "JPGAME", 0, 4, false, 0, 0},
                                           IdentifyCase{"WesternUzo", "VORPLIN UZO", 1, 5, false, 1, 1},
                                           IdentifyCase{"WesternKwev", "VORPLIN KWEV", 1, 5, false, 3, 1},
                                           IdentifyCase{"WesternCirvan", "VORPLIN CIRVAN", 1, 5, false, 4, 1},
                                           IdentifyCase{"WesternTitleSmallRom", "VORPLIN UZO", 1, 4, false, 0, 0},
                                           IdentifyCase{"WesternTitleJapanese", "VORPLIN UZO", 0, 5, false, 0, 0}),
                         OsTesting::CaseName<IdentifyCase>);

TEST(CartBankLists, GameAndVersionPickTheList) {
    Fakes::LiftedBytes lifted;
    // Only the returned address is compared, so the lists can hold filler.
    lifted.Add(TOBIK_BANK_LISTS_ADDR, Bytes(TOBIK_BANK_LIST_COUNT * TOBIK_BANK_LIST_BYTES, 0xFF));
    lifted.Install();
    const u8* base = lifted.At(TOBIK_BANK_LISTS_ADDR);
    // A list of -1 stands for a null pointer. Game 3 version 0 expects list 4, which starts 4 *
    // TOBIK_BANK_LIST_BYTES after the base.
    const struct {
        s32 game, version, list;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {2, 0, 2}, {2, 1, 3}, {3, 0, 4}, {3, 1, -1}, {4, 0, -1}, {0, 0, -1}, {1, 2, -1}};
    for (const auto& c : cases) {
        const u8* list = Dovel_BankListFor(c.game, c.version);
        EXPECT_EQ(list, c.list < 0 ? nullptr : base + c.list * TOBIK_BANK_LIST_BYTES)
            << "game " << c.game << " version " << c.version;
    }
}

// ---- Loading ----

struct LoadTestViewCalls {
    int loadingScreen = 0;
    int animate = 0;
    int statusBar = 0;
    int accessOverlay = 0;
    int blank = 0;
    int unlockable = 0;
};
// The view's lambdas capture nothing, so the counts have to live where they can reach them without
// a capture.
LoadTestViewCalls gLoadTestViewCalls;

// Clears the counts before handing out the view, so that calls from an earlier test do not add to
// this one.
TobikLoadView LoadTestCountingView() {
    gLoadTestViewCalls = {};
    TobikLoadView view{};
    view.drawLoadingScreen = [](u16*, const u16*, s32, s32) { gLoadTestViewCalls.loadingScreen++; };
    view.animateLoadingScreen = [] { gLoadTestViewCalls.animate++; };
    view.drawStatusBar = [] { gLoadTestViewCalls.statusBar++; };
    view.drawAccessOverlay = [](s32) { gLoadTestViewCalls.accessOverlay++; };
    view.pauseAndBlankScreen = [] { gLoadTestViewCalls.blank++; };
    view.decodeUnlockableFrames = [] { gLoadTestViewCalls.unlockable++; };
    return view;
}

TEST_F(PlayerLink, FullCopyReadsTheSaveAndTheWholeRom) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    const TobikLoadView view = LoadTestCountingView();
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode, &view), 0);
        // A load that succeeds leaves the caller's exit code as it was.
        EXPECT_EQ(exitCode, -1);
        EXPECT_EQ(gTobikEmu.romSize, mRom.size());
        EXPECT_EQ(Rom(), mRom);
        // The first 32 bytes are taken from the loaded copy itself, so the comparison really tests
        // the save from byte 32 on.
        Bytes expectedSave = mSave;
        // The probe signature went into the first 32 bytes before the copy.
        std::copy(gTobikEmu.sram, gTobikEmu.sram + 32, expectedSave.begin());
        EXPECT_EQ(Sram(), expectedSave);
        for (int bank = 0; bank < 32; ++bank) {
            EXPECT_EQ(gTobikEmu.mem->bankState[bank], kTobikBankPresent) << bank;
        }
        for (int bank = 0; bank < 4; ++bank) {
            EXPECT_EQ(gTobikEmu.mem->sramState[bank], kTobikBankPresent) << bank;
        }
        EXPECT_EQ(TobikEmu_LoadProgress()->piecesDone, TobikEmu_LoadProgress()->piecesTotal);
        // Pieces are 8 KiB: 4 for the 32 KiB save and 64 for the 512 KiB ROM, 68 in all.
        EXPECT_EQ(TobikEmu_LoadProgress()->piecesTotal, (32768 + 0x80000) / 0x2000);
        EXPECT_EQ(gTobikEmu.tobikPc, 0x0100);
        EXPECT_EQ(gTobikEmu.colorIndex, 0);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 0);
        EXPECT_EQ(Dovel_Channel(0)->probeMarker, 0xFF);
    });
    EXPECT_EQ(gLoadTestViewCalls.loadingScreen, 1);
    EXPECT_EQ(gLoadTestViewCalls.unlockable, 1);
    EXPECT_EQ(gLoadTestViewCalls.blank, 1);
}

TEST_F(PlayerLink, UnknownGameEndsWithCodeOne) {
    PutCartridge(GameCartridge("OTHERGAME"), PatternSave(), false);
    RunEmulator([&] {
        s32 exitCode = -1;
        // The return value is -1 while the reason goes to exitCode. With an empty port, as in the
        // next test, both are TOBIK_EXIT_LINK.
        EXPECT_EQ(Load(&exitCode), -1);
        EXPECT_EQ(exitCode, TOBIK_EXIT_LINK);
    });
}

TEST_F(PlayerLink, EmptyPortEndsWithCodeOne) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    Port::Dovel::SetPulledForTesting(0, true);
    RunEmulator([&] {
        s32 exitCode = -1;
        EXPECT_EQ(Load(&exitCode), TOBIK_EXIT_LINK);
        EXPECT_EQ(exitCode, TOBIK_EXIT_LINK);
    });
}

TEST_F(PlayerLink, WesternEditionIsCopiedWholeEvenWithABankList) {
    const Bytes rom = GameCartridge("VORPLIN UZO", 5, 1);
    PutCartridge(rom, PatternSave(), false);
    // The list is built from this very ROM, so the null bankList below comes from the edition and
    // not from a list that is absent.
    PutBankList(BankList(rom, WholeCartridgeIds(rom)));
    RunEmulator([&] {
        s32 exitCode = -1;
        ASSERT_EQ(Load(&exitCode), 0);
        EXPECT_EQ(Dovel_Channel(0)->bankList, nullptr);
        EXPECT_EQ(Dovel_IoFlags()->streamState, 0);
        EXPECT_EQ(Rom(), rom);
    });
}

// The arena is checked, not trusted: one too small for the cartridge ends the player with code 3 and a log line.
TEST_F(PlayerLink, ArenaTooSmallEndsWithCodeThree) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    // 1 MiB is twice the 512 KiB ROM and still too small, so a load needs more from the arena than
    // the ROM's own size.
    mArena.resize(0x100000);
    Fakes::LogCapture log;
    RunEmulator([&] {
        s32 exitCode = -1;
        EXPECT_EQ(Load(&exitCode), TOBIK_EXIT_FAILED);
        EXPECT_EQ(exitCode, TOBIK_EXIT_FAILED);
    });
    EXPECT_TRUE(log.Contains("arena cannot hold")) << log.Text();
}

TEST(CartArena, TinyArenaFailsBeforeTheLink) {
    // 64-byte alignment can cost up to 63 bytes at the front, which the extra 63 make up for:
    // 0x1000 bytes stay usable wherever the vector starts.
    std::vector<u8> arena(0x1000 + 63);
    std::vector<u16> image(320 * 240);
    // Starts at 0 so that the failure code checked below must have been written by the call.
    s32 exitCode = 0;
    // A load into a tiny arena carves nothing usable and says so, before it touches the link.
    EXPECT_EQ(TobikEmu_LoadCartridge(image.data(), arena.data(), static_cast<u32>(arena.size()), 0, nullptr, nullptr,
                                     &exitCode),
              TOBIK_EXIT_FAILED);
    EXPECT_EQ(exitCode, TOBIK_EXIT_FAILED);
    EXPECT_EQ(TobikEmu_AllocAligned64(0x1000), nullptr);
    // The global state outlives this test and the local arena does not, so it is reset before
    // later tests use it.
    gTobikEmu = TobikEmuState{};
}

} // namespace
