#include "game/runtime/rom_device.h"

#include "liblumo/libhexos/os_cache.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <algorithm>

OSPiHandle* gRomDmaHandle = nullptr;
OSMesgQueue gRomDmaQueue = {};

namespace {
// The transfer queue's buffer and the one request in flight; console threads read the ROM one at a time.
OSMesg sRomDmaMsgBuf[1];
OSIoMesg sRomDmaIoMesg;
} // namespace

extern "C" void Rom_InitDevice(s32 source) {
    gRomDmaHandle = source == 1 ? osDriveRomInit() : port_osCartRomInit();
    port_osCreateMesgQueue(&gRomDmaQueue, sRomDmaMsgBuf, 1);
}

extern "C" void Rom_DmaRead(u32 dev_addr, uintptr_t dram_addr, u32 size) {
    while (size != 0) {
        const u32 chunk = std::min<u32>(size, ROM_DMA_CHUNK);
        sRomDmaIoMesg.hdr.pri = OS_MESG_PRI_NORMAL;
        sRomDmaIoMesg.hdr.retQueue = &gRomDmaQueue;
        sRomDmaIoMesg.dramAddr = reinterpret_cast<void*>(dram_addr);
        sRomDmaIoMesg.devAddr = dev_addr;
        sRomDmaIoMesg.size = chunk;
        osInvalDCache(reinterpret_cast<void*>(dram_addr), static_cast<s32>(chunk));
        port_osEPiStartDma(gRomDmaHandle, &sRomDmaIoMesg, OS_READ);
        OSMesg done{};
        port_osRecvMesgSz(&gRomDmaQueue, &done, OS_MESG_BLOCK, sizeof done);
        dev_addr += chunk;
        dram_addr += chunk;
        size -= chunk;
    }
}

void RomDevice::Reset() {
    gRomDmaHandle = nullptr;
    gRomDmaQueue = OSMesgQueue{};
    sRomDmaMsgBuf[0] = OSMesg{};
    sRomDmaIoMesg = OSIoMesg{};
}
