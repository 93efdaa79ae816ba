/*
 * Splits long ROM reads and save-RAM transfers into pieces of at most STORAGE_CHUNK bytes, queues
 * each one for storage and blocks until its completion message arrives before queueing the next.
 * Both loops wait on the same one-message queue, so Dma_InitializeCompletionQueue has to run
 * before either, and two transfers must not overlap. A refused request ends the transfer with 1,
 * and the pieces already finished stay where they were written.
 */
#include "game/runtime/dma.h"

#include "game/runtime/storage_thread.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/save_devices.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// The module's state, reset whole with the rest of the game's.
struct DmaState {
    OSMesgQueue dmaCompletionQueue = {};
    OSMesg completionMsgs[1] = {}; // the completion queue's buffer
    bool operator==(const DmaState&) const = default;
};
DmaState sDma;
[[maybe_unused]] const bool kDmaRegistered = Lumo::StateRecords::Register("DMA completion", sDma);

void WaitForCompletion() {
    OSMesg msg{};
    port_osRecvMesg(&sDma.dmaCompletionQueue, &msg, OS_MESG_BLOCK);
}

} // namespace

extern "C" {

void Dma_InitializeCompletionQueue(void) {
    port_osCreateMesgQueue(&sDma.dmaCompletionQueue, sDma.completionMsgs, 1);
}

// The length is rounded up to 16, so a range of 0x11 bytes reads 0x20, and the destination needs
// room for the rounded length. An empty range queues nothing and returns 0.
s32 Dma_WriteChunks(void* destination, uintptr_t romStart, uintptr_t romEnd, s32 device) {
    const u32 total = (static_cast<u32>(romEnd - romStart) + 15u) & ~15u;
    auto* dest = static_cast<u8*>(destination);
    for (u32 done = 0; done < total;) {
        const u32 n = std::min<u32>(total - done, STORAGE_CHUNK);
        // Waiting for a request that was never queued would block for ever: stop and say so instead.
        if (Storage_QueueRomRead(device, dest + done, static_cast<u32>(romStart) + done, static_cast<s32>(n),
                                 &sDma.dmaCompletionQueue, 0) != 0) {
            SPDLOG_ERROR("storage: no room for a ROM read request at 0x{:X}; the read stops there",
                         static_cast<u32>(romStart) + done);
            return 1;
        }
        WaitForCompletion();
        done += n;
    }
    return 0;
}

s32 Sram_TransferChunked(void* buffer, u32 sramOffset, s32 size, s32 write) {
    if (write != 0) {
        Port_BeginSramWrite();
    }
    auto* bytes = static_cast<u8*>(buffer);
    s32 result = 0;
    for (s32 done = 0; done < size;) {
        const s32 n = std::min<s32>(size - done, STORAGE_CHUNK);
        if (Storage_QueueSramTransfer(write, bytes + done, sramOffset + static_cast<u32>(done), n,
                                      &sDma.dmaCompletionQueue, 0) != 0) {
            SPDLOG_ERROR("storage: no room for a save-RAM request at 0x{:X}; the transfer stops there",
                         sramOffset + static_cast<u32>(done));
            result = 1;
            // Leaves the loop instead of returning, so that Port_EndSramWrite still closes the
            // write begun above.
            break;
        }
        WaitForCompletion();
        done += n;
    }
    if (write != 0) {
        Port_EndSramWrite();
    }
    return result;
}

} // extern "C"

// Dma_InitializeCompletionQueue must run again before the next transfer.
void Dma::Reset() {
    Lumo::StateRecords::Reset(sDma);
}
