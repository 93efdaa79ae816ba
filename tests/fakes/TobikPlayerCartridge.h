#pragma once

// A made-up Tobik cartridge game as the handheld player's tests play it: the ROM with its header checksums, a
// battery-RAM pattern, the bank lists and boot stub of the game data that name it.

#include "fakes/TobikCartridge.h"

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Fakes::TobikPlayerCart {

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

} // namespace Fakes::TobikPlayerCart
