#pragma once

// The Dovel cartridge-link accessory over files: up to four Tobik cartridges, one per controller port, each a ROM
// image and a battery-RAM save named by PORT_TOBIK_ROMn / PORT_TOBIK_SAVEn. Reads and writes are answered at the
// cartridge bus (ROM, battery RAM, bank registers of MBC1, MBC3 and MBC5); saves go back through the protected
// writer when the accessory is powered off, the raw mode changes, a port flush is asked for, or the run ends.

#include "liblumo/libhexos/os_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {

// ---- The console SDK's accessory calls ----
s32 osPfsIsPlug(OSMesgQueue* queue, u8* pattern);
s32 osDovelInit(OSMesgQueue* queue, OSPfs* pfs, int port);
s32 osDovelPower(OSPfs* pfs, int flag);
s32 osDovelGetStatus(OSPfs* pfs, u8* status);
s32 osDovelReadId(OSPfs* pfs, OSDovelId* id, u8* status);
s32 osDovelCheckConnector(OSPfs* pfs, u8* status);
s32 osDovelReadWrite(OSPfs* pfs, u16 flag, u16 address, u8* buffer, u16 size);

// ---- Port hooks (channel 0-3; any other channel has no cartridge) ----
int Port_TobikCartPresent(int channel);
u8 Port_TobikCartRead(int channel, u16 address);
void Port_TobikCartWrite(int channel, u16 address, u8 value);
int Port_TobikCartIsWestern(int channel);
void Port_TobikCartFlush(int channel);
void Port_DovelSetRawMode(int on);
}

namespace Port::Dovel {

// The largest ROM image a cartridge file may be: the biggest Tobik cartridges are far smaller.
inline constexpr uint64_t kMaxRomBytes = uint64_t{8} << 20;

// Writes back every changed save (the end of a run).
void FlushAll();
// No cartridge loaded, raw mode off, as at program start; nothing is flushed.
void Reset();
// The battery RAM as the bus shows it (tests and benchmarks).
std::vector<uint8_t> RamForTesting(int channel);
// Whether the port's battery RAM changed since its last successful write.
bool DirtyForTesting(int channel);
// Takes the port's cartridge out (the port then answers as empty) or puts it back, its files unchanged.
void SetPulledForTesting(int channel, bool pulled);
// Makes the port's cartridge answer every status without its ready bit (a cartridge that fails the game's check).
void SetNotReadyForTesting(int channel, bool notReady);

} // namespace Port::Dovel
