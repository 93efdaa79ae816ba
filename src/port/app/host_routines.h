#pragma once

/* Native stand-ins for console routines that the game calls by their console names: hand-written console
 * assembly (the Kiv9 decoder, a debug-register call) and hardware the host does not have (the disk-drive manager,
 * the disk boot), the video-interface manager start and one model callback without a native version. */

#include "liblumo/libhexos/os_types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes the Kiv9 stream at src into dst and returns the bytes written. Both buffers must be memory the port
 * knows the extent of (a pool block, lifted data, the ROM image or a registered buffer); a stream that does not fit
 * them, or is corrupt, is refused with a log line and 0. */
s32 Kiv9Decode(const void* src, void* dst);
/* The game's own entry points to the same decoder. */
s32 func_800093E0(const void* src, void* dst);
s32 D_80048010(const void* src, void* dst); /* the decompressor's second entry point */
s32 func_80048010(const void* src, void* dst);
void func_800093C0(u32 watchLo); /* sets the processor's watch address: nothing on the host */
/* Starts the disk-drive manager: nothing, there is no drive on the host. */
void func_80054AB0(OSPri pri, OSMesgQueue* cmdQ, OSMesg* cmdBuf, s32 cmdMsgCnt);
void func_8005BD80(OSPri pri); /* starts the video-interface manager */
void DurmBootGame(void* loadAddr);
/* A model callback held in an overlay the host lacks: draws nothing, returns 0, says so once. */
s32 func_81001CE0(s32 event, void* node);

#ifdef __cplusplus
}

namespace Port {

// Bytes from the address to the end of the buffer that holds it, or 0 when this provider does not know it.
using BufferExtent = size_t (*)(const void* address);
// Adds a provider once (the game's memory pools register theirs); the ROM image and the lifted data are known
// already.
void AddBufferExtentProvider(BufferExtent provider);
// A buffer of the program's own (a static array) that decoders may read or write.
void RegisterBuffer(const void* start, size_t size);
// Bytes from the address to the end of the buffer that holds it, or 0.
size_t BufferExtentOf(const void* address);
} // namespace Port

namespace Port::HostRoutines {

// No providers and no buffers, and the one-time model-callback message armed again, as at program start.
void Reset();

} // namespace Port::HostRoutines
#endif
