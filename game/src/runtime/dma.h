#ifndef GAME_DMA_H
#define GAME_DMA_H

/* Client routines of the storage thread: long ROM reads and save-RAM transfers split into requests of at most
 * 4096 bytes, each waited for on the shared completion queue (one client transfer in flight at a time). */

#include "liblumo/libhexos/os_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void Dma_InitializeCompletionQueue(void);
/* Reads (romEnd - romStart) rounded up to 16 bytes. 0 when every piece was read, 1 when a request could not be
 * queued (the read stops there, logged). */
s32 Dma_WriteChunks(void* destination, uintptr_t romStart, uintptr_t romEnd, s32 device);
/* 0, or 1 when a request could not be queued (logged; the transfer stops there). */
s32 Sram_TransferChunked(void* buffer, u32 sramOffset, s32 size, s32 write);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace Dma {

// The completion queue forgotten, as at program start.
void Reset();

} // namespace Dma
#endif

#endif
