// The handheld player as the game runs it: GAME_STATE_TOBIK_PLAYER on the console threads in lockstep, over a
// synthetic console ROM (the emulator overlay's range, a font archive), made-up lifted game data (the known
// cartridge, its bank list, the boot stub, Kiv9 frame pictures) and a made-up cartridge, with player 1's pad
// scripted frame by frame against the pictures the player shows.

#include "PlayerLinkFixture.h"

#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/handheld/player/tobik_player_launch.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/state_overlays.h"
#include "game/runtime/port_fragments.h"
#include "port/audio/sound_settings.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/handheld/tobik_present.h"

#include "fakes/Kiv9Encoder.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TobikProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <set>

namespace {

using namespace PlayerLinkTest;
using namespace Fakes::Tobik;

constexpr u16 kPlayedA = 0x8000;
constexpr u16 kPlayedDown = 0x0400;
constexpr u16 kPlayedCUp = 0x0008;
constexpr size_t kPlayedSavedAt = 0x800; // battery-RAM block 8: blocks 0-4 are never written back
constexpr u8 kPlayedSavedByte = 0x5A;
constexpr u8 kPlayedFrameIndex = 0x0A; // the default frame's bytes; a reset handheld shows them shifted right once
constexpr u16 kPlayedFrameColour = 0xF801;
// The core's default shades for colours 3, 2, 1, 0 with the alpha bit: the pattern's first four columns.
constexpr std::array<u16, 4> kPlayedPatternColours = {0x0241, 0x5451, 0xAE25, 0xFFF5};
constexpr uint32_t kPlayedFontArchive = TOBIK_FONT_ARCHIVE_ROM_START;

s32 PlayedEmulatorOverlay(s32, intptr_t) {
    return 0; // the emulator's code is native: its row only names the range the player loads
}

const PortFragmentEntry kPlayedOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayPartyIcons, TobikPlayer_PreparePartyIcons, "fragment004"),
    GameState::OverlayEntry({TOBIK_EMU_OVERLAY_ROM_START, TOBIK_EMU_OVERLAY_ROM_END, 0}, PlayedEmulatorOverlay,
                            "tobik_emu"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kPlayedOverlayTables{kPlayedOverlayEntries, nullptr, 0, nullptr, 0};

// Tile 0 (every cell of the map) holds the colours 3, 2, 1, 0 in each group of four columns; the program turns
// the screen on and, while A is held, writes a byte into battery RAM.
std::vector<uint8_t> PlayedPatternProgram() {
    const uint16_t saved = 0xA000 + kPlayedSavedAt;
    const std::vector<std::vector<uint8_t>> rows = {
        {Op::XOR_A, Op::LDH_N_A, Io::LCDC},                      // 0x100: screen off
        {Op::LD_HL_NN, 0x00, 0x80},                              // 0x103: tile 0
        {Op::LD_B_N, 8},                                         // 0x106: eight rows
        {Op::LD_A_N, 0xAA, Op::LD_HLI_A, Op::LD_A_N, 0xCC},      // 0x108
        {Op::LD_HLI_A, Op::DEC_B, Op::JR_NZ, 0xF7},              // back to 0x108
        {Op::LD_A_N, 0xE4, Op::LDH_N_A, 0x47},                   // BGP
        {Op::LD_A_N, 0x91, Op::LDH_N_A, Io::LCDC},               // screen on, tiles at 0x8000
        {Op::LD_A_N, 0x0A, Op::LD_NN_A, 0x00, 0x00},             // battery RAM on
        {Op::LD_A_N, 0x10, Op::LDH_N_A, Io::P1},                 // 0x11E: the button row
        {Op::LDH_A_N, Io::P1, Op::AND_N, 0x01, Op::JR_NZ, 0xF6}, // A (0 while held), else back to 0x11E
        {Op::LD_A_N, kPlayedSavedByte, Op::LD_NN_A, Lo(saved), Hi(saved)},
        {Op::JR, 0xEF}, // back to 0x11E
    };
    std::vector<uint8_t> program;
    for (const std::vector<uint8_t>& row : rows) {
        program.insert(program.end(), row.begin(), row.end());
    }
    return program;
}

// A font archive of two made-up glyph sets: a table of two files and their bytes, big-endian as in the ROM.
std::vector<uint8_t> PlayedFontArchive() {
    constexpr uint32_t kFiles = 2;
    constexpr uint32_t kFileBytes = 0x800;
    constexpr uint32_t kFirst = 16 + 16 * kFiles;
    std::vector<uint8_t> archive(kFirst + kFiles * kFileBytes, 0);
    Fakes::PutBe32(archive, 8, static_cast<uint32_t>(archive.size()));
    Fakes::PutBe32(archive, 12, kFiles);
    for (uint32_t i = 0; i < kFiles; i++) {
        Fakes::PutBe32(archive, 16 + 16 * i, kFirst + i * kFileBytes);
        Fakes::PutBe32(archive, 20 + 16 * i, kFileBytes);
    }
    for (uint32_t i = kFirst; i < archive.size(); i++) {
        archive[i] = static_cast<uint8_t>(i * 37 >> 3);
    }
    return archive;
}

// A console picture as the display took it, and its pixel at (x, y) in host order.
using PlayedPicture = std::vector<u16>;
u16 PlayedPixel(const PlayedPicture& picture, int x, int y) {
    return __builtin_bswap16(picture[static_cast<size_t>(y) * kTobikPictureWidth + x]);
}
bool PlayedShowsPattern(const PlayedPicture& picture) {
    for (int i = 0; i < 4; i++) {
        if (PlayedPixel(picture, kTobikFrameLeft + kTobikScreenInFrameX + i, kTobikFrameTop + kTobikScreenInFrameY) !=
            kPlayedPatternColours[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The images the emulator swaps to: the pump copies only those (the party-icons stage swaps pictures of its own).
std::mutex sPlayedImagesLock;
std::set<const void*> sPlayedImages; // guarded by sPlayedImagesLock

// The emulator's own frame loop, noting after each frame the picture it swapped to (taken by now or not).
const TobikPlayerFrameHooks kPlayedHooks = {TobikEmu_Init,
                                            [](TobikPlayerEmuBlock* block) {
                                                TobikEmu_RunFrame(block);
                                                const void* shown = nullptr;
                                                {
                                                    std::lock_guard lock(Port::Os::gSwapLock);
                                                    shown = Port::Os::gSwap.pending != nullptr
                                                                ? Port::Os::gSwap.pending
                                                                : Port::Os::gSwap.current;
                                                }
                                                std::lock_guard lock(sPlayedImagesLock);
                                                if (shown != nullptr) {
                                                    sPlayedImages.insert(shown);
                                                }
                                            },
                                            TobikEmu_UpdateAudioOrBlankVideo};

bool PlayedIsPlayerImage(const void* image) {
    std::lock_guard lock(sPlayedImagesLock);
    return sPlayedImages.count(image) != 0;
}

class PlayerGameState : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Env("PORT_DOVK_TIMING", "0");
        Env("PORT_TOBIK_SOUND", "0");
        Env("PORT_TOBIK_ROM", mFolder.File("cart.rom"));
        Env("PORT_TOBIK_SAVE", mFolder.File("cart.sav"));
        Env("PORT_TOBIK_WAV", mFolder.File("sound.raw"));
        for (const char* name : {"PORT_TOBIK_ROM2", "PORT_TOBIK_ROM3", "PORT_TOBIK_ROM4", "PORT_TOBIK_SAVE2",
                                 "PORT_TOBIK_SAVE3", "PORT_TOBIK_SAVE4"}) {
            Env(name, std::nullopt);
        }
        // An output left open by an earlier test would keep its own dump file and settings.
        Port::TobikAudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Input::Reset();
        Port::Dovel::Reset();
        gTobikEmu = TobikEmuState{};
        TobikApu_ResetChannels();
        Put(kPlayedFontArchive, PlayedFontArchive());
        LoadRom();
        Port::Fragments::SetTables(&kPlayedOverlayTables);
        mServices.Table().getTobikPlayerSettings = [](s8* tier, s32* buttons) {
            *tier = 0;
            *buttons = 0x0203; // Start on R, Select on C-down
            return 1;
        };
        mServices.Table().setTobikPlayerButtonConfig = [](s32 buttons) {
            sPlayedButtonsBack = buttons;
            return 0;
        };
        mServices.Table().tobikPlayerWaitForExit = [] {
            sPlayedExitCode = TobikPlayer_WaitForExit();
            return sPlayedExitCode;
        };
        mServices.Table().tobikForceReloadPort = [](s32) {};
        mServices.Table().audioDisable = [] { return 0; };
        mServices.Table().audioEnable = [] {};
        sPlayedButtonsBack = -1;
        sPlayedExitCode = -1;
        {
            std::lock_guard lock(sPlayedImagesLock);
            sPlayedImages.clear();
        }
        TobikPlayer_SetFrameHooks(&kPlayedHooks);
    }
    void TearDown() override {
        TobikPlayer_SetFrameHooks(nullptr);
        Port::Fragments::SetTables(nullptr);
        Port::TobikAudioOut::Shutdown();
        Port::Dovel::Reset();
        Port::Input::Reset();
        gTobikEmu = TobikEmuState{};
        ScreenTest::TearDown();
    }

    void PutCartridge(const std::vector<uint8_t>& program) {
        Bytes rom = GameCartridge("TESTGAME");
        std::copy(program.begin(), program.end(), rom.begin() + 0x100);
        FixChecksums(rom);
        mCart = rom;
        mSave = PatternSave();
        WriteBytes(mFolder.File("cart.rom"), rom);
        WriteBytes(mFolder.File("cart.sav"), mSave);
        Bytes table(4 * TOBIK_KNOWN_CART_BYTES, 0);
        std::copy(rom.begin() + 0x134, rom.begin() + 0x14C, table.begin() + 3 * TOBIK_KNOWN_CART_BYTES);
        mLifted.Add(TOBIK_KNOWN_CARTS_ADDR, table);
        Bytes lists(TOBIK_BANK_LIST_COUNT * TOBIK_BANK_LIST_BYTES, 0xFF);
        const Bytes list = BankList(rom, WholeCartridgeIds(rom));
        std::copy(list.begin(), list.end(), lists.begin());
        mLifted.Add(TOBIK_BANK_LISTS_ADDR, lists);
        mLifted.Add(TOBIK_BOOT_STUB_ADDR, BootStub());
        // The default frame: one index everywhere, its colour in the palette; the unlockable ones differ.
        Bytes palettes(3 * TOBIK_FRAME_PALETTE_BYTES, 0);
        for (int frame = 0; frame < 3; frame++) {
            mLifted.Add(
                TOBIK_FRAME_PICTURE_ADDR(frame),
                Fakes::Kiv9Encode(Bytes(TOBIK_FRAME_PICTURE_BYTES, static_cast<uint8_t>(kPlayedFrameIndex + frame))));
        }
        Fakes::PutBe16(palettes, (kPlayedFrameIndex >> 1) * 2, kPlayedFrameColour);
        mLifted.Add(TOBIK_FRAME_PALETTES_ADDR, palettes);
        mLifted.Install();
    }

    // Runs the player's game state with player 1's pad following `script`, which sees each picture the player
    // swapped to and answers the buttons for the next frame.
    void RunPlayerState(const std::function<u16(const PlayedPicture&)>& script) {
        std::atomic<bool> done{false};
        Start(6, 20, [&] {
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            port_osCreateMesgQueue(&gSIEventMesgQueue, gSIEventMesgBuf, 1);
            D_800AAFF8 = 1;
            D_800AAFFA = 0;
            Cont_InitControllers();
            gActiveTobikPort = 0;
            gPrevGameState = GAME_STATE_MAIN_MENU;
            gNextGameState = GAME_STATE_TOBIK_PLAYER;
            Game_RunState();
            mNextState = gNextGameState;
            done = true;
        });
        u16 buttons = 0;
        while (!done.load()) {
            Port::PumpZspTasks();
            // Taken as the display takes a swap, copied under the same lock: the emulator composes into this
            // image again only after a later swap.
            PlayedPicture picture;
            bool taken = false;
            {
                std::lock_guard lock(Port::Os::gSwapLock);
                const void* pending = Port::Os::gSwap.pending;
                if (pending != nullptr) {
                    if (PlayedIsPlayerImage(pending)) {
                        const auto* pixels = static_cast<const u16*>(pending);
                        picture.assign(pixels, pixels + kTobikPictureWidth * kTobikPictureHeight);
                    }
                    Port::Os::gSwap.current = Port::Os::gSwap.pending;
                    Port::Os::gSwap.pending = nullptr;
                    taken = true;
                }
            }
            if (taken) {
                Port::Os::gSwapDone.notify_all();
            }
            if (!picture.empty() && mPictures++ < kPlayedMaxPictures) {
                buttons = script(picture);
            }
            std::array<OSContPad, MAXCONTROLLERS> pads{};
            pads[0].button = buttons;
            Port::PublishPads(pads.data());
            Port::WaitForZspTasks(1);
        }
        StopGame();
    }

    static constexpr size_t kPlayedMaxPictures = 2000;
    static inline s32 sPlayedButtonsBack = -1;
    static inline s32 sPlayedExitCode = -1;
    Fakes::LiftedBytes mLifted;
    Bytes mCart;
    Bytes mSave;
    size_t mPictures = 0;
    s32 mNextState = -1;
};

// The cartridge plays inside the default frame; holding A saves a byte that reaches the .sav file (the old one
// kept in its backups); C-up, Quit, Yes ends the player with code 0 and the button choices go back to the
// options; the handheld's sound reaches the sound output.
TEST_F(PlayerGameState, PlaysTheCartridgeSavesAndQuitsThroughThePauseMenu) {
    PutCartridge(PlayedPatternProgram());
    bool sawPattern = false;
    bool sawFrame = false;
    size_t runningAt = 0;
    size_t frame = 0;
    RunPlayerState([&](const PlayedPicture& picture) -> u16 {
        frame++;
        if (runningAt == 0) {
            if (PlayedShowsPattern(picture)) {
                sawPattern = true;
                sawFrame = PlayedPixel(picture, kTobikFrameLeft + 4, kTobikFrameTop + 4) == kPlayedFrameColour;
                runningAt = frame;
            }
            return 0;
        }
        const size_t t = frame - runningAt;
        if (t >= 2 && t < 8) {
            return kPlayedA;
        }
        if (t >= 60 && t < 62) {
            return kPlayedCUp;
        }
        if (t >= 90 && t < 92) {
            return kPlayedDown;
        }
        if ((t >= 96 && t < 98) || (t >= 106 && t < 108)) {
            return kPlayedA;
        }
        return 0;
    });
    EXPECT_TRUE(sawPattern) << "the handheld's screen at (62, 48) after " << mPictures << " pictures";
    EXPECT_TRUE(sawFrame) << "the default frame picture around it";
    EXPECT_EQ(sPlayedExitCode, TOBIK_EXIT_QUIT);
    EXPECT_EQ(mNextState, GAME_STATE_MAIN_MENU) << "back to the state before";
    EXPECT_EQ(sPlayedButtonsBack, 0x0203);
    const Bytes saved = ReadBytes(mFolder.File("cart.sav"));
    ASSERT_EQ(saved.size(), mSave.size());
    EXPECT_EQ(saved[kPlayedSavedAt], kPlayedSavedByte);
    bool backedUp = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path())) {
        if (entry.is_regular_file() && entry.path().string().find(".backups") != std::string::npos &&
            ReadBytes(entry.path().string()) == mSave) {
            backedUp = true;
        }
    }
    EXPECT_TRUE(backedUp) << "the old save is kept in the backups";
    Port::TobikAudioOut::Shutdown();
    EXPECT_GT(std::filesystem::file_size(mFolder.File("sound.raw")), 0u);
}

} // namespace
