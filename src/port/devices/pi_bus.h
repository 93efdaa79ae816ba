#pragma once

// The peripheral bus as game code sees it: device handles, DMA requests completed by a message on their reply
// queue, and 32-bit register reads and writes. Every transfer happens at once on the calling thread and always
// completes: requests that reach past the end of a device are cut, requests that start past it, use a buffer
// that is not a host pointer or target a device without a path move nothing.

#include "liblumo/libhexos/os_pi.h"

extern "C" {

// The head of the list of handles linked with osEPiLinkHandle (empty at start).
extern OSPiHandle* __osPiTable;

// The SDK flash library's globals, kept for link compatibility; nothing here reads them.
extern OSPiHandle __osFlashHandler;
extern OSIoMesg __osFlashMsg;
extern OSMesgQueue __osFlashMessageQ;
extern OSMesg __osFlashMsgBuf;
extern s32 __osFlashVersion;
extern u32 __osFlashID[4];

OSPiHandle* port_osCartRomInit(void);
OSPiHandle* osDriveRomInit(void);
s32 osEPiLinkHandle(OSPiHandle* handle);
s32 port_osEPiStartDma(OSPiHandle* handle, OSIoMesg* mb, s32 direction);
s32 osEPiWriteIo(OSPiHandle* handle, u32 devAddr, u32 data);
s32 osEPiReadIo(OSPiHandle* handle, u32 devAddr, u32* data);
bool IsFlash(OSPiHandle* handle);

} // extern "C"

namespace Port::Os::PiBus {
// Handles back to all 0, the handle list empty and the bad-buffer report count at 0, as at program start.
void Reset();
} // namespace Port::Os::PiBus
