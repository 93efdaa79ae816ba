#ifndef GAME_ROM_DEVICE_H
#define GAME_ROM_DEVICE_H

/* The game's small ROM-reading module, used by the audio code: reads from the cartridge or the drive ROM in
 * DMA chunks of at most 16 KiB, waiting for each. */

#include "liblumo/libhexos/os_pi.h"

#include <stdint.h>

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ROM_DMA_CHUNK 0x4000

/* source 1 reads the drive ROM, anything else the cartridge. */
void Rom_InitDevice(s32 source);
void Rom_DmaRead(u32 dev_addr, uintptr_t dram_addr, u32 size);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's; console threads read the ROM one at a time.
struct RomDeviceState {
    OSPiHandle* romDmaHandle = nullptr;
    OSMesgQueue romDmaQueue = {};
    // The transfer queue's buffer and the one request in flight.
    OSMesg romDmaMsgBuf[1] = {};
    OSIoMesg romDmaIoMesg = {};
    bool operator==(const RomDeviceState&) const = default;
};
extern RomDeviceState gRomDevice;

namespace RomDevice {

// No ROM handle and the transfer queue forgotten, as at program start.
void Reset();

} // namespace RomDevice
#endif

#endif
