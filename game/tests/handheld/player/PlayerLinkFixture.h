#pragma once

// A made-up cartridge game in the accessory of port 1, the game data that names it (the known-cartridge entry, a bank
// list and a boot stub), and the emulator's side run on console threads: the test body as the emulator thread
// (id 8, priority 15) with the cartridge I/O thread (id 12, priority 18) beside it and the lockstep clock running.

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"

#include "fakes/LiftedBytes.h"
#include "fakes/ScriptedGameThreads.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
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

using Bytes = std::vector<uint8_t>;

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Header and global checksums over the bytes as they are.
inline void FixChecksums(Bytes& rom) {
    uint8_t header = 0;
    for (size_t i = 0x134; i < 0x14D; ++i) {
        header = static_cast<uint8_t>(header - rom[i] - 1);
    }
    rom[0x14D] = header;
    uint16_t sum = 0;
    for (size_t i = 0; i < rom.size(); ++i) {
        if (i != 0x14E && i != 0x14F) {
            sum = static_cast<uint16_t>(sum + rom[i]);
        }
    }
    rom[0x14E] = static_cast<uint8_t>(sum >> 8);
    rom[0x14F] = static_cast<uint8_t>(sum);
}

// An MBC3 cartridge with 32 KiB of battery RAM and bytes that differ from bank to bank; romCode 4 is 512 KiB.
inline Bytes GameCartridge(const std::string& title, uint8_t romCode = 4, uint8_t destination = 0,
                           uint8_t version = 0) {
    Bytes rom = Fakes::TobikCartridge(title, 3, destination, romCode);
    for (size_t i = 0x150; i < rom.size(); ++i) {
        rom[i] = static_cast<uint8_t>(i * 31 + (i >> 14) * 7 + (i >> 9));
    }
    rom[0x147] = 0x13;
    rom[0x14C] = version;
    FixChecksums(rom);
    return rom;
}

inline Bytes PatternSave() {
    Bytes save(DOVEL_RAM_BYTES);
    for (size_t i = 0; i < save.size(); ++i) {
        save[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    return save;
}

inline uint16_t Sum16(const Bytes& rom, size_t at, size_t n) {
    uint16_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum = static_cast<uint16_t>(sum + rom[at + i]);
    }
    return sum;
}

// A bank list in the game's layout: ROM banks, then battery-RAM banks (ids with bit 7), ended by 0xFF.
inline Bytes BankList(const Bytes& rom, const std::vector<uint8_t>& ids) {
    Bytes list(TOBIK_BANK_LIST_BYTES, 0xFF);
    size_t at = 0;
    for (uint8_t id : ids) {
        if (at + 7 > list.size()) {
            break; // room for the end mark
        }
        list[at] = id;
        if ((id & 0x80) == 0 && (id & 0x7F) < rom.size() / 0x4000) {
            const size_t base = size_t{id} * 0x4000;
            const uint16_t first = Sum16(rom, base, 0x2000);
            const uint16_t second = Sum16(rom, base + 0x2000, 0x2000);
            list[at + 1] = static_cast<uint8_t>(first >> 8);
            list[at + 2] = static_cast<uint8_t>(first);
            list[at + 3] = static_cast<uint8_t>(second >> 8);
            list[at + 4] = static_cast<uint8_t>(second);
        }
        list[at + 5] = 0;
        at += 6;
    }
    return list;
}

// Every ROM bank of the image and the four battery-RAM banks.
inline std::vector<uint8_t> WholeCartridgeIds(const Bytes& rom) {
    std::vector<uint8_t> ids;
    for (size_t bank = 0; bank < rom.size() / 0x4000; ++bank) {
        ids.push_back(static_cast<uint8_t>(bank));
    }
    for (uint8_t bank = 0; bank < 4; ++bank) {
        ids.push_back(static_cast<uint8_t>(0x80 | bank));
    }
    return ids;
}

// A boot stub that jumps to 0x0100 and waits there (JR -2) until the frame loop puts the cartridge's bytes back.
inline Bytes BootStub() {
    Bytes stub(TOBIK_BOOT_STUB_BYTES, 0x00);
    stub[0] = 0xC3;
    stub[1] = 0x00;
    stub[2] = 0x01;
    stub[0x100] = 0x18;
    stub[0x101] = 0xFE;
    return stub;
}

// Waits for a console-thread body as the main loop would: taking every picture the emulator swaps to.
inline void AwaitTakingSwaps(const std::atomic<bool>& done) {
    while (!done.load()) {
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
        Port::Input::Reset();
        gTobikEmu = TobikEmuState{};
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
