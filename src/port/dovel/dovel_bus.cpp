/*
 * Answers single-byte cartridge reads and writes by address range and writes changed battery RAM
 * back to its file. Writes below 0x8000 set the bank and enable registers, which later accesses
 * use to pick a ROM or RAM offset. A Western cartridge has two buffers, its stored bytes and a
 * converted view; raw mode selects which one the bus uses, and FlushSave needs the same mode to
 * know which one holds the changes. Nothing here locks, so callers must hold the Dovel lock.
 */
#include "port/dovel/dovel_internal.h"

#include "port/devices/save_devices.h"
#include "port/userfiles/protected_save.h"

#include <algorithm>
#include <cstdio>

namespace Port::Dovel {

namespace {

constexpr uint32_t kRomBankBytes = 0x4000;
constexpr uint32_t kRamBankBytes = 0x2000;
constexpr uint16_t kRamWindow = 0xA000;

// The modulo mirrors small RAM: bank 1 at 0xA010 is index 0x2010 in 32 KiB but 0x0010 in 8 KiB. An
// empty buffer would divide by zero, so callers test for that first.
size_t DovelRamIndex(const Cart& cart, const std::vector<uint8_t>& ram, uint16_t address) {
    return (static_cast<size_t>(cart.ramBank) * kRamBankBytes + (address - kRamWindow)) % ram.size();
}

// The battery RAM the bus sees: the Western bytes themselves in raw mode, else the view (brought up to date).
std::vector<uint8_t>& DovelRamOf(Cart& cart, bool rawMode) {
    if (cart.western && rawMode) {
        return cart.westRam;
    }
    if (cart.western && cart.jpStale) {
        TobikSaveConvert::WestToJp(cart.conv, cart.westRam, cart.ram);
        cart.jpStale = false;
    }
    return cart.ram;
}

void DovelWriteRomBankLow(Cart& cart, uint16_t address, uint8_t value) {
    switch (cart.mbc) {
    case 1:
        // The low five bits are replaced and 0 becomes 1: with bank 0x45 selected, writing 0 gives
        // 0x41.
        cart.romBank = (cart.romBank & 0x60) | std::max<uint32_t>(value & 0x1F, 1);
        break;
    case 3:
        cart.romBank = std::max<uint32_t>(value & 0x7F, 1);
        break;
    case 5:
        // The nine-bit bank number is set in two halves, each keeping the other's bits; unlike the
        // cases above, bank 0 is allowed.
        if (address < 0x3000) {
            cart.romBank = value | (cart.romBank & 0x100);
        } else {
            cart.romBank = ((value & 1u) << 8) | (cart.romBank & 0xFF);
        }
        break;
    default:
        break;
    }
}

void DovelWriteBankHigh(Cart& cart, uint8_t value) {
    switch (cart.mbc) {
    case 1:
        // The mode decides where the two bits go: in mode 0, writing 2 to ROM bank 0x05 gives
        // 0x45; in mode 1 it selects RAM bank 2.
        if (cart.mbc1Mode == 1) {
            cart.ramBank = value & 3u;
        } else {
            cart.romBank = (cart.romBank & 0x1F) | ((value & 3u) << 5);
        }
        break;
    case 3:
        cart.ramBank = value & 3u;
        break;
    case 5:
        cart.ramBank = value & 0x0Fu;
        break;
    default:
        break;
    }
}

} // namespace

uint8_t BusRead(Cart& cart, uint16_t address, bool rawMode) {
    const size_t romSize = cart.rom.size();
    if (address <= 0x3FFF) {
        return cart.rom[address % romSize];
    }
    if (address <= 0x7FFF) {
        // Bank 3 at address 0x4010 reads image offset 0xC010; a bank beyond the image wraps round.
        return cart.rom[(static_cast<size_t>(cart.romBank) * kRomBankBytes + address - kRomBankBytes) % romSize];
    }
    if (address >= kRamWindow && address <= 0xBFFF) {
        const std::vector<uint8_t>& selected = cart.western && rawMode ? cart.westRam : cart.ram;
        if (!cart.ramEnabled || selected.empty()) {
            return 0xFF;
        }
        std::vector<uint8_t>& ram = DovelRamOf(cart, rawMode);
        return ram[DovelRamIndex(cart, ram, address)];
    }
    return 0xFF;
}

void BusWrite(Cart& cart, uint16_t address, uint8_t value, bool rawMode) {
    if (address >= kRamWindow && address <= 0xBFFF) {
        const std::vector<uint8_t>& selected = cart.western && rawMode ? cart.westRam : cart.ram;
        if (!cart.ramEnabled || selected.empty()) {
            return;
        }
        std::vector<uint8_t>& ram = DovelRamOf(cart, rawMode);
        uint8_t& byte = ram[DovelRamIndex(cart, ram, address)];
        // The same value again leaves the save clean, so a power-off does not rewrite the file for nothing.
        if (byte != value) {
            byte = value;
            cart.ramDirty = true;
        }
        return;
    }
    if (cart.mbc == 0) {
        return;
    }
    if (address <= 0x1FFF) {
        // Only the low four bits count, so 0x1A enables the RAM as 0x0A does.
        cart.ramEnabled = (value & 0x0F) == 0x0A;
    } else if (address <= 0x3FFF) {
        DovelWriteRomBankLow(cart, address, value);
    } else if (address <= 0x5FFF) {
        DovelWriteBankHigh(cart, value);
    } else if (address <= 0x7FFF && cart.mbc == 1) {
        cart.mbc1Mode = value & 1u;
    }
}

void FlushSave(Cart& cart, bool rawMode) {
    if (!cart.ramDirty || cart.savePath.empty()) {
        return;
    }
    const std::vector<uint8_t>* bytes = &cart.ram;
    if (cart.western && rawMode) {
        // The emulator changed the stored bytes: the view is rebuilt from them at its next use.
        bytes = &cart.westRam;
        cart.jpStale = true;
    } else if (cart.western) {
        // The view holds the changes, so they are converted back; the file is written from the
        // Western bytes in either mode.
        TobikSaveConvert::JpToWest(cart.conv, cart.ram, cart.westRam);
        bytes = &cart.westRam;
    }
    std::string error;
    if (WriteProtectedSave(cart.savePath, bytes->data(), bytes->size(), error)) {
        // Cleared only on success, so after a failure the next flush tries again.
        cart.ramDirty = false;
        Port_SaveWritten();
        return;
    }
    ReportSaveFailure(error);
    std::fprintf(stderr, "[dovel] SAVE FAILED: %s\n", error.c_str());
}

} // namespace Port::Dovel
