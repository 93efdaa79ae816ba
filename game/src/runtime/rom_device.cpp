/*
 * Reads ROM data by DMA and returns only when all of it has arrived. Rom_InitDevice must run
 * first, as it supplies the handle and the one-message queue that Rom_DmaRead waits on. Reads
 * share one request record, so they must not overlap.
 */
#include "game/runtime/rom_device.h"

#include "liblumo/libhexos/os_cache.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <algorithm>

RomDeviceState gRomDevice;
[[maybe_unused]] const bool kRomDeviceRegistered = Lumo::StateRecords::Register("ROM device", gRomDevice);

extern "C" void Rom_InitDevice(s32 source) {
    gRomDevice.romDmaHandle = source == 1 ? osDriveRomInit() : port_osCartRomInit();
    port_osCreateMesgQueue(&gRomDevice.romDmaQueue, gRomDevice.romDmaMsgBuf, 1);
}

extern "C" void Rom_DmaRead(u32 dev_addr, uintptr_t dram_addr, u32 size) {
    // A size of 0x9000 goes as 0x4000, 0x4000 and 0x1000; zero does nothing.
    while (size != 0) {
        const u32 chunk = std::min<u32>(size, ROM_DMA_CHUNK);
        gRomDevice.romDmaIoMesg.hdr.pri = OS_MESG_PRI_NORMAL;
        gRomDevice.romDmaIoMesg.hdr.retQueue = &gRomDevice.romDmaQueue;
        gRomDevice.romDmaIoMesg.dramAddr = reinterpret_cast<void*>(dram_addr);
        gRomDevice.romDmaIoMesg.devAddr = dev_addr;
        gRomDevice.romDmaIoMesg.size = chunk;
        // Stale cache lines must go before the transfer, or they could hide or overwrite the bytes
        // it brings.
        osInvalDCache(reinterpret_cast<void*>(dram_addr), static_cast<s32>(chunk));
        port_osEPiStartDma(gRomDevice.romDmaHandle, &gRomDevice.romDmaIoMesg, OS_READ);
        OSMesg done{};
        port_osRecvMesgSz(&gRomDevice.romDmaQueue, &done, OS_MESG_BLOCK, sizeof done);
        dev_addr += chunk;
        dram_addr += chunk;
        size -= chunk;
    }
}

void RomDevice::Reset() {
    Lumo::StateRecords::Reset(gRomDevice);
}
