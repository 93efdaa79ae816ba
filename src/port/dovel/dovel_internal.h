#pragma once

// The accessory's cartridges, shared by its loading, bus and call files.

#include "port/tobik_save_convert/tobik_save_convert.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Port::Dovel {

inline constexpr size_t kPorts = 4;
inline constexpr size_t kMinRomBytes = 0x8000;

struct Cart {
    bool present = false;  // a valid ROM was loaded: without it the port has no accessory
    bool pulled = false;   // a test took the cartridge out: the port answers as empty until it is put back
    bool notReady = false; // a test made the cartridge answer without its ready bit
    bool power = false;
    std::vector<uint8_t> rom;
    std::vector<uint8_t> ram; // battery RAM as the bus shows it
    std::string savePath;
    int mbc = 0; // 0 (no controller), 1, 3 or 5
    bool ramEnabled = false;
    uint32_t romBank = 1;
    uint32_t ramBank = 0;
    uint32_t mbc1Mode = 0;
    bool ramDirty = false;        // changed since the last successful write of the save
    bool western = false;         // a Western save, shown to the game through the Japanese view in ram
    bool jpStale = false;         // the view must be rebuilt from westRam before its next use
    std::vector<uint8_t> westRam; // the Western save as stored
    TobikSaveConvert::Context conv;
    bool operator==(const Cart&) const = default;
};

// The accessory's resettable state, guarded by DovelState::lock.
struct DovelRecord {
    std::array<Cart, kPorts> carts;
    bool loaded = false;
    bool rawMode = false;
    bool operator==(const DovelRecord&) const = default;
};

// The lock is not copyable and stays beside the record.
struct DovelState {
    std::mutex lock; // held for the whole of each call
    DovelRecord record;
};

DovelState& TheDovel();

// Loads the four cartridges from their files once per run (the caller holds the lock).
void LoadCartsLocked(DovelRecord& state);
// The MBC type of header byte 0x147 (0 for none) and the battery RAM bytes of size code 0x149.
int MbcOfCartType(uint8_t type);
size_t RamBytesOfSizeCode(uint8_t code);

// One bus read or write at a cartridge address (the caller holds the lock; the cart is present).
uint8_t BusRead(Cart& cart, uint16_t address, bool rawMode);
void BusWrite(Cart& cart, uint16_t address, uint8_t value, bool rawMode);
// Writes a changed save through the protected writer; a failure is reported and the save stays changed.
void FlushSave(Cart& cart, bool rawMode);

} // namespace Port::Dovel
