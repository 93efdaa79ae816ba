#pragma once

// A made-up cartridge game in the accessory of port 1, the game data that names it (the known-cartridge entry, a bank
// list and a boot stub), and the emulator's side run on console threads: the test body as the emulator thread
// (id 8, priority 15) with the cartridge I/O thread (id 12, priority 18) beside it and the lockstep clock running.

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"

#include "fakes/LiftedBytes.h"
#include "fakes/ScriptedGameThreads.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikPlayerCartridge.h"
#include "port/dovel/dovel.h"
#include "port/handheld/tobik_apu.h"
#include "port/input/input_stage.h"
#include "port/os/os_devices.h"
#include "port/os/port_os.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace PlayerLinkTest {

using namespace Fakes::TobikPlayerCart;

// Waits for a console-thread body as the main loop would: taking every picture the emulator swaps to, which
// `seen` may look at first.
inline void AwaitTakingSwaps(const std::atomic<bool>& done, const std::function<void(const u16*)>& seen = {}) {
    while (!done.load()) {
        if (seen) {
            // Looked at before it is taken: the emulator draws into an image again only after a later swap.
            std::lock_guard lock(Port::Os::gSwapLock);
            if (Port::Os::gSwap.pending != nullptr) {
                seen(static_cast<const u16*>(Port::Os::gSwap.pending));
            }
        }
        Port::Os::TakePendingSwap();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

class PlayerLink : public OsTesting::OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Env("PORT_DOVK_TIMING", "0");
        Env("PORT_TOBIK_SOUND", "0"); // no sound device in tests
        Env("PORT_TOBIK_ROM", mFolder.File("cart.rom"));
        Env("PORT_TOBIK_SAVE", mFolder.File("cart.sav"));
        // A Western cartridge's names go beside the console save: keep it in this test's folder.
        Env("PORT_SRAM_FILE", mFolder.File("quenlow.sra"));
        for (const char* name : {"PORT_TOBIK_ROM2", "PORT_TOBIK_ROM3", "PORT_TOBIK_ROM4", "PORT_TOBIK_SAVE2",
                                 "PORT_TOBIK_SAVE3", "PORT_TOBIK_SAVE4"}) {
            Env(name, std::nullopt);
        }
        Port::Input::Reset();
        Port::Input::InstallHooks();
        Port::Dovel::Reset();
        gTobikEmu = TobikEmuState{};
        // The sound unit's write queue, which the core's reset writes to, belongs to this run's OS.
        TobikApu_ResetChannels();
    }
    void TearDown() override {
        Port::Dovel::Reset();
        gTobikEmu = TobikEmuState{};
        // The runtime's resets end the clock's thread before they reset the input stage, which it reads.
        OsTest::TearDown();
    }

    // Port 1's cartridge (game 1 in the known-cartridge table unless `known` is false) and save.
    void PutCartridge(const Bytes& rom, const Bytes& save, bool known = true) {
        mRom = rom;
        mSave = save;
        WriteBytes(mFolder.File("cart.rom"), rom);
        WriteBytes(mFolder.File("cart.sav"), save);
        Bytes table(4 * TOBIK_KNOWN_CART_BYTES, 0);
        if (known) {
            std::copy(rom.begin() + 0x134, rom.begin() + 0x14C, table.begin() + 3 * TOBIK_KNOWN_CART_BYTES);
        }
        mLifted.Add(TOBIK_KNOWN_CARTS_ADDR, table);
    }
    // Game 1 version 0 streams by `list`.
    void PutBankList(const Bytes& list) {
        Bytes lists(TOBIK_BANK_LIST_COUNT * TOBIK_BANK_LIST_BYTES, 0xFF);
        std::copy(list.begin(), list.end(), lists.begin());
        mLifted.Add(TOBIK_BANK_LISTS_ADDR, lists);
        mLifted.Add(TOBIK_BOOT_STUB_ADDR, BootStub());
    }

    // Runs body as the emulator thread with the I/O thread started before it and stopped after it.
    void RunEmulator(const std::function<void()>& body) {
        mLifted.Install();
        std::atomic<bool> done{false};
        Start(8, 15, [&] {
            port_osCreateViManager(254);
            Dovel_StartIoThread(12, 18, nullptr);
            body();
            Dovel_StopIoThread(1);
            done = true;
        });
        AwaitTakingSwaps(done);
    }

    // Loads port 1's cartridge into the test's arena: the load's result.
    s32 Load(s32* exitCode, const TobikLoadView* view = nullptr) {
        return TobikEmu_LoadCartridge(mImage.data(), mArena.data(), static_cast<u32>(mArena.size()), 0, nullptr, view,
                                      exitCode);
    }

    Bytes Rom() const { return Bytes(gTobikEmu.rom, gTobikEmu.rom + gTobikEmu.romSize); }
    Bytes Sram() const { return Bytes(gTobikEmu.sram, gTobikEmu.sram + gTobikEmu.sramSize); }

    Fakes::TemporaryFolder mFolder;
    Fakes::LiftedBytes mLifted;
    Bytes mRom;
    Bytes mSave;
    std::vector<u8> mArena = std::vector<u8>(TOBIK_CART_ARENA_BYTES);
    std::vector<u16> mImage = std::vector<u16>(320 * 240);
};

} // namespace PlayerLinkTest
