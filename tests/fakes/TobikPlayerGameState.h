#pragma once

// The handheld player as the game runs it: GAME_STATE_TOBIK_PLAYER on the console threads in lockstep, over a
// synthetic console ROM (the emulator overlay's range, a font archive), made-up lifted game data (the known
// cartridge, its bank list, the boot stub, Kiv9 frame pictures, and what a test adds) and a made-up cartridge, with
// player 1's pad scripted frame by frame against the pictures the player shows.

#include "fakes/ByteVectors.h"
#include "fakes/Kiv9Encoder.h"
#include "fakes/LiftedBytes.h"
#include "fakes/ScreenFrameFixture.h"
#include "fakes/TobikPlayerCartridge.h"
#include "fakes/TobikProgram.h"

#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/handheld/player/tobik_player_launch.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/state_overlays.h"
#include "game/runtime/port_fragments.h"
#include "port/audio/sound_settings.h"
#include "port/dovel/dovel.h"
#include "port/handheld/tobik_apu.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/handheld/tobik_present.h"
#include "port/input/input_stage.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace TobikPlayerGame {

using namespace Fakes::TobikPlayerCart;
using namespace Fakes::Tobik;

inline constexpr u16 kPlayedA = 0x8000;
inline constexpr u16 kPlayedDown = 0x0400;
inline constexpr u16 kPlayedCUp = 0x0008;
inline constexpr size_t kPlayedSavedAt = 0x800; // battery-RAM block 8: blocks 0-4 are never written back
inline constexpr u8 kPlayedSavedByte = 0x5A;
inline constexpr int kPlayedSavedBlocks = 8;
// The default frame's bytes; a reset handheld shows them shifted right once.
inline constexpr u8 kPlayedFrameIndex = 0x0A;
inline constexpr u16 kPlayedFrameColour = 0xF801;
// The core's default shades for colours 3, 2, 1, 0 with the alpha bit: the pattern's first four columns.
inline constexpr std::array<u16, 4> kPlayedPatternColours = {0x0241, 0x5451, 0xAE25, 0xFFF5};
inline constexpr uint16_t kPlayedProgramAt = 0x150;
inline constexpr uint32_t kPlayedFontArchive = TOBIK_FONT_ARCHIVE_ROM_START;

inline s32 PlayedEmulatorOverlay(s32, intptr_t) {
    return 0; // the emulator's code is native: its row only names the range the player loads
}

inline const PortFragmentEntry kPlayedOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayPartyIcons, TobikPlayer_PreparePartyIcons, "fragment004"),
    GameState::OverlayEntry({TOBIK_EMU_OVERLAY_ROM_START, TOBIK_EMU_OVERLAY_ROM_END, 0}, PlayedEmulatorOverlay,
                            "tobik_emu"),
    {0, 0, nullptr, nullptr},
};
inline const Port::Fragments::Tables kPlayedOverlayTables{kPlayedOverlayEntries, nullptr, 0, nullptr, 0};

// Tile 0 (every cell of the map) holds the colours 3, 2, 1, 0 in each group of four columns; the program turns
// the screen on and, while A is held, writes a byte into kPlayedSavedBlocks blocks of battery RAM, which go back to
// the cartridge one a frame. With `noise` it first starts the noise channel at full volume (the core's reset has
// powered the sound unit and routed every channel to both sides).
inline std::vector<uint8_t> PlayedPatternProgram(bool noise = false) {
    std::vector<std::vector<uint8_t>> rows;
    if (noise) {
        rows = {
            {Op::LD_A_N, 0xF0, Op::LDH_N_A, 0x21}, // NR42: volume 15, no envelope steps
            {Op::LD_A_N, 0x00, Op::LDH_N_A, 0x22}, // NR43: clock shift 0, width 0, ratio 0
            {Op::LD_A_N, 0x80, Op::LDH_N_A, 0x23}, // NR44: trigger
        };
    }
    const std::vector<std::vector<uint8_t>> pattern = {
        {Op::XOR_A, Op::LDH_N_A, Io::LCDC},                 // screen off
        {Op::LD_HL_NN, 0x00, 0x80},                         // tile 0
        {Op::LD_B_N, 8},                                    // eight rows
        {Op::LD_A_N, 0xAA, Op::LD_HLI_A, Op::LD_A_N, 0xCC}, // a row's two bytes
        {Op::LD_HLI_A, Op::DEC_B, Op::JR_NZ, 0xF7},         // back to the row
        {Op::LD_A_N, 0xE4, Op::LDH_N_A, 0x47},              // BGP
        {Op::LD_A_N, 0x91, Op::LDH_N_A, Io::LCDC},          // screen on, tiles at 0x8000
        {Op::LD_A_N, 0x0A, Op::LD_NN_A, 0x00, 0x00},        // battery RAM on
    };
    std::vector<std::vector<uint8_t>> loop = {
        {Op::LD_A_N, 0x10, Op::LDH_N_A, Io::P1},                 // the button row
        {Op::LDH_A_N, Io::P1, Op::AND_N, 0x01, Op::JR_NZ, 0xF6}, // A (0 while held), else back to the loop
        {Op::LD_A_N, kPlayedSavedByte},
    };
    for (int block = 0; block < kPlayedSavedBlocks; block++) {
        const uint16_t saved = static_cast<uint16_t>(0xA000 + kPlayedSavedAt + block * 0x100);
        loop.push_back({Op::LD_NN_A, Lo(saved), Hi(saved)});
    }
    size_t loopBytes = 2; // the jump back
    for (const std::vector<uint8_t>& row : loop) {
        loopBytes += row.size();
    }
    loop.push_back({Op::JR, static_cast<uint8_t>(256 - loopBytes)});
    rows.insert(rows.end(), pattern.begin(), pattern.end());
    rows.insert(rows.end(), loop.begin(), loop.end());
    std::vector<uint8_t> program;
    for (const std::vector<uint8_t>& row : rows) {
        program.insert(program.end(), row.begin(), row.end());
    }
    return program;
}

// The pad on frame t of a script that quits from frame `from` on: C-up opens the pause menu, Down moves to Quit, A
// picks it and A answers its question with "Yes".
inline u16 PlayedQuitPresses(size_t t, size_t from) {
    if (t < from) {
        return 0;
    }
    const size_t at = t - from;
    if (at < 2) {
        return kPlayedCUp;
    }
    if (at >= 30 && at < 32) {
        return kPlayedDown;
    }
    return (at >= 36 && at < 38) || (at >= 46 && at < 48) ? kPlayedA : 0;
}

// A font archive of two made-up glyph sets: a table of two files and their bytes, big-endian as in the ROM.
inline std::vector<uint8_t> PlayedFontArchive() {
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
inline u16 PlayedPixel(const PlayedPicture& picture, int x, int y) {
    return __builtin_bswap16(picture[static_cast<size_t>(y) * kTobikPictureWidth + x]);
}
inline bool PlayedShowsPattern(const PlayedPicture& picture) {
    for (int i = 0; i < 4; i++) {
        if (PlayedPixel(picture, kTobikFrameLeft + kTobikScreenInFrameX + i, kTobikFrameTop + kTobikScreenInFrameY) !=
            kPlayedPatternColours[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The images the emulator swaps to: the pump copies only those (the party-icons stage swaps pictures of its own).
inline std::mutex sPlayedImagesLock;
inline std::set<const void*> sPlayedImages; // guarded by sPlayedImagesLock

// The emulator's own frame loop, noting after each frame the picture it swapped to (taken by now or not).
inline const TobikPlayerFrameHooks kPlayedHooks = {TobikEmu_Init,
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

inline bool PlayedIsPlayerImage(const void* image) {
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
        mServices.save.Table().getTobikPlayerSettings = [](s8* tier, s32* buttons) {
            *tier = 0;
            *buttons = 0x0203; // Start on R, Select on C-down
            return 1;
        };
        mServices.save.Table().setTobikPlayerButtonConfig = [](s32 buttons) {
            sPlayedButtonsBack = buttons;
            return 0;
        };
        mServices.link.Table().tobikPlayerWaitForExit = [] {
            sPlayedExitCode = TobikPlayer_WaitForExit();
            return sPlayedExitCode;
        };
        mServices.link.Table().tobikForceReloadPort = [](s32) {};
        mServices.audio.Table().audioDisable = [] { return 0; };
        mServices.audio.Table().audioEnable = [] {};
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

    // The made-up cartridge running `program`, with its game data lifted and `art` added to it before.
    void PutCartridge(const std::vector<uint8_t>& program, const std::function<void(Fakes::LiftedBytes&)>& art = {}) {
        if (art) {
            art(mLifted);
        }
        // As a cartridge starts: a jump over the header at 0x100, the program after it.
        Bytes rom = GameCartridge("TESTGAME");
        const Bytes entry = {Op::NOP, Op::JP, Lo(kPlayedProgramAt), Hi(kPlayedProgramAt)};
        std::copy(entry.begin(), entry.end(), rom.begin() + 0x100);
        std::copy(program.begin(), program.end(), rom.begin() + kPlayedProgramAt);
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
            port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
            gControllers.D_800AAFF8 = 1;
            gControllers.D_800AAFFA = 0;
            Cont_InitControllers();
            gSessionSetup.activeTobikPort = 0;
            gGameLoop.prevGameState = GAME_STATE_MAIN_MENU;
            gGameLoop.nextGameState = GAME_STATE_TOBIK_PLAYER;
            Game_RunState();
            mNextState = gGameLoop.nextGameState;
            done = true;
        });
        u16 buttons = 0;
        while (!done.load()) {
            Port::PumpZspTasks();
            // Taken as the display takes a swap. The emulator composes into this image again only after the
            // next retrace, which comes once this loop waits below.
            const void* shown = nullptr;
            {
                std::lock_guard lock(Port::Os::gSwapLock);
                shown = Port::Os::gSwap.pending;
                if (shown != nullptr) {
                    Port::Os::gSwap.current = Port::Os::gSwap.pending;
                    Port::Os::gSwap.pending = nullptr;
                }
            }
            if (shown != nullptr) {
                Port::Os::gSwapDone.notify_all();
            }
            PlayedPicture picture;
            if (shown != nullptr && PlayedIsPlayerImage(shown)) {
                const auto* pixels = static_cast<const u16*>(shown);
                picture.assign(pixels, pixels + kTobikPictureWidth * kTobikPictureHeight);
            }
            if (!picture.empty() && mPictures++ < kPlayedMaxPictures) {
                buttons = script(picture);
            } else if (!picture.empty()) {
                // A script that never got to quit (its cartridge never showed what it waits for) is quit for: the
                // test then fails on what it expected instead of waiting for ever.
                buttons = PlayedQuitPresses(mPictures - kPlayedMaxPictures - 1, 0);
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

} // namespace TobikPlayerGame
